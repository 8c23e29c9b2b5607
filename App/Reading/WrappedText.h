#pragma once
// A word-wrapped plain-text label the student can select with the mouse, for the rows of a long
// list: it shows labelText(text), its size hints take no text layout, and one layout of its text
// per width serves its height, its painting and the pointer together, shared with a list's measure
// of the same text (DesignKit/VirtualRowsText). (A selectable label lays its whole text out twice
// for every height asked of it and again to paint, and judges the pointer in a document of its own
// that lays the text out once more.)
//
// The pointer selects as in a selectable label: a press places the cursor and a drag selects, a
// double-click selects a word and a drag from it goes word by word, a third press selects the
// paragraph and a drag from it goes paragraph by paragraph, Shift with a press extends, a drag
// from inside the selection carries its text away; the shortcuts for Copy and Select All work while
// the text has the focus, which a press gives it; a right-click is left to the row's context menu.
// The selection ends when the focus goes elsewhere in the window (not when the window goes to the
// background or a menu opens), as a selectable label's does.
#include "DesignKit/WidthMemo.h"

#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QLabel>

#include <memory>
#include <optional>

namespace DesignKit {
class WrappedTextLayout;
}

class WrappedText : public QLabel {
    Q_OBJECT
public:
    WrappedText(const QString& text, const QFont& font, QWidget* parent = nullptr);

    // Shows labelText(text), with nothing selected.
    void setShownText(const QString& text);

    // The height this label would take at `width` showing labelText(text), found without touching
    // the label; none when `deadline` passed first (the work done is kept for the next call).
    std::optional<int> heightShowing(const QString& text, int width,
                                     QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) const;

    // What is selected, as a selectable label gives it (a paragraph end inside it as U+2029).
    QString selectedText() const;
    bool hasSelectedText() const { return m_cursor.anchor != m_cursor.position; }
    // Where the selection starts in text(), or -1 when nothing is selected.
    int selectionStart() const;
    // Selects `length` characters of text() from `start`.
    void setSelection(int start, int length);
    // Puts what is selected on the clipboard, as the Copy shortcut does.
    void copy() const;
    // Selects the whole text.
    void selectAll();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // About eighty characters wide (less for a shorter text) and as many lines as that makes,
    // estimated from the text's length.
    QSize sizeHint() const override;
    // One line of a few characters.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // A text cursor: where the selection began and where it ends now (equal when nothing is).
    struct Cursor {
        qsizetype anchor = 0;
        qsizetype position = 0;
        bool hasSelection() const { return anchor != position; }
        qsizetype from() const { return std::min(anchor, position); }
        qsizetype to() const { return std::max(anchor, position); }
    };

    std::optional<int> heightOf(const QString& shown, int width, QDeadlineTimer deadline) const;
    // The text's box inside the margins, and the layout of the text at its width.
    QRect textBox() const;
    const DesignKit::WrappedTextLayout& layout() const;
    // Where the text's first line starts, and a point of the widget in the layout's coordinates.
    qreal textTop() const;
    QPointF inText(QPointF point) const;
    void moveCursor(qsizetype position);
    void extendWordWise(qsizetype position, qreal x);
    void extendParagraphWise(qsizetype position);
    void selectionChanged(const Cursor& before);
    void offerSelection() const;
    void startDrag();

    mutable DesignKit::WidthMemo<int> m_heights;
    mutable std::shared_ptr<const DesignKit::WrappedTextLayout> m_painted;

    Cursor m_cursor;
    Cursor m_wordOnDoubleClick;      // the word a double-click selected, while a drag extends from it
    Cursor m_paragraphOnTripleClick; // the paragraph a third press selected, likewise
    bool m_mousePressed = false;
    bool m_mightStartDrag = false;
    QPoint m_pressPoint;
    QPointF m_tripleClickPoint;
    QBasicTimer m_tripleClickTimer;
};
