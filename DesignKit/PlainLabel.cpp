#include "DesignKit/PlainLabel.h"

#include "DesignKit/BidiText.h"

#include <QLabel>
#include <QPalette>

namespace DesignKit {

QString labelText(const QString& text) {
    if (text.size() <= kLabelTextLimit)
        return shownText(text);
    qsizetype end = kLabelTextLimit;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return shownText(text.left(end)) + QChar(0x2026);
}

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent, LabelWrap wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(labelText(text));
    label->setFont(font);
    label->setWordWrap(wrap == LabelWrap::yes);
    return label;
}

void setTextColour(QWidget* widget, const QColor& colour) {
    // A label paints with the role that matches the background it inherits: WindowText on a
    // window, ButtonText inside a button, Text on a base such as a list. Every one of them is set.
    QPalette p = widget->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(role, colour);
    widget->setPalette(p);
}

QColor withAlpha(QColor colour, double factor) {
    colour.setAlphaF(float(colour.alphaF() * factor));
    return colour;
}

} // namespace DesignKit
