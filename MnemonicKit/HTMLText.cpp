// Plain text, div contents and emoji removal of the guide parser.
#include "MnemonicKit/HTMLEntities.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/ParserPatterns.h"
#include "MnemonicKit/TextSets.h"

#include <unicode/uchar.h>

namespace MnemonicKit::MnemonicHTMLParser {

using MnemonicKit::detail::IcuRegex;

QString plainText(QStringView html) {
    static const IcuRegex tag(QStringLiteral("<[^>]+>"), IcuRegex::EndsWithGreaterThan);
    static const IcuRegex spaces(QStringLiteral("[ \\t\\n]+"));
    const QString untagged = tag.replaceAll(html, u" ");
    const QString decoded = HTMLEntities::decode(untagged);
    return MnemonicKit::detail::trimmedWhitespaceAndNewlines(spaces.replaceAll(decoded, u" "));
}

QString innerHTML(QStringView html) {
    const auto open = MnemonicKit::detail::openingDivTag().firstMatch(html);
    if (!open)
        return html.toString();
    const QStringView rest = html.mid(open->end);
    qsizetype lastClose = -1;
    MnemonicKit::detail::closingDivTag().forEachMatch(rest, [&](const MnemonicKit::detail::RegexMatch& m) {
        lastClose = m.start;
        return true;
    });
    return lastClose < 0 ? rest.toString() : rest.left(lastClose).toString();
}

namespace {
bool isEmojiScalar(char32_t c) {
    if (c == 0x200D || c == 0x20E3 || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF))
        return true;
    return c >= 0x2000 && u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI);
}
} // namespace

QString stripEmoji(QStringView text) {
    QString out;
    out.reserve(text.size());
    bool afterDropped = false;
    qsizetype i = 0;
    while (i < text.size()) {
        // One scalar: a surrogate pair, or a single code unit (a lone surrogate included).
        qsizetype width = 1;
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (isEmojiScalar(c)) {
            afterDropped = true;
        } else if (afterDropped && c == u' ') {
            afterDropped = false;
        } else {
            afterDropped = false;
            out.append(text.mid(i, width));
        }
        i += width;
    }
    return out;
}

} // namespace MnemonicKit::MnemonicHTMLParser
