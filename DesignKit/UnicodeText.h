#pragma once
// Unicode character classes the text renderers need and Qt does not expose.
#include <QString>

namespace DesignKit::UnicodeText {

// Tab or a space separator (general category Zs). Line breaks are not horizontal whitespace.
bool isHorizontalWhitespace(char32_t c);
// Letters in the Unicode sense (general categories L*).
bool isLetter(char32_t c);
// Characters with a Unicode numeric type (decimal digits of any script, superscripts, vulgar
// fractions, circled numbers, numeric ideographs, …).
bool hasNumericType(char32_t c);

// Trims horizontal whitespace from both ends.
QString trimHorizontal(const QString& text);

} // namespace DesignKit::UnicodeText

namespace DesignKit::UnicodeText {
// The code point starting at `index` (a lone surrogate stands for itself); `length` gets 1 or 2.
char32_t codePointAt(const QString& text, qsizetype index, int* length = nullptr);
// The code point ending right before `index`.
char32_t codePointBefore(const QString& text, qsizetype index);
} // namespace DesignKit::UnicodeText
