// Read-aloud end to end: the dev backend's speech endpoint answers a loopback WAV, which the real
// QMediaPlayer adaptor plays to its end (no sound device needed); the device speech is a fake.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "App/Reading/ReadAloudController.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/MediaAudioPlayer.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "Platform/Speech/FakeSpeechSynthesizer.h"
#include "support/DevBackendProcess.h"

#include <QStandardPaths>
#include <QtTest>

namespace {
// Passed to the backend through its environment and then used to sign in, so the two must match.
const QString kPassword = QStringLiteral("read-aloud-test-password");
}

class ReadAloudDevBackendTest : public QObject {
    Q_OBJECT
    kvtest::DevBackendProcess server;
    QPointer<kv::FakeSpeechSynthesizer> synth;

private slots:
    void initTestCase() {
        if (kvtest::DevBackendProcess::programPath().isEmpty())
            QSKIP("dev-backend is not built in this tree");
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
        QProcessEnvironment env;
        env.insert(QStringLiteral("KV_DEV_DEMO_PASSWORD"), kPassword);
        QString error;
        QVERIFY2(server.start(env, &error), qPrintable(error));
        const QString token = server.signIn(QStringLiteral("demo@kestrovanthel.test"), kPassword).token;
        QVERIFY(!token.isEmpty());
        const QUrl base = server.baseUrl();
        setClientFactoryForTesting([base, token] {
            return NetworkKit::APIClient(
                base, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
        });
        kv::SpeechSynthesizer::setFactoryForTesting([this] {
            auto s = std::make_unique<kv::FakeSpeechSynthesizer>();
            synth = s.get();
            return s;
        });
    }
    void cleanupTestCase() {
        setClientFactoryForTesting({});
        kv::SpeechSynthesizer::setFactoryForTesting({});
        AudioSessionCoordinator::setSharedForTesting(nullptr);
    }

    void readsNotesWithTheBackendsVoice() {
        kv::AudioSession session(false);
        kv::RecordingNowPlayingCenter nowPlaying;
        kv::RemoteCommandCenter commands;
        AudioSessionCoordinator coordinator(&session, &nowPlaying, &commands);
        AudioSessionCoordinator::setSharedForTesting(&coordinator);

        ReadAloudController controller(SessionScope::make());
        // The first piece carries HTML markup, which the controller strips before sending.
        controller.speak({QStringLiteral("<p>The cell membrane</p>"), QStringLiteral("Lipids")});
        // Speaking means the backend answered and the file started playing.
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), ReadAloudController::Phase::speaking, 20000);
        QVERIFY(qobject_cast<kv::MediaAudioPlayer*>(controller.player()));
        // While the file plays, the now-playing entry is titled "Reading notes".
        QCOMPARE(nowPlaying.nowPlayingInfo()->title, QStringLiteral("Reading notes"));
        // The dev tone of a short text lasts under a second and a half.
        QTRY_COMPARE_WITH_TIMEOUT(controller.phase(), ReadAloudController::Phase::idle, 20000);
        QVERIFY(synth->spoken.isEmpty()); // the file played; no fallback
        // Once the file has played to its end, the now-playing entry is removed altogether.
        QCOMPARE(nowPlaying.nowPlayingInfo(), std::optional<kv::NowPlayingInfo>());
        AudioSessionCoordinator::setSharedForTesting(nullptr);
    }
};

QTEST_MAIN(ReadAloudDevBackendTest)
#include "tst_readaloud_devbackend.moc"
