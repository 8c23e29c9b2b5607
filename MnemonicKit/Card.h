#pragma once
// One card of a mnemonic guide: an optional title, a body of blocks, an optional tip, an accent.
#include "MnemonicKit/CardBlock.h"
#include "MnemonicKit/MnemonicAccent.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace MnemonicKit {

struct Card {
    // Each card made gets a new id, so two parses of one guide give cards with different ids.
    QUuid id;
    std::optional<QString> title;
    QList<CardBlock> blocks;
    std::optional<QString> tip;
    MnemonicAccent accent;

    Card(std::optional<QString> title, QList<CardBlock> blocks, std::optional<QString> tip,
         MnemonicAccent accent);
    // A card whose body is the one markdown text, or no block at all when the text is empty.
    Card(std::optional<QString> title, const QString& markdown, std::optional<QString> tip,
         MnemonicAccent accent);

    // The blocks as one text: markdown as it is, a grid as rows of cells joined by " — " with a
    // line feed between rows; empty texts dropped, the rest separated by a blank line.
    QString joinedText() const;

    // Compares everything but the id.
    friend bool operator==(const Card& a, const Card& b);
    friend bool operator!=(const Card& a, const Card& b) { return !(a == b); }
};

QDebug operator<<(QDebug debug, const Card& card);

} // namespace MnemonicKit
