// The desktop's colour-scheme preference from a settings portal of our own on a private session
// bus: the answer at start, later changes, and no portal at all.
#include "DesignKit/linux/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>

#include "support/PrivateSessionBus.h"

// Stands in for the desktop's settings portal once exported on a connection: Read counts every
// call, answers only appearance/color-scheme with the stored number (wrapped twice), and answers
// any other key with an empty string.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The number Read hands back. It starts at 1, which readsThePortalAndFollowsItsChanges expects
    // readPortalColorScheme to report as dark (true).
    uint colorScheme = 1;
    // Counts Read calls for any key, so the test can check that the reader asked only once.
    int reads = 0;

public Q_SLOTS:
    QDBusVariant Read(const QString& ns, const QString& key) {
        ++reads;
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            return QDBusVariant(
                QVariant::fromValue(QDBusVariant(colorScheme))); // wrapped twice, as older portals do
        return QDBusVariant(QString());
    }

Q_SIGNALS:
    // Emitted by the test itself. With ExportAllSignals the bus carries it to every connection
    // that has a matching rule.
    void SettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);
};

// One private dbus-daemon serves the whole run. Each test opens its own named connections to it,
// so the portal side and the app side are distinct senders.
class TestDesktopColorScheme : public QObject {
    Q_OBJECT
    kvtest::PrivateSessionBus m_daemon;
    QString m_address;

    QDBusConnection connect(const QString& name) { return QDBusConnection::connectToBus(m_address, name); }

private slots:
    void initTestCase() {
        // A machine without dbus-daemon skips every test here rather than failing.
        if (!kvtest::PrivateSessionBus::available())
            QSKIP("dbus-daemon is not installed");
        QString error;
        QVERIFY2(m_daemon.start(&error), qPrintable(error));
        m_address = m_daemon.address();
    }
    void cleanupTestCase() {
        m_daemon.stop();
    }

    // With no portal name on the bus, the read must come back empty. It is given a 60 s limit but
    // must return in under 30 s, so it cannot have simply waited out its timeout.
    void noPortalAnswersNothingAtOnce() {
        QDBusConnection app = connect(QStringLiteral("app-without-portal"));
        QVERIFY(app.isConnected());
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(DesignKit::detail::readPortalColorScheme(app, std::chrono::milliseconds(60000)),
                 std::optional<bool>());
        QVERIFY(timer.elapsed() < 30000); // nothing is started or waited for
    }

    void readsThePortalAndFollowsItsChanges() {
        // The portal lives on its own connection, so its replies and signals reach the app from
        // another sender, as a real portal's would.
        QDBusConnection service = connect(QStringLiteral("portal-side"));
        FakeSettingsPortal portal;
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        // The object is registered before the name, so any call that arrives once the name exists
        // finds the Read slot.
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));

        QDBusConnection app = connect(QStringLiteral("app-side"));
        // The portal is served by this very thread: answer it while the reader waits.
        std::optional<bool> dark;
        // A blocking call from this thread would wait on a slot that only this thread's event loop
        // can run. The read therefore happens on a worker with its own connection, opened and
        // closed inside the thread.
        QThread* reader = QThread::create([&] {
            QDBusConnection readerBus = QDBusConnection::connectToBus(m_address, QStringLiteral("reader"));
            dark = DesignKit::detail::readPortalColorScheme(readerBus, std::chrono::milliseconds(20000));
            QDBusConnection::disconnectFromBus(QStringLiteral("reader"));
        });
        reader->start();
        // QTRY_VERIFY_WITH_TIMEOUT keeps processing events while it polls, and that is what lets
        // the fake portal answer the worker's Read.
        QTRY_VERIFY_WITH_TIMEOUT(reader->isFinished(), 30000);
        delete reader;
        // colorScheme 1, unwrapped from both variant layers, comes back as dark.
        QCOMPARE(dark, std::optional<bool>(true));
        QCOMPARE(portal.reads, 1);

        QList<std::optional<bool>> reported;
        QObject context;
        // Each change the watch reports is appended to reported. The watch is tied to context,
        // which lives only as long as this test.
        DesignKit::detail::watchPortalColorScheme(app, &context,
                                                  [&](std::optional<bool> d) { reported.append(d); });
        // The bus handles one connection's messages in order: once it has answered a call sent
        // after the watch, the watch's match rule is in place.
        QVERIFY(
            app.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop")).value());
        // Three changes are sent: another namespace, which must be ignored, then 2, which is light
        // (false), then 0, which is no preference (empty). That leaves exactly two reports.
        Q_EMIT portal.SettingChanged(QStringLiteral("org.gnome.desktop.interface"),
                                     QStringLiteral("gtk-theme"), QDBusVariant(QStringLiteral("Adwaita")));
        Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                     QStringLiteral("color-scheme"), QDBusVariant(uint(2)));
        Q_EMIT portal.SettingChanged(QStringLiteral("org.freedesktop.appearance"),
                                     QStringLiteral("color-scheme"), QDBusVariant(uint(0)));
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 2, 20000);
        QCOMPARE(reported.at(0), std::optional<bool>(false));
        QCOMPARE(reported.at(1), std::optional<bool>());
        // Releases the portal name, so the bus has no portal for whatever runs after this test.
        service.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
};

QTEST_GUILESS_MAIN(TestDesktopColorScheme)
#include "tst_desktopcolorscheme.moc"
