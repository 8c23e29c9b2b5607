#pragma once
// Patterns that several steps of the guide parser share, each compiled once per process.
#include "MnemonicKit/IcuRegex.h"

namespace MnemonicKit::detail {

// An opening div tag: "<div\b[^>]*>".
const IcuRegex& openingDivTag();
// A closing div tag: "</div\s*>".
const IcuRegex& closingDivTag();
// A background colour of six hexadecimal digits, the digits in group 1.
const IcuRegex& backgroundColour();

} // namespace MnemonicKit::detail
