/*
 * Classifies characters and walks UTF-16 by code point for the text renderers. The numeric test
 * uses ICU's numeric type when KV_HAVE_ICU is defined, and otherwise Qt's number check plus a
 * fixed list of ideographs. Trimming removes only tabs and space separators, and the two code
 * point readers join a valid surrogate pair and otherwise return the single unit.
 */
#include "DesignKit/UnicodeText.h"

#include <QChar>

#include <string_view>

#ifdef KV_HAVE_ICU
#include <unicode/uchar.h>
#endif

namespace DesignKit::UnicodeText {

bool isHorizontalWhitespace(char32_t c) {
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isLetter(char32_t c) {
    return QChar::isLetter(c);
}

bool hasNumericType(char32_t c) {
#ifdef KV_HAVE_ICU
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
#else
    // Decimal, letter and other numbers, plus the common numeric ideographs.
    static const std::u32string_view ideographs =
        U"\u3007\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341\u767E\u5343\u4E07";
    return QChar::isNumber(c) || ideographs.find(c) != std::u32string_view::npos;
#endif
}

QString trimHorizontal(const QString& text) {
    qsizetype start = 0, end = text.size();
    // Every Zs character and the tab are in the BMP, so code units suffice here.
    while (start < end && isHorizontalWhitespace(text.at(start).unicode()))
        ++start;
    while (end > start && isHorizontalWhitespace(text.at(end - 1).unicode()))
        --end;
    // A string made only of such characters meets start at end and yields an empty string.
    return text.mid(start, end - start);
}

} // namespace DesignKit::UnicodeText

namespace DesignKit::UnicodeText {

char32_t codePointAt(const QString& text, qsizetype index, int* length) {
    const QChar c = text.at(index);
    // A high surrogate with no low one after it, as at the string's end, is returned alone with
    // length 1.
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate()) {
        if (length)
            *length = 2;
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    }
    if (length)
        *length = 1;
    return c.unicode();
}

char32_t codePointBefore(const QString& text, qsizetype index) {
    // Needs index ≥ 1; at index 1 a low surrogate cannot have a partner, so it stands alone.
    const QChar c = text.at(index - 1);
    if (c.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(index - 2), c);
    return c.unicode();
}

} // namespace DesignKit::UnicodeText
