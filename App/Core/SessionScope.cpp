#include "App/Core/SessionScope.h"

#include "App/Core/BackendClient.h"
#include "App/Core/NotificationRouting.h"
#include "App/Core/NotificationsBadge.h"
#include "AuthKit/AppTokenProvider.h"
#include "NetworkKit/APIError.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(sessionLog, "com.kestrovanthel.app.Session")

NetworkKit::APIError signedOut() {
    qCDebug(sessionLog) << "a request was not sent: the student it belongs to has signed out";
    return NetworkKit::APIError::unauthorized();
}

// The token of a request of the scope whose end `ended` tells: the session's own token
// (`sessionTokens`; none without a session) while the scope lasts, signed out once it has ended,
// also when it ends while the token is on its way.
QCoro::Task<std::optional<QString>> scopedToken(std::shared_ptr<bool> ended,
                                                NetworkKit::APIClient::TokenProvider sessionTokens) {
    if (*ended)
        throw signedOut();
    std::optional<QString> token;
    if (sessionTokens) {
        try {
            token = co_await sessionTokens();
        } catch (const NetworkKit::APIError& e) {
            // The session itself has ended (the shell may not have heard yet).
            if (e.kind() == NetworkKit::APIError::Kind::unauthorized)
                throw signedOut();
            throw;
        }
    }
    if (*ended)
        throw signedOut();
    co_return token;
}

} // namespace

SessionScope::SessionScope(std::optional<QString> sessionId)
    : m_sessionId(std::move(sessionId)),
      m_badge(std::make_unique<NotificationsBadge>([this] { return makeClient(); })) {}

SessionScope::~SessionScope() = default;

NetworkKit::APIClient SessionScope::makeClient() const {
    NetworkKit::APIClient::TokenProvider sessionTokens =
        m_sessionId ? sessionTokenProvider(m_sessionId) : NetworkKit::APIClient::TokenProvider();
    return makeBackendClient([ended = m_ended, sessionTokens = std::move(sessionTokens)] {
        return scopedToken(ended, sessionTokens);
    });
}

void SessionScope::end() {
    *m_ended = true;
    m_badge->stop();
    m_stop.request_stop();
    // A course that a notification of this student's asked the quiz setup for, not yet taken.
    NotificationRouting::setPendingQuizCourseID(std::nullopt);
}
