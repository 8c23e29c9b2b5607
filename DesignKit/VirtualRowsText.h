#pragma once
// The wrapped plain texts of long lists' rows, laid out once per width. A text is laid out as a
// word-wrapped selectable label's document lays it out (each '\n' starts a paragraph, lines follow
// one another from the top), and the layout is kept by text, font and width: a list's measure of a
// row that is not built and the row's own label, once built, share it, so the text is shaped and
// broken into lines once for the height and the painting together. (Shaping is what costs: every
// layout shapes its text anew, and a colour emoji's glyph is read from its font again each time a
// text holding it is shaped.) Heights are kept far longer than layouts.
//
// A long text is laid out in pieces: a measure given a deadline stops at the next line or paragraph
// after it, and goes on from there when asked again.
#include <QDeadlineTimer>
#include <QFont>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QColor;
class QPainter;
class QPalette;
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
    // Paints the text in `colour` with its top-left at `at`; [selectionStart, selectionEnd) of the
    // text, when not empty, in the highlight colours of `palette`'s current group.
    void draw(QPainter* painter, QPointF at, const QColor& colour, const QPalette& palette,
              qsizetype selectionStart = -1, qsizetype selectionEnd = -1) const;
    qsizetype size() const { return m_text.size(); }

private:
    struct Paragraph {
        qsizetype start = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    QString m_text;
    QFont m_font;
    int m_width;
    QList<std::shared_ptr<Paragraph>> m_paragraphs;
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
// The text laid out whole at `width`, for painting.
std::shared_ptr<const WrappedTextLayout> layout(const QString& text, const QFont& font, int width);
// How many times a text was laid out (to the end) since the start, for tests.
qint64 layoutsMade();

} // namespace WrappedTextLayouts

} // namespace DesignKit
