// Plain text, div contents and emoji removal of the guide parser.
#include "MnemonicKit/HTMLEntities.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/ParserPatterns.h"
#include "MnemonicKit/TextSets.h"

#include <QRegularExpression>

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

QString withoutMarkup(QStringView html, bool lineBreaks) {
    using QRE = QRegularExpression;
    // A comment, or a script or style element up to its end tag (to the end of the text when the
    // end tag is missing).
    static const QRE hidden(QStringLiteral("<!--.*?(?:-->|$)|<(script|style)\\b.*?(?:</\\1\\s*>|$)"),
                            QRE::CaseInsensitiveOption | QRE::DotMatchesEverythingOption);
    // A tag whose quoted attribute values may hold ">"; an unclosed tag runs to the end.
    static const QRE tag(QStringLiteral("</?[A-Za-z!?](?:[^>\"']|\"[^\"]*(?:\"|$)|'[^']*(?:'|$))*(?:>|$)"));
    static const QRE blockEnd(QStringLiteral("^<(?:br|/(?:p|div|h[1-6]|li|tr))\\b"),
                              QRE::CaseInsensitiveOption);
    QString text = html.toString();
    text.replace(hidden, QStringLiteral(" "));
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.append(QStringView(text).mid(from, m.capturedStart() - from));
        const bool breaks = lineBreaks && blockEnd.match(m.capturedView()).hasMatch();
        out.append(breaks ? u'\n' : u' ');
        from = m.capturedEnd();
    }
    out.append(QStringView(text).mid(from));
    return out;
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
