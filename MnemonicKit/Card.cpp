/*
 * Builds cards, flattens their blocks into one text, compares cards and prints them for debugging.
 * The markdown constructor delegates to the block constructor, which gives every card a fresh id.
 * Equality skips that id, so equal content compares equal across parses.
 */
#include "MnemonicKit/Card.h"

namespace MnemonicKit {

Card::Card(std::optional<QString> title, QList<CardBlock> blocks, std::optional<QString> tip,
           MnemonicAccent accent)
    : id(QUuid::createUuid()), title(std::move(title)), blocks(std::move(blocks)), tip(std::move(tip)),
      accent(accent) {}

Card::Card(std::optional<QString> title, const QString& markdown, std::optional<QString> tip,
           MnemonicAccent accent)
    : Card(std::move(title), markdown.isEmpty() ? QList<CardBlock>{} : QList{CardBlock::markdown(markdown)},
           std::move(tip), accent) {}

QString Card::joinedText() const {
    // Each row's cells are joined with an em dash set between spaces. For example, cells "a" and
    // "b" give "a — b".
    static const QString cellSeparator = QStringLiteral(" \u2014 ");
    QStringList parts;
    for (const CardBlock& block : blocks) {
        QString text;
        if (block.isMarkdown()) {
            text = block.text();
        } else {
            QStringList lines;
            for (const QStringList& row : block.rows())
                lines.append(row.join(cellSeparator));
            text = lines.join(u'\n');
        }
        // Empty block texts are skipped so they add no extra blank lines. For example, blocks "a",
        // "" and "b" join as "a\n\nb".
        if (!text.isEmpty())
            parts.append(text);
    }
    return parts.join(QStringLiteral("\n\n"));
}

bool operator==(const Card& a, const Card& b) {
    return a.title == b.title && a.blocks == b.blocks && a.tip == b.tip && a.accent == b.accent;
}

QDebug operator<<(QDebug debug, const Card& card) {
    QDebugStateSaver saver(debug);
    debug.nospace() << "Card(title=" << card.title.value_or(QStringLiteral("<none>"))
                    << ", accent=" << card.accent.rawValue()
                    << ", tip=" << card.tip.value_or(QStringLiteral("<none>")) << ", blocks=" << card.blocks
                    << ')';
    return debug;
}

} // namespace MnemonicKit
