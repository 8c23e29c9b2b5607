// Conversion of guide HTML to the markdown dialect of the card views.
#include "MnemonicKit/HTMLEntities.h"
#include "MnemonicKit/IcuRegex.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/MnemonicHTMLParserDetail.h"
#include "MnemonicKit/TextSets.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace MnemonicKit::MnemonicHTMLParser {

using MnemonicKit::detail::IcuRegex;

namespace {

constexpr auto tagEnd = IcuRegex::EndsWithGreaterThan;

// The tag rewrites, in order. A null replacement stands for the div separator.
struct TagStep {
    const char16_t* pattern;
    const char16_t* replacement;
};
constexpr std::array<TagStep, 18> tagSteps = {{
    {u"<[\\s]*(strong|b)\\b[^>]*>", u"**"},
    {u"<[\\s]*/[\\s]*(strong|b)[\\s]*>", u"**"},
    {u"<[\\s]*(em|i)\\b[^>]*>", u"*"},
    {u"<[\\s]*/[\\s]*(em|i)[\\s]*>", u"*"},
    {u"<[\\s]*h[4-6]\\b[^>]*>", u"\n\n**"},
    {u"<[\\s]*/[\\s]*h[4-6][\\s]*>", u"**\n\n"},
    {u"<[\\s]*li\\b[^>]*>", u"\n- "},
    {u"<[\\s]*/[\\s]*li[\\s]*>", u""},
    {u"<[\\s]*/?[\\s]*(ul|ol)\\b[^>]*>", u"\n"},
    {u"<[\\s]*/[\\s]*tr[\\s]*>", u"\n"},
    {u"<[\\s]*/[\\s]*(td|th)[\\s]*>", u" \u2014 "},
    {u"<[\\s]*/?[\\s]*(table|thead|tbody|tr|td|th)\\b[^>]*>", u""},
    {u"<[\\s]*br[\\s]*/?[\\s]*>", u"\n"},
    {u"<[\\s]*/[\\s]*p[\\s]*>", u"\n\n"},
    {u"<[\\s]*p\\b[^>]*>", u"\n\n"},
    {u"<[\\s]*/[\\s]*div[\\s]*>", nullptr},
    {u"<[\\s]*div\\b[^>]*>", nullptr},
    {u"<[^>]+>", u" "},
}};

const std::array<IcuRegex, tagSteps.size()>& compiledTagSteps() {
    static const auto compiled = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<IcuRegex, sizeof...(I)>{
            IcuRegex(QString::fromUtf16(tagSteps[I].pattern), tagEnd)...};
    }
    (std::make_index_sequence<tagSteps.size()>{});
    return compiled;
}

bool isAsciiWordChar(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}
bool isAsciiSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Which tag step rewrites a tag of plain ASCII text (printable characters, tabs and line ends),
// read as the step patterns read it: the first step that matches, or -1 for none.
int tagStepOfSimpleTag(QStringView tag) {
    const qsizetype end = tag.size() - 1; // the closing ">"
    qsizetype at = 1;
    const auto skipSpaces = [&] {
        while (at < end && isAsciiSpace(tag[at].unicode()))
            ++at;
    };
    skipSpaces();
    bool closing = false;
    if (at < end && tag[at] == u'/') {
        closing = true;
        ++at;
        skipSpaces();
    }
    const qsizetype nameStart = at;
    while (at < end && isAsciiWordChar(tag[at].unicode()))
        ++at;
    const QString name = tag.mid(nameStart, at - nameStart).toString().toLower();
    const QStringView rest = tag.mid(at, end - at);
    const bool restIsSpace = std::all_of(rest.begin(), rest.end(), [](QChar c) { return isAsciiSpace(c.unicode()); });
    const auto is = [&](std::initializer_list<const char16_t*> names) {
        return std::any_of(names.begin(), names.end(), [&](const char16_t* n) { return name == QStringView(n); });
    };
    const bool opening = !closing;

    if (opening && is({u"strong", u"b"})) return 0;
    if (closing && restIsSpace && is({u"strong", u"b"})) return 1;
    if (opening && is({u"em", u"i"})) return 2;
    if (closing && restIsSpace && is({u"em", u"i"})) return 3;
    if (opening && is({u"h4", u"h5", u"h6"})) return 4;
    if (closing && restIsSpace && is({u"h4", u"h5", u"h6"})) return 5;
    if (opening && is({u"li"})) return 6;
    if (closing && restIsSpace && is({u"li"})) return 7;
    if (is({u"ul", u"ol"})) return 8;
    if (closing && restIsSpace && is({u"tr"})) return 9;
    if (closing && restIsSpace && is({u"td", u"th"})) return 10;
    if (is({u"table", u"thead", u"tbody", u"tr", u"td", u"th"})) return 11;
    if (opening && is({u"br"})) {
        qsizetype r = 0;
        while (r < rest.size() && isAsciiSpace(rest[r].unicode()))
            ++r;
        if (r < rest.size() && rest[r] == u'/')
            ++r;
        while (r < rest.size() && isAsciiSpace(rest[r].unicode()))
            ++r;
        if (r == rest.size())
            return 12;
    }
    if (closing && restIsSpace && is({u"p"})) return 13;
    if (opening && is({u"p"})) return 14;
    if (closing && restIsSpace && is({u"div"})) return 15;
    if (opening && is({u"div"})) return 16;
    return tag.size() > 2 ? 17 : -1;
}

bool isSimpleTagText(QStringView tag) {
    return std::all_of(tag.begin(), tag.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x7F) || u == u'\t' || u == u'\n' || u == u'\r';
    });
}

// Runs of spaces and tabs become one space, and go where they touch a line feed; then three or
// more line feeds in a row become two.
QString tidySpaces(QStringView text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c == u' ' || c == u'\t') {
            qsizetype j = i;
            while (j < n && (text[j] == u' ' || text[j] == u'\t'))
                ++j;
            // A run touching a line feed goes (the line feed before it was written already).
            const bool afterLineFeed = !out.isEmpty() && out.back() == u'\n';
            const bool beforeLineFeed = j < n && text[j] == u'\n';
            if (!afterLineFeed && !beforeLineFeed)
                out += u' ';
            i = j;
        } else if (c == u'\n') {
            // Line feeds that meet once the spaces between them are gone count as one run.
            if (!out.endsWith(QStringView(u"\n\n")))
                out += u'\n';
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

QString collapseLineFeeds(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && i > 0 && text[i - 1] == u'\n')
            continue;
        out += text[i];
    }
    return out;
}

} // namespace

namespace detail {

QString rewriteTagsStepByStep(QStringView fragment, QStringView divSeparator) {
    const auto& steps = compiledTagSteps();
    QString text = fragment.toString();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const char16_t* replacement = tagSteps[i].replacement;
        text = steps[i].replaceAll(text, replacement ? QStringView(replacement) : divSeparator);
    }
    return text;
}

// Every step pattern matches from a "<" to the next ">", and no replacement holds either
// bracket, so when no "<" stands between a "<" and the next ">", each such tag is rewritten on
// its own by the first step that matches it. A text with a "<" inside a tag takes the
// step-by-step rewrite.
QString rewriteTags(QStringView fragment, QStringView divSeparator) {
    const auto& steps = compiledTagSteps();
    QString out;
    out.reserve(fragment.size());
    qsizetype cursor = 0;
    qsizetype open = fragment.indexOf(u'<');
    while (open >= 0) {
        const qsizetype close = fragment.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        const qsizetype nextOpen = fragment.indexOf(u'<', open + 1);
        if (nextOpen >= 0 && nextOpen < close)
            return rewriteTagsStepByStep(fragment, divSeparator);
        const QStringView tag = fragment.mid(open, close - open + 1);
        int step = -1;
        if (isSimpleTagText(tag)) {
            step = tagStepOfSimpleTag(tag);
        } else {
            for (std::size_t i = 0; i < steps.size() && step < 0; ++i) {
                if (steps[i].contains(tag))
                    step = int(i);
            }
        }
        out += fragment.mid(cursor, open - cursor);
        if (step < 0) {
            out += tag;
        } else {
            const char16_t* replacement = tagSteps[std::size_t(step)].replacement;
            out += replacement ? QStringView(replacement) : divSeparator;
        }
        cursor = close + 1;
        open = nextOpen;
    }
    out += fragment.mid(cursor);
    return out;
}

} // namespace detail

QString markdown(QStringView fragment, QStringView divSeparator) {
    QString text = HTMLEntities::decode(detail::rewriteTags(fragment, divSeparator));
    text = tidySpaces(text);

    static const IcuRegex dashOnlyLine(QStringLiteral("(?m)^[\\s]*\u2014[\\s]*$"));
    static const IcuRegex trailingDash(QStringLiteral("(?m) \u2014[ ]*$"));
    // A row whose last cells are empty leaves one " —" per empty cell at its end, and a row of
    // empty cells a line of dashes: repeat the clean-up until nothing changes (bounded, so a
    // row of thousands of empty cells cannot make this quadratic). Without a dash there is
    // nothing to clean.
    for (int pass = 0; pass < detail::maxDashCleanupPasses && text.contains(u'\u2014'); ++pass) {
        QString cleaned = trailingDash.replaceAll(dashOnlyLine.replaceAll(text, u""), u"");
        if (cleaned == text)
            break;
        text = std::move(cleaned);
    }
    if (divSeparator == u"\n")
        text = collapseLineFeeds(text);
    return MnemonicKit::detail::trimmedWhitespaceAndNewlines(text);
}

} // namespace MnemonicKit::MnemonicHTMLParser
