// Read-aloud against a loopback backend with a fake synthesiser and fake players: what is sent,
// when the backend's file plays and when the device speaks instead, stopping, speeds, pausing,
// and the audio session it holds.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "App/Reading/ReadAloudController.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FakeAudioPlayer.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "Platform/Speech/FakeSpeechSynthesizer.h"
#include "StudyKit/EdgeSpeechController.h"
#include "support/FakeBackend.h"

#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;
using Phase = ReadAloudController::Phase;
using StudyKit::PlaybackSpeed;

namespace {
// One path is used both to register the canned reply and to pick out the recorded requests.
const QString kSpeak = QStringLiteral("/api/tts/speak");
}

class ReadAloudControllerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<kv::AudioSession> session;
    std::unique_ptr<kv::RecordingNowPlayingCenter> nowPlaying;
    std::unique_ptr<kv::RemoteCommandCenter> commands;
    std::unique_ptr<AudioSessionCoordinator> coordinator;
    QPointer<kv::FakeSpeechSynthesizer> synth;
    QList<QPointer<kv::FakeAudioPlayer>> players;

    // Answers the speech request with `url` (relative paths on this backend).
    void answerWith(const QString& url, int delayMs = 0) {
        // A path that starts with '/' gets the fake backend's base prepended, so
        // "/audio/speech/1.wav" becomes base plus that path; anything else is sent unchanged,
        // which the "relative" row relies on.
        QString absolute = url;
        if (url.startsWith(u'/'))
            absolute = backend->baseUrl().toString() + url;
        Reply r = Reply::json(
            QJsonDocument(QJsonObject{{"url", absolute}, {"cached", true}, {"size_bytes", 1200}}));
        r.delayMs = delayMs;
        // A later registration for the same route is what later requests receive, which
        // `newStartReplacesThePlayingFile` relies on.
        backend->on("POST", kSpeak, r);
    }
    // Returns the newest fake player, or null when none was made or when the newest one has
    // already been destroyed.
    kv::FakeAudioPlayer* player() const { return players.isEmpty() ? nullptr : players.last().data(); }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
        kv::SpeechSynthesizer::setFactoryForTesting([this] {
            auto s = std::make_unique<kv::FakeSpeechSynthesizer>();
            synth = s.get();
            return s;
        });
        kv::AudioPlayer::setFactoryForTesting([this](const QUrl& url) {
            auto p = std::make_unique<kv::FakeAudioPlayer>(url);
            players.append(p.get());
            return p;
        });
    }
    void cleanupTestCase() {
        kv::SpeechSynthesizer::setFactoryForTesting({});
        kv::AudioPlayer::setFactoryForTesting({});
        setClientFactoryForTesting({});
        AudioSessionCoordinator::setSharedForTesting(nullptr);
    }
    void init() {
        QSettings().remove(PlaybackSpeed::storageKey);
        players.clear();
        backend = std::make_unique<FakeBackend>();
        const QUrl base = backend->baseUrl();
        // Each test gets a fresh backend, and the token "t" appears as "Bearer t" in the request
        // headers.
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        session = std::make_unique<kv::AudioSession>(false);
        nowPlaying = std::make_unique<kv::RecordingNowPlayingCenter>();
        commands = std::make_unique<kv::RemoteCommandCenter>();
        coordinator =
            std::make_unique<AudioSessionCoordinator>(session.get(), nowPlaying.get(), commands.get());
        // Every controller built in a test reports to this coordinator through the shared pointer.
        AudioSessionCoordinator::setSharedForTesting(coordinator.get());
    }

    void playsTheBackendsFile() {
        answerWith(QStringLiteral("/audio/speech/1.wav"));
        ReadAloudController controller(SessionScope::make());
        QCOMPARE(controller.phase(), Phase::idle);
        // Markup is stripped, empty pieces are dropped, and the rest are trimmed and joined with
        // ". ", so these three pieces are sent as "One. Two".
        controller.speak({QStringLiteral("<p>One</p>"), QStringLiteral("<b></b>"), QStringLiteral(" Two ")});
        // The phase becomes loading and the controller becomes the session's source synchronously,
        // before any answer arrives.
        QCOMPARE(controller.phase(), Phase::loading);
        QCOMPARE(coordinator->source(), &controller);
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), Phase::speaking, 20000);
        const auto sent = backend->requestsTo(kSpeak);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body, QByteArray(R"({"text":"One. Two"})"));
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer t"));
        QVERIFY(player());
        QCOMPARE(player()->source().path(), QStringLiteral("/audio/speech/1.wav"));
        // The default rate is set before play.
        QCOMPARE(player()->calls, QStringList({QStringLiteral("defaultRate:1"), QStringLiteral("play")}));
        QVERIFY(synth->spoken.isEmpty());
        QCOMPARE(
            nowPlaying->nowPlayingInfo(),
            std::optional(kv::NowPlayingInfo{QStringLiteral("Reading notes"), std::nullopt, 1.0, {}, {}}));

        // The file ends: idle, and the entry goes away.
        player()->finish();
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), Phase::idle, 20000);
        QCOMPARE(coordinator->source(), nullptr);
        QCOMPARE(nowPlaying->nowPlayingInfo(), std::optional<kv::NowPlayingInfo>());
        // The finished player is destroyed later, not synchronously.
        QTRY_VERIFY_WITH_TIMEOUT(!player(), 20000);
        QVERIFY(synth->spoken.isEmpty());
    }

    void nothingToSay() {
        answerWith(QStringLiteral("/audio/speech/1.wav"));
        ReadAloudController controller(SessionScope::make());
        controller.speak({QStringLiteral("First")});
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), Phase::speaking, 20000);
        // An empty list, and pieces that are empty after stripping, are ignored altogether: the
        // current reading goes on and no new request is sent.
        controller.speak({});
        controller.speak({QStringLiteral(""), QStringLiteral("<br/>"), QStringLiteral("  ")});
        QCOMPARE(controller.phase(), Phase::speaking);
        QVERIFY(player());
        QCOMPARE(backend->requestsTo(kSpeak).size(), 1);
    }

    void graphemeLimit_data() {
        QTest::addColumn<int>("letters");
        QTest::addColumn<bool>("requested");
        // The row names count characters: 4095 letters plus one emoji make 4096 and are sent to
        // the backend, while 4096 letters plus the emoji make 4097 and are spoken on the device.
        QTest::newRow("4096 characters") << 4095 << true;
        QTest::newRow("4097 characters") << 4096 << false;
    }
    void graphemeLimit() {
        QFETCH(int, letters);
        QFETCH(bool, requested);
        answerWith(QStringLiteral("/audio/speech/1.wav"));
        // The family emoji is five code points (eight UTF-16 units) but one character.
        const QString text =
            QString(letters, u'a') + QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
        // The count is in user-perceived characters, so the emoji adds 1, not the 8 UTF-16 units
        // it takes up.
        QCOMPARE(ReadAloudController::characterCount(text), letters + 1);
        ReadAloudController controller(SessionScope::make());
        controller.speak({text});
        if (requested) {
            QCOMPARE(controller.phase(), Phase::loading);
            QTRY_VERIFY_WITH_TIMEOUT(player(), 20000);
            QVERIFY(synth->spoken.isEmpty());
        } else {
            // Over the limit, the device starts speaking synchronously inside `speak`, with no
            // loading phase.
            QCOMPARE(controller.phase(), Phase::speaking);
            QCOMPARE(synth->spoken.size(), 1);
            QCOMPARE(synth->spoken.first().text, text);
            // The short wait gives any stray request time to reach the backend before the check
            // that none arrived.
            QTest::qWait(100);
            QVERIFY(backend->requestsTo(kSpeak).isEmpty());
        }
    }

    void unusableAnswersFallBackToDeviceSpeech_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("status");
        // Each row is an answer the controller must not play: no URL, a non-network scheme, plain
        // http to another host, a relative path, or a server error.
        QTest::newRow("empty") << "" << 200;
        QTest::newRow("file") << "file:///etc/hosts" << 200;
        QTest::newRow("ftp") << "ftp://h/a.mp3" << 200;
        QTest::newRow("plain http elsewhere") << "http://example.com/a.mp3" << 200;
        QTest::newRow("relative") << "audio/a.mp3" << 200;
        QTest::newRow("server error") << "" << 500;
    }
    void unusableAnswersFallBackToDeviceSpeech() {
        QFETCH(QString, url);
        QFETCH(int, status);
        if (status == 200)
            answerWith(url);
        else
            backend->on("POST", kSpeak, Reply::json(QByteArray(R"({"detail":"boom"})"), status));
        // The speed is saved before the controller is created, so the device speech picks up the
        // 1.5× speech rate.
        PlaybackSpeed(PlaybackSpeed::x150).save();
        ReadAloudController controller(SessionScope::make());
        controller.speak({QStringLiteral("Mitochondria make energy")});
        QTRY_COMPARE_WITH_TIMEOUT(synth->spoken.size(), 1, 20000);
        QCOMPARE(synth->spoken.first().text, QStringLiteral("Mitochondria make energy"));
        QCOMPARE(synth->spoken.first().rate, PlaybackSpeed(PlaybackSpeed::x150).speechRate());
        QCOMPARE(controller.phase(), Phase::speaking);
        QVERIFY(players.isEmpty());
        // The entry's playback rate reads 1.0 while the device speaks, not the 1.5 chosen speed,
        // and drops to 0.0 when it ends.
        QCOMPARE(nowPlaying->nowPlayingInfo()->playbackRate, std::optional(1.0));

        // The device finishes: idle, yet still the session's source (its entry no longer playing).
        synth->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), Phase::idle, 20000);
        // After device speech ends, the controller keeps the session, unlike the file path, where
        // the source is cleared.
        QCOMPARE(coordinator->source(), &controller);
        QCOMPARE(nowPlaying->nowPlayingInfo()->playbackRate, std::optional(0.0));
    }

    void engineFailureEndsReading() {
        // An empty 503 answer also falls back to the device, whose failure then ends the reading.
        backend->on("POST", kSpeak, Reply::empty(503));
        ReadAloudController controller(SessionScope::make());
        controller.speak({QStringLiteral("Words")});
        QTRY_COMPARE_WITH_TIMEOUT(synth->spoken.size(), 1, 20000);
        synth->failCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), Phase::idle, 20000);
        QCOMPARE(nowPlaying->nowPlayingInfo()->playbackRate, std::optional(0.0));
    }

    void stopWhileLoading() {
        // The answer is delayed by 300 ms so that stop can arrive while the request is still
        // pending.
        answerWith(QStringLiteral("/audio/speech/1.wav"), 300);
        ReadAloudController controller(SessionScope::make());
        controller.speak({QStringLiteral("Slow answer")});
        QCOMPARE(controller.phase(), Phase::loading);
        controller.pause(); // nothing while loading
        // The remote toggle reports success even though nothing changes while loading.
        QCOMPARE(commands->send(kv::RemoteCommand::togglePlayPause), kv::RemoteCommandStatus::success);
        QCOMPARE(controller.phase(), Phase::loading);
        // Waits until the request has reached the backend, so the stop below happens with the
        // answer still pending.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kSpeak).size(), 1, 20000);
        controller.stop();
        QCOMPARE(controller.phase(), Phase::idle);
        QCOMPARE(coordinator->source(), nullptr);
        // Waiting longer than the 300 ms delay lets the late answer arrive; it must start neither
        // a player nor device speech.
        QTest::qWait(600);
        QCOMPARE(controller.phase(), Phase::idle);
        QVERIFY(players.isEmpty());
        QVERIFY(synth->spoken.isEmpty());
    }

    void newStartReplacesThePlayingFile() {
        answerWith(QStringLiteral("/audio/speech/1.wav"));
        ReadAloudController controller(SessionScope::make());
        controller.speak({QStringLiteral("First")});
        QTRY_VERIFY_WITH_TIMEOUT(player(), 20000);
        QPointer<kv::FakeAudioPlayer> first = player();
        answerWith(QStringLiteral("/audio/speech/2.wav"));
        controller.speak({QStringLiteral("Second")});
        QCOMPARE(controller.phase(), Phase::loading);
        QVERIFY(first);
        // The old player is paused as soon as the new reading starts loading.
        QCOMPARE(first->calls.last(), QStringLiteral("pause"));
        first->finish(); // late report of the old file: ignored
        QTRY_COMPARE_WITH_TIMEOUT(players.size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), Phase::speaking, 20000);
        QCOMPARE(player()->source().path(), QStringLiteral("/audio/speech/2.wav"));
        // `lastSpokenText` follows the newest reading.
        QCOMPARE(controller.lastSpokenText(), std::optional<QString>(QStringLiteral("Second")));
    }

    // The device's report that an earlier reading ended, still on its way when the next reading
    // starts on the device, does not end the next one.
    void aLateEndOfAnEarlierReadingIsIgnored() {
        // One character over the server limit sends the text straight to the device,
        // synchronously.
        const QString longText(ReadAloudController::kMaxServerCharacters + 1, u'a'); // spoken on the device
        ReadAloudController controller(SessionScope::make());
        controller.speak({longText});
        QCOMPARE(controller.phase(), Phase::speaking);
        QCOMPARE(synth->spoken.size(), 1);
        synth->finishCurrent();
        // The "b" prefix makes the second text differ from the first while keeping it over the
        // limit.
        controller.speak({QStringLiteral("b") + longText});
        QCOMPARE(synth->spoken.size(), 2);
        // Everything posted so far is delivered before this.
        bool delivered = false;
        QMetaObject::invokeMethod(
            this, [&] { delivered = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(delivered, 20000);
        QCOMPARE(controller.phase(), Phase::speaking);
        QCOMPARE(coordinator->source(), &controller);

        synth->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), Phase::idle, 20000);
    }

    void playerFailureSpeaksTheSameText() {
        answerWith(QStringLiteral("/audio/speech/1.wav"));
        ReadAloudController controller(SessionScope::make());
        controller.speak({QStringLiteral("Cells divide")});
        QTRY_VERIFY_WITH_TIMEOUT(player(), 20000);
        // When the player fails, the same text is spoken on the device, the failed player is
        // destroyed, and the controller keeps the session.
        player()->fail();
        QTRY_COMPARE_WITH_TIMEOUT(synth->spoken.size(), 1, 20000);
        QCOMPARE(synth->spoken.first().text, QStringLiteral("Cells divide"));
        QCOMPARE(controller.phase(), Phase::speaking);
        QTRY_VERIFY_WITH_TIMEOUT(!player(), 20000);
        QCOMPARE(coordinator->source(), &controller);
    }

    void speedWhilePlayingAndPaused() {
        answerWith(QStringLiteral("/audio/speech/1.wav"));
        ReadAloudController controller(SessionScope::make());
        QSignalSpy speedChanged(&controller, &ReadAloudController::speedChanged);
        controller.speak({QStringLiteral("Speed")});
        QTRY_VERIFY_WITH_TIMEOUT(player(), 20000);
        // The calls are cleared so that only the calls caused by the speed change are compared.
        player()->calls.clear();

        // While playing, the default rate and the current rate both change, the speed is saved to
        // settings, and `speedChanged` fires once.
        controller.setSpeed(PlaybackSpeed::x150); // playing: at once
        QCOMPARE(player()->calls,
                 QStringList({QStringLiteral("defaultRate:1.5"), QStringLiteral("rate:1.5")}));
        QCOMPARE(PlaybackSpeed::load(), PlaybackSpeed(PlaybackSpeed::x150));
        QCOMPARE(controller.device()->speed, PlaybackSpeed(PlaybackSpeed::x150));
        QCOMPARE(speedChanged.size(), 1);

        controller.pause();
        QCOMPARE(controller.phase(), Phase::paused);
        QCOMPARE(nowPlaying->nowPlayingInfo()->playbackRate, std::optional(0.0));
        player()->calls.clear();
        // While paused, only the default rate changes and the rate stays 0, so playback does not
        // resume; `play` then applies 0.75.
        controller.setSpeed(PlaybackSpeed::x075); // paused: the default rate only
        QCOMPARE(player()->calls, QStringList{QStringLiteral("defaultRate:0.75")});
        QCOMPARE(player()->rate(), 0.0);
        controller.play();
        QCOMPARE(player()->rate(), 0.75);
        QCOMPARE(controller.phase(), Phase::speaking);
        QCOMPARE(nowPlaying->nowPlayingInfo()->playbackRate, std::optional(1.0));

        // The desktop's toggle pauses and resumes it.
        QCOMPARE(commands->send(kv::RemoteCommand::togglePlayPause), kv::RemoteCommandStatus::success);
        QCOMPARE(controller.phase(), Phase::paused);
        QCOMPARE(commands->send(kv::RemoteCommand::togglePlayPause), kv::RemoteCommandStatus::success);
        QCOMPARE(controller.phase(), Phase::speaking);
    }

    void deviceSpeechPausesAndKeepsItsRate() {
        backend->on("POST", kSpeak, Reply::empty(500));
        ReadAloudController controller(SessionScope::make());
        controller.speak({QStringLiteral("On the device")});
        QTRY_COMPARE_WITH_TIMEOUT(synth->spoken.size(), 1, 20000);
        // A speed change during device speech leaves the current utterance at the 1× speech rate.
        controller.setSpeed(PlaybackSpeed::x200);
        QCOMPARE(synth->current()->rate, PlaybackSpeed(PlaybackSpeed::x100).speechRate());
        controller.pause();
        QVERIFY(synth->isPaused());
        controller.play();
        QVERIFY(!synth->isPaused());
        // Pause and play map to the synthesiser's pause and continue, in that order.
        QCOMPARE(synth->calls.last(2), QStringList({QStringLiteral("pause"), QStringLiteral("continue")}));
    }

    void anotherSourceStopsIt() {
        answerWith(QStringLiteral("/audio/speech/1.wav"));
        ReadAloudController reader(SessionScope::make());
        ReadAloudController other(SessionScope::make());
        reader.speak({QStringLiteral("Mine")});
        QTRY_VERIFY_WITH_TIMEOUT(player(), 20000);
        QPointer<kv::FakeAudioPlayer> first = player();
        // A second source taking the session stops the first synchronously, and the first player
        // is destroyed later.
        other.speak({QStringLiteral("Theirs")});
        QCOMPARE(reader.phase(), Phase::idle);
        QCOMPARE(coordinator->source(), &other);
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
    }
};

QTEST_MAIN(ReadAloudControllerTest)
#include "tst_readaloudcontroller.moc"
