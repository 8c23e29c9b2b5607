#pragma once
// The local notification scheduler the app talks to: it keeps pending requests, fires them when
// their trigger comes due, shows them on the desktop and reports when the user opens one.
//
// The app uses one scheduler for the whole process (current()); tests hand the code under test a
// RecordingNotificationScheduler instead. Every operation runs on the GUI thread.
#include "Platform/Notifications/NotificationRequest.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QStringList>

namespace kv {

// Receives what happens to notifications while the app runs.
class NotificationSchedulerDelegate {
public:
    virtual ~NotificationSchedulerDelegate() = default;
    // A notification is about to be shown while the app runs: how should it be presented?
    virtual PresentationOptions willPresent(const NotificationRequest& request) = 0;
    // The user opened a delivered notification (or chose one of its actions).
    virtual void didReceive(const NotificationResponse& response) = 0;
};

class NotificationScheduler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The process-wide scheduler: our persisted local scheduler showing desktop notifications.
    // Created on first use (from any thread; it lives on the GUI thread) and kept for the process.
    static NotificationScheduler* current();
    // Makes current() answer `scheduler` (nullptr restores the real one). For tests.
    static void setCurrentForTesting(NotificationScheduler* scheduler);

    // Not owned; the delegate clears itself before it goes away.
    virtual void setDelegate(NotificationSchedulerDelegate* delegate) = 0;
    virtual NotificationSchedulerDelegate* delegate() const = 0;

    // Never asks the user.
    virtual QCoro::Task<AuthorizationStatus> authorizationStatus() = 0;
    // Asks for permission; answers whether it was granted. Throws NotificationError when asking fails.
    virtual QCoro::Task<bool> requestAuthorization(AuthorizationOptions options) = 0;

    // Adds a request, replacing a pending one with the same identifier. Throws NotificationError
    // for a request the scheduler cannot take.
    virtual QCoro::Task<> add(NotificationRequest request) = 0;
    // The pending requests, oldest first.
    virtual QCoro::Task<QList<NotificationRequest>> pendingRequests() = 0;
    // Removes the pending requests with these identifiers; delivered notifications stay.
    virtual void removePendingRequests(const QStringList& identifiers) = 0;
};

} // namespace kv
