// Desktop notifications against a notification service of our own on a private session bus:
// what is sent, escaping for services that read markup, clicks reaching the delegate, and
// signals from anyone but the service being ignored.
#include "Platform/AppInfo.h"
#include "Platform/Clock.h"
#include "Platform/Notifications/LocalNotificationScheduler.h"
#include "Platform/Notifications/linux/DBusNotificationPresenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QtTest>

#include "support/PrivateSessionBus.h"

using namespace kv;

// Stands in for the desktop notification service on the private bus. The class-info name makes the
// exported slots and signals use the freedesktop interface. Each Notify call is recorded and
// answered with the next id. The test emits the two signals itself; once exported, they leave the
// bus from the "service" connection, which owns the well-known name.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One recorded Notify call, holding every argument except the replaces-id.
    struct Call {
        QString app, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    // Advertises body markup by default. The plain-text row removes "body-markup" before
    // registering, so the presenter's capability query sees a service that shows raw text.
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("actions")};
    QList<Call> calls;
    // Notify pre-increments this, so the first notification gets id 41. Afterwards lastId always
    // equals the id of the latest notification, which the test uses to aim its signals.
    uint lastId = 40;

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    // The unnamed uint is the replaces-id; it is ignored, so every call counts as a new
    // notification.
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout) {
        calls.append({app, icon, summary, body, actions, hints, timeout});
        return ++lastId;
    }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);
};

namespace {
// Asks for banner, list and sound so that a fired request is actually sent to the service, and
// keeps every response it is given.
class RecordingDelegate : public NotificationSchedulerDelegate {
public:
    QList<NotificationResponse> received;
    PresentationOptions willPresent(const NotificationRequest&) override {
        return PresentationOption::Banner | PresentationOption::List | PresentationOption::Sound;
    }
    void didReceive(const NotificationResponse& r) override { received.append(r); }
};
} // namespace

class TestDBusNotifications : public QObject {
    Q_OBJECT

    kvtest::PrivateSessionBus daemon;
    // The private daemon's address, set once in initTestCase. Every connection is made to it, so
    // the user's real session bus is never touched.
    QString address;
    // Holds the scheduler's JSON file. The file is removed before use so a request stored by the
    // previous data row is not loaded again.
    QTemporaryDir dir;
    // The value the injected clock returns; init puts it back to 08:00 before each row.
    QDateTime now = QDateTime(QDate(2026, 3, 2), QTime(8, 0));

    // The connection name matters: cleanup and cleanupTestCase look connections up or drop them by
    // these names.
    QDBusConnection connect(const QString& name) {
        QDBusConnection c = QDBusConnection::connectToBus(address, name);
        return c;
    }

private Q_SLOTS:
    void initTestCase() {
        if (!kvtest::PrivateSessionBus::available()) QSKIP("dbus-daemon is not installed");
        QString error;
        QVERIFY2(daemon.start(&error), qPrintable(error));
        address = daemon.address();
        // The lambda reads now on every call, so assigning now moves the scheduler's clock without
        // re-installing the hook.
        Clock::setForTesting([this] { return now; });
    }
    void init() { now = QDateTime(QDate(2026, 3, 2), QTime(8, 0)); }
    // The next data row registers a new service object on the same path and name. Both must be
    // free first, because the previous FakeNotificationService lived on that row's stack.
    void cleanup() {
        QDBusConnection serviceBus(QStringLiteral("service"));
        serviceBus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        serviceBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    // Restores the real clock, drops all three named connections, then stops the daemon so no
    // connection outlives its bus.
    void cleanupTestCase() {
        Clock::setForTesting({});
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
        daemon.stop();
    }

    // The same body text is sent in both rows. A service that reads markup must get &, < and >
    // escaped so the text stays literal; a plain-text service gets it unchanged.
    void showsAndReportsClicks_data() {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("sentBody");
        QTest::newRow("service reads markup") << true << "Tom &amp; &lt;b&gt;Jerry&lt;/b&gt;";
        QTest::newRow("plain-text service") << false << "Tom & <b>Jerry</b>";
    }
    void showsAndReportsClicks() {
        QFETCH(bool, markup);
        QFETCH(QString, sentBody);
        QDBusConnection serviceBus = connect(QStringLiteral("service"));
        QVERIFY(serviceBus.isConnected());
        FakeNotificationService service;
        // Done before registration, so the presenter's GetCapabilities query already sees the
        // plain-text service.
        if (!markup) service.capabilities.removeAll(QStringLiteral("body-markup"));
        QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

        // Available because the "service" connection now owns the notification service name on the
        // bus.
        auto* presenter = new DBusNotificationPresenter(connect(QStringLiteral("app")));
        QVERIFY(presenter->isAvailable());
        QFile::remove(dir.filePath(QStringLiteral("n.json")));
        LocalNotificationScheduler scheduler(dir.filePath(QStringLiteral("n.json")), presenter);
        RecordingDelegate delegate;
        scheduler.setDelegate(&delegate);
        scheduler.setAuthorizationStatus(AuthorizationStatus::Authorized);
        scheduler.addRequest({QStringLiteral("study-reminder-09-00"),
                              {QStringLiteral("Time to study"), QStringLiteral("Tom & <b>Jerry</b>"), true,
                               {{"deepLink", "quiz-auto-start"}}},
                              CalendarTrigger{{9, 0}, true}});
        // 08:00 plus 3600 s is 09:00, exactly the reminder's time, so checkDue fires it.
        now = now.addSecs(3600);
        scheduler.checkDue();
        // Notify crosses the bus asynchronously, so the count is polled rather than read once.
        QTRY_COMPARE_WITH_TIMEOUT(service.calls.size(), 1, 20000);
        const auto call = service.calls.first();
        QCOMPARE(call.summary, QStringLiteral("Time to study"));
        QCOMPARE(call.body, sentBody);
        // "default" is the action key that the later ActionInvoked signals use.
        QCOMPARE(call.actions.value(0), QStringLiteral("default"));
        QCOMPARE(call.hints.value(QStringLiteral("sound-name")).toString(), QStringLiteral("message-new-instant"));
        // The desktop finds the app's name and icon by the installed desktop entry and icon.
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), AppInfo::bundleIdentifier());
        QCOMPARE(call.icon, AppInfo::bundleIdentifier());
        // In the freedesktop spec, -1 lets the server choose how long the notification stays.
        QCOMPARE(call.timeout, -1);

        // Someone else on the bus claims the click: ignored.
        QDBusConnection intruder = connect(QStringLiteral("intruder"));
        // The forged signal copies the real path, interface, member and id but comes from a
        // connection that does not own the service name. It must still reach no one.
        QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        forged << service.lastId << QStringLiteral("default");
        QVERIFY(intruder.send(forged));
        // A negative result cannot be polled for, so the test waits a fixed time for any stray
        // delivery.
        QTest::qWait(200);
        QVERIFY(delegate.received.isEmpty());

        // Another application's notification: ignored. Ours: reaches the delegate.
        Q_EMIT service.ActionInvoked(service.lastId + 100, QStringLiteral("default"));
        // The signal before this one carries an id the presenter never received (lastId + 100) and
        // is dropped. This one matches our notification.
        Q_EMIT service.ActionInvoked(service.lastId, QStringLiteral("default"));
        QTRY_COMPARE_WITH_TIMEOUT(delegate.received.size(), 1, 20000);
        QCOMPARE(delegate.received.first().request.identifier, QStringLiteral("study-reminder-09-00"));
        QCOMPARE(delegate.received.first().actionIdentifier, QStringLiteral("default"));

        // Once closed, a late click does nothing.
        Q_EMIT service.NotificationClosed(service.lastId, 2);
        // Lets the close arrive before the late click, so the click finds the notification already
        // gone.
        QTest::qWait(100);
        Q_EMIT service.ActionInvoked(service.lastId, QStringLiteral("default"));
        QTest::qWait(200);
        QCOMPARE(delegate.received.size(), 1);
    }

    // Runs after cleanup has released the service name, so the "app" connection sees no owner.
    void unavailableWithoutService() {
        DBusNotificationPresenter presenter(connect(QStringLiteral("app")));
        QVERIFY(!presenter.isAvailable());
        // No connection was ever opened under "nowhere", so this object is not connected to any
        // bus.
        DBusNotificationPresenter disconnected(QDBusConnection(QStringLiteral("nowhere")));
        QVERIFY(!disconnected.isAvailable());
    }
};

// A QCoreApplication is enough; its event loop delivers the D-Bus replies and signals.
QTEST_GUILESS_MAIN(TestDBusNotifications)
#include "tst_dbusnotifications.moc"
