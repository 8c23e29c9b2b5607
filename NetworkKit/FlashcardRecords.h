#pragma once
// Flashcards kept on the backend with their spaced-repetition state (written by the backend
// only), the due list, graded reviews, and unsaved cards made from vocabulary terms.
#include "NetworkKit/VocabularyRecords.h"

namespace NetworkKit {

// A card text without its example sentence: the text before the first "In context:" (any letter
// case), trimmed; a text without the marker comes back unchanged, spaces included. What a card
// shows and says, the texts of a review and a reading guide's definitions all go through it.
QString textBeforeInContext(const QString& text);

struct Flashcard {
    QString id; // the backend's id, or "vocab_" + term for an unsaved vocabulary card
    QString front;
    QString back;
    std::optional<QString> hint;
    std::optional<QString> hintSource; // "mnemonic" marks a hint taken from the course's mnemonic
    std::optional<QList<SynonymItem>> synonyms;
    std::optional<QStringList> antonyms;
    std::optional<QStringList> relatedTerms;
    std::optional<QString> usageNote;
    std::optional<QString> documentId;
    std::optional<QString> courseId;
    std::optional<QStringList> tags;
    std::optional<double> easeFactor;
    std::optional<qint64> intervalDays;
    std::optional<qint64> repetitions;
    std::optional<QString> nextReviewAt;
    std::optional<QString> lastReviewedAt;
    std::optional<QString> createdAt;

    static QString vocabularyIdPrefix() { return QStringLiteral("vocab_"); }

    // An unsaved card for a vocabulary term: id "vocab_" + term (unchanged), term and definition
    // as the sides, the term's hint and word lists, the given course, no schedule.
    static Flashcard fromVocabularyTerm(const VocabularyTerm& term,
                                        std::optional<QString> courseId = std::nullopt);
    // A card made on the device from a vocabulary term. It is graded like a saved card: the
    // backend keeps its schedule under the "vocab_" id.
    bool isVocabularyCard() const { return id.startsWith(vocabularyIdPrefix()); }

    friend bool operator==(const Flashcard&, const Flashcard&) = default;
};
BOOST_DESCRIBE_STRUCT(Flashcard, (),
                      (id, front, back, hint, hintSource, synonyms, antonyms, relatedTerms, usageNote,
                       documentId, courseId, tags, easeFactor, intervalDays, repetitions, nextReviewAt,
                       lastReviewedAt, createdAt))

struct FlashcardListResponse {
    QList<Flashcard> flashcards;
    qint64 count = 0;
};
BOOST_DESCRIBE_STRUCT(FlashcardListResponse, (), (flashcards, count))

struct DueFlashcardsResponse {
    QList<Flashcard> flashcards;
    qint64 count = 0;
    qint64 total = 0;
};
BOOST_DESCRIBE_STRUCT(DueFlashcardsResponse, (), (flashcards, count, total))

// One graded review; quality is the grade button's position: 0 Again, 1 Hard, 2 Good, 3 Easy.
struct FlashcardReviewRequest {
    qint64 quality = 0;
    std::optional<QString> front;
    std::optional<QString> back;
    std::optional<QString> hint;
    std::optional<QString> hintSource;

    // The review of `card` with grade `quality`: its sides cut before a case-insensitive
    // "In context:" (and then trimmed), its hint and hint source as they are.
    static FlashcardReviewRequest forCard(const Flashcard& card, qint64 quality);
};
BOOST_DESCRIBE_STRUCT(FlashcardReviewRequest, (), (quality, front, back, hint, hintSource))

struct FlashcardReviewResponse {
    std::optional<QString> status;
    std::optional<Flashcard> flashcard;
};
BOOST_DESCRIBE_STRUCT(FlashcardReviewResponse, (), (status, flashcard))

namespace FlashcardGrades {
// The grade buttons in order; a button's position is its quality.
QStringList titles(); // "Again", "Hard", "Good", "Easy"
} // namespace FlashcardGrades

namespace FlashcardPaths {
inline QString all() {
    return QStringLiteral("/api/study-content/flashcards");
}
inline QString due() {
    return QStringLiteral("/api/study-content/flashcards/due?limit=100");
}
// POST …/flashcards/{id}/review with the id as one encoded segment.
QString review(const QString& cardId);
} // namespace FlashcardPaths

} // namespace NetworkKit
