#pragma once
// Speech: a short text spoken on request (one audio file), and whole-document narration, answered
// as a ready playlist of segments or as a job that the narration player follows.
#include "NetworkKit/APIClient.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace NetworkKit {

struct TTSSpeakRequest {
    QString text;
    std::optional<QString> voice;
    std::optional<QString> model;
};
BOOST_DESCRIBE_STRUCT(TTSSpeakRequest, (), (text, voice, model))

struct TTSSpeakResponse {
    QString url; // absolute address of the audio file
    std::optional<bool> cached;
    std::optional<qint64> sizeBytes;
    std::optional<qint64> durationMs;

    // The audio file to play: an https address (http only on this machine), else nothing.
    std::optional<QUrl> audioURL() const;
};
BOOST_DESCRIBE_STRUCT(TTSSpeakResponse, (), (url, cached, sizeBytes, durationMs))

struct NarrationSegment {
    qint64 index = 0; // place in the play order; identity in lists
    QString url;
    std::optional<qint64> durationMs;
    std::optional<qint64> charCount;
    friend bool operator==(const NarrationSegment&, const NarrationSegment&) = default;
};
BOOST_DESCRIBE_STRUCT(NarrationSegment, (), (index, url, durationMs, charCount))

struct DocumentNarration {
    QString documentId;
    QList<NarrationSegment> segments; // may be empty
    QString voice;
    QString provider;
    std::optional<qint64> totalChars;

    // The segments to play, in ascending index; those whose address is not an https address
    // (or http on this machine) are left out.
    QList<NarrationSegment> playableSegments() const;
    friend bool operator==(const DocumentNarration&, const DocumentNarration&) = default;
};
BOOST_DESCRIBE_STRUCT(DocumentNarration, (), (documentId, segments, voice, provider, totalChars))

struct DocumentNarrationRequest {
    std::optional<QString> provider;
    std::optional<QString> voice;
};
BOOST_DESCRIBE_STRUCT(DocumentNarrationRequest, (), (provider, voice))

// The answer to a narration request, decoded by hand: job_id gives the job; an answer with the key
// segments is (also) a playlist and must then be a complete one. Either, both or neither.
struct DocumentNarrationSubmission {
    std::optional<QString> jobId;
    std::optional<DocumentNarration> playlist;

    static DocumentNarrationSubmission fromJson(const QJsonValue& json);
    friend bool operator==(const DocumentNarrationSubmission&, const DocumentNarrationSubmission&) = default;
};

struct DocumentNarrationJob {
    QString jobId;
    QString status; // "complete" and "failed" are final; anything else is still running
    std::optional<DocumentNarration> result;
    std::optional<QString> error;

    bool isComplete() const { return status == u"complete"; }
    bool isFailed() const { return status == u"failed"; }
    bool isRunning() const { return !isComplete() && !isFailed(); }
};
BOOST_DESCRIBE_STRUCT(DocumentNarrationJob, (), (jobId, status, result, error))

namespace SpeechPaths {
// POST TTSSpeakRequest → TTSSpeakResponse.
inline QString speak() { return QStringLiteral("/api/tts/speak"); }
QString documentNarration(const QString& documentId);
QString narrationJob(const QString& jobId);
} // namespace SpeechPaths

// POST /api/tts/document/{id}: one attempt, the decoded submission or the client's error.
QCoro::Task<DocumentNarrationSubmission> submitDocumentNarration(APIClient client, QString documentId,
                                                                 DocumentNarrationRequest request,
                                                                 std::stop_token st = {});
// GET /api/jobs/{id} read as a narration job (the client's GET retry applies).
QCoro::Task<DocumentNarrationJob> documentNarrationJob(APIClient client, QString jobId, std::stop_token st = {});

} // namespace NetworkKit
