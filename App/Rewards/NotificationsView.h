#pragma once
// The in-app notification centre: the user's most recent notifications (at most 50) as cards,
// newest first as the backend sends them.
//
// It loads each time it is shown (and on Refresh: the bar's button, F5, or the menu's command),
// keeping the rows it holds on screen while a reload runs; the content is loading placeholders
// (first load), the error state (a failed load with no rows), the empty state, or the list.
// "Mark all read" sits in the bar while a row is unread. Opening a row marks it read at once,
// tells the backend in a request that belongs to no screen (the shell replaces this screen as
// soon as the row is routed), and sends the notification on through NotificationRouting: quiz
// kinds with a course to the quiz setup, shared documents to the Library, the rest to Study.
//
// The screen never sets the unread badge (the signed-in student's, from the screen's session
// scope): each mark-read request, once the backend has answered it, forces the badge to ask the
// backend again, and so does the screen when it is hidden or destroyed, so the account menu
// catches up with what was read here.
#include "App/Core/NotificationRouting.h"
#include "NetworkKit/NotificationsAPI.h"
#include "Platform/Async.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class NotificationRow;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class SessionScope;
namespace DesignKit {
class EmptyStateView;
class RefreshControl;
} // namespace DesignKit

class NotificationsView : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 listLimit = 50;

    explicit NotificationsView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~NotificationsView() override;

    // The screen's state.
    const QList<NetworkKit::AppNotification>& notifications() const { return m_notifications; }
    bool isLoading() const { return m_loading > 0; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // Fetches the list; a success replaces the rows and clears the error, a failure keeps the
    // rows and records the error's text. Never throws.
    QCoro::Task<> load();
    // Marks every row read, then tells the backend (a failure is dropped; the rows stay read).
    QCoro::Task<> markAllRead();
    // The row action: marks an unread row read, routes the notification, closes a presented
    // screen (a section has nothing to close).
    void open(const NetworkKit::AppNotification& notification);
    // Marks the first row with `id` read and tells the backend in a request of its own.
    void markRead(const QString& id);

    // Where an opened notification leads.
    static NotificationRouting::Destination destination(const NetworkKit::AppNotification& notification);

    // What the content shows right now.
    enum class Content { loading, error, empty, list };
    Content content() const;
    QPushButton* markAllReadButton() const { return m_markAll; }
    DesignKit::RefreshControl* refreshControl() const { return m_refresh; }
    QList<NotificationRow*> rows() const { return m_rows; }
    DesignKit::EmptyStateView* errorState() const { return m_errorState; }
    DesignKit::EmptyStateView* emptyState() const { return m_emptyState; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    void renderRows();
    QCoro::Task<> runLoad(std::stop_token st);
    void refreshBadge();

    std::shared_ptr<SessionScope> m_scope;
    QList<NetworkKit::AppNotification> m_notifications;
    int m_loading = 0;
    std::optional<QString> m_errorMessage;
    bool m_onScreen = false;
    bool m_closing = false;

    QStackedLayout* m_states = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    DesignKit::EmptyStateView* m_errorState = nullptr;
    DesignKit::EmptyStateView* m_emptyState = nullptr;
    QScrollArea* m_listPage = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QList<NotificationRow*> m_rows;
    QPushButton* m_markAll = nullptr;
    DesignKit::RefreshControl* m_refresh = nullptr;

    kv::TaskHandle m_appearanceLoad;
    kv::TaskHandle m_retryLoad;
    // Stopped when the screen goes: loads started by Refresh end with it.
    std::stop_source m_lifetime;
};
