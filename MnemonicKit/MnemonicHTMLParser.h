#pragma once
// Reads a generated mnemonic guide without a document tree: regular-expression scans over the
// HTML as the backend writes it (top-level div sections, h3 titles, pastel backgrounds, tip
// boxes, tables and grid or flex containers). Offsets are UTF-16 offsets. Every function is pure,
// may run on any thread and throws nothing; malformed HTML only costs content.
#include "MnemonicKit/CardBlock.h"
#include "MnemonicKit/ParsedMnemonicGuide.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace MnemonicKit::MnemonicHTMLParser {

// The guide's cards and summary. A guide with no readable section gives no cards.
ParsedMnemonicGuide parse(QStringView html);

// Drops emoji scalars (those with the Unicode Emoji property from U+2000 up, the zero-width
// joiner, the keycap and emoji variation selector, skin tones), each with one space after it.
QString stripEmoji(QStringView text);

// One line of plain text: tags become spaces, entities are decoded, runs of spaces, tabs and line
// feeds become one space, and the ends are trimmed.
QString plainText(QStringView html);

// The text of `html` without its markup, for a plain fallback: comments, and script and style
// elements with their bodies, are dropped whole; every tag (a quoted attribute value may hold
// ">") becomes a space, or a line feed for a line break or the end of a block when `lineBreaks`.
// Entities stay as written.
QString withoutMarkup(QStringView html, bool lineBreaks = false);

// The content between the first opening div tag and the last closing div tag after it (the rest
// of the text when no closing tag follows, the whole text when there is no opening div tag).
QString innerHTML(QStringView html);

// Converts guide HTML to the cards' markdown dialect. `divSeparator` replaces every div tag: two
// line feeds for running text, one for a grid cell (which then holds no blank line).
QString markdown(QStringView fragment, QStringView divSeparator);

// A grid from a table element (header cells bold, blank rows dropped, short rows padded).
std::optional<CardBlock> tableBlock(QStringView elementHTML);
// A grid from a div that lays its children side by side (CSS grid, or a flex row).
std::optional<CardBlock> gridBlock(QStringView elementHTML);

// The value of a CSS property in a tag's text, trimmed of spaces and tabs; may be empty.
std::optional<QString> styleValue(QStringView property, QStringView tagText);
// Whether a div with this opening tag shows its children side by side.
bool isGridContainer(QStringView openingTag);
// The top-level pieces of a run of HTML: block elements and runs of loose visible text.
QStringList topLevelChildren(QStringView html);
// The grid's column count from grid-template-columns, or the number of cells when it is absent;
// at least 1. Nothing when the tracks add up beyond a 64-bit count.
std::optional<qint64> columnCount(QStringView openingTag, qsizetype cellCount);

} // namespace MnemonicKit::MnemonicHTMLParser
