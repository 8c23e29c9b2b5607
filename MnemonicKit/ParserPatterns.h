#pragma once
// Patterns that several steps of the guide parser share, each compiled once per process.
#include "MnemonicKit/IcuRegex.h"

#include <optional>

namespace MnemonicKit::detail {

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
