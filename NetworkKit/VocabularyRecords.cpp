/*
 * Builds the three course vocabulary paths. generate and enrichSynonyms append to vocabulary's
 * path, so the course id is encoded in one place only.
 */
#include "NetworkKit/VocabularyRecords.h"

#include "NetworkKit/PathEncoding.h"

namespace NetworkKit::VocabularyPaths {

QString vocabulary(const QString& courseId) {
    return QStringLiteral("/api/courses/") + pathSegment(courseId) + QStringLiteral("/vocabulary");
}
QString generate(const QString& courseId) { return vocabulary(courseId) + QStringLiteral("/generate"); }
QString enrichSynonyms(const QString& courseId) { return vocabulary(courseId) + QStringLiteral("/enrich-synonyms"); }

} // namespace NetworkKit::VocabularyPaths
