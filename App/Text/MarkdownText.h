#pragma once
// Markdown notes as native blocks: headings, bulleted and numbered items (nested by indentation)
// and paragraphs, each with inline styling (emphasis, strong, code, links, strikethrough). Every
// other construct (rules, quotes, tables, fences) stays paragraph text. All text that reaches
// the labels is HTML-escaped by our own inline renderer; links open only for http(s), on a click.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QVBoxLayout;

struct MarkdownBlock {
    enum class Kind { heading, bullet, ordered, paragraph };
    Kind kind = Kind::paragraph;
    int level = 0;     // heading: 1 to 6
    qint64 number = 0; // ordered: as written (0 when it does not fit a signed 64-bit integer)
    QString text;      // still holding inline markdown
    int depth = 0;     // bullet, ordered: 0 to 5

    static MarkdownBlock heading(int level, QString text) {
        return {Kind::heading, level, 0, std::move(text), 0};
    }
    static MarkdownBlock bullet(QString text, int depth) {
        return {Kind::bullet, 0, 0, std::move(text), depth};
    }
    static MarkdownBlock ordered(qint64 number, QString text, int depth) {
        return {Kind::ordered, 0, number, std::move(text), depth};
    }
    static MarkdownBlock paragraph(QString text) { return {Kind::paragraph, 0, 0, std::move(text), 0}; }

    bool operator==(const MarkdownBlock&) const = default;
};

// Inline markdown rendered to an HTML fragment (every piece of the source escaped).
struct InlineText {
    QString html;
    bool styled = false; // false: the parser rejected the text and `html` is the raw text, escaped
};

// Colours the inline renderer writes into its HTML (links, code background).
struct InlineTheme {
    QColor link;
    QColor codeBackground;
};

class MarkdownText : public QWidget {
    Q_OBJECT
public:
    explicit MarkdownText(const QString& markdown = {}, QWidget* parent = nullptr);

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString& markdown);

    // The block grammar: pure, never fails.
    static QList<MarkdownBlock> parse(const QString& markdown);
    // The one inline rule (shared with the lyrics renderer). Whitespace and line breaks are kept,
    // block syntax stays literal, links become anchors only for absolute http(s) addresses.
    static InlineText inlineText(const QString& text, const InlineTheme& theme = {});
    // Plain sentences for read-aloud.
    static QString plainText(const QString& markdown);
    // Indentation depth of an untrimmed line: spaces count 1, tabs 2, halved, at most 5.
    static int indentationDepth(const QString& line);

    // The rendered rows, one per block (for tests and tooling).
    QList<QWidget*> rows() const { return m_rows; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    QString m_markdown;
    QVBoxLayout* m_layout;
    QList<QWidget*> m_rows;
    bool m_rendering = false;
};
