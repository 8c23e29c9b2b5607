/*
 * Builds the card list in one pass over the pairs, keeping their order; the deck's id is a fresh
 * QUuid made at construction.
 */
#include "App/Flashcards/VocabFlashcardDeck.h"

VocabFlashcardDeck::VocabFlashcardDeck(QString deckTitle, const QList<std::pair<QString, QString>>& pairs)
    : id(QUuid::createUuid()), title(std::move(deckTitle)) {
    for (const auto& [term, definition] : pairs) {
        const QString front = term.trimmed();
        if (front.isEmpty())
            continue;
        NetworkKit::Flashcard card;
        card.id = NetworkKit::Flashcard::vocabularyIdPrefix() + front;
        card.front = front;
        card.back = definition;
        cards.append(std::move(card));
    }
}
