#pragma once
// The unread-notifications counter the account menu and the notification list share.
//
// Each signed-in student has one: it belongs to the student's SessionScope, so the count and its
// freshness end with the sign-out and the next student's badge starts at 0. It takes counts only
// from the backend, through the scope's clients: the notification list never sets it (marking
// rows read forces a refresh once the backend has answered). A refresh asks the backend for the
// unread count unless, when not forced, the last successful one is under 30 seconds old (by
// kv::Clock). One request at a time: a forced refresh asked while one runs follows it (that one
// may have been answered before what the caller knows changed). Failures keep the previous count.
// The request belongs to the badge, so it finishes even when the screen that asked goes away.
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

    // `makeClient` builds the backend client of each refresh (the scope's).
    explicit NotificationsBadge(ClientFactory makeClient, QObject* parent = nullptr);
    ~NotificationsBadge() override;

    qint64 unreadCount() const { return m_unreadCount; }
    bool isRefreshing() const { return m_refreshing; }
    std::optional<QDateTime> lastRefresh() const { return m_lastRefresh; }
    std::chrono::seconds freshnessWindow() const { return m_freshnessWindow; }

    // Starts a refresh under the rules above; false when none was needed, the badge has stopped,
    // or one is running (a forced one then follows it).
    bool startRefresh(bool force);
    // Starts a refresh like startRefresh() and waits until no refresh is running. Never throws.
    QCoro::Task<> refresh(bool force);
    // The student signed out: a refresh under way ends unanswered and none starts any more.
    void stop();

    // Sets the count directly, announcing only a real change (tests and tooling; screens leave
    // the count to refreshes).
    void setUnreadCount(qint64 count);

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
    bool m_forcedAgain = false; // a forced refresh waits for the running one
    bool m_stopped = false;
    std::optional<QDateTime> m_lastRefresh;
    std::chrono::seconds m_freshnessWindow = defaultFreshnessWindow;
    kv::TaskHandle m_job;
};
