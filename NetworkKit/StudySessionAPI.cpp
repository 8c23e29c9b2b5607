/*
 * Both calls build their request record and hand it to the client's JSON POST, returning that task
 * without awaiting it here.
 */
#include "NetworkKit/StudySessionAPI.h"

namespace NetworkKit {

QCoro::Task<StudySessionResponse> StudySessionAPI::start(QString userId, std::optional<QString> courseId,
                                                         std::stop_token st) const {
    // The verification method is fixed, and courseId passes through unchanged.
    return client.post<StudySessionResponse>(
        QStringLiteral("/api/gamification/study/session/start"),
        StartStudySessionRequest{std::move(userId), std::move(courseId), QStringLiteral("built_in_timer")}, st);
}

QCoro::Task<StudySessionResponse> StudySessionAPI::end(QString userId, QString sessionId, qint64 activeSeconds,
                                                       std::stop_token st) const {
    // The notes field is always nullopt here, so the focused time is sent only as activeSeconds.
    return client.post<StudySessionResponse>(
        QStringLiteral("/api/gamification/study/session/end"),
        EndStudySessionRequest{std::move(userId), std::move(sessionId), std::nullopt, activeSeconds}, st);
}

} // namespace NetworkKit
