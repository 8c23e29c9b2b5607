#pragma once
// The steps the guide parser is made of, for the parser's own tests.
#include "MnemonicKit/Card.h"
#include "MnemonicKit/CardBlock.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace MnemonicKit::MnemonicHTMLParser::detail {

// How deep extractBlocks opens nested grid and table wrappers; deeper content joins the text.
inline constexpr int maxBlockDepth = 64;
// How many repeat() groups columnCount reads before it gives up the grid.
inline constexpr int maxRepeatGroups = 64;
// How often the markdown conversion repeats its em-dash clean-up before it stops.
inline constexpr int maxDashCleanupPasses = 16;

struct Element {
    qsizetype location = 0;
    qsizetype length = 0;
    QString text;
    friend bool operator==(const Element&, const Element&) = default;
};

// The outermost complete elements of the given names (one shared depth counter; an element
// still open at the end is left out).
QList<Element> topLevelElements(QStringView html, const QStringList& names);
// The texts of the outermost div elements.
QStringList splitSections(QStringView html);
// Non-overlapping occurrences of `needle`, exact and case-sensitive; 0 for an empty needle.
qsizetype countOccurrences(QStringView needle, QStringView text);
std::optional<Card> makeCard(QStringView section);
// The first top-level div of a card that is a tip box (yellow, or starting with a tip word).
std::optional<QString> findTip(QStringView inner);
// The body of a card; `depth` counts the wrappers already opened.
QList<CardBlock> extractBlocks(QStringView html, int depth = 0);
// Joins neighbouring markdown blocks with a blank line.
QList<CardBlock> mergeMarkdownBlocks(const QList<CardBlock>& blocks);
// The tag rewrites of the markdown conversion (bold, italics, headings, lists, table parts, line
// breaks, paragraphs, divs, other tags), each pattern in turn over the whole text.
QString rewriteTagsStepByStep(QStringView fragment, QStringView divSeparator);
// The same rewrite in one pass over the tags.
QString rewriteTags(QStringView fragment, QStringView divSeparator);
// Whether an element holds a grid or flex div, or a table.
bool holdsGridOrTable(QStringView elementHTML);

} // namespace MnemonicKit::MnemonicHTMLParser::detail
