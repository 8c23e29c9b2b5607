#include "NetworkKit/StudyNotesRecords.h"

#include "NetworkKit/PathEncoding.h"

namespace NetworkKit {

bool DocumentSummary::hasContent() const {
    if (summaryText && !summaryText->trimmed().isEmpty()) return true;
    if (keyConcepts && !keyConcepts->isEmpty()) return true;
    return keyTerms && !keyTerms->isEmpty();
}

namespace StudyNotesPaths {
QString summary(const DocumentItem& document) {
    return QStringLiteral("/api/bookshelf/summaries/") + pathSegment(document.ownerId()) + u'/' +
           pathSegment(document.id);
}
} // namespace StudyNotesPaths

} // namespace NetworkKit
