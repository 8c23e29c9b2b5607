/*
 * Reads and watches the settings portal's colour-scheme setting over D-Bus. readPortalColorScheme
 * makes one blocking Read call, but only after it finds the bus connected and the portal service
 * registered. watchPortalColorScheme parents a PortalColorSchemeWatcher to `parent` and subscribes
 * it to the portal's SettingChanged signal. Both paths decode the value with unwrapUInt and map it
 * through DesktopColorScheme::fromPortalValue.
 */
#include "DesignKit/linux/DesktopColorScheme.h"

#include "DesignKit/Appearance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace DesignKit::detail {

namespace {
constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.Settings";
constexpr auto kNamespace = "org.freedesktop.appearance";
constexpr auto kKey = "color-scheme";

// The portal wraps the value in one or two variants depending on its version.
std::optional<uint> unwrapUInt(QVariant v) {
    // Unwraps at most three nested QDBusVariant layers. A value nested deeper is still a
    // QDBusVariant afterwards, so the type check below rejects it.
    for (int i = 0; i < 3 && v.userType() == qMetaTypeId<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    bool ok = false;
    const uint value = v.toUInt(&ok);
    // toUInt would also convert a string such as "1", so the value counts only if its own type is
    // UInt or Int.
    if (!ok || (v.typeId() != QMetaType::UInt && v.typeId() != QMetaType::Int))
        return std::nullopt;
    return value;
}
} // namespace

class PortalColorSchemeWatcher : public QObject {
    Q_OBJECT
public:
    PortalColorSchemeWatcher(QObject* parent, std::function<void(std::optional<bool>)> report)
        : QObject(parent), m_report(std::move(report)) {}

public Q_SLOTS:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
        // SettingChanged fires for every portal setting, so anything outside the appearance
        // namespace's colour-scheme key is ignored. A value that is not an integer produces no
        // report.
        if (ns != QLatin1String(kNamespace) || key != QLatin1String(kKey))
            return;
        if (const auto scheme = unwrapUInt(value.variant()))
            m_report(DesktopColorScheme::fromPortalValue(*scheme));
    }

private:
    std::function<void(std::optional<bool>)> m_report;
};

std::optional<bool> readPortalColorScheme(QDBusConnection bus, std::chrono::milliseconds timeout) {
    if (!bus.isConnected() || !bus.interface())
        return std::nullopt;
    // The registration check comes before the call, so the blocking Read below is only sent to a
    // portal that is already running.
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(QLatin1String(kService));
    if (!running.isValid() || !running.value())
        return std::nullopt;
    QDBusMessage read = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kInterface), QStringLiteral("Read"));
    read << QLatin1String(kNamespace) << QLatin1String(kKey);
    // Blocks until the reply arrives or the timeout passes; the milliseconds are narrowed to int
    // for the call.
    const QDBusMessage answer = bus.call(read, QDBus::Block, int(timeout.count()));
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    const auto scheme = unwrapUInt(answer.arguments().constFirst());
    return scheme ? DesktopColorScheme::fromPortalValue(*scheme) : std::nullopt;
}

QObject* watchPortalColorScheme(QDBusConnection bus, QObject* parent,
                                std::function<void(std::optional<bool>)> report) {
    // The watcher is created and returned even when the bus is not connected, so the caller always
    // gets an object to own; in that case it never reports.
    auto* watcher = new PortalColorSchemeWatcher(parent, std::move(report));
    if (bus.isConnected()) {
        // This string-based SLOT connection only works if the signature exactly matches the slot's
        // parameter types. A mismatch makes connect fail, and no change is ever reported.
        bus.connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                    QStringLiteral("SettingChanged"), watcher,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }
    return watcher;
}

} // namespace DesignKit::detail

#include "DesktopColorScheme.moc"
