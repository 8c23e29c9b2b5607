/*
 * Declares the records sent to and read from the study-session endpoints, and a small class that
 * sends them; the sessionId in start's response is what end needs later.
 */
#pragma once
// Timed study sessions: start one, later end it with the seconds of focused study.
#include "NetworkKit/APIClient.h"

#include <QString>

#include <optional>

namespace NetworkKit {

struct StartStudySessionRequest {
    QString userId;
    std::optional<QString> courseId;
    QString verificationMethod; // StudySessionAPI::start sends "built_in_timer"
};
BOOST_DESCRIBE_STRUCT(StartStudySessionRequest, (), (userId, courseId, verificationMethod))

struct StudySessionResponse {
    QString sessionId;
    std::optional<qint64> durationMinutes;
    bool operator==(const StudySessionResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(StudySessionResponse, (), (sessionId, durationMinutes))

struct EndStudySessionRequest {
    QString userId;
    QString sessionId;
    // StudySessionAPI::end never sets notes.
    std::optional<QString> notes;
    // Optional in the record, but end always fills it with the seconds it is given.
    std::optional<qint64> activeSeconds;
};
BOOST_DESCRIBE_STRUCT(EndStudySessionRequest, (), (userId, sessionId, notes, activeSeconds))

class StudySessionAPI {
public:
    // Takes the client by value and moves it in, and both calls send through this copy.
    explicit StudySessionAPI(APIClient client) : client(std::move(client)) {}

    // POST /api/gamification/study/session/start {user_id, verification_method[, course_id]}
    QCoro::Task<StudySessionResponse> start(QString userId, std::optional<QString> courseId = std::nullopt,
                                            std::stop_token st = {}) const;
    // POST /api/gamification/study/session/end {user_id, session_id, active_seconds}
    QCoro::Task<StudySessionResponse> end(QString userId, QString sessionId, qint64 activeSeconds,
                                          std::stop_token st = {}) const;

    // Public, so it can be read or replaced between calls.
    APIClient client;
};

} // namespace NetworkKit
