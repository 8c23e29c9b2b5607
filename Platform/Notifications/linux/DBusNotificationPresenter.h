#pragma once
// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Clicking a notification (its "default"
// action) is reported as activated(); a closed notification as closed().
#include "Platform/Notifications/NotificationPresenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace kv {

class DBusNotificationPresenter : public NotificationPresenter {
    Q_OBJECT
public:
    explicit DBusNotificationPresenter(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool isAvailable() const override;
    void show(quint64 key, const NotificationContent& content, PresentationOptions options) override;

    // Escapes text for a service that reads markup in the body (it would otherwise read "<b>" in
    // a title someone typed as formatting).
    static QString escapedBody(const QString& body);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Queued {
        quint64 key;
        NotificationContent content;
        PresentationOptions options;
    };
    void notify(const Queued& item);

    QDBusConnection m_bus;
    std::optional<QStringList> m_capabilities; // none until the service has answered
    bool m_askingCapabilities = false;
    QList<Queued> m_waiting;
    QHash<uint, quint64> m_keys; // service id -> our key
};

} // namespace kv
