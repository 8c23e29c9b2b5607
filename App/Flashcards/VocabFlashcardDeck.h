#pragma once
// An unsaved deck built on the device from (term, definition) pairs: a document's key terms or a
// reading guide's vocabulary, studied in a graded session without saving the cards first.
//
// Each pair whose term is blank after trimming is skipped; every other pair gives a card with the
// id "vocab_" + the trimmed term, the trimmed term as its front and the definition unchanged as
// its back (nothing else). Pairs with the same term give cards with the same id, in order. Every
// deck built gets a new random id, so two decks from the same pairs are different decks.
#include "NetworkKit/FlashcardRecords.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <utility>

struct VocabFlashcardDeck {
    QUuid id;
    QString title;
    QList<NetworkKit::Flashcard> cards;

    VocabFlashcardDeck(QString title, const QList<std::pair<QString, QString>>& pairs);
};
