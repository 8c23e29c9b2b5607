// Narration end to end against the dev backend: the first request queues a job that the player
// follows to the playlist, played in index order; the second is answered from the backend's
// cache at once; a document still processing cannot be narrated yet. Audio goes to fake queues.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Reading/AudioSessionCoordinator.h"
#include "App/Reading/DocumentNarrationPlayer.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/FakeAudioQueuePlayer.h"
#include "Platform/NowPlaying/NowPlayingCenter.h"
#include "Platform/NowPlaying/RemoteCommandCenter.h"
#include "support/DevBackendProcess.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>

using Phase = DocumentNarrationPlayer::Phase;

namespace {
// The same password is handed to the dev backend through its environment and then used to sign in,
// so the two must stay equal.
const QString kPassword = QStringLiteral("narration-test-password");
}

class NarrationDevBackendTest : public QObject {
    Q_OBJECT
    kvtest::DevBackendProcess server;
    // Each fake queue player the factory creates is appended here; QPointer entries turn null once
    // the player that owns them is destroyed.
    QList<QPointer<kv::FakeAudioQueuePlayer>> players;

    // Loads `documentId` to its end; returns how long it took.
    qint64 load(DocumentNarrationPlayer& player, const QString& documentId) {
        QElapsedTimer timer;
        timer.start();
        kv::TaskHandle task;
        // The lambda captures `player` and `documentId` by reference, which holds only because
        // this function waits for the task before returning.
        task.start([&](std::stop_token st) { return player.load(documentId, st); });
        // Gives the load up to 20 s to finish; on timeout it returns -1, and every caller checks
        // the result with `>= 0`.
        if (!QTest::qWaitFor([&] { return !task.isRunning(); }, 20000))
            return -1;
        return timer.elapsed();
    }

private slots:
    // Skips the whole class when no dev-backend binary is found, before any factory is replaced.
    void initTestCase() {
        if (kvtest::DevBackendProcess::programPath().isEmpty())
            QSKIP("dev-backend is not built in this tree");
        // Test mode together with the organization name sends standard paths and settings to
        // test-only locations.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
        QProcessEnvironment env;
        env.insert(QStringLiteral("KV_DEV_DEMO_PASSWORD"), kPassword);
        // This is read by the backend, and the first load below has to poll its job to completion
        // within the 20 s wait in `load`.
        env.insert(QStringLiteral("KV_DEV_JOB_MS"), QStringLiteral("400"));
        QString error;
        QVERIFY2(server.start(env, &error), qPrintable(error));
        // The token is fetched once here and captured by every client the factory below builds.
        const QString token = server.signIn(QStringLiteral("demo@kestrovanthel.test"), kPassword).token;
        QVERIFY(!token.isEmpty());
        const QUrl base = server.baseUrl();
        // Every API client made from now on points at the dev server, and its token provider
        // returns the captured token on each call.
        setClientFactoryForTesting([base, token] {
            return NetworkKit::APIClient(
                base, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
        });
        // The caller owns each fake player through the unique_ptr; `players` keeps only a watching
        // pointer.
        kv::AudioQueuePlayer::setFactoryForTesting([this](const QList<kv::AudioQueueItem>& items) {
            auto p = std::make_unique<kv::FakeAudioQueuePlayer>(items);
            players.append(p.get());
            return p;
        });
    }
    // Clears both factories and the shared coordinator, since their lambdas capture `this` or
    // point at objects that are already gone.
    void cleanupTestCase() {
        setClientFactoryForTesting({});
        kv::AudioQueuePlayer::setFactoryForTesting({});
        AudioSessionCoordinator::setSharedForTesting(nullptr);
    }

    void narratesAndThenReplaysFromTheCache() {
        kv::AudioSession session(false);
        kv::RecordingNowPlayingCenter nowPlaying;
        kv::RemoteCommandCenter commands;
        AudioSessionCoordinator coordinator(&session, &nowPlaying, &commands);
        AudioSessionCoordinator::setSharedForTesting(&coordinator);

        {
            // The inner block destroys both players before the shared coordinator is cleared.
            DocumentNarrationPlayer first(SessionScope::make());
            // A short poll interval, because this first request goes through a queued job that the
            // player follows.
            first.setPollInterval(std::chrono::milliseconds(100));
            first.setDocumentTitle(QStringLiteral("The Cell Membrane"));
            QVERIFY(load(first, QStringLiteral("doc_bio101_ch3")) >= 0);
            QCOMPARE(first.phase().kind, Phase::playing);
            QCOMPARE(first.totalSegments(), 4);
            QStringList files;
            for (const QUrl& url : first.segmentURLs())
                files.append(url.fileName().section(u'-', -1));
            QCOMPARE(files, QStringList({"0.wav", "1.wav", "2.wav", "3.wav"}));
            // The now-playing artist reports the position in the playlist as part 1 of 4 segments.
            QCOMPARE(nowPlaying.nowPlayingInfo()->artist,
                     std::optional<QString>(QStringLiteral("Part 1 of 4")));
            first.stop();

            // The backend keeps the playlist: the second request is answered at once, without a job.
            DocumentNarrationPlayer again(SessionScope::make());
            again.setPollInterval(std::chrono::seconds(30));
            const qint64 took = load(again, QStringLiteral("doc_bio101_ch3"));
            QVERIFY(took >= 0);
            QCOMPARE(again.phase().kind, Phase::playing);
            // Identical URLs show that the second answer is the cached playlist from the first
            // request.
            QCOMPARE(again.segmentURLs(), first.segmentURLs());
        }
        // Cleared here while `coordinator` is still alive.
        AudioSessionCoordinator::setSharedForTesting(nullptr);
    }

    void documentStillProcessing() {
        kv::AudioSession session(false);
        kv::RecordingNowPlayingCenter nowPlaying;
        kv::RemoteCommandCenter commands;
        AudioSessionCoordinator coordinator(&session, &nowPlaying, &commands);
        AudioSessionCoordinator::setSharedForTesting(&coordinator);
        // The default poll interval is used here, since no playlist is expected.
        DocumentNarrationPlayer player(SessionScope::make());
        QVERIFY(load(player, QStringLiteral("doc_stat200_notes1")) >= 0);
        // The failure carries the user-facing message, and it has to match word for word.
        QCOMPARE(player.phase(),
                 Phase::failure(QStringLiteral("We couldn't prepare this narration. Please try again.")));
    }
};

// QTEST_MAIN supplies main() and runs the private slots in order; the moc include at the end is
// needed because Q_OBJECT is in a .cpp file.
QTEST_MAIN(NarrationDevBackendTest)
#include "tst_narration_devbackend.moc"
