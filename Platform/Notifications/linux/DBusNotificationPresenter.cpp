/*
 * Sends notifications to the freedesktop notification service over D-Bus. It turns the service's
 * ActionInvoked and NotificationClosed signals back into activated() and closed(), carrying the
 * caller's key. show() first learns the service's capabilities once, queueing items until the
 * answer arrives. notify() then sends each Notify call asynchronously and records the service's id
 * against the key in m_keys, which both slots look up.
 */
#include "Platform/Notifications/linux/DBusNotificationPresenter.h"

#include "Platform/AppInfo.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QGuiApplication>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDBusNotifications, "com.kestrovanthel.app.Notifications.DBus")

namespace kv {
namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QString senderAppName() {
    const QString display = QGuiApplication::applicationDisplayName();
    if (!display.isEmpty()) return display;
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Kestrovanthel") : name;
}

QString desktopEntry() {
    const QString name = QGuiApplication::desktopFileName();
    return name.isEmpty() ? AppInfo::bundleIdentifier() : name;
}
} // namespace

DBusNotificationPresenter::DBusNotificationPresenter(QDBusConnection bus, QObject* parent)
    : NotificationPresenter(parent), m_bus(std::move(bus)) {
    // Signals are accepted only from the owner of the notification service name.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint,QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint,uint)));
}

bool DBusNotificationPresenter::isAvailable() const {
    if (!m_bus.isConnected()) return false;
    auto* bus = m_bus.interface();
    if (!bus) return false;
    // A service that is not running but that the bus can start on demand also counts as available.
    if (bus->isServiceRegistered(kService).value()) return true;
    const QDBusReply<QStringList> activatable =
        bus->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

QString DBusNotificationPresenter::escapedBody(const QString& body) { return body.toHtmlEscaped(); }

void DBusNotificationPresenter::show(quint64 key, const NotificationContent& content, PresentationOptions options) {
    const Queued item{key, content, options};
    // Capabilities are asked for once; after the first answer, every show() goes straight out.
    if (m_capabilities) {
        notify(item);
        return;
    }
    m_waiting.append(item);
    // Shows that arrive while the question is still outstanding only join the queue.
    if (m_askingCapabilities) return;
    m_askingCapabilities = true;
    const QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // A failed query leaves an empty list, so the service is not asked again and bodies go out
        // unescaped.
        m_capabilities = reply.isError() ? QStringList{} : reply.value();
        if (reply.isError()) qCWarning(lcDBusNotifications) << "GetCapabilities failed:" << reply.error().message();
        m_askingCapabilities = false;
        // The queue is taken out first, so m_waiting is empty before the queued items are sent in
        // their original order.
        const auto waiting = std::exchange(m_waiting, {});
        for (const auto& queued : waiting) notify(queued);
    });
}

void DBusNotificationPresenter::notify(const Queued& item) {
    const bool markup = m_capabilities && m_capabilities->contains(QStringLiteral("body-markup"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), desktopEntry());
    // Urgency 1 is the freedesktop "normal" level.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    // The sound hint needs both the content's request for sound and the Sound presentation option.
    if (item.content.playsDefaultSound && (item.options & PresentationOption::Sound))
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    // Actions go as key/label pairs; the "default" key is the one the service invokes when the
    // notification itself is clicked.
    const QStringList actions{QStringLiteral("default"), QCoreApplication::translate("kv::Notifications", "Open")};

    // The arguments follow the Notify signature: app name, a replaces id of 0 to create a new
    // notification, icon, summary, body, actions, hints, and a timeout of -1 to use the service's
    // default expiry.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The app's icon is installed under the app id, the same name as its desktop entry.
    call << senderAppName() << uint(0) << desktopEntry() << item.content.title
         << (markup ? escapedBody(item.content.body) : item.content.body) << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const quint64 key = item.key;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qCWarning(lcDBusNotifications) << "Notify failed:" << reply.error().message();
            // A refused Notify is reported as closed, so the caller does not wait for a
            // notification that never appeared.
            Q_EMIT closed(key);
            return;
        }
        // The service's signals can be matched to our key only after this reply arrives.
        m_keys.insert(reply.value(), key);
    });
}

void DBusNotificationPresenter::onActionInvoked(uint id, const QString& actionKey) {
    const auto it = m_keys.constFind(id);
    if (it == m_keys.cend()) return; // another application's notification
    Q_EMIT activated(*it, actionKey);
}

void DBusNotificationPresenter::onNotificationClosed(uint id, uint) {
    // take() removes the entry and returns 0 for an unknown id, so a key of 0 never emits
    // closed().
    const auto key = m_keys.take(id);
    if (key) Q_EMIT closed(key);
}

} // namespace kv
