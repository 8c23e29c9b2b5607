#include "App/Reading/WrappedText.h"

#include "DesignKit/PlainLabel.h"
#include "DesignKit/VirtualRowsText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QTimerEvent>

using DesignKit::WrappedTextLayout;

WrappedText::WrappedText(const QString& text, const QFont& font, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setWordWrap(true);
    // The label's own document is never made: the selection is this class's, judged in the layout
    // it paints. A press gives the focus, as to a label selectable by the mouse.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setShownText(text);
}

void WrappedText::setShownText(const QString& text) {
    m_heights.clear();
    m_painted.reset();
    m_cursor = {};
    m_wordOnDoubleClick = {};
    m_paragraphOnTripleClick = {};
    m_mousePressed = m_mightStartDrag = false;
    m_tripleClickTimer.stop();
    // A label that takes the focus makes its document when given a text (and when polished, see
    // event()); this one takes the focus only once the text is in.
    setFocusPolicy(Qt::NoFocus);
    setText(DesignKit::labelText(text));
    setFocusPolicy(Qt::ClickFocus);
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

QRect WrappedText::textBox() const {
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

const WrappedTextLayout& WrappedText::layout() const {
    const int width = textBox().width();
    if (!m_painted || m_painted->width() != std::max(width, 0) || m_painted->text() != text())
        m_painted = DesignKit::WrappedTextLayouts::layout(text(), font(), width);
    return *m_painted;
}

qreal WrappedText::textTop() const {
    // Where the label's document sits: at the top of the box, or lower down as its alignment asks.
    const QRect box = textBox();
    const qreal spare = box.height() - layout().height();
    if (alignment() & Qt::AlignVCenter)
        return box.top() + std::max<qreal>(spare / 2, 0);
    if (alignment() & Qt::AlignBottom)
        return box.top() + std::max<qreal>(spare, 0);
    return box.top();
}

QPointF WrappedText::inText(QPointF point) const {
    return point - QPointF(textBox().left(), textTop());
}

void WrappedText::paintEvent(QPaintEvent* event) {
    if (text().isEmpty()) {
        QLabel::paintEvent(event);
        return;
    }
    // The lines the label's document would show, and the selection, as it paints them: the text in
    // the label's foreground, the selection in the highlight colours of the focus's group.
    const WrappedTextLayout& lines = layout();
    QStyleOption option;
    option.initFrom(this);
    const QPalette& palette = option.palette;
    const QColor colour = foregroundRole() != QPalette::Text && isEnabled() ? palette.color(foregroundRole())
                                                                            : palette.color(QPalette::Text);
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selected;
    selected.setBackground(palette.brush(group, QPalette::Highlight));
    selected.setForeground(palette.brush(group, QPalette::HighlightedText));
    if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
        selected.setProperty(QTextFormat::FullWidthSelection, true);
    // The document is painted from a whole pixel, its box rounded outwards.
    const QRect box = QRectF(QPointF(textBox().left(), textTop()), QSizeF(textBox().size())).toAlignedRect();
    QPainter painter(this);
    painter.translate(box.topLeft());
    painter.setClipRect(QRect(QPoint(), box.size()));
    lines.draw(&painter, QPointF(), colour, selected, m_cursor.from(), m_cursor.to());
}

bool WrappedText::event(QEvent* event) {
    // A label that takes the focus makes its document when polished, too.
    if (event->type() == QEvent::Polish)
        return QFrame::event(event);
    return QLabel::event(event);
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

// --- Selection, as a label selectable by the mouse makes it ----------------------------------------

QString WrappedText::selectedText() const {
    return hasSelectedText() ? layout().selectedText(m_cursor.from(), m_cursor.to()) : QString();
}

int WrappedText::selectionStart() const {
    return hasSelectedText() ? int(m_cursor.from()) : -1;
}

void WrappedText::setSelection(int start, int length) {
    const Cursor before = m_cursor;
    const qsizetype size = text().size();
    m_cursor.anchor = std::clamp<qsizetype>(start, 0, size);
    m_cursor.position = std::clamp<qsizetype>(qsizetype(start) + length, 0, size);
    selectionChanged(before);
}

void WrappedText::copy() const {
    if (hasSelectedText())
        QGuiApplication::clipboard()->setText(layout().copiedText(m_cursor.from(), m_cursor.to()));
}

void WrappedText::selectAll() {
    const Cursor before = m_cursor;
    m_cursor = {0, text().size()};
    selectionChanged(before);
}

void WrappedText::offerSelection() const {
    // The window system's selection (pasted with the middle button) holds what was selected last.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->supportsSelection())
        clipboard->setText(layout().copiedText(m_cursor.from(), m_cursor.to()), QClipboard::Selection);
}

void WrappedText::selectionChanged(const Cursor& before) {
    if (before.anchor != m_cursor.anchor || before.position != m_cursor.position)
        update();
}

void WrappedText::moveCursor(qsizetype position) {
    m_cursor = {position, position};
    m_wordOnDoubleClick = {};
    m_paragraphOnTripleClick = {};
}

void WrappedText::extendWordWise(qsizetype position, qreal x) {
    // Within the word first selected, that word; beyond it, to the start or the end of the word
    // under the pointer, whichever is nearer, while the pointer is over that word.
    const Cursor word = m_wordOnDoubleClick;
    if (position >= word.from() && position <= word.to()) {
        m_cursor = word;
        return;
    }
    const WrappedTextLayout& lines = layout();
    const WrappedTextLayout::Move start = lines.startOfWord(position);
    if (!start.moved)
        return;
    const QTextLine line = lines.lineAt(start.position);
    if (!line.isValid())
        return;
    const qsizetype paragraph = lines.paragraphAt(start.position).start;
    const qreal startX = line.cursorToX(int(start.position - paragraph));
    const WrappedTextLayout::Move end = lines.endOfWord(start.position);
    if (!end.moved || lines.lineAt(end.position).textStart() != line.textStart() || end.position == start.position)
        return;
    const qreal endX = line.cursorToX(int(end.position - paragraph));
    if (x < startX || x > endX)
        return;
    m_cursor.anchor = position < word.position ? word.to() : word.from();
    m_cursor.position = x - startX < endX - x ? start.position : end.position;
    offerSelection();
}

void WrappedText::extendParagraphWise(qsizetype position) {
    const Cursor paragraph = m_paragraphOnTripleClick;
    if (position >= paragraph.from() && position <= paragraph.to()) {
        m_cursor = paragraph;
        return;
    }
    const WrappedTextLayout::Paragraph under = layout().paragraphAt(position);
    if (position < paragraph.position)
        m_cursor = {paragraph.to(), under.start};
    else
        m_cursor = {paragraph.from(), under.next};
    offerSelection();
}

void WrappedText::mousePressEvent(QMouseEvent* event) {
    m_pressPoint = event->position().toPoint();
    m_mightStartDrag = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const WrappedTextLayout& lines = layout();
    const QPointF at = inText(event->position());
    const Cursor before = m_cursor;
    m_mousePressed = true;
    if (m_tripleClickTimer.isActive() &&
        (event->position() - m_tripleClickPoint).toPoint().manhattanLength() < QApplication::startDragDistance()) {
        // A third press: the paragraph, its end included.
        const WrappedTextLayout::Paragraph paragraph = lines.paragraphAt(m_cursor.position);
        m_cursor = {paragraph.start, paragraph.next};
        m_paragraphOnTripleClick = m_cursor;
        m_tripleClickTimer.stop();
    } else {
        const qsizetype hit = lines.positionAt(at);
        if (event->modifiers() == Qt::ShiftModifier) {
            if (m_paragraphOnTripleClick.hasSelection())
                extendParagraphWise(hit);
            else if (m_wordOnDoubleClick.hasSelection())
                extendWordWise(hit, at.x());
            else
                m_cursor.position = hit;
        } else if (m_cursor.hasSelection() && hit >= m_cursor.from() && hit <= m_cursor.to() && lines.isOnText(at)) {
            // On the selection: a drag carries it away, a click (on release) drops it.
            m_mightStartDrag = true;
            return;
        } else {
            moveCursor(hit);
        }
    }
    selectionChanged(before);
}

void WrappedText::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    if (!(m_mousePressed || m_mightStartDrag || m_wordOnDoubleClick.hasSelection() ||
          m_paragraphOnTripleClick.hasSelection()))
        return;
    if (m_mightStartDrag) {
        if ((event->position().toPoint() - m_pressPoint).manhattanLength() > QApplication::startDragDistance())
            startDrag();
        return;
    }
    const Cursor before = m_cursor;
    const QPointF at = inText(event->position());
    const qsizetype hit = layout().positionAt(at);
    if (m_paragraphOnTripleClick.hasSelection())
        extendParagraphWise(hit);
    else if (m_wordOnDoubleClick.hasSelection())
        extendWordWise(hit, at.x());
    else if (m_mousePressed)
        m_cursor.position = hit;
    selectionChanged(before);
}

void WrappedText::mouseReleaseEvent(QMouseEvent* event) {
    const Cursor before = m_cursor;
    if (m_mightStartDrag && (event->button() & Qt::LeftButton)) {
        m_mousePressed = false;
        const qsizetype hit = layout().positionAt(inText(event->position()));
        m_cursor = {hit, hit};
    }
    if (m_mousePressed) {
        m_mousePressed = false;
        offerSelection();
    }
    selectionChanged(before);
}

void WrappedText::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_mightStartDrag = false;
    const Cursor before = m_cursor;
    const WrappedTextLayout& lines = layout();
    const qsizetype hit = lines.positionAt(inText(event->position()));
    m_cursor = {hit, hit};
    // The word under the pointer, unless it is on an empty line.
    const QTextLine line = lines.lineAt(hit);
    const bool onWord = line.isValid() && line.textLength() > 0;
    if (onWord) {
        const qsizetype start = lines.startOfWord(hit).position;
        m_cursor = {start, lines.endOfWord(start).position};
    }
    m_wordOnDoubleClick = m_cursor;
    // A press soon after, near the same place, is a third: timed as the label times it.
    m_tripleClickPoint = event->position();
    m_tripleClickTimer.start(QApplication::doubleClickInterval(), this);
    if (onWord)
        offerSelection();
    selectionChanged(before);
}

void WrappedText::startDrag() {
    m_mousePressed = false;
    auto* data = new QMimeData;
    data->setText(layout().copiedText(m_cursor.from(), m_cursor.to()));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void WrappedText::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        selectAll();
        offerSelection();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else {
        event->ignore();
    }
}

void WrappedText::contextMenuEvent(QContextMenuEvent* event) {
    // A label selectable by the mouse has no menu of its own (but for a link): the row's shows.
    event->ignore();
}

void WrappedText::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_tripleClickTimer.timerId())
        m_tripleClickTimer.stop();
    else
        QLabel::timerEvent(event);
}

void WrappedText::focusInEvent(QFocusEvent* event) {
    // Repainted, for the selection changes colour with the focus. (QLabel's own handler would make
    // its document.)
    QWidget::focusInEvent(event);
}

void WrappedText::focusOutEvent(QFocusEvent* event) {
    // As a selectable label: the selection ends when the focus goes to another control (another
    // row's text, a button, Tab), so one text shows selected and Copy copies what shows; it stays
    // while the window is in the background or a menu is open over it.
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && m_cursor.hasSelection()) {
        const Cursor before = m_cursor;
        m_cursor.anchor = m_cursor.position;
        selectionChanged(before);
    }
    QWidget::focusOutEvent(event);
}
