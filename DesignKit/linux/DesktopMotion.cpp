// Reads the desktop's "enable animations" setting through the settings portal, without blocking:
// the answer (and every later change) arrives asynchronously. No portal, no answer: motion stays on.
#include "DesignKit/ReducedMotion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace DesignKit::detail {

namespace {
constexpr auto kPortalService = "org.freedesktop.portal.Desktop";
constexpr auto kPortalPath = "/org/freedesktop/portal/desktop";
constexpr auto kPortalInterface = "org.freedesktop.portal.Settings";
constexpr auto kMotionNamespace = "org.gnome.desktop.interface";
constexpr auto kMotionKey = "enable-animations";

// The portal wraps the value in one or two variants depending on its version.
std::optional<bool> unwrapBool(QVariant v) {
    // Unwraps at most three nested QDBusVariant layers; anything nested deeper fails the Bool
    // check below.
    for (int i = 0; i < 3 && v.userType() == qMetaTypeId<QDBusVariant>(); ++i) {
        v = v.value<QDBusVariant>().variant();
    }
    // Only a real boolean counts; integers and strings are not converted.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return std::nullopt;
}
} // namespace

class PortalMotionWatcher : public QObject {
    Q_OBJECT
public:
    // The callback is a plain function pointer, so it carries no captured state. The same pointer
    // is also copied into the first-answer lambda.
    PortalMotionWatcher(QObject* parent, void (*report)(bool)) : QObject(parent), m_report(report) {}

public Q_SLOTS:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
        if (ns != QLatin1String(kMotionNamespace) || key != QLatin1String(kMotionKey))
            return;
        // The portal reports whether animations are enabled, while the callback takes whether to
        // reduce motion, hence the negation.
        if (auto enabled = unwrapBool(value.variant()))
            m_report(!*enabled);
    }

private:
    void (*m_report)(bool);
};

void watchDesktopMotion(QObject* context, void (*report)(bool reduce)) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus, nothing is created and no report ever arrives.
    if (!bus.isConnected())
        return;
    // The watcher is a child of `context` and owns the pending-call watcher. It is also the
    // context of both connections, so destroying `context` stops the first answer and all change
    // reports.
    auto* watcher = new PortalMotionWatcher(context, report);
    QDBusMessage read = QDBusMessage::createMethodCall(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                                                       QLatin1String(kPortalInterface), QStringLiteral("Read"));
    read << QLatin1String(kMotionNamespace) << QLatin1String(kMotionKey);
    auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), watcher);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, watcher,
                     [report](QDBusPendingCallWatcher* call) {
                         // deleteLater is used rather than delete because this object is still
                         // emitting finished.
                         call->deleteLater();
                         QDBusPendingReply<QVariant> reply = *call;
                         // An error reply, such as no portal or the 2000 ms timeout passing,
                         // produces no report.
                         if (reply.isError())
                             return;
                         if (auto enabled = unwrapBool(reply.value()))
                             report(!*enabled);
                     });
    bus.connect(QLatin1String(kPortalService), QLatin1String(kPortalPath), QLatin1String(kPortalInterface),
                QStringLiteral("SettingChanged"), watcher,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

} // namespace DesignKit::detail

#include "DesktopMotion.moc"
