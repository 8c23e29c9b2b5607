#include "DesignKit/PlainLabel.h"

#include <QLabel>
#include <QPalette>

namespace DesignKit {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent, LabelWrap wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(wrap == LabelWrap::yes);
    return label;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    widget->setPalette(p);
}

QColor withAlpha(QColor colour, double factor) {
    colour.setAlphaF(float(colour.alphaF() * factor));
    return colour;
}

} // namespace DesignKit
