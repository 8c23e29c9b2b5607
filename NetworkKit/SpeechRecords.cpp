/*
 * Screens narration audio addresses, decodes the narration submission answer, and builds and calls
 * the narration endpoints. playableSegments and audioURL filter through acceptableRemoteURL, so a
 * rejected address is never handed to playback. A submission may carry a job id, a playlist, or
 * both, each decided by its own key. The two coroutines build their path first and then await the
 * client.
 */
#include "NetworkKit/SpeechRecords.h"

#include "NetworkKit/PathEncoding.h"
#include "NetworkKit/RemoteURL.h"

#include <algorithm>

namespace NetworkKit {

std::optional<QUrl> TTSSpeakResponse::audioURL() const { return acceptableRemoteURL(url); }

QList<NarrationSegment> DocumentNarration::playableSegments() const {
    QList<NarrationSegment> out;
    for (const NarrationSegment& s : segments)
        if (acceptableRemoteURL(s.url)) out.append(s);
    // Segments with unacceptable addresses are dropped first; the stable sort keeps backend order
    // among equal indexes.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return out;
}

DocumentNarrationSubmission DocumentNarrationSubmission::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        wire::fail(QString(), QStringLiteral("expected a narration object but found %1").arg(wire::typeName(json)));
    const QHash<QString, QJsonValue> keys = wire::convertedKeys(json.toObject());
    DocumentNarrationSubmission out;
    // A null job id counts as absent; any other present value must decode as text.
    if (const auto it = keys.constFind(QStringLiteral("jobId"));
        it != keys.constEnd() && !it->isNull() && !it->isUndefined())
        out.jobId = wire::decode<QString>(*it, QStringLiteral("job_id"));
    // The key alone decides: a playlist that is announced must be complete, never a fallback to the job.
    if (keys.contains(QStringLiteral("segments"))) out.playlist = decodeJson<DocumentNarration>(json);
    return out;
}

namespace SpeechPaths {
QString documentNarration(const QString& documentId) { return QStringLiteral("/api/tts/document/") + pathSegment(documentId); }
QString narrationJob(const QString& jobId) { return QStringLiteral("/api/jobs/") + pathSegment(jobId); }
} // namespace SpeechPaths

// The client and ids are taken by value, so the coroutine holds its own objects across the
// suspension rather than references to the caller's.
QCoro::Task<DocumentNarrationSubmission> submitDocumentNarration(APIClient client, QString documentId,
                                                                 DocumentNarrationRequest request, std::stop_token st) {
    const QString path = SpeechPaths::documentNarration(documentId);
    co_return co_await client.post<DocumentNarrationSubmission>(path, std::move(request), st);
}

QCoro::Task<DocumentNarrationJob> documentNarrationJob(APIClient client, QString jobId, std::stop_token st) {
    const QString path = SpeechPaths::narrationJob(jobId);
    co_return co_await client.get<DocumentNarrationJob>(path, st);
}

} // namespace NetworkKit
