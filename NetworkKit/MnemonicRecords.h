#pragma once
// Mnemonics (acronyms, acrostics, rhymes, stories, memory palaces) written by the backend from a
// student's document, answered inline or as a job.
#include "NetworkKit/Jobs.h"

namespace NetworkKit {

struct MnemonicGenerationRequest {
    std::optional<QString> content;
    std::optional<QString> documentId;
    QString mnemonicType = QStringLiteral("any"); // one of MnemonicTypes::values()
    QString difficulty = QStringLiteral("medium"); // "easy", "medium" or "hard"
    std::optional<QString> topic;
    std::optional<QString> courseId;
    std::optional<QString> keyIdeas;
    bool store = true;

    // Typed key ideas trimmed of blanks and line breaks; none when nothing remains.
    static std::optional<QString> keyIdeasFrom(const QString& typed);
};
BOOST_DESCRIBE_STRUCT(MnemonicGenerationRequest, (),
                      (content, documentId, mnemonicType, difficulty, topic, courseId, keyIdeas, store))

struct MnemonicResponse {
    bool success = false; // false still decodes
    QString mnemonic;
    std::optional<QString> explanation;
    QString type;
    QString difficulty;
    QString createdAt;
    std::optional<QString> mnemonicId;
    friend bool operator==(const MnemonicResponse&, const MnemonicResponse&) = default;
};
BOOST_DESCRIBE_STRUCT(MnemonicResponse, (), (success, mnemonic, explanation, type, difficulty, createdAt, mnemonicId))

namespace MnemonicTypes {
struct Choice {
    QString value; // on the wire
    QString title; // shown to the user
};
// "any" (Any (auto-select)), acronym, acrostic, rhyme, story, method_of_loci (Memory Palace).
QList<Choice> all();
} // namespace MnemonicTypes

namespace MnemonicPaths {
// POST MnemonicGenerationRequest → InlineOrEnqueued<MnemonicResponse>.
inline QString generate() { return QStringLiteral("/api/v1/learning-content/mnemonic"); }
} // namespace MnemonicPaths

} // namespace NetworkKit
