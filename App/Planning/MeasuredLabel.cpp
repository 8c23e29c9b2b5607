/*
 * Keeps heightForWidth answers in a memo of eight widths. The memo is cleared whenever the text,
 * font, style, contents margins or layout direction change, because each of these alters the
 * wrapped height.
 */
#include "App/Planning/MeasuredLabel.h"

#include <QEvent>

MeasuredLabel::MeasuredLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QLabel::setText(text);
}

void MeasuredLabel::setShownText(const QString& text) {
    // Setting the same text keeps the heights already measured.
    if (text == this->text())
        return;
    m_heights.clear();
    QLabel::setText(text);
}

int MeasuredLabel::heightForWidth(int width) const {
    if (const int* known = m_heights.find(width))
        return *known;
    // remember stores the fresh measurement and returns it.
    return m_heights.remember(width, QLabel::heightForWidth(width));
}

bool MeasuredLabel::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        m_heights.clear();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}
