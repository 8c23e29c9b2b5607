/*
 * Each call appends a line to `calls`, then awaits the optional latency before answering from the
 * public fields. Pending requests live in m_pending, one per identifier. present() and open()
 * drive the delegate the way a firing or a user's click would.
 */
#include "Platform/Notifications/RecordingNotificationScheduler.h"

#include "Platform/Async.h"

namespace kv {

QCoro::Task<> RecordingNotificationScheduler::wait() {
    // A latency of zero still suspends; only a negative latency answers at once.
    if (latency.count() >= 0) co_await sleepFor(latency);
}

QCoro::Task<AuthorizationStatus> RecordingNotificationScheduler::authorizationStatus() {
    calls.append(QStringLiteral("status"));
    co_await wait();
    co_return status;
}

QCoro::Task<bool> RecordingNotificationScheduler::requestAuthorization(AuthorizationOptions options) {
    calls.append(QStringLiteral("authorize:%1").arg(options.toInt()));
    co_await wait();
    if (authorizationError) throw NotificationError(*authorizationError);
    // The status changes only from NotDetermined, so a preset Denied stays. The answer still
    // follows grantsAuthorization.
    if (status == AuthorizationStatus::NotDetermined)
        status = grantsAuthorization ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
    co_return grantsAuthorization;
}

QCoro::Task<> RecordingNotificationScheduler::add(NotificationRequest request) {
    calls.append(QStringLiteral("add:") + request.identifier);
    // The request is recorded before the wait and before addError is asked, so failed requests
    // also appear in `added`.
    added.append(request);
    co_await wait();
    if (addError)
        if (const auto error = addError(request)) throw NotificationError(*error);
    // This replaces any pending request with the same identifier and moves the new one to the end.
    seedPending(request);
}

QCoro::Task<QList<NotificationRequest>> RecordingNotificationScheduler::pendingRequests() {
    calls.append(QStringLiteral("pending"));
    co_await wait();
    co_return QList<NotificationRequest>(m_pending); // a copy: QCoro 0.8 moves from a co_returned lvalue
}

void RecordingNotificationScheduler::removePendingRequests(const QStringList& identifiers) {
    calls.append(QStringLiteral("remove:") + identifiers.join(u','));
    // This runs synchronously, without latency, matching its non-coroutine declaration.
    m_pending.removeIf([&](const NotificationRequest& r) { return identifiers.contains(r.identifier); });
}

QStringList RecordingNotificationScheduler::pendingIdentifiers() const {
    QStringList ids;
    for (const auto& r : m_pending) ids.append(r.identifier);
    return ids;
}

void RecordingNotificationScheduler::seedPending(const NotificationRequest& request) {
    m_pending.removeIf([&](const NotificationRequest& r) { return r.identifier == request.identifier; });
    m_pending.append(request);
}

PresentationOptions RecordingNotificationScheduler::present(const NotificationRequest& request) {
    return m_delegate ? m_delegate->willPresent(request) : PresentationOptions{};
}

void RecordingNotificationScheduler::open(const NotificationRequest& request, const QString& action) {
    if (m_delegate) m_delegate->didReceive({request, action});
}

} // namespace kv
