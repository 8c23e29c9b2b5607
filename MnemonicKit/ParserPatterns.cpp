#include "MnemonicKit/ParserPatterns.h"

namespace MnemonicKit::detail {

const IcuRegex& openingDivTag() {
    static const IcuRegex re(QStringLiteral("<div\\b[^>]*>"), IcuRegex::EndsWithGreaterThan);
    return re;
}

const IcuRegex& closingDivTag() {
    static const IcuRegex re(QStringLiteral("</div[\\s]*>"), IcuRegex::EndsWithGreaterThan);
    return re;
}

const IcuRegex& backgroundColour() {
    static const IcuRegex re(QStringLiteral("background(?:-color)?[\\s]*:[\\s]*#?([0-9A-Fa-f]{6})"));
    return re;
}

} // namespace MnemonicKit::detail
