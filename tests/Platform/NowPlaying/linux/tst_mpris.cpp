// The MPRIS media player on a private session bus, driven by the audio-session coordinator as in
// the app: what a desktop's media controls read, what they can send, and what is announced.
#include "App/Reading/AudioSessionCoordinator.h"
#include "Platform/AppInfo.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "Platform/NowPlaying/linux/MprisNowPlayingCenter.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QtTest>

#include "support/PrivateSessionBus.h"

using kv::AppInfo;
using kv::MprisNowPlayingCenter;

namespace {
// Stands in for a reading source. It records each command it receives, in order. stop() hands the
// session back to the coordinator through relinquish, and the test counts on that to see the
// player go to Stopped.
class FakeSource : public BackgroundAudioSource {
public:
    explicit FakeSource(AudioSessionCoordinator* coordinator) : m_coordinator(coordinator) {}
    QStringList calls;
    // Starts as playing, so the first activation reports Playing.
    bool playing = true;
    QString title() const override { return QStringLiteral("Reading notes"); }
    std::optional<QString> artist() const override { return QStringLiteral("Cell Biology"); }
    bool isPlaying() const override { return playing; }
    void pause() override {
        calls.append(QStringLiteral("pause"));
        playing = false;
    }
    void play() override {
        calls.append(QStringLiteral("play"));
        playing = true;
    }
    void stop() override {
        calls.append(QStringLiteral("stop"));
        playing = false;
        m_coordinator->relinquish(this);
    }

private:
    AudioSessionCoordinator* m_coordinator;
};

// Collects the player's PropertiesChanged and Seeked signals as a desktop would see them.
class Listener : public QObject {
    Q_OBJECT
public:
    // Only the changed-properties maps of the player interface, in arrival order. The test reads
    // the last one for the current status.
    QList<QVariantMap> changes;
    // Positions arrive in microseconds, so 5 s is 5000000.
    QList<qlonglong> seeks;
public Q_SLOTS:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
        // Changes on other interfaces, such as the root one, are dropped.
        if (interface == MprisNowPlayingCenter::kPlayerInterface)
            changes.append(changed);
    }
    void seeked(qlonglong position) { seeks.append(position); }
};
} // namespace

class MprisTest : public QObject {
    Q_OBJECT

    kvtest::PrivateSessionBus daemon;
    QString address;
    // The bus name the test expects to appear once a source is activated.
    const QString service = QStringLiteral("org.mpris.MediaPlayer2.kestrovanthel.test");

    // A named connection is reused for as long as it stays open. "app" and "desktop" are therefore
    // two separate clients of the private bus, so the desktop side talks to the center as another
    // peer would.
    QDBusConnection bus(const QString& name) { return QDBusConnection::connectToBus(address, name); }

    // Properties.Get sent from the desktop connection. An error reply or a timeout returns an
    // invalid QVariant, so the comparison fails instead of hanging. The value comes wrapped in a
    // QDBusVariant, which is unwrapped here.
    QVariant property(const QString& interface, const QString& name) {
        QDBusMessage get = QDBusMessage::createMethodCall(service, MprisNowPlayingCenter::kObjectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << interface << name;
        const QDBusMessage reply = bus(QStringLiteral("desktop")).call(get, QDBus::BlockWithGui, 20000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // The a{sv} metadata arrives as a D-Bus argument, and qdbus_cast turns it into a map.
    QVariantMap metadata() {
        return qdbus_cast<QVariantMap>(
            property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("Metadata")));
    }
    // True only for a normal reply. A call that the center accepts but passes to no one still
    // returns true.
    bool callPlayer(const QString& method) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            service, MprisNowPlayingCenter::kObjectPath, MprisNowPlayingCenter::kPlayerInterface, method);
        // BlockWithGui runs the event loop while it waits, so the center in this same process can
        // answer the call. By the time the call returns, the source has already received the
        // command.
        return bus(QStringLiteral("desktop")).call(call, QDBus::BlockWithGui, 5000).type() ==
               QDBusMessage::ReplyMessage;
    }

private slots:
    // Skipped instead of failing where no dbus-daemon exists.
    void initTestCase() {
        if (!kvtest::PrivateSessionBus::available())
            QSKIP("dbus-daemon is not installed");
        QString error;
        QVERIFY2(daemon.start(&error), qPrintable(error));
        address = daemon.address();
    }
    // The named connections are closed before the daemon stops.
    void cleanupTestCase() {
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
        daemon.stop();
    }

    void playerOnTheBus() {
        kv::RemoteCommandCenter commands;
        kv::AudioSession session(false);
        MprisNowPlayingCenter center(&commands, bus(QStringLiteral("app")), QStringLiteral("test"));
        AudioSessionCoordinator coordinator(&session, &center, &commands);
        QDBusConnection desktop = bus(QStringLiteral("desktop"));
        Listener listener;
        // Subscribing before activation means no announced change is missed.
        QVERIFY(desktop.connect(service, MprisNowPlayingCenter::kObjectPath,
                                QStringLiteral("org.freedesktop.DBus.Properties"),
                                QStringLiteral("PropertiesChanged"), &listener,
                                SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(desktop.connect(service, MprisNowPlayingCenter::kObjectPath,
                                MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("Seeked"), &listener,
                                SLOT(seeked(qlonglong))));

        // Nobody on the bus until the first source plays.
        QVERIFY(!desktop.interface()->isServiceRegistered(service).value());
        FakeSource source(&coordinator);
        coordinator.activate(&source);
        QVERIFY(desktop.interface()->isServiceRegistered(service).value());
        QCOMPARE(
            property(MprisNowPlayingCenter::kRootInterface, QStringLiteral("Identity")).toString().isEmpty(),
            false);
        QCOMPARE(property(MprisNowPlayingCenter::kRootInterface, QStringLiteral("DesktopEntry")).toString(),
                 AppInfo::bundleIdentifier());
        QCOMPARE(
            property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
            QStringLiteral("Playing"));
        QCOMPARE(property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("CanPlay")).toBool(), true);
        QCOMPARE(property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("CanGoNext")).toBool(),
                 false);
        QCOMPARE(property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("CanSeek")).toBool(),
                 false);

        QVariantMap meta = metadata();
        // The track id must be an object path, not a string.
        QCOMPARE(meta.value(QStringLiteral("mpris:trackid")).metaType(),
                 QMetaType::fromType<QDBusObjectPath>());
        QCOMPARE(meta.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Reading notes"));
        QCOMPARE(meta.value(QStringLiteral("xesam:artist")).toStringList(),
                 QStringList{QStringLiteral("Cell Biology")});
        // No length is published until a duration is given.
        QVERIFY(!meta.contains(QStringLiteral("mpris:length")));

        // The desktop's play/pause button.
        listener.changes.clear();
        QVERIFY(callPlayer(QStringLiteral("PlayPause")));
        // The first PlayPause, sent while playing, pauses the source and nothing else.
        QCOMPARE(source.calls, QStringList{QStringLiteral("pause")});
        QTRY_VERIFY_WITH_TIMEOUT(!listener.changes.isEmpty(), 20000);
        QCOMPARE(listener.changes.last().value(QStringLiteral("PlaybackStatus")).toString(),
                 QStringLiteral("Paused"));
        // No announced change may include Position.
        for (const QVariantMap& change : std::as_const(listener.changes))
            QVERIFY(!change.contains(QStringLiteral("Position")));
        QVERIFY(callPlayer(QStringLiteral("PlayPause")));
        QCOMPARE(source.calls, QStringList({QStringLiteral("pause"), QStringLiteral("play")}));
        QTRY_COMPARE_WITH_TIMEOUT(listener.changes.last().value(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Playing"), 20000);

        // Times: the length appears when given; going back announces a seek.
        coordinator.updateNowPlaying(30.0, 120.0);
        meta = metadata();
        QCOMPARE(meta.value(QStringLiteral("mpris:length")).metaType(), QMetaType::fromType<qlonglong>());
        // Times are given in seconds: a 120 s duration is 120 * 1000000 = 120000000 µs, published
        // as a 64-bit integer.
        QCOMPARE(meta.value(QStringLiteral("mpris:length")).toLongLong(), 120000000LL);
        // The position is checked with >= because it can advance past 30 s while playing.
        QVERIFY(property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("Position")).toLongLong() >=
                30000000LL);
        coordinator.updateNowPlaying(5.0, 120.0);
        // Going back from 30 s to 5 s produces exactly one Seeked signal. Its value is allowed up
        // to one second of play past 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(listener.seeks.size(), 1, 20000);
        QVERIFY(listener.seeks.first() >= 5000000LL && listener.seeks.first() < 6000000LL);

        // The source stops: Stopped, and the buttons reach nothing.
        source.stop();
        QTRY_COMPARE_WITH_TIMEOUT(listener.changes.last().value(QStringLiteral("PlaybackStatus")).toString(),
                                  QStringLiteral("Stopped"), 20000);
        // After the source relinquishes, there is nothing left to play.
        QCOMPARE(property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("CanPlay")).toBool(),
                 false);
        QVERIFY(callPlayer(QStringLiteral("PlayPause")));
        QVERIFY(callPlayer(QStringLiteral("Play")));
        // The count is still 3 (pause, play, stop), so neither call reached the stopped source.
        QCOMPARE(source.calls.size(), 3);

        // An outside player: its title, playing, and nothing to control.
        coordinator.activateForExternalPlayer(QStringLiteral("Reward song"));
        QCOMPARE(
            property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("PlaybackStatus")).toString(),
            QStringLiteral("Playing"));
        QCOMPARE(metadata().value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Reward song"));
        QCOMPARE(property(MprisNowPlayingCenter::kPlayerInterface, QStringLiteral("CanPause")).toBool(),
                 false);
    }

    void silentWithoutABus() {
        // Any warning at all fails this test, so a center with no bus must stay quiet.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        kv::RemoteCommandCenter commands;
        // A connection name that was never connected gives a disconnected QDBusConnection.
        MprisNowPlayingCenter center(&commands, QDBusConnection(QStringLiteral("nowhere")),
                                     QStringLiteral("none"));
        center.activate();
        center.setNowPlayingInfo(kv::NowPlayingInfo{QStringLiteral("Reading notes"), {}, 1.0, {}, {}});
        QVERIFY(!center.isRegistered());
        // The status is kept even though nothing could be registered.
        QCOMPARE(center.playbackStatus(), QStringLiteral("Playing"));
    }
};

// No GUI is needed: the core event loop is enough for D-Bus and the timed waits.
QTEST_GUILESS_MAIN(MprisTest)
#include "tst_mpris.moc"
