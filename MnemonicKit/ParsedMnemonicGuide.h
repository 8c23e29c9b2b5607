#pragma once
// A mnemonic guide read into cards, plus the text of its "how to use" section.
#include "MnemonicKit/Card.h"

#include <QList>
#include <QString>

#include <optional>

namespace MnemonicKit {

struct ParsedMnemonicGuide {
    QList<Card> cards;
    std::optional<QString> summary;

    // Whether there is a card to draw; the summary alone does not count.
    bool hasCards() const { return !cards.isEmpty(); }

    friend bool operator==(const ParsedMnemonicGuide& a, const ParsedMnemonicGuide& b) {
        return a.cards == b.cards && a.summary == b.summary;
    }
    friend bool operator!=(const ParsedMnemonicGuide& a, const ParsedMnemonicGuide& b) { return !(a == b); }
};

} // namespace MnemonicKit
