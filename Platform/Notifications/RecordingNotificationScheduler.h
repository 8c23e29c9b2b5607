#pragma once
// An in-memory scheduler that records every call, for tests of code that schedules
// notifications. Pending requests are kept one per identifier, as the real scheduler keeps them.
// With a latency set, each operation suspends for that long before it answers, so overlapping
// callers interleave as they would against a slow service.
#include "Platform/Notifications/NotificationScheduler.h"

#include <chrono>
#include <functional>
#include <optional>

namespace kv {

class RecordingNotificationScheduler : public NotificationScheduler {
    Q_OBJECT
public:
    using NotificationScheduler::NotificationScheduler;

    // One line per call: "status", "authorize:<options>", "add:<id>", "pending", "remove:<id>,<id>".
    QStringList calls;
    // Every request handed to add(), in order (also the failed ones).
    QList<NotificationRequest> added;

    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    bool grantsAuthorization = true;
    std::optional<QString> authorizationError;
    // add() fails with this text for requests it matches.
    std::function<std::optional<QString>(const NotificationRequest&)> addError;
    std::chrono::milliseconds latency{-1}; // negative: answer without suspending

    void setDelegate(NotificationSchedulerDelegate* d) override { m_delegate = d; }
    NotificationSchedulerDelegate* delegate() const override { return m_delegate; }

    QCoro::Task<AuthorizationStatus> authorizationStatus() override;
    QCoro::Task<bool> requestAuthorization(AuthorizationOptions options) override;
    QCoro::Task<> add(NotificationRequest request) override;
    QCoro::Task<QList<NotificationRequest>> pendingRequests() override;
    void removePendingRequests(const QStringList& identifiers) override;

    QList<NotificationRequest> pending() const { return m_pending; }
    QStringList pendingIdentifiers() const;
    // Puts a request straight into the pending list (no call recorded).
    void seedPending(const NotificationRequest& request);

    // As if the request fired while the app runs: asks the delegate how to present it.
    PresentationOptions present(const NotificationRequest& request);
    // As if the user opened the delivered request.
    void open(const NotificationRequest& request, const QString& action = QString::fromLatin1(kDefaultActionIdentifier));

private:
    QCoro::Task<> wait();

    NotificationSchedulerDelegate* m_delegate = nullptr;
    QList<NotificationRequest> m_pending;
};

} // namespace kv
