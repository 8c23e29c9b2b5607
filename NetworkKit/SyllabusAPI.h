#pragma once
// Handing a syllabus to the backend: the PDF itself (multipart) or the text the device recognised
// from a scan, photos or an image-only PDF (form). Both go to "/api/process-document"; the answer
// comes inline or as a job that is followed to its end.
#include "NetworkKit/Jobs.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace NetworkKit {

struct SyllabusClassInfo {
    std::optional<QString> classTitle;
    std::optional<QString> classDescription;
    std::optional<QString> classInstructor;
    std::optional<QString> classDate;
    std::optional<QString> classTime;
    std::optional<QString> classLocation;
    friend bool operator==(const SyllabusClassInfo&, const SyllabusClassInfo&) = default;
};
BOOST_DESCRIBE_STRUCT(SyllabusClassInfo, (),
                      (classTitle, classDescription, classInstructor, classDate, classTime, classLocation))

struct SyllabusProcessResult {
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<SyllabusClassInfo> extractedData;

    // status "success" exactly, or a class title of at least one character (blanks count).
    bool isSuccess() const;
    // The class title when present and not empty.
    std::optional<QString> extractedTitle() const;
    friend bool operator==(const SyllabusProcessResult&, const SyllabusProcessResult&) = default;
};
BOOST_DESCRIBE_STRUCT(SyllabusProcessResult, (), (status, message, extractedData))

// The answer of the text form. status, message and error are read too, so that an answer that
// says the processing failed is reported as a failure rather than taken for success.
struct SyllabusTextJobResult {
    std::optional<QString> documentId;
    std::optional<qint64> chunkCount;
    std::optional<QString> source;
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<QString> error;

    // status "failed" or "error", in any letter case.
    bool saysFailed() const;
    friend bool operator==(const SyllabusTextJobResult&, const SyllabusTextJobResult&) = default;
};
BOOST_DESCRIBE_STRUCT(SyllabusTextJobResult, (), (documentId, chunkCount, source, status, message, error))

class SyllabusAPI {
public:
    // The largest file sent: a decimal count, not 5.5 MiB.
    static constexpr qint64 maxImageBytes = 5'500'000;

    // A file over maxImageBytes; nothing was sent. Callers word it themselves.
    class SyllabusUploadError : public std::exception {
    public:
        enum class Kind { fileTooLarge };
        SyllabusUploadError(qint64 bytes, qint64 limit) : m_bytes(bytes), m_limit(limit) {}
        Kind kind() const { return Kind::fileTooLarge; }
        qint64 bytes() const { return m_bytes; }
        qint64 limit() const { return m_limit; }
        const char* what() const noexcept override { return "syllabus file too large"; }
        friend bool operator==(const SyllabusUploadError& a, const SyllabusUploadError& b) {
            return a.m_bytes == b.m_bytes && a.m_limit == b.m_limit;
        }

    private:
        qint64 m_bytes;
        qint64 m_limit;
    };

    using StatusCallback = JobsAPI::StatusCallback;

    explicit SyllabusAPI(APIClient client) : client(std::move(client)) {}

    static QString path() { return QStringLiteral("/api/process-document"); }

    // Sends the file as multipart ("source", then the "file" part); a queued job is polled every
    // 2 s for at most 240 s. Throws SyllabusUploadError before sending an over-large file.
    QCoro::Task<SyllabusProcessResult> uploadImage(QByteArray data, QString filename, QString mimeType, QString source,
                                                   StatusCallback onStatus = {}, std::stop_token st = {}) const;

    // Sends recognised text as a form ("documentContent", then "source"). Success is the fixed
    // record with status "success"; an answer or job result whose status says "failed" or "error"
    // throws APIError::server(500, the backend's error or message, else a text of our own).
    QCoro::Task<SyllabusProcessResult> processText(QString text, QString source, StatusCallback onStatus = {},
                                                   std::stop_token st = {}) const;

    static QString processingFailedText() { return QStringLiteral("The syllabus couldn't be processed."); }

    APIClient client;
};

} // namespace NetworkKit
