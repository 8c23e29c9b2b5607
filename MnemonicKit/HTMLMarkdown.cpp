// Conversion of guide HTML to the markdown dialect of the card views.
#include "MnemonicKit/HTMLEntities.h"
#include "MnemonicKit/IcuRegex.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/MnemonicHTMLParserDetail.h"
#include "MnemonicKit/TextSets.h"

#include <array>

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

} // namespace

QString markdown(QStringView fragment, QStringView divSeparator) {
    const auto& steps = compiledTagSteps();
    QString text = fragment.toString();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const char16_t* replacement = tagSteps[i].replacement;
        text = steps[i].replaceAll(text, replacement ? QStringView(replacement) : divSeparator);
    }
    text = HTMLEntities::decode(text);

    static const IcuRegex spacesAndTabs(QStringLiteral("[ \\t]+"));
    static const IcuRegex spacesAroundLineFeed(QStringLiteral("[ ]*\\n[ ]*"));
    static const IcuRegex threeLineFeeds(QStringLiteral("\\n\\n[\\n]+"));
    static const IcuRegex dashOnlyLine(QStringLiteral("(?m)^[\\s]*\u2014[\\s]*$"));
    static const IcuRegex trailingDash(QStringLiteral("(?m) \u2014[ ]*$"));
    static const IcuRegex twoLineFeeds(QStringLiteral("\\n[\\n]+"));

    text = spacesAndTabs.replaceAll(text, u" ");
    text = spacesAroundLineFeed.replaceAll(text, u"\n");
    text = threeLineFeeds.replaceAll(text, u"\n\n");
    // A row whose last cells are empty leaves one " —" per empty cell at its end, and a row of
    // empty cells a line of dashes: repeat the clean-up until nothing changes (bounded, so a
    // row of thousands of empty cells cannot make this quadratic).
    for (int pass = 0; pass < detail::maxDashCleanupPasses; ++pass) {
        QString cleaned = trailingDash.replaceAll(dashOnlyLine.replaceAll(text, u""), u"");
        if (cleaned == text)
            break;
        text = std::move(cleaned);
    }
    if (divSeparator == u"\n")
        text = twoLineFeeds.replaceAll(text, u"\n");
    return MnemonicKit::detail::trimmedWhitespaceAndNewlines(text);
}

} // namespace MnemonicKit::MnemonicHTMLParser
