/*
 * Lists the reading-guide styles with their wire values and titles, and builds the plan and
 * regenerate paths through one shared helper that differs only in the action word.
 */
#include "NetworkKit/ReadingGuideRecords.h"

#include "NetworkKit/PathEncoding.h"

namespace NetworkKit {

namespace ReadingGuides {
QList<ReadingGuideStyle> allStyles() {
    return {ReadingGuideStyle::comprehensive, ReadingGuideStyle::quickReview, ReadingGuideStyle::deepDive,
            ReadingGuideStyle::studyGuide, ReadingGuideStyle::discussionPrep};
}
QString rawValue(ReadingGuideStyle style) { return wire::enumRawValue(style); }
QString title(ReadingGuideStyle style) {
    switch (style) {
    case ReadingGuideStyle::comprehensive: return QStringLiteral("Comprehensive");
    case ReadingGuideStyle::quickReview: return QStringLiteral("Quick review");
    case ReadingGuideStyle::deepDive: return QStringLiteral("Deep dive");
    case ReadingGuideStyle::studyGuide: return QStringLiteral("Study guide");
    case ReadingGuideStyle::discussionPrep: return QStringLiteral("Discussion prep");
    }
    return {};
}
} // namespace ReadingGuides

namespace {
// The owner id passes through pathSegment, so an empty, "." or ".." owner throws; the style and
// document id are only query-encoded. A quick-review plan thus becomes
// "/api/guided-reading/{owner}/plan?template_type=quick_review&document_id={id}".
QString guidePath(const DocumentItem& document, ReadingGuideStyle style, const char* action) {
    return QStringLiteral("/api/guided-reading/") + pathSegment(document.ownerId()) + u'/' + QLatin1String(action) +
           QStringLiteral("?template_type=") + queryValue(ReadingGuides::rawValue(style)) +
           QStringLiteral("&document_id=") + queryValue(document.id);
}
} // namespace

namespace ReadingGuidePaths {
QString plan(const DocumentItem& document, ReadingGuideStyle style) { return guidePath(document, style, "plan"); }
QString regenerate(const DocumentItem& document, ReadingGuideStyle style) {
    return guidePath(document, style, "regenerate");
}
} // namespace ReadingGuidePaths

} // namespace NetworkKit
