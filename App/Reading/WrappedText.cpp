#include "App/Reading/WrappedText.h"

#include "DesignKit/PlainLabel.h"

#include <QEvent>

WrappedText::WrappedText(const QString& text, const QFont& font, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setShownText(text);
}

void WrappedText::setShownText(const QString& text) {
    m_heights.clear();
    setText(DesignKit::labelText(text));
}

int WrappedText::heightForWidth(int width) const {
    if (const int* known = m_heights.find(width))
        return *known;
    return m_heights.remember(width, QLabel::heightForWidth(width));
}

QSize WrappedText::sizeHint() const {
    // Estimated from the length: what a layout needs is the height for the width it gives.
    const QFontMetrics metrics = fontMetrics();
    const qsizetype chars = std::max<qsizetype>(text().size(), 1);
    const int width = metrics.averageCharWidth() * int(std::min<qsizetype>(chars, 80));
    const int lines = int((chars + 79) / 80);
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), lines * metrics.lineSpacing() + m.top() + m.bottom());
}

QSize WrappedText::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return QSize(fontMetrics().averageCharWidth() * 4 + m.left() + m.right(),
                 fontMetrics().lineSpacing() + m.top() + m.bottom());
}

void WrappedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange)
        m_heights.clear();
    QLabel::changeEvent(event);
}
