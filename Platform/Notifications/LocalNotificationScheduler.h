#pragma once
// Our local notification scheduler: pending requests are kept in a JSON file so they survive a
// restart; calendar and interval triggers fire while the app runs, read from kv::Clock; a fired
// request is shown through a NotificationPresenter (desktop notifications over D-Bus on Linux).
//
// A one-shot request that came due while the app was not running is delivered when the app
// starts; a daily request fires at its next time (missed days are not made up).
#include "Platform/Notifications/NotificationPresenter.h"
#include "Platform/Notifications/NotificationScheduler.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

namespace kv {

class LocalNotificationScheduler : public NotificationScheduler {
    Q_OBJECT
public:
    // Keeps its state in `storageFile` (created when first needed). Takes ownership of `presenter`.
    LocalNotificationScheduler(QString storageFile, NotificationPresenter* presenter, QObject* parent = nullptr);
    ~LocalNotificationScheduler() override;

    // The file under the app's data directory the process-wide scheduler uses.
    static QString defaultStorageFile();

    void setDelegate(NotificationSchedulerDelegate* delegate) override { m_delegate = delegate; }
    NotificationSchedulerDelegate* delegate() const override { return m_delegate; }

    QCoro::Task<AuthorizationStatus> authorizationStatus() override;
    QCoro::Task<bool> requestAuthorization(AuthorizationOptions options) override;
    QCoro::Task<> add(NotificationRequest request) override;
    QCoro::Task<QList<NotificationRequest>> pendingRequests() override;
    void removePendingRequests(const QStringList& identifiers) override;

    // Synchronous forms of the above, for the scheduler's own users and tests.
    AuthorizationStatus status() const { return m_status; }
    // The user changed their mind in the app's settings (or a test sets the state).
    void setAuthorizationStatus(AuthorizationStatus status);
    void addRequest(const NotificationRequest& request); // throws NotificationError
    QList<NotificationRequest> pending() const;
    // When the pending request `identifier` fires next; none when it never will.
    std::optional<QDateTime> nextFireDate(const QString& identifier) const;

    // Fires every request that is due by kv::Clock::now(). The timer calls it; tests call it after
    // moving the clock.
    void checkDue();

Q_SIGNALS:
    // A request fired (whether or not it was shown: it is not shown while notifications are off).
    void fired(const kv::NotificationRequest& request, bool shown);

private:
    struct Pending {
        NotificationRequest request;
        QDateTime addedAt;
        std::optional<QDateTime> nextFire;
    };

    void load();
    void save() const;
    void rearm();
    void deliver(const NotificationRequest& request);
    void onActivated(quint64 key, const QString& action);

    QString m_storageFile;
    NotificationPresenter* m_presenter; // a child, so it moves threads with the scheduler
    NotificationSchedulerDelegate* m_delegate = nullptr;
    AuthorizationStatus m_status = AuthorizationStatus::NotDetermined;
    QList<Pending> m_pending;
    QHash<quint64, NotificationRequest> m_delivered;
    quint64 m_lastKey = 0;
    QTimer m_timer{this}; // parented so that it moves threads with the scheduler
};

} // namespace kv
