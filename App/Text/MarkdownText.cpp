#include "App/Text/MarkdownText.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/RichTextLabel.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/UnicodeText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <vector>

using DesignKit::UnicodeText::hasNumericType;
using DesignKit::UnicodeText::isHorizontalWhitespace;
using DesignKit::UnicodeText::trimHorizontal;

namespace {

// ---- block grammar ---------------------------------------------------------------------------

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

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
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || line.at(hashes) != u' ')
        return std::nullopt;
    return MarkdownBlock::heading(hashes, trimHorizontal(line.mid(hashes + 1)));
}

std::optional<QString> bulletRule(const QString& line) {
    static const QString prefixes[] = {QStringLiteral("- "), QStringLiteral("* "), QStringLiteral("\u2022 ")};
    for (const QString& prefix : prefixes) {
        if (line.startsWith(prefix))
            return trimHorizontal(line.mid(2));
    }
    return std::nullopt;
}

std::optional<MarkdownBlock> numberedRule(const QString& line, int depth) {
    // The leading run of characters with a numeric type (by code point).
    qsizetype runEnd = 0;
    while (runEnd < line.size()) {
        int length = 1;
        if (!hasNumericType(DesignKit::UnicodeText::codePointAt(line, runEnd, &length)))
            break;
        runEnd += length;
    }
    if (runEnd == 0 || line.size() - runEnd < 2)
        return std::nullopt;
    const QChar mark = line.at(runEnd);
    if (mark != u'.' && mark != u')')
        return std::nullopt;
    if (line.at(runEnd + 1) != u' ')
        return std::nullopt;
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.split(u'\n');
}

// ---- inline rule -----------------------------------------------------------------------------

bool isAsciiPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return u < 128 && std::ispunct(int(u));
}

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
    return c == 0 || c == U'\n' || c == U'\r' || c == U'\f' || isHorizontalWhitespace(c);
}

// Beyond either end of the text counts as a line break (whitespace) for flanking.
char32_t codePointBefore(const QString& s, qsizetype i) {
    return i <= 0 ? U'\n' : DesignKit::UnicodeText::codePointBefore(s, i);
}

char32_t codePointAt(const QString& s, qsizetype i) {
    return i >= s.size() ? U'\n' : DesignKit::UnicodeText::codePointAt(s, i);
}

struct Node {
    enum class Type { html, delimiter };
    Type type = Type::html;
    QString html;  // escaped fragment (html nodes)
    QChar ch;      // delimiter character
    int count = 0; // delimiter run length still unused
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
    QString opens, closes; // tags wrapped around this delimiter's remaining text
};

class InlineParser {
public:
    InlineParser(const QString& text, const InlineTheme& theme, bool insideLink)
        : m_s(text), m_theme(theme), m_insideLink(insideLink) {}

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
        m_nodes.push_back(std::move(n));
        m_lastWasText = false;
    }

    // A backtick run at `i`: the matching run closes a code span; otherwise the run is literal.
    bool codeSpan(qsizetype& i) {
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
        text(QString(n, u'`'));
        i += n;
        return true;
    }

    QString anchor(const QUrl& url, const QString& innerHtml) const {
        if (m_insideLink || !DesignKit::ExternalLinks::isOpenable(url))
            return innerHtml; // text only
        QString style;
        if (m_theme.link.isValid())
            style = QStringLiteral(" style=\"color:%1\"").arg(m_theme.link.name());
        return QStringLiteral("<a href=\"%1\"%2>")
                   .arg(QString::fromLatin1(url.toEncoded()).toHtmlEscaped(), style) +
               innerHtml + QStringLiteral("</a>");
    }

    // "<scheme:rest>" autolinks.
    bool autolink(qsizetype& i) {
        const qsizetype close = m_s.indexOf(u'>', i + 1);
        if (close < 0)
            return false;
        const QString inner = m_s.mid(i + 1, close - i - 1);
        static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\\s<>]*$"));
        if (!scheme.match(inner).hasMatch())
            return false;
        const QUrl url(inner, QUrl::StrictMode);
        html(anchor(url, inner.toHtmlEscaped()));
        i = close + 1;
        return true;
    }

    // "[text](destination "title")" links; anything else leaves the "[" literal.
    bool link(qsizetype& i) {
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
        if (close < 0 || close + 1 >= m_s.size() || m_s.at(close + 1) != u'(')
            return false;
        qsizetype k = close + 2;
        while (k < m_s.size() && isWhitespace(m_s.at(k).unicode()))
            ++k;
        QString destination;
        if (k < m_s.size() && m_s.at(k) == u'<') {
            const qsizetype end = m_s.indexOf(u'>', k + 1);
            if (end < 0)
                return false;
            destination = m_s.mid(k + 1, end - k - 1);
            if (destination.contains(u'\n'))
                return false;
            k = end + 1;
        } else {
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
        if (k < m_s.size() && (m_s.at(k) == u'"' || m_s.at(k) == u'\'' || m_s.at(k) == u'(')) {
            const QChar closer = m_s.at(k) == u'(' ? QChar(u')') : m_s.at(k);
            const qsizetype end = m_s.indexOf(closer, k + 1);
            if (end < 0)
                return false;
            k = end + 1;
            while (k < m_s.size() && isWhitespace(m_s.at(k).unicode()))
                ++k;
        }
        if (k >= m_s.size() || m_s.at(k) != u')')
            return false;
        destination.remove(QRegularExpression(QStringLiteral("\\\\(?=[!-/:-@\\[-`{-~])")));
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
        const bool leftFlanking =
            !isWhitespace(after) && (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
        const bool rightFlanking =
            !isWhitespace(before) && (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
        Node node;
        node.type = Node::Type::delimiter;
        node.ch = c;
        node.count = node.originalCount = int(n);
        if (c == u'_') {
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        } else {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        }
        if (c == u'~' && n > 2)
            node.canOpen = node.canClose = false; // three or more tildes are text
        m_nodes.push_back(std::move(node));
        m_lastWasText = false;
        i += n;
    }

    void parseNodes() {
        qsizetype i = 0;
        QString pending;
        auto flush = [&] {
            if (!pending.isEmpty())
                text(pending);
            pending.clear();
        };
        while (i < m_s.size()) {
            const QChar c = m_s.at(i);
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
        for (size_t closer = 0; closer < m_nodes.size(); ++closer) {
            Node& cl = m_nodes[closer];
            if (cl.type != Node::Type::delimiter || !cl.canClose)
                continue;
            while (cl.count > 0) {
                std::optional<size_t> found;
                for (size_t o = closer; o-- > 0;) {
                    Node& op = m_nodes[o];
                    if (op.type != Node::Type::delimiter || op.ch != cl.ch || !op.canOpen || op.count == 0)
                        continue;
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
                    use = (op.count >= 2 && cl.count >= 2) ? 2 : 1;
                    tag = use == 2 ? QStringLiteral("b") : QStringLiteral("i");
                }
                op.count -= use;
                cl.count -= use;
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
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + inner + QStringLiteral("</span>");
}

} // namespace

// ---- MarkdownText ------------------------------------------------------------------------------

int MarkdownText::indentationDepth(const QString& line) {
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
    auto flush = [&] {
        const QString joined = trimWhitespaceAndLineBreaks(pending.join(u' '));
        if (!joined.isEmpty())
            blocks.append(MarkdownBlock::paragraph(joined));
        pending.clear();
    };
    for (const QString& raw : splitLines(markdown)) {
        const int depth = indentationDepth(raw);
        const QString line = trimHorizontal(raw);
        if (line.isEmpty()) {
            flush();
            continue;
        }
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
    if (hasUnpairedSurrogate(text))
        return {preWrap(text.toHtmlEscaped()), false};
    return {preWrap(InlineParser(text, theme, false).run()), true};
}

QString MarkdownText::plainText(const QString& markdown) {
    QStringList kept;
    for (const QString& raw : splitLines(markdown)) {
        QString line = trimHorizontal(raw);
        if (line.isEmpty())
            continue;
        qsizetype hashes = 0;
        while (hashes < line.size() && line.at(hashes) == u'#')
            ++hashes;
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

MarkdownText::MarkdownText(const QString& markdown, QWidget* parent) : QWidget(parent), m_markdown(markdown) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(int(DesignKit::Spacing::sm));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    render();
}

void MarkdownText::setMarkdown(const QString& markdown) {
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    render();
}

void MarkdownText::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_rendering)
        render();
}

void MarkdownText::render() {
    m_rendering = true;
    for (QWidget* row : std::as_const(m_rows)) {
        m_layout->removeWidget(row);
        delete row;
    }
    m_rows.clear();

    using namespace DesignKit;
    const QColor brand = Color::brandPrimary(this);
    QColor codeBg = palette().color(QPalette::WindowText);
    codeBg.setAlphaF(0.08f);
    const InlineTheme theme{brand, codeBg};

    auto richLabel = [&](const QString& source, const QFont& font) {
        auto* label = new RichTextLabel(inlineText(source, theme).html, this);
        label->setFont(font);
        return label;
    };
    auto itemRow = [&](const QString& marker, bool semibold, const QString& source, int depth) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(depth * 16, 0, 0, 0);
        h->setSpacing(int(Spacing::sm));
        auto* markerLabel = new QLabel(marker, row);
        markerLabel->setTextFormat(Qt::PlainText);
        markerLabel->setFont(semibold ? AppFont::textStyle(TextStyle::body, QFont::DemiBold)
                                      : AppFont::body());
        QPalette mp = markerLabel->palette();
        mp.setColor(QPalette::WindowText, brand);
        markerLabel->setPalette(mp);
        markerLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        Accessibility::hide(markerLabel);
        h->addWidget(markerLabel, 0, Qt::AlignTop);
        auto* textLabel = new RichTextLabel(inlineText(source, theme).html, row);
        textLabel->setFont(AppFont::body());
        h->addWidget(textLabel, 1, Qt::AlignTop);
        return row;
    };

    for (const MarkdownBlock& block : parse(m_markdown)) {
        QWidget* row = nullptr;
        switch (block.kind) {
        case MarkdownBlock::Kind::heading: {
            QFont font = block.level == 1   ? AppFont::textStyle(TextStyle::title3, QFont::Bold)
                         : block.level == 2 ? AppFont::headline()
                                            : AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold);
            auto* label = richLabel(block.text, font);
            if (block.level <= 2)
                label->setContentsMargins(0, 4, 0, 0);
            row = Accessibility::headingContainer(label, plainText(block.text));
            break;
        }
        case MarkdownBlock::Kind::bullet:
            row = itemRow(block.depth == 0 ? QStringLiteral("\u2022") : QStringLiteral("\u25E6"), false,
                          block.text, block.depth);
            break;
        case MarkdownBlock::Kind::ordered:
            row = itemRow(QString::number(block.number) + u'.', true, block.text, block.depth);
            break;
        case MarkdownBlock::Kind::paragraph:
            row = richLabel(block.text, AppFont::body());
            break;
        }
        m_layout->addWidget(row);
        m_rows.append(row);
    }
    m_rendering = false;
}
