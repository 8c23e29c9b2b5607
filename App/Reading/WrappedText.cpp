#include "App/Reading/WrappedText.h"

#include "DesignKit/PlainLabel.h"
#include "DesignKit/VirtualRowsText.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>

WrappedText::WrappedText(const QString& text, const QFont& font, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setShownText(text);
}

void WrappedText::setShownText(const QString& text) {
    m_heights.clear();
    m_painted.reset();
    setText(DesignKit::labelText(text));
}

std::optional<int> WrappedText::heightOf(const QString& shown, int width, QDeadlineTimer deadline) const {
    // What the label's own document would take: the text laid out inside the margins.
    const QMargins m = contentsMargins();
    const int extra = 2 * margin();
    width = std::max(width, minimumWidth());
    const std::optional<int> text =
        DesignKit::WrappedTextLayouts::height(shown, font(), std::max(0, width - m.left() - m.right() - extra), deadline);
    if (!text)
        return std::nullopt;
    return std::max(*text + m.top() + m.bottom() + extra, minimumHeight());
}

std::optional<int> WrappedText::heightShowing(const QString& text, int width, QDeadlineTimer deadline) const {
    const QString shown = DesignKit::labelText(text);
    if (shown.isEmpty())
        return QWidget::heightForWidth(width); // as a label made without text: none
    return heightOf(shown, width, deadline);
}

int WrappedText::heightForWidth(int width) const {
    if (const int* known = m_heights.find(width))
        return *known;
    if (text().isEmpty())
        return m_heights.remember(width, QLabel::heightForWidth(width));
    return m_heights.remember(width, *heightOf(text(), width, QDeadlineTimer(QDeadlineTimer::Forever)));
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

void WrappedText::paintEvent(QPaintEvent* event) {
    if (text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    // The lines the label's document would show, from the shared layout at this width; the
    // selection the student made through the document, in the highlight colours.
    QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const auto layout = DesignKit::WrappedTextLayouts::layout(text(), font(), box.width());
    m_painted = layout;
    QStyleOption option;
    option.initFrom(this);
    QPalette palette = option.palette;
    const QColor colour = foregroundRole() != QPalette::Text && isEnabled() ? palette.color(foregroundRole())
                                                                            : palette.color(QPalette::Text);
    palette.setCurrentColorGroup(hasFocus() ? QPalette::Active : QPalette::Inactive);
    qreal top = box.top();
    if (alignment() & Qt::AlignVCenter)
        top += std::max<qreal>((box.height() - layout->height()) / 2, 0);
    else if (alignment() & Qt::AlignBottom)
        top += std::max<qreal>(box.height() - layout->height(), 0);
    const qsizetype start = selectionStart();
    QPainter painter(this);
    painter.setClipRect(box);
    layout->draw(&painter, QPointF(box.left(), top), colour, palette, start,
                 start < 0 ? -1 : start + selectedText().size());
}

void WrappedText::hideEvent(QHideEvent* event) {
    // A row far from the view keeps no layout.
    m_painted.reset();
    QLabel::hideEvent(event);
}

void WrappedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange) {
        m_heights.clear();
        m_painted.reset();
    }
    QLabel::changeEvent(event);
}
