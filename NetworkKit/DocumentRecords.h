#pragma once
// The library: the documents and courses the bootstrap answer lists, the three-step document
// upload (initiate, presigned PUT, complete) and deleting a document.
#include "NetworkKit/APIClient.h"
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/WireCodec.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

namespace NetworkKit {

// One document of the library. Decoded by hand: the id is document_id, else id.
struct DocumentItem {
    enum class ProcessingState { ready, processing, failed };

    QString id;
    std::optional<QString> filename;
    std::optional<QString> title;
    std::optional<QString> documentType;
    std::optional<QString> fileType;
    std::optional<QString> courseId;
    std::optional<qint64> chunkCount;
    std::optional<QString> uploadedAt; // uploaded_at, else timestamp
    std::optional<QString> status;

    static DocumentItem fromJson(const QJsonValue& json);

    // The title when it holds more than horizontal blanks (shown untrimmed), else a non-empty
    // filename, else the id.
    QString displayName() const;
    // The small type badge: "PDF", "DOCX", … for known file types, "Lecture Notes" for
    // "lecture_notes"; absent when there is no type or it is blank.
    std::optional<QString> typeLabel() const;
    ProcessingState processingState() const;
    // The course the document's study material hangs off: its course, or itself when it has none.
    // An empty course id counts as none (as the library's "No course" filter reads it): an empty
    // path segment or course_id would never reach the document's notes or guides.
    QString ownerId() const { return courseId && !courseId->isEmpty() ? *courseId : id; }

    friend bool operator==(const DocumentItem&, const DocumentItem&) = default;
};

struct BootstrapResponse {
    QList<CourseSummary> courses;
    QList<DocumentItem> documents;
    std::optional<qint64> documentsCount;
    friend bool operator==(const BootstrapResponse&, const BootstrapResponse&) = default;
};
BOOST_DESCRIBE_STRUCT(BootstrapResponse, (), (courses, documents, documentsCount))

struct DocumentUploadInitiateRequest {
    QString filename;
    qint64 fileSize = 0;
    std::optional<QString> contentType;
    std::optional<QString> courseId;
};
BOOST_DESCRIBE_STRUCT(DocumentUploadInitiateRequest, (), (filename, fileSize, contentType, courseId))

struct DocumentUploadInitiateResponse {
    QString presignedUrl;
    QString documentId;
    QString s3Key;
    qint64 expiresIn = 0;

    // Where to PUT the file: an https address (http only on this machine), else nothing, so that
    // an odd answer can never send the file elsewhere or write it to disk.
    std::optional<QUrl> uploadURL() const;
};
BOOST_DESCRIBE_STRUCT(DocumentUploadInitiateResponse, (), (presignedUrl, documentId, s3Key, expiresIn))

struct DocumentUploadCompleteRequest {
    QString documentId;
    QString s3Key;
    std::optional<QString> originalFilename;
    std::optional<QString> courseId;
    bool skipSyllabusExtraction = false;
};
BOOST_DESCRIBE_STRUCT(DocumentUploadCompleteRequest, (),
                      (documentId, s3Key, originalFilename, courseId, skipSyllabusExtraction))

struct DocumentUploadCompleteResponse {
    std::optional<QString> jobId;
    std::optional<QString> status;
    std::optional<QString> jobType;
    std::optional<QString> documentId;
};
BOOST_DESCRIBE_STRUCT(DocumentUploadCompleteResponse, (), (jobId, status, jobType, documentId))

struct DocumentDeleteResponse {
    QString status;
    std::optional<QString> message;
    friend bool operator==(const DocumentDeleteResponse&, const DocumentDeleteResponse&) = default;
};
BOOST_DESCRIBE_STRUCT(DocumentDeleteResponse, (), (status, message))

struct DocumentsResponse {
    QList<DocumentItem> documents;
    qint64 count = 0;
};
BOOST_DESCRIBE_STRUCT(DocumentsResponse, (), (documents, count))

struct DocumentUploadResponse {
    QString id;
    QString status;
    std::optional<QString> message;
    std::optional<QString> filename;
    std::optional<QString> documentId;
    std::optional<QString> documentType;
    std::optional<qint64> chunkCount;
    std::optional<double> processingTimeSeconds;
};
BOOST_DESCRIBE_STRUCT(DocumentUploadResponse, (),
                      (id, status, message, filename, documentId, documentType, chunkCount, processingTimeSeconds))

struct DocumentProcessingStatusResponse {
    QString taskId;
    QString status;
    double progress = 0;
    QString currentStep;
    std::optional<QString> updatedAt;
};
BOOST_DESCRIBE_STRUCT(DocumentProcessingStatusResponse, (), (taskId, status, progress, currentStep, updatedAt))

// The library's endpoints. Every id goes through pathSegment, so an id holding "/" or "?" stays
// one path segment. Building a path with an empty id throws APIError::server(-1, …).
namespace LibraryPaths {
inline QString bootstrap() { return QStringLiteral("/api/bootstrap"); }
inline QString uploadInitiate() { return QStringLiteral("/api/v2/uploads/document/initiate"); }
inline QString uploadComplete() { return QStringLiteral("/api/v2/uploads/document/complete"); }
QString document(const QString& documentId);
} // namespace LibraryPaths

// DELETE of one document. Any 2xx answer counts as done: the decoded answer when the body is a
// delete answer, nothing when the body is empty or carries no status.
QCoro::Task<std::optional<DocumentDeleteResponse>> deleteDocument(APIClient client, QString documentId,
                                                                  std::stop_token st = {});

// Whitespace rule shared by the helpers: the Unicode space separators and the tab (not line breaks).
QString trimmedHorizontal(const QString& text);

} // namespace NetworkKit
