#include "DesignKit/UnicodeText.h"

#include <QChar>

#include <unicode/uchar.h>

namespace DesignKit::UnicodeText {

bool isHorizontalWhitespace(char32_t c) { return c == U'\t' || QChar::category(c) == QChar::Separator_Space; }

bool isLetter(char32_t c) { return QChar::isLetter(c); }

bool hasNumericType(char32_t c) { return u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE; }

QString trimHorizontal(const QString& text) {
    qsizetype start = 0, end = text.size();
    // Every Zs character and the tab are in the BMP, so code units suffice here.
    while (start < end && isHorizontalWhitespace(text.at(start).unicode())) ++start;
    while (end > start && isHorizontalWhitespace(text.at(end - 1).unicode())) --end;
    return text.mid(start, end - start);
}

} // namespace DesignKit::UnicodeText
