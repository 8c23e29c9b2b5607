/*
 * Out-of-line parts of the mnemonic records: cleaning typed key ideas and the fixed list of
 * mnemonic type choices.
 */
#include "NetworkKit/MnemonicRecords.h"

namespace NetworkKit {

std::optional<QString> MnemonicGenerationRequest::keyIdeasFrom(const QString& typed) {
    const QString trimmed = typed.trimmed();
    // Input of only spaces or line breaks gives nothing, not an empty string.
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QList<MnemonicTypes::Choice> MnemonicTypes::all() {
    // Each pair is the wire value, then the title shown, in this fixed order.
    return {{QStringLiteral("any"), QStringLiteral("Any (auto-select)")},
            {QStringLiteral("acronym"), QStringLiteral("Acronym")},
            {QStringLiteral("acrostic"), QStringLiteral("Acrostic")},
            {QStringLiteral("rhyme"), QStringLiteral("Rhyme")},
            {QStringLiteral("story"), QStringLiteral("Story")},
            {QStringLiteral("method_of_loci"), QStringLiteral("Memory Palace")}};
}

} // namespace NetworkKit
