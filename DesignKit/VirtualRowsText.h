#pragma once
// The wrapped plain texts of long lists' rows, laid out once per width. A text is laid out as a
// word-wrapped selectable label's document lays it out: a paragraph ends at every line end the
// document knows ('\n', '\r', "\r\n", U+2029); each paragraph runs in the direction of its first
// strong character, a right-to-left one flush right; lines follow one another from the top, each
// its ascent, descent and leading rounded up to whole pixels, and a paragraph takes at least its
// last line's full height (should the leading be negative). The layout is kept by text, font and
// width: a list's measure of a row that is not built and the row's own label, once built, share it,
// so the text is shaped and broken into lines once for the height, the painting and the pointer
// together. (Shaping is what costs: every layout shapes its text anew, and a colour emoji's glyph
// is read from its font again each time a text holding it is shaped.) Heights are kept far longer
// than layouts.
//
// A long text is laid out in pieces: a measure given a deadline stops at the next line or paragraph
// after it, and goes on from there when asked again.
//
// Positions are indices into the text. A position never falls inside a paragraph's end: "\r\n"
// counts as one step for the pointer, as the document's single paragraph separator does.
#include <QDeadlineTimer>
#include <QFont>
#include <QList>
#include <QString>
#include <QTextLine>

#include <memory>
#include <optional>

class QColor;
class QPainter;
class QTextCharFormat;
class QTextLayout;

namespace DesignKit {

class WrappedTextLayout {
public:
    WrappedTextLayout(QString text, QFont font, int width);
    ~WrappedTextLayout();
    WrappedTextLayout(const WrappedTextLayout&) = delete;
    WrappedTextLayout& operator=(const WrappedTextLayout&) = delete;

    // Lays out lines until `deadline` passes (at least one step); true once the whole text is.
    bool layOut(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    bool isLaidOut() const { return m_done; }
    // The height of the lines laid out (the whole text's once laid out).
    qreal height() const { return m_y; }
    const QString& text() const { return m_text; }
    int width() const { return m_width; }

    // Paints the text in `colour` with its top-left at `at`; [selectionFrom, selectionTo), when not
    // empty, in `selection` (a paragraph's end inside it shows as the document shows it).
    void draw(QPainter* painter, QPointF at, const QColor& colour, const QTextCharFormat& selection,
              qsizetype selectionFrom = 0, qsizetype selectionTo = 0) const;

    // What the pointer at `point` (from the text's top-left) hits, as the document judges it: the
    // position between characters nearest to it on the line under it, the start above the text and
    // the end below it.
    qsizetype positionAt(QPointF point) const;
    // Whether `point` falls on the painted text of a line.
    bool isOnText(QPointF point) const;

    // Where a text cursor at `position` goes for the start of its word, and whether it counts that
    // as a move (as a text cursor does: from inside a word it always does).
    struct Move {
        qsizetype position;
        bool moved;
    };
    Move startOfWord(qsizetype position) const;
    // And for the end of the word that starts at `position`.
    Move endOfWord(qsizetype position) const;

    // The paragraph holding `position`: where it starts, where its text ends and where the next
    // one starts (the end of the text for the last).
    struct Paragraph {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype next = 0;
    };
    Paragraph paragraphAt(qsizetype position) const;
    // The line showing `position` (its paragraph's line holding it, the last at the end).
    QTextLine lineAt(qsizetype position) const;

    // [from, to) as a label's selectedText() gives it (each paragraph end as U+2029), and as a copy
    // puts it on the clipboard (line and paragraph ends as '\n', no-break spaces as spaces).
    QString selectedText(qsizetype from, qsizetype to) const;
    QString copiedText(qsizetype from, qsizetype to) const;

private:
    struct Block {
        qsizetype start = 0;
        qsizetype separator = 0; // the length of the paragraph end after it: 0 for the last, else 1 or 2
        std::unique_ptr<QTextLayout> layout;
        qsizetype length() const;
    };
    const Block& blockAt(qsizetype position) const;
    const Block* blockAtHeight(qreal y) const;

    QString m_text;
    QFont m_font;
    int m_width;
    QList<std::shared_ptr<Block>> m_blocks;
    qsizetype m_next = 0; // where the next paragraph starts in m_text
    bool m_inParagraph = false;
    bool m_done = false;
    qreal m_y = 0;
};

namespace WrappedTextLayouts {

// The height of `text` in `font` wrapped at `width` (rounded up), or none when `deadline` passed
// before the text was laid out; the work done is kept for the next call.
std::optional<int> height(const QString& text, const QFont& font, int width,
                          QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
// The text laid out whole at `width`, for painting and for the pointer.
std::shared_ptr<const WrappedTextLayout> layout(const QString& text, const QFont& font, int width);
// How many times a text was laid out (to the end) since the start, for tests.
qint64 layoutsMade();

} // namespace WrappedTextLayouts

} // namespace DesignKit
