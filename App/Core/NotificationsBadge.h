#pragma once
// The unread-notifications counter the account menu and the notification list share.
//
// One badge for the app, made at start-up and shared through environment(). It starts at 0 and
// takes counts only from the backend: the notification list never sets it (marking rows read
// leaves the count to the next refresh, which the list forces when it is left). A refresh asks the backend
// for the unread count unless one is already running or, when not forced, the last successful one is under 30
// seconds old (by kv::Clock). Failures keep the previous count. The request belongs to the badge, so it
// finishes even when the screen that asked goes away.
#include "NetworkKit/APIClient.h"
#include "Platform/Async.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

class NotificationsBadge : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 unreadCount READ unreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY refreshingChanged)

public:
    static constexpr std::chrono::seconds defaultFreshnessWindow{30};
    using ClientFactory = std::function<NetworkKit::APIClient()>;

    explicit NotificationsBadge(QObject* parent = nullptr);
    ~NotificationsBadge() override;

    // The badge the running app shares (set once at start-up); nullptr when there is none.
    static NotificationsBadge* environment();
    static void setEnvironment(NotificationsBadge* badge);

    qint64 unreadCount() const { return m_unreadCount; }
    bool isRefreshing() const { return m_refreshing; }
    std::optional<QDateTime> lastRefresh() const { return m_lastRefresh; }
    std::chrono::seconds freshnessWindow() const { return m_freshnessWindow; }

    // Starts a refresh under the rules above; false when none was needed or one is running.
    bool startRefresh(bool force);
    // Starts a refresh like startRefresh() and waits until no refresh is running. Never throws.
    QCoro::Task<> refresh(bool force);

    // Sets the count directly, announcing only a real change (tests and tooling; screens leave
    // the count to refreshes).
    void setUnreadCount(qint64 count);

    // The backend client of each refresh (default: the app's base URL with the session token).
    void setClientFactory(ClientFactory factory) { m_makeClient = std::move(factory); }
    void setFreshnessWindow(std::chrono::seconds window) { m_freshnessWindow = window; }

Q_SIGNALS:
    void unreadCountChanged(qint64 count);
    void refreshingChanged(bool refreshing);

private:
    bool isFresh() const;
    QCoro::Task<> fetch(std::stop_token st);
    void setRefreshing(bool refreshing);

    ClientFactory m_makeClient;
    qint64 m_unreadCount = 0;
    bool m_refreshing = false;
    std::optional<QDateTime> m_lastRefresh;
    std::chrono::seconds m_freshnessWindow = defaultFreshnessWindow;
    kv::TaskHandle m_job;
};
