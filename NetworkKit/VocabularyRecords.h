#pragma once
// A course's vocabulary: terms with definitions, hints, synonyms, antonyms and related terms.
#include "NetworkKit/WireCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace NetworkKit {

struct SynonymItem {
    QString synonym; // identity in lists
    std::optional<QString> definition;
    std::optional<QString> exampleSentence;
    std::optional<QString> difficultyLevel;
    friend bool operator==(const SynonymItem&, const SynonymItem&) = default;
};
BOOST_DESCRIBE_STRUCT(SynonymItem, (), (synonym, definition, exampleSentence, difficultyLevel))

struct VocabularyTerm {
    QString term; // identity in lists
    QString definition;
    std::optional<QString> context;
    std::optional<QString> importance;
    std::optional<QString> hint;
    std::optional<QString> hintSource;
    std::optional<QList<SynonymItem>> synonyms;
    std::optional<QStringList> antonyms;
    std::optional<QStringList> relatedTerms;
    std::optional<QString> usageNote;
    friend bool operator==(const VocabularyTerm&, const VocabularyTerm&) = default;
};
BOOST_DESCRIBE_STRUCT(VocabularyTerm, (),
                      (term, definition, context, importance, hint, hintSource, synonyms, antonyms, relatedTerms,
                       usageNote))

struct VocabularyResponse {
    std::optional<QString> status;
    QList<VocabularyTerm> vocabulary;
    std::optional<qint64> count;
    friend bool operator==(const VocabularyResponse&, const VocabularyResponse&) = default;
};
BOOST_DESCRIBE_STRUCT(VocabularyResponse, (), (status, vocabulary, count))

// Decoding it means the backend accepted the build request; nothing polls jobId.
struct VocabularyGenerateResponse {
    std::optional<QString> status;
    std::optional<QString> jobId;
    std::optional<QString> message;
};
BOOST_DESCRIBE_STRUCT(VocabularyGenerateResponse, (), (status, jobId, message))

// The course vocabulary endpoints (GET; POST with an empty object for the other two).
namespace VocabularyPaths {
QString vocabulary(const QString& courseId);
QString generate(const QString& courseId);
QString enrichSynonyms(const QString& courseId);
} // namespace VocabularyPaths

} // namespace NetworkKit
