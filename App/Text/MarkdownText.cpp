/*
 * Parses a small markdown dialect and draws it in its own widget. parse() splits the (possibly
 * cut) source into heading, bullet, numbered and paragraph blocks. inlineText() turns each block's
 * text into a small HTML string, using a delimiter emphasis parser plus code spans, autolinks and
 * links. render() reads that HTML with InlineWriter straight into a new QTextDocument, recording
 * each link's range. The widget lays the document out lazily at its width and caches heights per
 * width. Hover, click, keyboard focus and the context menu all work from the recorded link ranges.
 * Accessibility exposes one child per block; these are dropped on every render.
 */
#include "App/Text/MarkdownText.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/UnicodeText.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using DesignKit::UnicodeText::hasNumericType;
using DesignKit::UnicodeText::isHorizontalWhitespace;
using DesignKit::UnicodeText::trimHorizontal;

namespace {

// ---- block grammar ---------------------------------------------------------------------------

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    // Besides the ASCII controls from line feed to carriage return, three Unicode break characters
    // count as line breaks.
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Trims horizontal whitespace and line breaks from both ends. Used on a joined paragraph, so a
// paragraph that is only breaks comes out empty and is dropped.
QString trimWhitespaceAndLineBreaks(const QString& text) {
    qsizetype start = 0, end = text.size();
    auto ws = [](QChar c) { return isHorizontalWhitespace(c.unicode()) || isLineBreak(c); };
    while (start < end && ws(text.at(start)))
        ++start;
    while (end > start && ws(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

std::optional<MarkdownBlock> headingRule(const QString& line) {
    int hashes = 0;
    while (hashes < line.size() && line.at(hashes) == u'#')
        ++hashes;
    // The level is the hash count, 1 to 6, and a space must follow. "### Title" becomes heading(3,
    // "Title"); "#Title" and a bare "#" are not headings.
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || line.at(hashes) != u' ')
        return std::nullopt;
    return MarkdownBlock::heading(hashes, trimHorizontal(line.mid(hashes + 1)));
}

std::optional<QString> bulletRule(const QString& line) {
    static const QString prefixes[] = {QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("\u2022 ")};
    // The line is already trimmed; its indentation was measured from the raw line. Every prefix is
    // two characters long, so mid(2) removes it: "- item" becomes "item", while "-item" is not a
    // bullet.
    for (const QString& prefix : prefixes) {
        if (line.startsWith(prefix))
            return trimHorizontal(line.mid(2));
    }
    return std::nullopt;
}

std::optional<MarkdownBlock> numberedRule(const QString& line, int depth) {
    // The leading run of characters with a numeric type (by code point).
    qsizetype runEnd = 0;
    // Walks by code point, so any character with a numeric type extends the run, not only ASCII
    // digits.
    while (runEnd < line.size()) {
        int length = 1;
        if (!hasNumericType(DesignKit::UnicodeText::codePointAt(line, runEnd, &length)))
            break;
        runEnd += length;
    }
    // At least the mark and a space must follow the run, so "1." on its own is not an item.
    if (runEnd == 0 || line.size() - runEnd < 2)
        return std::nullopt;
    const QChar mark = line.at(runEnd);
    if (mark != u'.' && mark != u')')
        return std::nullopt;
    if (line.at(runEnd + 1) != u' ')
        return std::nullopt;
    // Only an all-ASCII-digit run is converted. Other numeric runs, or one too long for 64 bits,
    // give number 0. "2) Buy" becomes ordered(2, "Buy", depth).
    bool ok = false;
    const QString run = line.left(runEnd);
    qint64 number = 0;
    const bool asciiDigits =
        std::all_of(run.begin(), run.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (asciiDigits)
        number = run.toLongLong(&ok);
    if (!ok)
        number = 0;
    return MarkdownBlock::ordered(number, trimHorizontal(line.mid(runEnd + 2)), depth);
}

QStringList splitLines(const QString& source) {
    QString text = source;
    // Only CRLF is folded before the split; a lone carriage return does not start a new line here.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n');
}

// ---- inline rule -----------------------------------------------------------------------------

bool isAsciiPunctuation(QChar c) {
    const char16_t u = c.unicode();
    // Only these characters can be escaped with a backslash; a backslash before anything else
    // stays as written.
    return u < 128 && std::ispunct(int(u));
}

// Used for flanking. ASCII goes through ispunct; other code points count as punctuation when their
// category is punctuation or a symbol.
bool isPunctuation(char32_t c) {
    if (c < 128)
        return std::ispunct(int(c));
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

bool isWhitespace(char32_t c) {
    // Code point 0 also counts as whitespace for flanking.
    return c == 0 || c == U'\n' || c == U'\r' || c == U'\f' || isHorizontalWhitespace(c);
}

// Beyond either end of the text counts as a line break (whitespace) for flanking.
char32_t codePointBefore(const QString& s, qsizetype i) {
    // A run at the very start has whitespace before it, so "**x" can open but cannot close.
    return i <= 0 ? U'\n' : DesignKit::UnicodeText::codePointBefore(s, i);
}

char32_t codePointAt(const QString& s, qsizetype i) {
    return i >= s.size() ? U'\n' : DesignKit::UnicodeText::codePointAt(s, i);
}

// An html node is finished output. A delimiter node is a run of "*", "_" or "~"; its paired
// characters turn into tags in opens and closes, and the rest stay literal.
struct Node {
    enum class Type { html, delimiter };
    Type type = Type::html;
    QString html;  // escaped fragment (html nodes)
    QChar ch;      // delimiter character
    int count = 0; // delimiter run length still unused
    // The run length before any pairing. The multiple-of-three check uses this, while count
    // shrinks as pairs use characters.
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
    // run() writes closes first, then the leftover characters, then opens, so unused marks stay
    // outside the tags they touch.
    QString opens, closes; // tags wrapped around this delimiter's remaining text
};

// Two passes over the text: parseNodes() builds the node list and processEmphasis() pairs the
// delimiters. m_s is a reference, so the text must outlive the parser; callers construct and run
// it within one expression.
class InlineParser {
public:
    InlineParser(const QString& text, const InlineTheme& theme, bool insideLink)
        : m_s(text), m_theme(theme), m_insideLink(insideLink) {}

    // Example: "**a**" gives a delimiter(2), the text "a" and a delimiter(2). Pairing sets opens
    // to "<b>" and closes to "</b>" with both counts at 0, so the output is "<b>a</b>". For
    // "***a*", one "*" pairs as italic and the output is "**<i>a</i>".
    QString run() {
        parseNodes();
        processEmphasis();
        QString out;
        for (const Node& n : m_nodes) {
            if (n.type == Node::Type::html) {
                out += n.html;
            } else {
                out += n.closes;
                out += QString(n.count, n.ch);
                out += n.opens;
            }
        }
        return out;
    }

private:
    void text(const QString& t) {
        // Consecutive text merges into one escaped node. m_lastWasText stops text from merging
        // into a raw html node such as a code span.
        if (!m_nodes.empty() && m_nodes.back().type == Node::Type::html && m_lastWasText) {
            m_nodes.back().html += t.toHtmlEscaped();
        } else {
            Node n;
            n.html = t.toHtmlEscaped();
            m_nodes.push_back(std::move(n));
        }
        m_lastWasText = true;
    }
    void html(const QString& h) {
        Node n;
        n.html = h;
        // Raw HTML is pushed as given, not escaped. It ends merging, so the next text starts a
        // fresh node.
        m_nodes.push_back(std::move(n));
        m_lastWasText = false;
    }

    // A backtick run at `i`: the matching run closes a code span; otherwise the run is literal.
    bool codeSpan(qsizetype& i) {
        // Counts the opening backtick run, then looks for a later run of exactly that length.
        // Longer or shorter runs are skipped whole.
        qsizetype n = 0;
        while (i + n < m_s.size() && m_s.at(i + n) == u'`')
            ++n;
        qsizetype j = i + n;
        while (j < m_s.size()) {
            if (m_s.at(j) != u'`') {
                ++j;
                continue;
            }
            qsizetype k = 0;
            while (j + k < m_s.size() && m_s.at(j + k) == u'`')
                ++k;
            if (k == n) {
                QString content = m_s.mid(i + n, j - i - n);
                // Line breaks become spaces. One space is removed from each end when both ends
                // have one and the content is not only spaces, so "`` `x` ``" shows "`x`".
                content.replace(u'\n', u' ');
                if (content.size() >= 2 && content.front() == u' ' && content.back() == u' ' &&
                    !std::all_of(content.begin(), content.end(), [](QChar c) { return c == u' '; }))
                    content = content.mid(1, content.size() - 2);
                QString style;
                if (m_theme.codeBackground.isValid())
                    style = QStringLiteral(" style=\"background-color:%1\"")
                                .arg(m_theme.codeBackground.name(QColor::HexArgb));
                html(QStringLiteral("<code%1>").arg(style) + content.toHtmlEscaped() +
                     QStringLiteral("</code>"));
                i = j + k;
                return true;
            }
            j += k;
        }
        // With no matching run, the backticks are literal and the scan continues after them. The
        // function always reports that it consumed input.
        text(QString(n, u'`'));
        i += n;
        return true;
    }

    QString anchor(const QUrl& url, const QString& innerHtml) const {
        // Inside link text, or for a URL ExternalLinks refuses, only the inner HTML is kept, so
        // links never nest.
        if (m_insideLink || !DesignKit::ExternalLinks::isOpenable(url))
            return innerHtml; // text only
        QString style;
        if (m_theme.link.isValid())
            style = QStringLiteral(" style=\"color:%1\"").arg(m_theme.link.name());
        // The href is the percent-encoded URL, HTML-escaped; InlineWriter unescapes it again.
        return QStringLiteral("<a href=\"%1\"%2>")
                   .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(), style) +
               innerHtml + QStringLiteral("</a>");
    }

    // "<scheme:rest>" autolinks.
    bool autolink(qsizetype& i) {
        // The content runs to the next ">". The scheme must be 2 to 32 characters, followed by ":"
        // and a rest without whitespace or angle brackets. "<ab:c>" is an autolink; "<a:b>" and
        // "<b>" are not, and the caller then emits a literal "<".
        const qsizetype close = m_s.indexOf(u'>', i + 1);
        if (close < 0)
            return false;
        const QString inner = m_s.mid(i + 1, close - i - 1);
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\\s<>]*$"));
        if (!scheme.match(inner).hasMatch())
            return false;
        const QUrl url(inner, QUrl::StrictMode);
        // The shown text is always the escaped inner text, even when anchor() leaves out the link.
        html(anchor(url, inner.toHtmlEscaped()));
        i = close + 1;
        return true;
    }

    // "[text](destination "title")" links; anything else leaves the "[" literal.
    bool link(qsizetype& i) {
        // Matches brackets by depth. Escaped characters and code spans are skipped, so a "]"
        // inside them does not close the link text.
        int depth = 0;
        qsizetype j = i;
        qsizetype close = -1;
        for (; j < m_s.size(); ++j) {
            const QChar c = m_s.at(j);
            if (c == u'\\') {
                ++j;
                continue;
            }
            if (c == u'`') {
                qsizetype n = 0;
                while (j + n < m_s.size() && m_s.at(j + n) == u'`')
                    ++n;
                // Jumps to the next occurrence of the same backtick string, or just past the
                // opening run when there is none.
                const qsizetype end = m_s.indexOf(QString(n, u'`'), j + n);
                if (end >= 0)
                    j = end + n - 1;
                else
                    j += n - 1;
                continue;
            }
            if (c == u'[')
                ++depth;
            if (c == u']' && --depth == 0) {
                close = j;
                break;
            }
        }
        // The "(" must follow "]" directly; "[a] (b)" is not a link.
        if (close < 0 || close + 1 >= m_s.size() || m_s.at(close + 1) != u'(')
            return false;
        qsizetype k = close + 2;
        while (k < m_s.size() && isWhitespace(m_s.at(k).unicode()))
            ++k;
        QString destination;
        // An angle-bracketed destination may hold spaces but not a line break; an unclosed "<"
        // means no link.
        if (k < m_s.size() && m_s.at(k) == u'<') {
            const qsizetype end = m_s.indexOf(u'>', k + 1);
            if (end < 0)
                return false;
            destination = m_s.mid(k + 1, end - k - 1);
            if (destination.contains(u'\n'))
                return false;
            k = end + 1;
        } else {
            // A bare destination ends at whitespace or at an unbalanced ")". Balanced parentheses
            // are kept, so "[x](a(b)c)" gives "a(b)c". A backslash carries the next character
            // along.
            int parens = 0;
            const qsizetype start = k;
            while (k < m_s.size()) {
                const QChar c = m_s.at(k);
                if (c == u'\\' && k + 1 < m_s.size()) {
                    k += 2;
                    continue;
                }
                if (isWhitespace(c.unicode()))
                    break;
                if (c == u'(')
                    ++parens;
                if (c == u')') {
                    if (parens == 0)
                        break;
                    --parens;
                }
                ++k;
            }
            destination = m_s.mid(start, k - start);
        }
        while (k < m_s.size() && isWhitespace(m_s.at(k).unicode()))
            ++k;
        // An optional title in quotes or parentheses is skipped up to the first matching closer.
        // It is never output.
        if (k < m_s.size() && (m_s.at(k) == u'"' || m_s.at(k) == u'\'' || m_s.at(k) == u'(')) {
            const QChar closer = m_s.at(k) == u'(' ? QChar(u')') : m_s.at(k);
            const qsizetype end = m_s.indexOf(closer, k + 1);
            if (end < 0)
                return false;
            k = end + 1;
            while (k < m_s.size() && isWhitespace(m_s.at(k).unicode()))
                ++k;
        }
        // Without the final ")" the whole construct is not a link, and the caller emits a literal
        // "[".
        if (k >= m_s.size() || m_s.at(k) != u')')
            return false;
        // A backslash before ASCII punctuation is removed from the destination, so "a\_b" becomes
        // "a_b".
        destination.remove(QRegularExpression(QStringLiteral("\\\\(?=[!-/:-@\\[-`{-~])")));
        // The link text is parsed again with insideLink set. Emphasis and code still work inside
        // it, but nested links and autolinks show as text.
        const QString inner = InlineParser(m_s.mid(i + 1, close - i - 1), m_theme, true).run();
        html(anchor(QUrl(destination, QUrl::StrictMode), inner));
        i = k + 1;
        return true;
    }

    void delimiterRun(qsizetype& i) {
        const QChar c = m_s.at(i);
        qsizetype n = 0;
        while (i + n < m_s.size() && m_s.at(i + n) == c)
            ++n;
        const char32_t before = codePointBefore(m_s, i);
        const char32_t after = codePointAt(m_s, i + n);
        // Left-flanking means the next character is not whitespace, and it is either not
        // punctuation or whitespace or punctuation comes before. Right-flanking is the mirror of
        // that.
        const bool leftFlanking =
            !isWhitespace(after) && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
        const bool rightFlanking =
            !isWhitespace(before) && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
        Node node;
        node.type = Node::Type::delimiter;
        node.ch = c;
        node.count = node.originalCount = int(n);
        if (c == u'_') {
            // For "_" inside a word, as in "a_b_c", each run flanks both sides between letters, so
            // it can neither open nor close and stays literal. "a*b*c" still becomes italic.
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        } else {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        }
        // "~~~" never pairs. "~" and "~~" pair only with a run of the same length.
        if (c == u'~' && n > 2)
            node.canOpen = node.canClose = false; // three or more tildes are text
        m_nodes.push_back(std::move(node));
        m_lastWasText = false;
        i += n;
    }

    void parseNodes() {
        qsizetype i = 0;
        QString pending;
        // Plain text and escaped characters collect in pending. It is flushed before every special
        // construct so the output keeps the source order.
        auto flush = [&] {
            if (!pending.isEmpty())
                text(pending);
            pending.clear();
        };
        while (i < m_s.size()) {
            const QChar c = m_s.at(i);
            // An escaped mark goes in as plain text, so "\*" can never become a delimiter.
            if (c == u'\\' && i + 1 < m_s.size() && isAsciiPunctuation(m_s.at(i + 1))) {
                pending += m_s.at(i + 1);
                i += 2;
            } else if (c == u'`') {
                flush();
                codeSpan(i);
            } else if (c == u'<') {
                flush();
                if (!autolink(i)) {
                    text(QStringLiteral("<"));
                    ++i;
                }
            } else if (c == u'[') {
                flush();
                if (!link(i)) {
                    text(QStringLiteral("["));
                    ++i;
                }
            } else if (c == u'*' || c == u'_' || c == u'~') {
                flush();
                delimiterRun(i);
            } else {
                pending += c;
                ++i;
            }
        }
        flush();
    }

    // Pairs closers with the nearest usable opener, innermost first (the usual emphasis rules,
    // including "multiple of three"); unpaired delimiters stay as literal characters.
    void processEmphasis() {
        // Closers are taken left to right; for each, the nearest usable opener to its left is
        // searched for.
        for (size_t closer = 0; closer < m_nodes.size(); ++closer) {
            Node& cl = m_nodes[closer];
            if (cl.type != Node::Type::delimiter || !cl.canClose)
                continue;
            // A closer can pair more than once: "***a***" first uses 2 (bold), then 1 (italic),
            // giving "<i><b>a</b></i>".
            while (cl.count > 0) {
                std::optional<size_t> found;
                for (size_t o = closer; o-- > 0;) {
                    Node& op = m_nodes[o];
                    if (op.type != Node::Type::delimiter || op.ch != cl.ch || !op.canOpen || op.count == 0)
                        continue;
                    // Tildes pair only with a run of the same length.
                    if (cl.ch == u'~') {
                        if (op.count != cl.count)
                            continue;
                    } else if ((op.canClose || cl.canOpen) &&
                               (op.originalCount + cl.originalCount) % 3 == 0 &&
                               !(op.originalCount % 3 == 0 && cl.originalCount % 3 == 0)) {
                        continue;
                    }
                    found = o;
                    break;
                }
                if (!found)
                    break;
                Node& op = m_nodes[*found];
                int use;
                QString tag;
                if (cl.ch == u'~') {
                    use = cl.count;
                    tag = QStringLiteral("s");
                } else {
                    // Two characters are used when both sides have at least two (bold); otherwise
                    // one (italic).
                    use = (op.count >= 2 && cl.count >= 2) ? 2 : 1;
                    tag = use == 2 ? QStringLiteral("b") : QStringLiteral("i");
                }
                op.count -= use;
                cl.count -= use;
                // Prepending to opens and appending to closes makes pairs found later wrap around
                // the ones found earlier.
                op.opens = QStringLiteral("<%1>").arg(tag) + op.opens;
                cl.closes += QStringLiteral("</%1>").arg(tag);
                // Delimiters between the pair can no longer pair across it.
                for (size_t k = *found + 1; k < closer; ++k) {
                    if (m_nodes[k].type == Node::Type::delimiter)
                        m_nodes[k].canOpen = m_nodes[k].canClose = false;
                }
            }
        }
    }

    const QString& m_s;
    const InlineTheme& m_theme;
    bool m_insideLink;
    std::vector<Node> m_nodes;
    bool m_lastWasText = false;
};

// Reports a high surrogate without a following low one, or a low surrogate on its own. inlineText
// does not run the parser on such text.
bool hasUnpairedSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate()) {
            if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate())
                return true;
            ++i;
        } else if (c.isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

QString preWrap(const QString& inner) {
    // Keeps spaces and line breaks as given wherever the HTML is shown; InlineWriter ignores this
    // span.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + inner + QStringLiteral("</span>");
}

} // namespace

// ---- MarkdownText ------------------------------------------------------------------------------

int MarkdownText::indentationDepth(const QString& line) {
    // A space counts 1 and a tab 2; two count a level, capped at 5. Three spaces give depth 1, "
    // - x" gives 2, and six tabs give 5.
    int count = 0;
    for (QChar c : line) {
        if (c == u' ')
            count += 1;
        else if (c == u'\t')
            count += 2;
        else
            break;
    }
    return std::min(count / 2, 5);
}

QList<MarkdownBlock> MarkdownText::parse(const QString& markdown) {
    QList<MarkdownBlock> blocks;
    QStringList pending;
    // Lines that match no block rule are joined with spaces into one paragraph. "a\nb\n\n- c"
    // gives the paragraph "a b" and then bullet "c".
    auto flush = [&] {
        const QString joined = trimWhitespaceAndLineBreaks(pending.join(u' '));
        if (!joined.isEmpty())
            blocks.append(MarkdownBlock::paragraph(joined));
        pending.clear();
    };
    for (const QString& raw : splitLines(markdown)) {
        // Depth comes from the raw line, before trimming removes the indentation.
        const int depth = indentationDepth(raw);
        const QString line = trimHorizontal(raw);
        if (line.isEmpty()) {
            flush();
            continue;
        }
        // The rules are tried in order: heading, bullet, numbered. So "# 1. x" is a heading and "-
        // 1. x" a bullet.
        if (auto heading = headingRule(line)) {
            flush();
            blocks.append(*heading);
            continue;
        }
        if (auto bullet = bulletRule(line)) {
            flush();
            blocks.append(MarkdownBlock::bullet(*bullet, depth));
            continue;
        }
        if (auto numbered = numberedRule(line, depth)) {
            flush();
            blocks.append(*numbered);
            continue;
        }
        pending.append(line);
    }
    flush();
    return blocks;
}

InlineText MarkdownText::inlineText(const QString& text, const InlineTheme& theme) {
    // Text with an unpaired surrogate is only escaped, not parsed; the false flag reports that.
    if (hasUnpairedSurrogate(text))
        return {preWrap(text.toHtmlEscaped()), false};
    return {preWrap(InlineParser(text, theme, false).run()), true};
}

QString MarkdownText::shownPart(const QString& markdown) {
    if (markdown.size() <= shownLimit)
        return markdown;
    // The cut falls at the last newline at or before the limit, which is not kept. If no newline
    // exists, or it lies before half the limit, the cut falls at the limit itself.
    qsizetype end = markdown.lastIndexOf(u'\n', shownLimit);
    if (end < shownLimit / 2) {
        // No line break near the limit: cut there, never inside a surrogate pair.
        end = shownLimit;
        // Steps back one when the cut would leave a high surrogate without its pair.
        if (markdown.at(end - 1).isHighSurrogate())
            --end;
    }
    return markdown.left(end);
}

QString MarkdownText::plainText(const QString& markdown) {
    QStringList kept;
    // Works on the shown part only. Empty lines are dropped and the rest joined with ". ": "#
    // Title\n- **a**" gives "Title. a".
    for (const QString& raw : splitLines(shownPart(markdown))) {
        QString line = trimHorizontal(raw);
        if (line.isEmpty())
            continue;
        qsizetype hashes = 0;
        while (hashes < line.size() && line.at(hashes) == u'#')
            ++hashes;
        // All leading hashes are removed, then one bullet prefix. Only double "*" and "_" marks
        // and backticks go; single emphasis marks stay.
        line.remove(0, hashes);
        for (const QString& prefix :
             {QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("\u2022 ")}) {
            if (line.startsWith(prefix))
                line.remove(0, prefix.size());
        }
        line.remove(QStringLiteral("**"));
        line.remove(QStringLiteral("__"));
        line.remove(u'`');
        line = trimHorizontal(line);
        if (!line.isEmpty())
            kept.append(line);
    }
    return kept.join(QStringLiteral(". "));
}

// ---- the view ----------------------------------------------------------------------------------

namespace {

// Character formats for the inline rule's HTML. That HTML uses a small fixed set of tags (b, i,
// s, code, a with an escaped href, and the pre-wrap span) with the four escaped characters, so it
// is read here directly into the document, without the general HTML importer.
class InlineWriter {
public:
    // Keeps references to the cursor, the base format and the theme. The cursor moves forward as
    // text is inserted.
    InlineWriter(QTextCursor& cursor, const QTextCharFormat& base, const InlineTheme& theme)
        : m_cursor(cursor), m_base(base), m_theme(theme) {}

    // Appends `html`; records each link (document position, length, address) in `links`.
    template <typename LinkSink> void write(const QString& html, LinkSink&& links) {
        // "<" runs to ">" for a tag and "&" to ";" for an entity; other characters are buffered. A
        // newline becomes a line separator, so it breaks the line inside the same block; blockText
        // and preferredWidth rely on that.
        const QChar* p = html.constData();
        const QChar* const end = p + html.size();
        while (p < end) {
            if (*p == u'<') {
                const QChar* close = std::find(p, end, u'>');
                tag(QStringView(p + 1, close), links);
                // A tag or entity without its closing character takes the rest of the input.
                p = close < end ? close + 1 : end;
            } else if (*p == u'&') {
                const QChar* semi = std::find(p, end, u';');
                m_text += entity(QStringView(p + 1, semi));
                p = semi < end ? semi + 1 : end;
            } else {
                m_text += *p == u'\n' ? QChar(QChar::LineSeparator) : *p;
                ++p;
            }
        }
        flush();
    }

    // Unescapes an attribute value. Used on href, so the stored address matches what the inline
    // rule escaped.
    static QString unescaped(QStringView html) {
        QString out;
        out.reserve(html.size());
        for (const QChar* p = html.begin(); p < html.end();) {
            if (*p == u'&') {
                const QChar* semi = std::find(p, html.end(), u';');
                out += entity(QStringView(p + 1, semi));
                p = semi < html.end() ? semi + 1 : html.end();
            } else {
                out += *p++;
            }
        }
        return out;
    }

private:
    // Maps the entity names the inline rule can produce back to characters.
    static QChar entity(QStringView name) {
        if (name == u"lt")
            return u'<';
        if (name == u"gt")
            return u'>';
        if (name == u"amp")
            return u'&';
        if (name == u"quot")
            return u'"';
        if (name == u"#39")
            return u'\'';
        return QChar::ReplacementCharacter; // never written by the inline rule
    }

    template <typename LinkSink> void tag(QStringView t, LinkSink&& links) {
        const bool closing = t.startsWith(u'/');
        if (closing)
            t = t.mid(1);
        // The name is the part before the first space. b, i, s and code adjust nesting counters;
        // "a" is handled separately.
        const QStringView name = t.left(t.indexOf(u' ') < 0 ? t.size() : t.indexOf(u' '));
        int* depth = name == u"b"      ? &m_bold
                     : name == u"i"    ? &m_italic
                     : name == u"s"    ? &m_strike
                     : name == u"code" ? &m_code
                                       : nullptr;
        // The pre-wrap span returns before flush(), so buffered text carries straight through it.
        if (!depth && name != u"a")
            return; // the pre-wrap span: the document keeps whitespace as it is
        // Buffered text is written before any format change, so it keeps the format it was read
        // under.
        flush();
        if (name == u"a") {
            if (closing) {
                // A link is recorded at its closing tag, as a start position and length in the
                // document. Without a usable href, m_link stays -1 and the closing tag records
                // nothing.
                if (m_link >= 0)
                    links(m_link, m_cursor.position() - m_link, m_href);
                m_link = -1;
                m_href.clear();
            } else {
                const qsizetype start = t.indexOf(u"href=\"");
                const qsizetype stop = start < 0 ? -1 : t.indexOf(u'"', start + 6);
                // The href must have a closing quote; otherwise stop is -1 or before start and no
                // link begins.
                if (stop > start) {
                    m_href = unescaped(t.mid(start + 6, stop - start - 6));
                    m_link = m_cursor.position();
                }
            }
        } else {
            *depth = std::max(0, *depth + (closing ? -1 : 1));
        }
        // The format is rebuilt lazily at the next flush.
        m_formatValid = false;
    }

    // Builds the format from the base plus every active style. Code uses a monospace family and
    // the theme background; a link gets the anchor, href, underline and link colour.
    void flush() {
        if (m_text.isEmpty())
            return;
        if (!m_formatValid) {
            m_format = m_base;
            if (m_bold)
                m_format.setFontWeight(QFont::Bold);
            if (m_italic)
                m_format.setFontItalic(true);
            if (m_strike)
                m_format.setFontStrikeOut(true);
            if (m_code) {
                m_format.setFontFamilies(QStringList{QStringLiteral("monospace")});
                if (m_theme.codeBackground.isValid())
                    m_format.setBackground(m_theme.codeBackground);
            }
            if (m_link >= 0) {
                m_format.setAnchor(true);
                m_format.setAnchorHref(m_href);
                m_format.setFontUnderline(true);
                if (m_theme.link.isValid())
                    m_format.setForeground(m_theme.link);
            }
            m_formatValid = true;
        }
        m_cursor.insertText(m_text, m_format);
        m_text.clear();
    }

    QTextCursor& m_cursor;
    const QTextCharFormat& m_base;
    const InlineTheme& m_theme;
    QString m_text;
    QTextCharFormat m_format;
    bool m_formatValid = false;
    int m_bold = 0, m_italic = 0, m_strike = 0, m_code = 0;
    // Document position where the current link starts, or -1 outside a link.
    int m_link = -1;
    QString m_href;
};

} // namespace

// One element per block: headings read as headings, items without their markers.
class MarkdownBlockAccessible : public QAccessibleInterface {
public:
    // Points at one block by index through a QPointer. It becomes invalid once the view is gone or
    // the index passes the current block count.
    MarkdownBlockAccessible(MarkdownText* view, int index) : m_view(view), m_index(index) {}

    bool isValid() const override { return m_view && m_index < m_view->blocks().size(); }
    // No QObject stands behind a block.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        // The name is blockText: the block's text without its marker.
        return isValid() && t == QAccessible::Name ? m_view->blockText(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = m_view->blockRect(m_index);
        // The block rectangle is in view coordinates, so its corner is mapped to the screen.
        return QRect(m_view->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        if (!isValid())
            return QAccessible::NoRole;
        return m_view->blocks().at(m_index).kind == MarkdownBlock::Kind::heading ? QAccessible::Heading
                                                                                 : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        // Visibility follows the view.
        s.invisible = !m_view || !m_view->isVisible();
        return s;
    }

private:
    QPointer<MarkdownText> m_view;
    int m_index;
};

// The view itself: a group of its blocks, focusable when it holds links.
class MarkdownTextAccessible : public QAccessibleWidget {
public:
    // The view is a grouping whose children are the blocks, registered on first request.
    explicit MarkdownTextAccessible(MarkdownText* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

    MarkdownText* view() const { return static_cast<MarkdownText*>(widget()); }
    int childCount() const override { return int(view()->blocks().size()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // accessibleBlockId registers the block's interface the first time it is asked for.
        return QAccessible::accessibleInterface(view()->accessibleBlockId(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Only already-registered ids are compared; zero entries are skipped.
        for (int i = 0; i < int(view()->m_accessibleBlocks.size()); ++i)
            if (view()->m_accessibleBlocks.at(i) &&
                QAccessible::accessibleInterface(view()->m_accessibleBlocks.at(i)) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Maps the screen point into the view and returns the first block whose rectangle contains
        // it.
        const QPoint local = view()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (view()->blockRect(i).contains(local))
                return child(i);
        return nullptr;
    }
};

namespace {
QAccessibleInterface* markdownAccessibleFactory(const QString& className, QObject* object) {
    // Answers only for a widget whose class name is exactly MarkdownText. nullptr leaves other
    // objects to the other factories.
    if (className == QLatin1String("MarkdownText") && object && object->isWidgetType())
        return new MarkdownTextAccessible(static_cast<MarkdownText*>(object));
    return nullptr;
}
} // namespace

MarkdownText::MarkdownText(const QString& markdown, QWidget* parent) : QWidget(parent), m_markdown(markdown) {
    // The factory is installed once per process, on the first construction.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(markdownAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    render();
}

MarkdownText::~MarkdownText() {
    // Deletes the registered block interfaces together with the view.
    dropAccessibleBlocks();
}

void MarkdownText::setMarkdown(const QString& markdown) {
    // Identical text keeps the current document and its caches.
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    render();
}

void MarkdownText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The link and code colours come from the palette, so a palette change re-renders, but not
    // while a render is already running.
    if (event->type() == QEvent::PaletteChange && !m_rendering)
        render();
}

void MarkdownText::render() {
    m_rendering = true;
    // Block interfaces are dropped first because block indexes can change.
    dropAccessibleBlocks();
    m_blocks = parse(shownPart(m_markdown));
    // A cut text gets one last paragraph wrapped in "*", so the inline rule shows the note in
    // italics.
    if (isCut())
        m_blocks.append(MarkdownBlock::paragraph(u'*' + QString::fromUtf8(tooLongNote) + u'*'));
    m_markerLengths.clear();
    m_markerLengths.reserve(m_blocks.size());
    m_links.clear();
    // Link indexes refer to ranges that are about to be rebuilt, so focus and press state are
    // cleared.
    m_focusedLink = m_pressedLink = -1;

    using namespace DesignKit;
    const QColor brand = Color::brandPrimary(this);
    QColor codeBg = palette().color(QPalette::WindowText);
    codeBg.setAlphaF(0.08f);
    const InlineTheme theme{brand, codeBg};

    // A fresh document: nothing is laid out until the view is measured or painted.
    auto* document = new QTextDocument(this);
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    document->setDefaultFont(AppFont::body());
    QTextOption option = document->defaultTextOption();
    // A long word or address breaks anywhere instead of overflowing the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(option);

    const QFont headingFonts[] = {AppFont::textStyle(TextStyle::title3, QFont::Bold), AppFont::headline(),
                                  AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold)};
    // Levels 1, 2 and 3-or-more map to three formats; a level-5 heading uses the third.
    QTextCharFormat headingFormats[3];
    for (int i = 0; i < 3; ++i)
        headingFormats[i].setFont(headingFonts[i]);
    const QTextCharFormat bodyFormat;
    QTextCharFormat markerFormats[2]; // bullets, numbers
    markerFormats[0].setForeground(brand);
    markerFormats[1].setForeground(brand);
    markerFormats[1].setFontWeight(QFont::DemiBold);
    // These metrics match the marker fonts, so the measured width equals the drawn width.
    const QFontMetricsF markerMetrics[2] = {QFontMetricsF(AppFont::body()),
                                            QFontMetricsF(AppFont::textStyle(TextStyle::body, QFont::DemiBold))};
    const qreal gap = Spacing::sm;

    QTextCursor cursor(document);
    auto addLink = [this](int start, int length, const QString& href) { m_links.append({start, length, href}); };
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const MarkdownBlock& block = m_blocks.at(i);
        QTextBlockFormat blockFormat;
        // Every block but the first gets the gap above it; levels 1 and 2 get 4 pixels more.
        qreal top = i == 0 ? 0 : gap;
        const QTextCharFormat* base = &bodyFormat;
        QString marker;
        int markerKind = 0;
        qreal markerAdvance = 0;
        switch (block.kind) {
        case MarkdownBlock::Kind::heading:
            base = &headingFormats[std::min(block.level, 3) - 1];
            if (block.level <= 2)
                top += 4;
            break;
        case MarkdownBlock::Kind::bullet:
            marker = block.depth == 0 ? QStringLiteral("\u2022") : QStringLiteral("\u25E6");
            break;
        case MarkdownBlock::Kind::ordered:
            // A number becomes "12." even when the source used ")".
            marker = QString::number(block.number) + u'.';
            markerKind = 1;
            break;
        case MarkdownBlock::Kind::paragraph:
            break;
        }
        blockFormat.setTopMargin(top);
        if (!marker.isEmpty()) {
            // The marker hangs in front of the text, which wraps under its own first line.
            markerAdvance = markerMetrics[markerKind].horizontalAdvance(marker);
            // The left margin shifts the block by depth×16 plus the hanging width, and the
            // negative indent pulls the first line back to depth×16. For an advance of 6.3 at
            // depth 1, wrapped lines start at 16+7+gap.
            const qreal hanging = std::ceil(markerAdvance) + gap;
            blockFormat.setLeftMargin(block.depth * 16 + hanging);
            blockFormat.setTextIndent(-hanging);
        }
        // A new document already holds one empty block; the first markdown block reuses it instead
        // of inserting another.
        if (i == 0) {
            // The document drops the first block's top margin: the frame carries it instead.
            QTextFrameFormat frame = document->rootFrame()->frameFormat();
            frame.setTopMargin(top);
            document->rootFrame()->setFrameFormat(frame);
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(*base);
        } else {
            cursor.insertBlock(blockFormat, *base);
        }
        if (!marker.isEmpty()) {
            QTextCharFormat last = markerFormats[markerKind];
            last.setFontLetterSpacingType(QFont::AbsoluteSpacing);
            // Only the marker's last character gets extra spacing, ceil(advance)+gap−advance
            // (0.7+gap for 6.3). This makes the first line's text start exactly at the hanging
            // margin, like the wrapped lines.
            last.setFontLetterSpacing(std::ceil(markerAdvance) + gap - markerAdvance);
            if (marker.size() > 1)
                cursor.insertText(marker.left(marker.size() - 1), markerFormats[markerKind]);
            cursor.insertText(marker.right(1), last);
        }
        // Marker lengths let blockText remove the marker from the block text.
        m_markerLengths.append(int(marker.size()));
        // Each block's text goes through the inline rule and is read into the document on top of
        // the block's base format. Link ranges arrive through addLink.
        InlineWriter(cursor, *base, theme).write(inlineText(block.text, theme).html, addLink);
    }

    delete m_document;
    m_document = document;
    // The caches belong to the old document and are reset.
    m_laidOutWidth = -1;
    m_heights.clear();
    m_preferredWidth = -1;
    // Focus and mouse tracking are switched on only when there are links to reach.
    setFocusPolicy(m_links.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
    setMouseTracking(!m_links.isEmpty());
    unsetCursor();
    updateGeometry();
    update();
    // A reorder event tells assistive tools that the children changed.
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
    m_rendering = false;
}

void MarkdownText::layoutAt(int width) const {
    // setTextWidth is called only when the width changes; render sets -1 so the next call always
    // lays out.
    if (m_laidOutWidth == width)
        return;
    m_laidOutWidth = width;
    m_document->setTextWidth(width);
}

int MarkdownText::heightForWidth(int width) const {
    if (m_blocks.isEmpty())
        return 0;
    // Heights are cached per width until the next render; no blocks means height 0.
    if (const auto known = m_heights.constFind(width); known != m_heights.constEnd())
        return *known;
    layoutAt(width);
    const int height = int(std::ceil(m_document->size().height()));
    m_heights.insert(width, height);
    return height;
}

QSize MarkdownText::sizeHint() const {
    if (m_blocks.isEmpty())
        return QSize(0, 0);
    const int width = preferredWidth();
    return QSize(width, heightForWidth(width));
}

QSize MarkdownText::minimumSizeHint() const {
    if (m_blocks.isEmpty())
        return QSize(0, 0);
    // As a word-wrapped label: a few words wide and a line tall. Layouts take the height at the
    // width they give from heightForWidth; a minimum measured at a narrower width would hold a
    // wider column at that taller height, leaving blank space under the text.
    const QFontMetrics metrics(DesignKit::AppFont::body());
    // Capped at twelve average characters, so a short text's minimum is its preferred width.
    return QSize(std::min(preferredWidth(), metrics.averageCharWidth() * 12), metrics.lineSpacing());
}

int MarkdownText::preferredWidth() const {
    // As a word-wrapped label: its natural width, at most about eighty characters. Worked out once
    // per document, and without laying the text out where a line is plainly wider than that.
    if (m_preferredWidth >= 0)
        return m_preferredWidth;
    // The cap is 80 average character widths of the body font.
    const int cap = QFontMetrics(DesignKit::AppFont::body()).averageCharWidth() * 80;
    if (hasLineWiderThan(cap))
        return m_preferredWidth = cap;
    // Laid out at the cap: a line that wraps there is wider than the cap; when none wraps, the
    // widest line is the natural width.
    layoutAt(cap);
    // Laying out at the cap gives its height as well, so it is cached.
    m_heights.insert(cap, int(std::ceil(m_document->size().height())));
    bool wraps = false;
    for (QTextBlock block = m_document->begin(); block.isValid() && !wraps; block = block.next())
        wraps = block.layout()->lineCount() > block.text().count(QChar::LineSeparator) + 1;
    // With no wrapping, the widest line is used, rounded up, clamped at 0 and at most the cap.
    m_preferredWidth = wraps ? cap : std::min(cap, int(std::ceil(std::max(m_document->idealWidth(), 0.0))));
    return m_preferredWidth;
}

bool MarkdownText::hasLineWiderThan(qreal width) const {
    // Only body text, measured in the body font: bold and monospaced text is no narrower, and the
    // margin covers italics and what shaping in a layout adds or takes. A few long lines are enough
    // to tell.
    const QFontMetricsF metrics(DesignKit::AppFont::body());
    const qsizetype longEnough = 80;
    int measured = 0;
    QTextBlock block = m_document->begin();
    // Document blocks and markdown blocks are walked in step, one to one.
    for (qsizetype i = 0; i < m_blocks.size() && block.isValid(); ++i, block = block.next()) {
        // The length includes the block separator; short blocks cannot hold a line over 80
        // characters.
        if (m_blocks.at(i).kind == MarkdownBlock::Kind::heading || block.length() <= longEnough)
            continue;
        const QString text = block.text();
        for (const QStringView line : QStringView(text).split(QChar::LineSeparator)) {
            if (line.size() <= longEnough)
                continue;
            // A line counts as wider only beyond the width plus 10%.
            if (metrics.horizontalAdvance(line.trimmed().toString()) > width * 1.1)
                return true;
            // After eight long lines without one over the width, the search stops;
            // preferredWidth's full layout decides.
            if (++measured == 8)
                return false;
        }
    }
    return false;
}

QString MarkdownText::blockText(int index) const {
    if (index < 0 || index >= m_blocks.size())
        return {};
    // The marker characters are dropped and line separators turned back into newlines.
    QString text = m_document->findBlockByNumber(index).text().mid(m_markerLengths.at(index));
    text.replace(QChar(QChar::LineSeparator), u'\n');
    return text;
}

QRect MarkdownText::blockRect(int index) const {
    if (index < 0 || index >= m_blocks.size())
        return {};
    // Lays out at the current width first, so the rectangle matches what is painted.
    layoutAt(width());
    return m_document->documentLayout()->blockBoundingRect(m_document->findBlockByNumber(index)).toAlignedRect();
}

QStringList MarkdownText::links() const {
    QStringList hrefs;
    for (const Link& link : m_links)
        hrefs << link.href;
    return hrefs;
}

void MarkdownText::paintEvent(QPaintEvent* event) {
    if (m_blocks.isEmpty())
        return;
    layoutAt(width());
    QPainter painter(this);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    // Text is drawn in the colour of the widget's foreground role.
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    context.clip = event->rect();
    // The focused link is painted as a selection only while the view has focus.
    if (hasFocus() && m_focusedLink >= 0) {
        const Link& link = m_links.at(m_focusedLink);
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = QTextCursor(m_document);
        selection.cursor.setPosition(link.start);
        selection.cursor.setPosition(link.start + link.length, QTextCursor::KeepAnchor);
        selection.format.setBackground(palette().brush(QPalette::Highlight));
        selection.format.setForeground(palette().brush(QPalette::HighlightedText));
        context.selections.append(selection);
    }
    painter.setClipRect(event->rect());
    m_document->documentLayout()->draw(&painter, context);
}

int MarkdownText::linkAt(const QPoint& pos) const {
    if (m_links.isEmpty())
        return -1;
    layoutAt(width());
    // Only an exact hit on text counts; the position is then matched against the link ranges in
    // order.
    const int position = m_document->documentLayout()->hitTest(pos, Qt::ExactHit);
    if (position < 0)
        return -1;
    for (int i = 0; i < int(m_links.size()); ++i) {
        const Link& link = m_links.at(i);
        if (position >= link.start && position < link.start + link.length)
            return i;
    }
    return -1;
}

void MarkdownText::openLink(int index) {
    const QUrl url(m_links.at(index).href, QUrl::StrictMode);
    // Emits the URL together with what ExternalLinks::open returned.
    Q_EMIT linkOpened(url, DesignKit::ExternalLinks::open(url));
}

void MarkdownText::setFocusedLink(int index) {
    m_focusedLink = index;
    update();
}

void MarkdownText::mouseMoveEvent(QMouseEvent* event) {
    // Plain moves arrive only with mouse tracking on, which render enables only when there are
    // links.
    if (linkAt(event->position().toPoint()) >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    QWidget::mouseMoveEvent(event);
}

void MarkdownText::mousePressEvent(QMouseEvent* event) {
    m_pressedLink = event->button() == Qt::LeftButton ? linkAt(event->position().toPoint()) : -1;
    // Presses off a link go to the base class so parents can handle them.
    if (m_pressedLink < 0)
        QWidget::mousePressEvent(event);
}

void MarkdownText::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressedLink, -1);
    // Opens only when the left button is released over the same link it was pressed on; dragging
    // off cancels. std::exchange clears the press on every release.
    if (event->button() == Qt::LeftButton && pressed >= 0 && linkAt(event->position().toPoint()) == pressed) {
        openLink(pressed);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void MarkdownText::keyPressEvent(QKeyEvent* event) {
    // Return or Enter opens the focused link.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_focusedLink >= 0) {
        openLink(m_focusedLink);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MarkdownText::focusInEvent(QFocusEvent* event) {
    // Tabbing in picks the first (or, backwards, the last) link; other focus shows none.
    if (!m_links.isEmpty()) {
        if (event->reason() == Qt::BacktabFocusReason)
            setFocusedLink(int(m_links.size()) - 1);
        else if (event->reason() == Qt::TabFocusReason)
            setFocusedLink(0);
    }
    QWidget::focusInEvent(event);
}

void MarkdownText::focusOutEvent(QFocusEvent* event) {
    // Repaints so the focus highlight disappears.
    update();
    QWidget::focusOutEvent(event);
}

// Tab walks the links one by one before it leaves the view, as it does in a label.
bool MarkdownText::focusNextPrevChild(bool next) {
    if (hasFocus() && m_focusedLink >= 0) {
        // At the last link going forward, or the first going back, the base class moves focus out
        // of the view.
        const int target = m_focusedLink + (next ? 1 : -1);
        if (target >= 0 && target < int(m_links.size())) {
            setFocusedLink(target);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void MarkdownText::contextMenuEvent(QContextMenuEvent* event) {
    // A mouse menu uses the link under the pointer; a keyboard menu uses the focused link.
    const int link = event->reason() == QContextMenuEvent::Mouse ? linkAt(event->pos()) : m_focusedLink;
    if (link < 0) {
        QWidget::contextMenuEvent(event);
        return;
    }
    QMenu menu(this);
    const QString href = m_links.at(link).href;
    menu.addAction(tr("Copy &Link Location"), this, [href] { QGuiApplication::clipboard()->setText(href); });
    menu.exec(event->globalPos());
}

QAccessible::Id MarkdownText::accessibleBlockId(int index) const {
    // The list grows to the block count with zeros; a zero id means that block is not registered
    // yet.
    if (m_accessibleBlocks.size() < m_blocks.size())
        m_accessibleBlocks.resize(m_blocks.size(), 0);
    QAccessible::Id& id = m_accessibleBlocks[index];
    if (!id)
        id = QAccessible::registerAccessibleInterface(
            new MarkdownBlockAccessible(const_cast<MarkdownText*>(this), index));
    return id;
}

void MarkdownText::dropAccessibleBlocks() {
    // Deletes every registered block interface and clears the list, so ids never point at blocks
    // from before a render.
    for (QAccessible::Id id : std::as_const(m_accessibleBlocks))
        if (id)
            QAccessible::deleteAccessibleInterface(id);
    m_accessibleBlocks.clear();
}
