#include "DesignKit/UnicodeText.h"

#include <QChar>

#include <unicode/uchar.h>

namespace DesignKit::UnicodeText {

bool isHorizontalWhitespace(char32_t c) {
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

bool isLetter(char32_t c) {
    return QChar::isLetter(c);
}

bool hasNumericType(char32_t c) {
    return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

QString trimHorizontal(const QString& text) {
    qsizetype start = 0, end = text.size();
    // Every Zs character and the tab are in the BMP, so code units suffice here.
    while (start < end && isHorizontalWhitespace(text.at(start).unicode()))
        ++start;
    while (end > start && isHorizontalWhitespace(text.at(end - 1).unicode()))
        --end;
    return text.mid(start, end - start);
}

} // namespace DesignKit::UnicodeText

namespace DesignKit::UnicodeText {

char32_t codePointAt(const QString& text, qsizetype index, int* length) {
    const QChar c = text.at(index);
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
    const QChar c = text.at(index - 1);
    if (c.isLowSurrogate() && index >= 2 && text.at(index - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(index - 2), c);
    return c.unicode();
}

} // namespace DesignKit::UnicodeText
