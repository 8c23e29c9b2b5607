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

namespace {
QString withoutContext(const QString& side) {
    const qsizetype at = side.indexOf(QLatin1String("In context:"), 0, Qt::CaseInsensitive);
    return at < 0 ? side : side.left(at).trimmed();
}
} // namespace

FlashcardReviewRequest FlashcardReviewRequest::forCard(const Flashcard& card, qint64 quality) {
    return {quality, withoutContext(card.front), withoutContext(card.back), card.hint, card.hintSource};
}

QStringList FlashcardGrades::titles() {
    return {QStringLiteral("Again"), QStringLiteral("Hard"), QStringLiteral("Good"), QStringLiteral("Easy")};
}

QString FlashcardPaths::review(const QString& cardId) {
    return QStringLiteral("/api/study-content/flashcards/") + pathSegment(cardId) + QStringLiteral("/review");
}

} // namespace NetworkKit
