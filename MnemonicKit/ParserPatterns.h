#pragma once
// Patterns that several steps of the guide parser share, each compiled once per process.
#include "MnemonicKit/IcuRegex.h"

#include <QChar>

#include <optional>

namespace MnemonicKit::detail {

// The characters the hand-written tag scans judge by themselves: printable ASCII and ASCII white
// space. A tag with anything else in it is left to the regular expressions.
inline bool isPlainAscii(QChar c) {
    const char16_t u = c.unicode();
    return (u > 0x20 && u < 0x7F) || u == u' ' || u == u'\t' || u == u'\n' || u == u'\r';
}
inline bool isAsciiWordChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// An opening div tag: "<div\b[^>]*>".
const IcuRegex& openingDivTag();
// A closing div tag: "</div\s*>".
const IcuRegex& closingDivTag();
// A background colour of six hexadecimal digits, the digits in group 1.
const IcuRegex& backgroundColour();

// The first match of openingDivTag() in `text`, found as the pattern finds it; only tags with
// other than plain ASCII at the name are handed to the regular expression engine.
std::optional<RegexMatch> firstOpeningDivTag(QStringView text);
// The start of the last match of closingDivTag() in `text`, or -1.
qsizetype lastClosingDivTag(QStringView text);

} // namespace MnemonicKit::detail
