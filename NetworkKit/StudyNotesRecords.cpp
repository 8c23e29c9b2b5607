/*
 * Tests whether a summary has something to show, and builds the bookshelf path for a document's
 * notes with the owner and the id each encoded as one segment.
 */
#include "NetworkKit/StudyNotesRecords.h"

#include <algorithm>

#include "NetworkKit/PathEncoding.h"

namespace NetworkKit {

// Stops at the first non-space character, so an absent or all-blank text gives false.
bool DocumentSummary::hasSummaryText() const {
    return summaryText &&
           std::any_of(summaryText->cbegin(), summaryText->cend(), [](QChar c) { return !c.isSpace(); });
}

bool DocumentSummary::hasContent() const {
    if (hasSummaryText())
        return true;
    if (keyConcepts && !keyConcepts->isEmpty())
        return true;
    return keyTerms && !keyTerms->isEmpty();
}

namespace StudyNotesPaths {
QString summary(const DocumentItem& document) {
    return QStringLiteral("/api/bookshelf/summaries/") + pathSegment(document.ownerId()) + u'/' +
           pathSegment(document.id);
}
} // namespace StudyNotesPaths

} // namespace NetworkKit
