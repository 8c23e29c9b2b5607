#pragma once
// The mnemonic guide of a study card, built from the guide's HTML each time a card face is built
// (the parse is quick and synchronous). Shared by the Study and For You card faces.
#include "MnemonicKit/ParsedMnemonicGuide.h"

#include <QList>
#include <QString>
#include <QWidget>

// Whether a card with this guide shows it (present and not empty).
bool showsMnemonicGuide(const std::optional<QString>& mnemonicHtml);

// The guide's block: each card's title and text, then the summary, as plain text. (The native
// guide view takes this place once the mnemonics module provides it.)
QWidget* mnemonicGuideBlock(const QString& rawHTML, QWidget* parent = nullptr);

// A piece of the block's text: a paragraph, or a heading of a guide shown as plain text.
struct GuideTextBlock {
    QString text;
    bool heading = false;
    bool operator==(const GuideTextBlock&) const = default;
};

// What the block shows, in order: each card's text and the summary; for a guide without cards,
// its headings and paragraphs, one block each, markup dropped.
QList<GuideTextBlock> mnemonicGuideTextBlocks(const QString& rawHTML, const MnemonicKit::ParsedMnemonicGuide& guide);

// What the block shows as text, one paragraph per card and one for the summary (for the block
// itself and for its tests).
QString mnemonicGuidePlainText(const QString& rawHTML, const MnemonicKit::ParsedMnemonicGuide& guide);
