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
    // Every "<", up to the next ">" with at least one character between, becomes a space (the
    // pattern "<[^>]+>", read left to right).
    QString untagged;
    untagged.reserve(html.size());
    qsizetype cursor = 0;
    for (qsizetype open = html.indexOf(u'<'); open >= 0;) {
        const qsizetype close = html.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        if (close == open + 1) {
            open = html.indexOf(u'<', open + 1);
            continue;
        }
        untagged += html.mid(cursor, open - cursor);
        untagged += u' ';
        cursor = close + 1;
        open = html.indexOf(u'<', cursor);
    }
    untagged += html.mid(cursor);

    // Runs of spaces, tabs and line feeds become one space.
    const QString decoded = HTMLEntities::decode(untagged);
    QString spaced;
    spaced.reserve(decoded.size());
    bool inRun = false;
    for (const QChar c : decoded) {
        const bool space = c == u' ' || c == u'\t' || c == u'\n';
        if (!space)
            spaced += c;
        else if (!inRun)
            spaced += u' ';
        inRun = space;
    }
    return MnemonicKit::detail::trimmedWhitespaceAndNewlines(spaced);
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
    const auto open = MnemonicKit::detail::firstOpeningDivTag(html);
    if (!open)
        return html.toString();
    const QStringView rest = html.mid(open->end);
    const qsizetype lastClose = MnemonicKit::detail::lastClosingDivTag(rest);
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
    qsizetype kept = 0; // start of the run of kept text not yet copied
    qsizetype i = 0;
    while (i < text.size()) {
        // One scalar: a surrogate pair, or a single code unit (a lone surrogate included).
        qsizetype width = 1;
        char32_t c = text[i].unicode();
        if (c < 0x2000) {
            // Below every emoji scalar: only the space after a dropped one goes.
            if (afterDropped && c == u' ') {
                out += text.mid(kept, i - kept);
                kept = i + 1;
            }
            afterDropped = false;
            ++i;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (isEmojiScalar(c)) {
            out += text.mid(kept, i - kept);
            kept = i + width;
            afterDropped = true;
        } else {
            afterDropped = false;
        }
        i += width;
    }
    if (kept == 0)
        return text.toString();
    out += text.mid(kept);
    return out;
}

} // namespace MnemonicKit::MnemonicHTMLParser
