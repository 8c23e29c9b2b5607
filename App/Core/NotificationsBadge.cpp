#include "App/Core/NotificationsBadge.h"

#include "NetworkKit/NotificationsAPI.h"
#include "Platform/Clock.h"

#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(badgeLog, "com.kestrovanthel.app.NotificationsBadge")
} // namespace

NotificationsBadge::NotificationsBadge(ClientFactory makeClient, QObject* parent)
    : QObject(parent), m_makeClient(std::move(makeClient)) {}

NotificationsBadge::~NotificationsBadge() {
    m_job.cancel();
}

bool NotificationsBadge::isFresh() const {
    if (!m_lastRefresh)
        return false;
    const qint64 age = m_lastRefresh->msecsTo(kv::Clock::now());
    // A refresh time in the future (the clock was set back) counts as stale, so the badge can
    // never be stuck until the clock catches up.
    return age >= 0 && age < std::chrono::duration_cast<std::chrono::milliseconds>(m_freshnessWindow).count();
}

bool NotificationsBadge::startRefresh(bool force) {
    if (m_stopped)
        return false;
    if (m_refreshing) {
        m_forcedAgain = m_forcedAgain || force;
        return false;
    }
    if (!force && isFresh())
        return false;
    setRefreshing(true);
    m_job.start([this](std::stop_token st) { return fetch(st); });
    return true;
}

QCoro::Task<> NotificationsBadge::refresh(bool force) {
    startRefresh(force);
    QPointer<NotificationsBadge> self(this);
    while (self && self->m_refreshing)
        co_await kv::nextSignal(self.data(), &NotificationsBadge::refreshingChanged);
}

QCoro::Task<> NotificationsBadge::fetch(std::stop_token st) {
    QPointer<NotificationsBadge> self(this);
    // Once more for each forced refresh asked while a request was on its way.
    do {
        m_forcedAgain = false;
        try {
            const NetworkKit::NotificationsAPI api(m_makeClient());
            const NetworkKit::UnreadCountResponse response = co_await api.unreadCount(st);
            if (!self || st.stop_requested())
                co_return;
            if (response.count != m_unreadCount) {
                m_unreadCount = response.count;
                Q_EMIT unreadCountChanged(m_unreadCount);
            }
            m_lastRefresh = kv::Clock::now();
        } catch (const kv::Cancelled&) {
            if (self)
                setRefreshing(false);
            throw;
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            qCDebug(badgeLog) << "unread count refresh failed:" << e.what();
        }
    } while (m_forcedAgain && !m_stopped);
    setRefreshing(false);
}

void NotificationsBadge::stop() {
    m_stopped = true;
    m_forcedAgain = false;
    m_job.cancel();
    setRefreshing(false);
}

void NotificationsBadge::setUnreadCount(qint64 count) {
    if (count == m_unreadCount)
        return;
    m_unreadCount = count;
    Q_EMIT unreadCountChanged(m_unreadCount);
}

void NotificationsBadge::setRefreshing(bool refreshing) {
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    Q_EMIT refreshingChanged(m_refreshing);
}
