#pragma once
// The character sets the guide parser trims with, as the Unicode tables define them.
#include <QString>
#include <QStringView>

namespace MnemonicKit::detail {

// White space and line breaks: every separator (Zs, Zl, Zp), tab, line feed, vertical tab,
// form feed, carriage return and next line (U+0085).
bool isWhitespaceOrNewline(char32_t c);
// Spaces and tabs: every space separator (Zs) and the tab.
bool isSpaceOrTab(char32_t c);

// Trims by Unicode scalar; a lone surrogate is a scalar of its own and is never trimmed.
QString trimmedWhitespaceAndNewlines(QStringView text);
QString trimmedSpacesAndTabs(QStringView text);

} // namespace MnemonicKit::detail
