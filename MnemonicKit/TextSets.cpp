#include "MnemonicKit/TextSets.h"

#include <unicode/uchar.h>

namespace MnemonicKit::detail {

bool isWhitespaceOrNewline(char32_t c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85)
        return true;
    const int8_t type = u_charType(UChar32(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool isSpaceOrTab(char32_t c) {
    return c == 0x09 || u_charType(UChar32(c)) == U_SPACE_SEPARATOR;
}

namespace {
// Every member of both sets lies in the Basic Multilingual Plane and none is a surrogate, so a
// test per code unit is a test per scalar.
template <typename Pred> QString trimmed(QStringView text, Pred inSet) {
    qsizetype from = 0, to = text.size();
    while (from < to && inSet(text[from].unicode()))
        ++from;
    while (to > from && inSet(text[to - 1].unicode()))
        --to;
    return text.mid(from, to - from).toString();
}
} // namespace

QString trimmedWhitespaceAndNewlines(QStringView text) {
    return trimmed(text, isWhitespaceOrNewline);
}

QString trimmedSpacesAndTabs(QStringView text) {
    return trimmed(text, isSpaceOrTab);
}

} // namespace MnemonicKit::detail
