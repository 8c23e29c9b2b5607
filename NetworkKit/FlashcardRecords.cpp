/*
 * Builds flashcard values on the device: an unsaved card from a vocabulary term, the review body
 * for a graded card with each side cut before "In context:", the grade button titles and the
 * card's review path with its id encoded.
 */
#include "NetworkKit/FlashcardRecords.h"

#include "NetworkKit/PathEncoding.h"

namespace NetworkKit {

Flashcard Flashcard::fromVocabularyTerm(const VocabularyTerm& term, std::optional<QString> courseId) {
    Flashcard card;
    card.id = vocabularyIdPrefix() + term.term;
    card.front = term.term;
    card.back = term.definition;
    card.hint = term.hint;
    card.hintSource = term.hintSource;
    card.synonyms = term.synonyms;
    card.antonyms = term.antonyms;
    card.relatedTerms = term.relatedTerms;
    card.usageNote = term.usageNote;
    card.courseId = std::move(courseId);
    return card;
}

QString textBeforeInContext(const QString& text) {
    // The search is case-insensitive from position 0, so a text that starts with "in CONTEXT:"
    // comes back empty; only a text that was cut gets trimmed.
    const qsizetype at = text.indexOf(QLatin1String("In context:"), 0, Qt::CaseInsensitive);
    return at < 0 ? text : text.left(at).trimmed();
}

FlashcardReviewRequest FlashcardReviewRequest::forCard(const Flashcard& card, qint64 quality) {
    return {quality, textBeforeInContext(card.front), textBeforeInContext(card.back), card.hint,
            card.hintSource};
}

QStringList FlashcardGrades::titles() {
    return {QStringLiteral("Again"), QStringLiteral("Hard"), QStringLiteral("Good"), QStringLiteral("Easy")};
}

QString FlashcardPaths::review(const QString& cardId) {
    return QStringLiteral("/api/study-content/flashcards/") + pathSegment(cardId) + QStringLiteral("/review");
}

} // namespace NetworkKit
