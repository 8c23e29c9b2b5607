// The audio-session coordinator over a recorded session, Now Playing centre and command centre:
// who owns the session, what the remote commands do, interruptions and lost outputs, and the
// Now Playing entry.
#include "App/Reading/AudioSessionCoordinator.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"

#include <QtTest>

#include <cmath>
#include <limits>

using kv::AudioSession;
using kv::NowPlayingInfo;
using kv::RemoteCommand;
using kv::RemoteCommandStatus;

namespace {
// Records each transport call by name and flips playing the way a real source would. Tests can
// then check both what the coordinator asked for and how the source's state reads back.
class FakeSource : public BackgroundAudioSource {
public:
    FakeSource(QString title, AudioSessionCoordinator* coordinator,
               std::optional<QString> artist = std::nullopt)
        : m_title(std::move(title)), m_artist(std::move(artist)), m_coordinator(coordinator) {}
    QStringList calls;
    // Starts true, so a fresh source counts as playing; the interruption rows set it false before
    // activation.
    bool playing = true;

    QString title() const override { return m_title; }
    std::optional<QString> artist() const override { return m_artist; }
    bool isPlaying() const override { return playing; }
    void pause() override {
        calls.append(QStringLiteral("pause"));
        playing = false;
    }
    void play() override {
        calls.append(QStringLiteral("play"));
        playing = true;
    }
    // Like every source in the app: stopping gives the session back.
    void stop() override {
        calls.append(QStringLiteral("stop"));
        playing = false;
        // This can run while the coordinator is still inside activate() for another source;
        // secondSourceStopsTheFirst covers that re-entrant case.
        m_coordinator->relinquish(this);
    }

private:
    QString m_title;
    std::optional<QString> m_artist;
    AudioSessionCoordinator* m_coordinator;
};

// Builds an expected entry with no elapsed time and no duration. In these tests rate 1.0 means
// playing and 0.0 means paused.
NowPlayingInfo entry(const QString& title, double rate, std::optional<QString> artist = std::nullopt) {
    return NowPlayingInfo{title, std::move(artist), rate, std::nullopt, std::nullopt};
}

QVariantMap interruption(uint type, std::optional<uint> options = std::nullopt) {
    QVariantMap m{{AudioSession::kInterruptionTypeKey, type}};
    // Leaving options out omits the key altogether; the "options missing" row depends on that.
    if (options)
        m.insert(AudioSession::kInterruptionOptionKey, *options);
    return m;
}

struct Rig {
    AudioSession session{false};
    kv::RecordingNowPlayingCenter nowPlaying;
    kv::RemoteCommandCenter commands;
    // Declared last, so it is built after, and destroyed before, the three objects it holds
    // pointers to.
    AudioSessionCoordinator coordinator{&session, &nowPlaying, &commands};
};
} // namespace

class AudioSessionCoordinatorTest : public QObject {
    Q_OBJECT
private slots:
    void activatePreparesSessionCommandsAndEntry() {
        Rig rig;
        FakeSource a(QStringLiteral("Reading notes"), &rig.coordinator);
        rig.coordinator.activate(&a);
        QCOMPARE(rig.coordinator.source(), &a);
        // The category must be set before the session is activated, and the two calls are compared
        // as exact strings.
        QCOMPARE(rig.session.calls, QStringList({QStringLiteral("category:playback/spokenAudio/duckOthers"),
                                                 QStringLiteral("active:true")}));
        QCOMPARE(rig.nowPlaying.activations, 1);
        QCOMPARE(rig.nowPlaying.nowPlayingInfo(), std::optional(entry(QStringLiteral("Reading notes"), 1.0)));
        QVERIFY(rig.commands.isAvailable(RemoteCommand::togglePlayPause));
        // Only play/pause is offered; track skipping and seeking are switched off.
        for (RemoteCommand c :
             {RemoteCommand::nextTrack, RemoteCommand::previousTrack, RemoteCommand::changePlaybackPosition})
            QVERIFY(!rig.commands.isEnabled(c));

        // Again with the same source: not stopped, nothing wired twice.
        rig.coordinator.activate(&a);
        QVERIFY(a.calls.isEmpty());
        // The first activation made two calls, and the second repeated the same two, giving four.
        QCOMPARE(rig.session.calls.size(), 4);
        rig.session.postInterruption(interruption(AudioSession::interruptionBegan));
        // A single pause shows the interruption handler is connected once, even after two
        // activations.
        QCOMPARE(a.calls, QStringList{QStringLiteral("pause")});
    }

    void secondSourceStopsTheFirst() {
        Rig rig;
        FakeSource a(QStringLiteral("Reading notes"), &rig.coordinator);
        FakeSource b(QStringLiteral("Cell Biology"), &rig.coordinator, QStringLiteral("Chapter 2"));
        rig.coordinator.activate(&a);
        rig.coordinator.activate(&b);
        QCOMPARE(a.calls, QStringList{QStringLiteral("stop")});
        QCOMPARE(rig.coordinator.source(), &b);
        // a's relinquish from inside its stop() removed a's entry; b's entry was built after it.
        QCOMPARE(rig.nowPlaying.history.size(), 3);
        QCOMPARE(rig.nowPlaying.history[1], std::optional<NowPlayingInfo>());
        QCOMPARE(rig.nowPlaying.nowPlayingInfo(),
                 std::optional(entry(QStringLiteral("Cell Biology"), 1.0, QStringLiteral("Chapter 2"))));
        // A late relinquish of the first leaves the second alone.
        rig.coordinator.relinquish(&a);
        QCOMPARE(rig.coordinator.source(), &b);
        QVERIFY(rig.nowPlaying.nowPlayingInfo());
        rig.coordinator.relinquish(&b);
        QCOMPARE(rig.coordinator.source(), nullptr);
        QCOMPARE(rig.nowPlaying.nowPlayingInfo(), std::optional<NowPlayingInfo>());
    }

    void interruptions_data() {
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QVariantMap>("ended");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<double>("rate");
        const uint resume = AudioSession::shouldResume;
        // Only an end that carries shouldResume, for a source the interruption paused, plays again
        // and brings the rate back to 1.0.
        QTest::newRow("playing, should resume")
            << true << interruption(AudioSession::interruptionEnded, resume) << QStringList{"pause", "play"}
            << 1.0;
        QTest::newRow("playing, no resume")
            << true << interruption(AudioSession::interruptionEnded, 0u) << QStringList{"pause"} << 0.0;
        QTest::newRow("playing, options missing")
            << true << interruption(AudioSession::interruptionEnded) << QStringList{"pause"} << 0.0;
        QTest::newRow("paused already")
            << false << interruption(AudioSession::interruptionEnded, resume) << QStringList{} << 0.0;
        // A string option value counts as no resume, the same as a missing one.
        QTest::newRow("options not unsigned")
            << true
            << QVariantMap{{AudioSession::kInterruptionTypeKey, 0u},
                           {AudioSession::kInterruptionOptionKey, QStringLiteral("1")}}
            << QStringList{"pause"} << 0.0;
    }
    void interruptions() {
        QFETCH(bool, playing);
        QFETCH(QVariantMap, ended);
        QFETCH(QStringList, calls);
        QFETCH(double, rate);
        Rig rig;
        FakeSource a(QStringLiteral("Reading notes"), &rig.coordinator);
        a.playing = playing;
        rig.coordinator.activate(&a);
        rig.session.postInterruption(interruption(AudioSession::interruptionBegan));
        // Only a source that was playing when the interruption began is marked as paused by it. In
        // every row the entry's rate drops to 0.
        QCOMPARE(rig.coordinator.pausedByInterruption(), playing);
        QCOMPARE(rig.nowPlaying.nowPlayingInfo()->playbackRate, std::optional(0.0));
        rig.session.postInterruption(ended);
        QCOMPARE(a.calls, calls);
        // The flag clears at the interruption's end whatever the options say.
        QVERIFY(!rig.coordinator.pausedByInterruption());
        QCOMPARE(rig.nowPlaying.nowPlayingInfo()->playbackRate, std::optional(rate));
    }

    void malformedNotificationsAreIgnored() {
        Rig rig;
        FakeSource a(QStringLiteral("Reading notes"), &rig.coordinator);
        rig.coordinator.activate(&a);
        const int entries = rig.nowPlaying.history.size();
        // Covers a missing type, a string type, a negative type and a signed route reason. None of
        // them reaches the source or writes a new entry.
        rig.session.postInterruption({});
        rig.session.postInterruption({{AudioSession::kInterruptionTypeKey, QStringLiteral("1")}});
        rig.session.postInterruption({{AudioSession::kInterruptionTypeKey, -1}});
        rig.session.postRouteChange({{AudioSession::kRouteChangeReasonKey, 2}}); // signed: not the kind
        QVERIFY(a.calls.isEmpty());
        QCOMPARE(rig.nowPlaying.history.size(), entries);
        // Another type value refreshes the entry and does nothing else.
        rig.session.postInterruption(interruption(7));
        QVERIFY(a.calls.isEmpty());
        QCOMPARE(rig.nowPlaying.history.size(), entries + 1);
    }

    void lostOutputPausesForGood() {
        Rig rig;
        FakeSource a(QStringLiteral("Reading notes"), &rig.coordinator);
        rig.coordinator.activate(&a);
        rig.session.postRouteChange(
            {{AudioSession::kRouteChangeReasonKey, uint(AudioSession::newDeviceAvailable)}});
        // A device appearing does not pause; only losing the current output does.
        QVERIFY(a.calls.isEmpty());
        rig.session.postRouteChange(
            {{AudioSession::kRouteChangeReasonKey, uint(AudioSession::oldDeviceUnavailable)}});
        QCOMPARE(a.calls, QStringList{QStringLiteral("pause")});
        QCOMPARE(rig.nowPlaying.nowPlayingInfo()->playbackRate, std::optional(0.0));
        rig.session.postRouteChange(
            {{AudioSession::kRouteChangeReasonKey, uint(AudioSession::oldDeviceUnavailable)}});
        QCOMPARE(a.calls.size(), 1); // paused already
        // The pause was not the interruption's: its end does not resume.
        rig.session.postInterruption(
            interruption(AudioSession::interruptionEnded, AudioSession::shouldResume));
        // pausedByInterruption was never set by the route change, so the interruption's end leaves
        // the source paused.
        QCOMPARE(a.calls.size(), 1);
    }

    void remoteCommands() {
        Rig rig;
        // Nothing wired yet: the command finds no handler.
        QCOMPARE(rig.commands.send(RemoteCommand::togglePlayPause), RemoteCommandStatus::commandFailed);
        FakeSource a(QStringLiteral("Reading notes"), &rig.coordinator);
        rig.coordinator.activate(&a);
        // The toggle asks the source whether it is playing: here it is, so the toggle pauses, and
        // the next one plays.
        QCOMPARE(rig.commands.send(RemoteCommand::togglePlayPause), RemoteCommandStatus::success);
        QCOMPARE(a.calls, QStringList{QStringLiteral("pause")});
        QCOMPARE(rig.nowPlaying.nowPlayingInfo()->playbackRate, std::optional(0.0));
        QCOMPARE(rig.commands.send(RemoteCommand::togglePlayPause), RemoteCommandStatus::success);
        QCOMPARE(rig.nowPlaying.nowPlayingInfo()->playbackRate, std::optional(1.0));
        QCOMPARE(rig.commands.send(RemoteCommand::pause), RemoteCommandStatus::success);
        QCOMPARE(rig.commands.send(RemoteCommand::play), RemoteCommandStatus::success);
        QCOMPARE(a.calls, QStringList({"pause", "play", "pause", "play"}));
        // Switched off at activation, so this fails even with a source present.
        QCOMPARE(rig.commands.send(RemoteCommand::nextTrack), RemoteCommandStatus::commandFailed);

        // An outside player takes over: the source stops, only its title remains, commands find nothing.
        rig.coordinator.activateForExternalPlayer(QStringLiteral("Reward song"));
        // Taking over for the outside player stops a; this is a's fifth call.
        QCOMPARE(a.calls.last(), QStringLiteral("stop"));
        QCOMPARE(rig.coordinator.source(), nullptr);
        QCOMPARE(rig.nowPlaying.nowPlayingInfo(),
                 std::optional(NowPlayingInfo{QStringLiteral("Reward song"), {}, {}, {}, {}}));
        for (RemoteCommand c : {RemoteCommand::play, RemoteCommand::pause, RemoteCommand::togglePlayPause})
            QCOMPARE(rig.commands.send(c), RemoteCommandStatus::noSuchContent);
        // Calls so far are pause, play, pause, play, stop; the three commands added none.
        QCOMPARE(a.calls.size(), 5);
    }

    void destroyedSourceLapses() {
        Rig rig;
        auto* a = new FakeSource(QStringLiteral("Reading notes"), &rig.coordinator);
        rig.coordinator.activate(a);
        // Deleting the source, with no stop() or relinquish(), is enough for source() to read
        // null.
        delete a;
        QCOMPARE(rig.coordinator.source(), nullptr);
        QCOMPARE(rig.commands.send(RemoteCommand::togglePlayPause), RemoteCommandStatus::noSuchContent);
        rig.session.postInterruption(interruption(AudioSession::interruptionBegan)); // nobody to pause
        // The stale entry stays until something refreshes it.
        QVERIFY(rig.nowPlaying.nowPlayingInfo());
        rig.coordinator.updateNowPlaying(); // the next refresh removes the entry
        QCOMPARE(rig.nowPlaying.nowPlayingInfo(), std::optional<NowPlayingInfo>());
        // A new source is not stopped on behalf of the gone one.
        FakeSource b(QStringLiteral("Narration"), &rig.coordinator);
        rig.coordinator.activate(&b);
        // The gone source is not stopped, and b receives no call either.
        QVERIFY(b.calls.isEmpty());
    }

    void nowPlayingTimes_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("kept");
        // Only a positive, finite duration is written to the entry.
        QTest::newRow("positive") << 93.5 << true;
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("negative") << -4.0 << false;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
    }
    void nowPlayingTimes() {
        QFETCH(double, duration);
        QFETCH(bool, kept);
        Rig rig;
        FakeSource a(QStringLiteral("Narration"), &rig.coordinator);
        rig.coordinator.activate(&a);
        rig.coordinator.updateNowPlaying(-2.5, duration);
        const NowPlayingInfo info = *rig.nowPlaying.nowPlayingInfo();
        // The negative elapsed time is passed through unchanged.
        QCOMPARE(info.elapsedPlaybackTime, std::optional(-2.5)); // written whatever its value
        QCOMPARE(info.playbackDuration.has_value(), kept);
        if (kept)
            QCOMPARE(*info.playbackDuration, duration);
        // No artist, because this source was built without one.
        QVERIFY(!info.artist);
    }
};

// QCoreApplication only; none of these tests needs a GUI.
QTEST_GUILESS_MAIN(AudioSessionCoordinatorTest)
#include "tst_audiosessioncoordinator.moc"
