#pragma once
// Markdown notes in one text view: headings, bulleted and numbered items (nested by indentation)
// and paragraphs, each with inline styling (emphasis, strong, code, links, strikethrough). Every
// other construct (rules, quotes, tables, fences) stays paragraph text. All text that reaches the
// view comes through our own inline renderer (every piece HTML-escaped) and is laid out in one
// document, one text block per markdown block; links open only for http(s), on a click or Return.
// Assistive technologies read one element per block (headings as headings).
#include <QAccessible>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QTextDocument;
class QUrl;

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
    ~MarkdownText() override;

    QString markdown() const { return m_markdown; }
    void setMarkdown(const QString& markdown);

    // The most characters shown: a longer text shows its beginning, cut at a line break, and then
    // tooLongNote in a paragraph of its own. Laying out megabytes would hold the window for seconds.
    static constexpr qsizetype shownLimit = 50'000;
    static constexpr auto tooLongNote = "This text is too long to show in full. Only its beginning is shown here.";
    // The part of `markdown` that is shown (all of it up to shownLimit).
    static QString shownPart(const QString& markdown);
    // Whether the text is longer than what is shown.
    bool isCut() const { return m_markdown.size() > shownLimit; }

    // The block grammar: pure, never fails.
    static QList<MarkdownBlock> parse(const QString& markdown);
    // The one inline rule (shared with the lyrics renderer). Whitespace and line breaks are kept,
    // block syntax stays literal, links become anchors only for absolute http(s) addresses.
    static InlineText inlineText(const QString& text, const InlineTheme& theme = {});
    // Plain sentences for read-aloud, of the part that is shown.
    static QString plainText(const QString& markdown);
    // Indentation depth of an untrimmed line: spaces count 1, tabs 2, halved, at most 5.
    static int indentationDepth(const QString& line);

    // The shown blocks and the document they are laid out in, one text block each (for tests
    // and tooling). An item's text block starts with its marker.
    const QList<MarkdownBlock>& blocks() const { return m_blocks; }
    const QTextDocument* document() const { return m_document; }
    // What a block reads as to assistive technologies (an item without its marker).
    QString blockText(int index) const;
    // Where a block is drawn, in the widget's coordinates, at the current width.
    QRect blockRect(int index) const;
    // The addresses of the links in reading order, and the one that has keyboard focus (-1: none).
    QStringList links() const;
    int focusedLink() const { return m_focusedLink; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A link was activated; `opened` tells whether it was handed to the browser.
    void linkOpened(const QUrl& url, bool opened);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    friend class MarkdownTextAccessible;
    struct Link {
        int start = 0;
        int length = 0;
        QString href;
    };

    void render();
    void layoutAt(int width) const;
    int preferredWidth() const;
    bool hasLineWiderThan(qreal width) const;
    int linkAt(const QPoint& pos) const;
    void openLink(int index);
    void setFocusedLink(int index);
    QAccessible::Id accessibleBlockId(int index) const;
    void dropAccessibleBlocks();

    QString m_markdown;
    QList<MarkdownBlock> m_blocks;
    QList<int> m_markerLengths; // per block: characters of the marker at the block's start
    QList<Link> m_links;
    QTextDocument* m_document = nullptr;
    mutable int m_laidOutWidth = -1;
    mutable QHash<int, int> m_heights; // height for width, for this document
    mutable int m_preferredWidth = -1; // the size hint's width, for this document (-1: not known yet)
    mutable QList<QAccessible::Id> m_accessibleBlocks;
    int m_focusedLink = -1;
    int m_pressedLink = -1;
    bool m_rendering = false;
};
