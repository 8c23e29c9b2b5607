#pragma once
// Study notes: the backend's summary of one document (summary text, key concepts, key terms),
// loaded from the bookshelf and generated on request (inline or as a job).
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/Jobs.h"

namespace NetworkKit {

struct DocumentKeyTerm {
    QString term; // identity in lists
    QString definition;
    friend bool operator==(const DocumentKeyTerm&, const DocumentKeyTerm&) = default;
};
BOOST_DESCRIBE_STRUCT(DocumentKeyTerm, (), (term, definition))

struct DocumentSummary {
    std::optional<QString> summaryText; // markdown
    std::optional<QStringList> keyConcepts;
    std::optional<QList<DocumentKeyTerm>> keyTerms;
    std::optional<QString> domain;
    std::optional<QString> documentType;
    std::optional<QString> generatedAt;

    // Something to show: a summary text with more than blanks, or at least one concept or term.
    bool hasContent() const;
    // A summary text with more than blanks (found without copying it: notes can run to megabytes).
    bool hasSummaryText() const;
    friend bool operator==(const DocumentSummary&, const DocumentSummary&) = default;
};
BOOST_DESCRIBE_STRUCT(DocumentSummary, (), (summaryText, keyConcepts, keyTerms, domain, documentType, generatedAt))

struct DocumentSummaryResponse {
    std::optional<QString> status;
    std::optional<DocumentSummary> summary; // absent while the document has no notes
    friend bool operator==(const DocumentSummaryResponse&, const DocumentSummaryResponse&) = default;
};
BOOST_DESCRIBE_STRUCT(DocumentSummaryResponse, (), (status, summary))

struct GenerateSummaryRequest {
    QString courseId; // the document's course, or the document itself when it has none
    QString documentId;

    static GenerateSummaryRequest forDocument(const DocumentItem& document) {
        return {document.ownerId(), document.id};
    }
};
BOOST_DESCRIBE_STRUCT(GenerateSummaryRequest, (), (courseId, documentId))

namespace StudyNotesPaths {
// GET /api/bookshelf/summaries/{owner}/{document id}, both segments encoded.
QString summary(const DocumentItem& document);
inline QString generate() { return QStringLiteral("/api/bookshelf/generate-summary"); }
} // namespace StudyNotesPaths

// The notes screen's text for a generation that produced nothing to show.
inline QString notesGenerationFailedText() {
    return QStringLiteral("Notes couldn't be generated for this document. It may be empty or still processing — try again shortly.");
}

} // namespace NetworkKit
