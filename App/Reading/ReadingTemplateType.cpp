/*
 * Forwards the cases, raw values and titles to the network layer's reading-guide functions, and
 * derives from them the lower-case title and the lookup by raw value.
 */
#include "App/Reading/ReadingTemplateType.h"

namespace ReadingTemplateTypes {

QList<ReadingTemplateType> allCases() {
    return NetworkKit::ReadingGuides::allStyles();
}

QString rawValue(ReadingTemplateType type) {
    return NetworkKit::ReadingGuides::rawValue(type);
}

QString title(ReadingTemplateType type) {
    return NetworkKit::ReadingGuides::title(type);
}

QString lowercaseTitle(ReadingTemplateType type) {
    return title(type).toLower();
}

// A linear scan of allCases(); a string matching no raw value gives none.
std::optional<ReadingTemplateType> fromRawValue(const QString& raw) {
    for (ReadingTemplateType type : allCases())
        if (rawValue(type) == raw)
            return type;
    return std::nullopt;
}

} // namespace ReadingTemplateTypes
