// The reward song player: its time text, real playback of a short WAV served over loopback (the
// hand-over to the audio coordinator, play, the end, scrubbing, hiding and showing again, a
// missing file), the artwork's pulse, and how it stands beside read-aloud in the coordinator.
#include "App/Reading/AudioSessionCoordinator.h"
#include "App/Rewards/RewardSongPlayer.h"
#include "DesignKit/Color.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/ReducedMotion.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStyleFactory>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// A mono 8 kHz 8-bit WAV of a soft tone, as the dev backend serves.
QByteArray toneWav(int durationMs) {
    // Each sample is one byte, so 1500 ms gives 8000 × 1500 / 1000 = 12000 bytes of data.
    const int rate = 8000;
    const int samples = rate * durationMs / 1000;
    QByteArray data(samples, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i)
        data[i] = char(quint8(128 + 20 * std::sin(2 * M_PI * 330.0 * i / rate)));
    QByteArray wav;
    // WAV integers are little-endian; these helpers append each value to wav in that byte order.
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav += "RIFF";
    // The RIFF size counts everything after its own 8-byte header: 4 for "WAVE", 24 for the fmt
    // chunk, 8 for the data header, plus the samples, hence 36 + data size (12036 for 1500 ms).
    u32(quint32(36 + data.size()));
    wav += "WAVEfmt ";
    // The fmt chunk holds 16 bytes: format 1 (PCM), 1 channel, the sample rate, a byte rate of
    // rate × 1 channel × 1 byte, a block align of 1 and 8 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    wav += "data";
    u32(quint32(data.size()));
    return wav + data;
}

// A read-aloud stand-in registered with the coordinator.
class FakeSource : public BackgroundAudioSource {
public:
    // Stands in for read-aloud: it starts out playing, logs each call in order, and on stop runs
    // the test's hook and then gives the session back to the coordinator.
    explicit FakeSource(AudioSessionCoordinator* coordinator) : m_coordinator(coordinator) {}
    QStringList calls;
    // Runs inside stop, so a test can look at other objects at the exact moment of hand-over.
    std::function<void()> onStop;
    QString title() const override { return QStringLiteral("Reading notes"); }
    std::optional<QString> artist() const override { return std::nullopt; }
    bool isPlaying() const override { return m_playing; }
    void pause() override {
        calls << "pause";
        m_playing = false;
    }
    void play() override {
        calls << "play";
        m_playing = true;
    }
    void stop() override {
        calls << "stop";
        m_playing = false;
        if (onStop)
            onStop();
        // Relinquishing comes after the hook, so the hook sees the state before the coordinator
        // lets go of this source.
        m_coordinator->relinquish(this);
    }

private:
    AudioSessionCoordinator* m_coordinator;
    // Starts true so that the coordinator finds a source that is playing when it takes the session
    // away.
    bool m_playing = true;
};

} // namespace

// Calls back on every event of one type a widget receives.
class EventProbe : public QObject {
public:
    // The filter is installed on construction; Qt drops it when the probe is destroyed, so the
    // probe must live as long as the events being watched.
    EventProbe(QObject* target, QEvent::Type type, std::function<void()> seen)
        : m_type(type), m_seen(std::move(seen)) {
        target->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type)
            m_seen();
        // Returning false lets every event, watched or not, reach the target as usual.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_seen;
};

class TestRewardSongPlayer : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // These objects outlive every test; init and cleanup rebuild the backend, the coordinator and
    // the host around them for each test.
    kv::AudioSession session{false};
    kv::RecordingNowPlayingCenter nowPlaying;
    kv::RemoteCommandCenter commands;
    std::unique_ptr<AudioSessionCoordinator> coordinator;
    std::unique_ptr<QWidget> host;

    // Resolves the song path against the fake backend's base URL, so playback fetches the tone
    // that init registers.
    QUrl songUrl() const {
        return backend->baseUrl().resolved(QUrl(QStringLiteral("/dev-audio/songs/s1.wav")));
    }

    // Replacing host deletes any earlier host and the player inside it. The wait gives the player
    // up to 20 s to create its media player after showing, and its result is ignored; each test
    // checks for itself what it needs.
    RewardSongPlayer* shownPlayer(const QUrl& url) {
        host = std::make_unique<QWidget>();
        auto* player = new RewardSongPlayer(url, QStringLiteral("Study song"), host.get());
        host->resize(420, 120);
        host->show();
        (void)QTest::qWaitFor([player] { return player->player() != nullptr; }, 20000);
        return player;
    }

private slots:
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DesignKit::appPalette(false));
    }
    // Each test gets a new backend serving a 1.5 s tone as audio/wav, and a new coordinator
    // installed as the shared one so that players made here use it. Reduced motion is forced on
    // unless a test changes it.
    void init() {
        backend = std::make_unique<FakeBackend>();
        Reply wav{200, toneWav(1500), {{"Content-Type", "audio/wav"}}, 0};
        backend->on("GET", "/dev-audio/songs/s1.wav", wav);
        nowPlaying.history.clear();
        coordinator = std::make_unique<AudioSessionCoordinator>(&session, &nowPlaying, &commands);
        AudioSessionCoordinator::setSharedForTesting(coordinator.get());
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }
    // The host, and any player in it, is destroyed while the shared coordinator still exists. The
    // shared pointer is cleared before the coordinator is destroyed, and the haptic hook and
    // motion override are reset so that nothing carries over into the next test.
    void cleanup() {
        host.reset();
        AudioSessionCoordinator::setSharedForTesting(nullptr);
        coordinator.reset();
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
        DesignKit::Haptics::setHook({});
        backend.reset();
    }

    // Times round to the nearest second (59.5 becomes 60, shown as 1:00), minutes never roll into
    // hours (3725 = 62 × 60 + 5), and negative, infinite or NaN input reads 0:00.
    void formatTime_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0.4") << 0.4 << "0:00";
        QTest::newRow("59.5 rounds up") << 59.5 << "1:00";
        QTest::newRow("61") << 61.0 << "1:01";
        QTest::newRow("3725, no hours") << 3725.0 << "62:05";
        QTest::newRow("-1") << -1.0 << "0:00";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "0:00";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "0:00";
    }
    void formatTime() {
        QFETCH(double, seconds);
        QTEST(RewardSongPlayer::formatTime(seconds), "text");
    }

    void playsToTheEndAndAgainFromTheStart() {
        // The coordinator hands the session over (stopping read-aloud) before the player exists.
        FakeSource reading(coordinator.get());
        coordinator->activate(&reading);
        host = std::make_unique<QWidget>();
        auto* player = new RewardSongPlayer(songUrl(), QStringLiteral("Study song"), host.get());
        // An empty optional means the hook never ran, which is different from running and seeing
        // no player.
        std::optional<bool> playerAtHandOver;
        reading.onStop = [&] { playerAtHandOver = player->player() != nullptr; };
        // The player is made right after the screen has come up and painted, not while it is
        // being shown or drawn.
        std::optional<bool> playerAtFirstPaint;
        // Only the first paint is recorded; later paints leave the value as it is.
        EventProbe paints(player, QEvent::Paint, [&] {
            if (!playerAtFirstPaint)
                playerAtFirstPaint = player->player() != nullptr;
        });
        host->show();
        QVERIFY(!player->player());
        QTRY_VERIFY_WITH_TIMEOUT(player->player(), 20000);
        // Together these prove the order: read-aloud is stopped once, with no media player yet,
        // and the first paint also happens before the media player exists.
        QCOMPARE(playerAtFirstPaint, std::optional(false));
        QCOMPARE(reading.calls, QStringList{"stop"});
        QCOMPARE(playerAtHandOver, std::optional(false));
        QCOMPARE(nowPlaying.nowPlayingInfo()->title, QStringLiteral("Study song"));
        QVERIFY(!player->isPlaying());
        QCOMPARE(player->playButton()->text(), QStringLiteral("Play"));
        QCOMPARE(player->playButton()->accessibleName(), QStringLiteral("Play song"));

        QList<DesignKit::HapticFeedback> haptics;
        // The hook collects each haptic; one click must give exactly one light impact.
        DesignKit::Haptics::setHook([&](const DesignKit::HapticFeedback& f) { haptics << f; });
        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        QVERIFY(player->isPlaying());
        QCOMPARE(player->playButton()->text(), QStringLiteral("Pause"));
        QCOMPARE(player->playButton()->accessibleName(), QStringLiteral("Pause song"));
        QCOMPARE(haptics, QList{DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::light)});
        QTRY_VERIFY_WITH_TIMEOUT(player->currentTime() > 0, 20000);

        // At the end the player stops and resets to the start: the slider and the current time go
        // back to 0, while the duration stays at about 1.5 s (within 0.05).
        QTRY_VERIFY_WITH_TIMEOUT(!player->isPlaying(), 20000);
        QCOMPARE(player->playButton()->text(), QStringLiteral("Play"));
        QCOMPARE(player->slider()->value(), 0);
        QCOMPARE(player->currentTime(), 0.0);
        QVERIFY(std::abs(player->duration() - 1.5) < 0.05);

        // Where it starts is read as it starts: a busy machine may take its time to look.
        qint64 startedAt = -1;
        QMediaPlayer* media = player->player();
        const QMetaObject::Connection watch =
            connect(media, &QMediaPlayer::playbackStateChanged, media,
                    [&startedAt, media](QMediaPlayer::PlaybackState state) {
                        if (state == QMediaPlayer::PlayingState && startedAt < 0)
                            startedAt = media->position();
                    });
        // The scope guard disconnects on every exit, including a failed QTRY that returns early
        // while startedAt is still on the stack.
        const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(startedAt >= 0, 20000);
        // QVERIFY2 prints the position that was read if the check fails.
        QVERIFY2(startedAt < 1000, qPrintable(QString::number(startedAt)));
    }

    void scrubbingIgnoresReportsAndSeeksOnRelease() {
        RewardSongPlayer* player = shownPlayer(songUrl());
        // Waits until a duration is known on either the widget or the media player before the time
        // report.
        QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 0 || player->player()->duration() > 0, 20000);
        player->handleTimeUpdate(0.2);
        QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 0, 20000);
        // Emitting sliderPressed directly puts the widget into seeking; setSliderDown keeps the
        // slider's own state in line with that.
        emit player->slider()->sliderPressed();
        QVERIFY(player->isSeeking());
        player->slider()->setSliderDown(true);
        player->slider()->setValue(1000);
        // The slider is in milliseconds, so 1000 shows as 1.0 s and 0:01. The 0.3 report must not
        // move it while the drag is on.
        player->handleTimeUpdate(0.3); // a report during the drag is ignored
        QCOMPARE(player->currentTime(), 1.0);
        QCOMPARE(player->elapsedLabel()->text(), QStringLiteral("0:01"));
        player->slider()->setSliderDown(false);
        // Only on release is the media player sent to 1000 ms; the check allows it 60 ms either
        // way.
        emit player->slider()->sliderReleased();
        QVERIFY(!player->isSeeking());
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(player->player()->position() - 1000) < 60, 20000);
    }

    // The keyboard scrubs in steps a person can hear: 5 s per arrow, 15 s per Page key.
    void keysMoveInSecondsNotMilliseconds_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("seconds");
        QTest::newRow("Right") << int(Qt::Key_Right) << 25;
        QTest::newRow("Left") << int(Qt::Key_Left) << 15;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 35;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << 5;
    }
    // The slider sits in milliseconds at 20 s = 20000, and each key moves it in whole seconds:
    // Right goes to 25, Left to 15, Page Up to 35 and Page Down to 5.
    void keysMoveInSecondsNotMilliseconds() {
        QFETCH(int, key);
        QFETCH(int, seconds);
        // A 60 s tone replaces the 1.5 s one, so that every step from 20 s stays within the song.
        backend->on("GET", "/dev-audio/songs/s1.wav", Reply{200, toneWav(60000), {{"Content-Type", "audio/wav"}}, 0});
        RewardSongPlayer* player = shownPlayer(songUrl());
        QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 50, 20000);
        player->handleTimeUpdate(20);
        QCOMPARE(player->slider()->value(), 20000);
        QTest::keyClick(player->slider(), Qt::Key(key));
        QCOMPARE(player->slider()->value(), seconds * 1000);
        QCOMPARE(player->currentTime(), double(seconds));
    }

    // Hiding drops the media player and its time and end observers but keeps the last time. A
    // quick show, hide, show must end with exactly one media player and one direct timer, with the
    // kept 0.7 s still showing as 0:01.
    void hidingReleasesThePlayerAndShowingMakesOneAgain() {
        RewardSongPlayer* player = shownPlayer(songUrl());
        QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 0, 20000);
        player->handleTimeUpdate(0.7);
        player->hide();
        QVERIFY(!player->player());
        QVERIFY(!player->hasTimeObserver());
        QVERIFY(!player->hasEndObserver());
        QCOMPARE(player->currentTime(), 0.7); // kept until the next report
        player->show();
        player->hide();
        player->show();
        QTRY_VERIFY_WITH_TIMEOUT(player->player(), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(player->findChildren<QMediaPlayer*>().size(), 1);
        QCOMPARE(player->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
        QVERIFY(player->hasEndObserver());
        QCOMPARE(player->elapsedLabel()->text(), QStringLiteral("0:01"));
        // Deleting it while shown (as the shell does) leaves nothing playing.
        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        // The QPointer goes null when the media player is destroyed, which proves that deleting
        // the widget during playback removes it.
        QPointer<QMediaPlayer> media = player->player();
        delete player;
        QVERIFY(!media);
    }

    // With a file the media layer can't load, the duration stays 0 and the slider range, the
    // remaining text and the accessible value all read as zero. The play button still toggles the
    // playing state.
    void aMissingFileShowsZeroAndTheButtonStillSwitches() {
        RewardSongPlayer* player = shownPlayer(backend->baseUrl().resolved(QUrl("/dev-audio/none.wav")));
        // The media layer has given up on the file.
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->error() != QMediaPlayer::NoError ||
                                     player->player()->mediaStatus() == QMediaPlayer::InvalidMedia,
                                 20000);
        QCOMPARE(player->duration(), 0.0);
        QCOMPARE(player->slider()->maximum(), 10);
        QCOMPARE(player->remainingLabel()->text(), QStringLiteral("-0:00"));
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(player->slider());
        QCOMPARE(a11y->text(QAccessible::Name), QStringLiteral("Playback position"));
        QCOMPARE(a11y->text(QAccessible::Value), QStringLiteral("0:00 of 0:00"));
        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        QVERIFY(player->isPlaying());
        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        QVERIFY(!player->isPlaying());
    }

    // Runs once with reduced motion and once without. Playing starts the pulse only when motion is
    // allowed, and pausing always stops it.
    void theArtworkPulsesOnlyWithMotion() {
        for (bool reduced : {true, false}) {
            DesignKit::ReducedMotion::instance().setOverrideForTesting(reduced);
            RewardSongPlayer* player = shownPlayer(backend->baseUrl().resolved(QUrl("/dev-audio/none.wav")));
            QTest::mouseClick(player->playButton(), Qt::LeftButton);
            QCOMPARE(player->isPulsing(), !reduced);
            if (reduced) {
                // Under reduced motion the scale must still be exactly 1.0 after the wait.
                QTest::qWait(150); // a pulse would have moved the artwork by now
                QCOMPARE(player->artworkScale(), 1.0);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(player->artworkScale() != 1.0, 20000);
            }
            QTest::mouseClick(player->playButton(), Qt::LeftButton);
            QVERIFY(!player->isPulsing());
        }
    }

    // A read-aloud source activated after the song is playing does not pause the song. After the
    // source gives the session back, every remote command answers noSuchContent and the song keeps
    // playing.
    void readAloudAfterTheSongLeavesItPlaying() {
        RewardSongPlayer* player = shownPlayer(backend->baseUrl().resolved(QUrl("/dev-audio/none.wav")));
        QTest::mouseClick(player->playButton(), Qt::LeftButton);
        FakeSource reading(coordinator.get());
        coordinator->activate(&reading);
        QVERIFY(player->isPlaying());
        coordinator->relinquish(&reading);
        for (kv::RemoteCommand c :
             {kv::RemoteCommand::play, kv::RemoteCommand::pause, kv::RemoteCommand::togglePlayPause})
            QCOMPARE(commands.send(c), kv::RemoteCommandStatus::noSuchContent);
        QVERIFY(player->isPlaying());
    }

    void gallery() {
        // The loop has only the reduced-motion case, so the picture is drawn without the pulse.
        for (bool reduced : {true}) {
            DesignKit::ReducedMotion::instance().setOverrideForTesting(reduced);
            gallery::render(
                "reward-song-player",
                [this] { return new RewardSongPlayer(songUrl(), QStringLiteral("Study song")); }, 480,
                [](QWidget* w) {
                    // Before the picture is taken, this waits for the song's duration and then
                    // sets the time to 0.6 s.
                    auto* player = static_cast<RewardSongPlayer*>(w);
                    QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 0, 20000);
                    player->handleTimeUpdate(0.6);
                });
        }
    }
};

QTEST_MAIN(TestRewardSongPlayer)
#include "tst_rewardsongplayer.moc"
