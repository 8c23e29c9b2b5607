// The narration player against a loopback backend with fake queue players: what it asks for, how
// it follows the job, which texts failures end in, what plays in which order, the Now Playing
// entry, cancellation, and playback (segment ends, progress, replay, speed, remote commands).
#include "App/Core/SessionScope.h"
#include "App/Reading/DocumentNarrationPlayer.h"
#include "NarrationRig.h"
#include "NetworkKit/APIError.h"
#include "support/LogCapture.h"

#include <QtTest>

#include <cmath>
#include <limits>

using kvtest::Reply;
using narration::kJob;
using narration::kSubmit;
using NetworkKit::APIError;
using Phase = DocumentNarrationPlayer::Phase;
using JobError = DocumentNarrationPlayer::NarrationJobError;
using StudyKit::PlaybackSpeed;

// Exercises DocumentNarrationPlayer against a loopback backend and fake audio queue players
// supplied by narration::Rig. The rig is reset before each test. Each test builds a player,
// scripts the backend's submit and job replies, and drives load() through the cancellable Loading
// task. It then checks the requests sent, the queue player's recorded calls, the coordinator's
// source and the Now Playing entry. The metatype declaration lets QFETCH carry a
// std::exception_ptr in the errorMessages data rows.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {
// Log category whose lines LogCapture collects; a failed load is expected to write exactly one
// critical line here.
const QString kLogCategory = QStringLiteral("com.kestrovanthel.app.DocNarration");
const QString kNotReady = QStringLiteral("This document isn't ready to narrate yet.");
// Expected for a 404, whether it comes as a server status or appears inside a failed job's error
// text.
const QString kNotReadyYet =
    QStringLiteral("This document isn't ready to narrate yet. Try again once it finishes processing.");
// Expected for a failed job whose error text has no 404 in it, or has no text at all.
const QString kCouldntGenerate = QStringLiteral("We couldn't generate the narration. Please try again.");

// Builds a job status reply with the fixed id j1; result and error are added only when given, so
// job("complete") is a completed job with no result.
QJsonObject job(const QString& status, const std::optional<QJsonObject>& result = {},
                const std::optional<QString>& error = {}) {
    QJsonObject o{{"job_id", "j1"}, {"status", status}};
    if (result)
        o.insert("result", *result);
    if (error)
        o.insert("error", *error);
    return o;
}

// Runs load() in a task the test can cancel.
struct Loading {
    // The lambda in start() captures the player by reference, so the player must outlive the task;
    // loadToEnd waits for the task to stop before returning.
    kv::TaskHandle task;
    void start(DocumentNarrationPlayer& player) {
        task.start([&player](std::stop_token st) { return player.load(QStringLiteral("doc-1"), st); });
    }
};
} // namespace

class DocumentNarrationPlayerTest : public QObject {
    Q_OBJECT
    narration::Rig rig;

    // Loads doc-1 to its end (or until the phase leaves loading).
    void loadToEnd(DocumentNarrationPlayer& player) {
        Loading loading;
        loading.start(player);
        // Waits up to 20 s for load() to return, whether it ends in playing or in a failure.
        QTRY_VERIFY_WITH_TIMEOUT(!loading.task.isRunning(), 20000);
    }
    // A player playing `count` segments.
    void startPlaying(DocumentNarrationPlayer& player, int count) {
        // Scripts the submit reply as a ready playlist, so load() plays at once without polling
        // any job.
        rig.answerSubmit(rig.playlist(count));
        loadToEnd(player);
        QCOMPARE(player.phase().kind, Phase::playing);
    }

private slots:
    void initTestCase() { narration::Rig::setUpOnce(); }
    void cleanupTestCase() { narration::Rig::tearDownOnce(); }
    // Clears the backend's routes and recorded requests, the fake players and the Now Playing
    // state, so no test sees another's traffic.
    void init() { rig.reset(); }

    void errorMessages_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("job without audio")
            << std::make_exception_ptr(JobError(JobError::malformed))
            << "The narration finished but returned no audio. Please try again.";
        QTest::newRow("job timed out")
            << std::make_exception_ptr(JobError(JobError::timedOut))
            << "This is taking longer than expected. Please try again in a moment.";
        // A 404 inside a failed job's text maps to the same message as a server 404.
        QTest::newRow("job failed, 404 in its text")
            << std::make_exception_ptr(JobError(JobError::failed, QStringLiteral("source returned 404")))
            << kNotReadyYet;
        QTest::newRow("job failed, other text")
            << std::make_exception_ptr(JobError(JobError::failed, QStringLiteral("voice crashed")))
            << kCouldntGenerate;
        QTest::newRow("job failed, no text")
            << std::make_exception_ptr(JobError(JobError::failed)) << kCouldntGenerate;
        QTest::newRow("401") << std::make_exception_ptr(APIError::unauthorized())
                             << "Your session has expired. Please sign in again.";
        QTest::newRow("transport") << std::make_exception_ptr(APIError::transport(QStringLiteral("refused")))
                                   << "Couldn't reach the server. Check your connection and try again.";
        QTest::newRow("decoding") << std::make_exception_ptr(APIError::decoding(QStringLiteral("bad")))
                                  << "Something went wrong preparing the narration. Please try again.";
        QTest::newRow("429") << std::make_exception_ptr(APIError::server(429))
                             << "You're going a little fast. Please wait a moment and try again.";
        // The server's body text must not reach the message; only the status decides it.
        QTest::newRow("404, body never shown")
            << std::make_exception_ptr(APIError::server(404, QStringLiteral("secret detail")))
            << kNotReadyYet;
        QTest::newRow("503")
            << std::make_exception_ptr(APIError::server(503))
            << "The narration service is temporarily unavailable. Please try again in a moment.";
        QTest::newRow("409") << std::make_exception_ptr(APIError::server(409))
                             << "We couldn't prepare this narration. Please try again.";
        // Any exception that is neither a job error nor an API error falls back to the generic
        // text.
        QTest::newRow("any other error") << std::make_exception_ptr(std::runtime_error("boom"))
                                         << "Something went wrong. Please try again.";
    }
    void errorMessages() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        QCOMPARE(DocumentNarrationPlayer::errorMessage(error), text);
    }

    // A ready playlist plays at once, sorted, with only the addresses the app may fetch.
    void readyPlaylistPlays() {
        // Segments arrive out of order, and three of them carry addresses that must be dropped: a
        // file URL, a string that isn't a URL, and a plain http address. Only indices 0 to 2
        // should reach the queue, sorted by index.
        const QJsonArray segments{rig.segment(2),
                                  rig.segment(0),
                                  rig.segment(1),
                                  rig.segment(3, QStringLiteral("file:///etc/passwd")),
                                  rig.segment(4, QStringLiteral("not a url")),
                                  rig.segment(5, QStringLiteral("http://example.com/a.mp3"))};
        rig.answerSubmit(narration::Rig::playlistOf(segments));
        // A stored speed of 1.25 should be applied as the queue's default rate before play starts,
        // as the calls check shows.
        QSettings().setValue(PlaybackSpeed::storageKey, 1.25);
        DocumentNarrationPlayer player(SessionScope::make());
        player.setDocumentTitle(QStringLiteral("The Cell Membrane"));
        loadToEnd(player);

        QCOMPARE(player.phase().kind, Phase::playing);
        const auto sent = rig.backend->requestsTo(kSubmit);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // The submit is a POST with an empty JSON object as its body; a ready answer needs no job
        // polling.
        QCOMPARE(sent.first().body, QByteArray("{}"));
        QVERIFY(rig.backend->requestsTo(kJob).isEmpty());
        QCOMPARE(rig.players.size(), 1);
        QStringList played;
        for (const kv::AudioQueueItem& item : rig.player()->items())
            played.append(item.url().path());
        QCOMPARE(played, QStringList({"/audio/0.wav", "/audio/1.wav", "/audio/2.wav"}));
        QCOMPARE(player.totalSegments(), 3);
        QCOMPARE(player.provider(), QStringLiteral("dev-tone"));
        QCOMPARE(rig.player()->calls, QStringList({"defaultRate:1.25", "play"}));
        QCOMPARE(rig.coordinator->source(), &player);
        const auto entry = rig.nowPlaying->nowPlayingInfo();
        QVERIFY(entry);
        QCOMPARE(entry->title, QStringLiteral("The Cell Membrane"));
        QCOMPARE(entry->artist, std::optional<QString>(QStringLiteral("Part 1 of 3")));
        // The Now Playing entry reports a rate of 1.0 here even though the stored speed is 1.25.
        QCOMPARE(entry->playbackRate, std::optional<double>(1.0));
    }

    void nowPlayingTitleAndArtist_data() {
        QTest::addColumn<int>("segments");
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("artist"); // empty: none
        // With no document title set, the fallback title is used; with a single segment no "Part"
        // artist is shown.
        QTest::newRow("one segment, untitled") << 1 << false << "Document narration"
                                               << "";
        QTest::newRow("two segments") << 2 << true << "Notes"
                                      << "Part 1 of 2";
    }
    void nowPlayingTitleAndArtist() {
        QFETCH(int, segments);
        QFETCH(bool, titled);
        QFETCH(QString, title);
        QFETCH(QString, artist);
        DocumentNarrationPlayer player(SessionScope::make());
        if (titled)
            player.setDocumentTitle(title);
        startPlaying(player, segments);
        QCOMPARE(player.title(), title);
        QCOMPARE(player.artist().value_or(QString()), artist);
        QCOMPARE(rig.nowPlaying->nowPlayingInfo()->artist.value_or(QString()), artist);
    }

    // What a load ends in, from the backend's answers.
    void loadOutcomes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        // Job replies served in order to successive polls; an empty object in the list stands for
        // a completed job with a two-segment playlist.
        QTest::addColumn<QList<QJsonObject>>("jobs");
        QTest::addColumn<QString>("failure"); // empty: plays
        QTest::addColumn<bool>("logged");
        // A submit answer that names a job instead of segments, so the player starts polling.
        const QByteArray queued = R"({"job_id":"j1","status":"queued"})";
        // An empty object gives a plain protocol message and is not logged, unlike the decoding
        // failure in the next row.
        QTest::newRow("empty answer") << QByteArray("{}") << 200 << QList<QJsonObject>()
                                      << "Unexpected response from the server." << false;
        QTest::newRow("segments of the wrong kind")
            << QByteArray(R"({"segments":"x"})") << 200 << QList<QJsonObject>()
            << "Something went wrong preparing the narration. Please try again." << true;
        // Every segment is dropped for its address, which leaves nothing to play and ends in the
        // not-ready text without a log line.
        QTest::newRow("no usable segment")
            << QJsonDocument(
                   narration::Rig::playlistOf({QJsonObject{{"index", 0}, {"url", "file:///etc/passwd"}},
                                               QJsonObject{{"index", 1}, {"url", "not a url"}}}))
                   .toJson(QJsonDocument::Compact)
            << 200 << QList<QJsonObject>() << kNotReady << false;
        QTest::newRow("still processing (409)")
            << QByteArray(R"({"detail":"still processing"})") << 409 << QList<QJsonObject>()
            << "We couldn't prepare this narration. Please try again." << true;
        QTest::newRow("job failed, 404")
            << queued << 200 << QList<QJsonObject>{job("failed", {}, QStringLiteral("upstream 404"))}
            << kNotReadyYet << true;
        // The job is polled twice: once while processing and once when it fails without error
        // text.
        QTest::newRow("job failed, no text")
            << queued << 200 << QList<QJsonObject>{job("processing"), job("failed")} << kCouldntGenerate
            << true;
        QTest::newRow("job complete without result")
            << queued << 200 << QList<QJsonObject>{job("complete")}
            << "The narration finished but returned no audio. Please try again." << true;
        QTest::newRow("job completes")
            << queued << 200 << QList<QJsonObject>{job("queued"), job("processing"), QJsonObject()} << ""
            << false;
    }
    void loadOutcomes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QList<QJsonObject>, jobs);
        QFETCH(QString, failure);
        QFETCH(bool, logged);
        rig.backend->on("POST", kSubmit, Reply::json(answer, status));
        QList<Reply> replies;
        for (const QJsonObject& j : jobs)
            replies.append(Reply::json(QJsonDocument(j.isEmpty() ? job("complete", rig.playlist(2)) : j)));
        if (!replies.isEmpty())
            rig.backend->onSequence("GET", kJob, replies);

        LogCapture log;
        DocumentNarrationPlayer player(SessionScope::make());
        // A 1 ms poll interval keeps the job-polling rows fast.
        player.setPollInterval(std::chrono::milliseconds(1));
        loadToEnd(player);

        if (failure.isEmpty()) {
            QCOMPARE(player.phase().kind, Phase::playing);
            QCOMPARE(player.totalSegments(), 2);
        } else {
            QCOMPARE(player.phase(), Phase::failure(failure));
            QVERIFY(!rig.player());
        }
        // Each scripted job reply should be used by exactly one poll, with no extra checks after
        // the job ends; rows without jobs expect no polls.
        QCOMPARE(rig.backend->requestsTo(kJob).size(), jobs.size());
        const auto lines = log.linesIn(kLogCategory);
        QCOMPARE(lines.size(), logged ? 1 : 0);
        if (logged) {
            QCOMPARE(lines.first().type, QtCriticalMsg);
            QVERIFY2(lines.first().message.startsWith(QStringLiteral("narration failed: ")),
                     qPrintable(lines.first().message));
        }
    }

    void stuckJobTimesOutAfterNinetyChecks() {
        rig.answerSubmit(QJsonObject{{"job_id", "j1"}, {"status", "queued"}});
        // Every poll answers "processing", so the job never ends.
        rig.backend->on("GET", kJob, Reply::json(QJsonDocument(job("processing"))));
        DocumentNarrationPlayer player(SessionScope::make());
        player.setPollInterval(std::chrono::milliseconds(1));
        loadToEnd(player);
        // The player gives up after exactly 90 polls and then shows the timed-out text.
        QCOMPARE(rig.backend->requestsTo(kJob).size(), 90);
        QCOMPARE(player.phase(), Phase::failure(QStringLiteral(
                                     "This is taking longer than expected. Please try again in a moment.")));
    }

    // Leaving while waiting for the job's next check or for an answer: nothing changes, nothing
    // more is asked, nothing is logged.
    void cancellation_data() {
        QTest::addColumn<bool>("duringSleep");
        QTest::newRow("during the pause between checks") << true;
        QTest::newRow("during a slow answer") << false;
    }
    void cancellation() {
        QFETCH(bool, duringSleep);
        if (duringSleep) {
            rig.answerSubmit(QJsonObject{{"job_id", "j1"}, {"status", "queued"}});
            rig.backend->on("GET", kJob, Reply::json(QJsonDocument(job("processing"))));
        } else {
            // The ready playlist is delayed by 1500 ms, so the cancel lands while the submit is
            // still unanswered.
            rig.answerSubmit(rig.playlist(2), 200, 1500);
        }
        LogCapture log;
        DocumentNarrationPlayer player(SessionScope::make());
        // A 400 ms poll interval leaves a window after the first job check in which to cancel.
        player.setPollInterval(std::chrono::milliseconds(400));
        Loading loading;
        loading.start(player);
        if (duringSleep)
            QTRY_COMPARE_WITH_TIMEOUT(rig.backend->requestsTo(kJob).size(), 1, 20000);
        else
            QTRY_COMPARE_WITH_TIMEOUT(rig.backend->requestsTo(kSubmit).size(), 1, 20000);
        const qsizetype before = rig.backend->requests().size();
        loading.task.cancel();
        // Waits past the point where the next poll (400 ms) or the delayed answer (1500 ms) would
        // have landed, to show that neither has any effect.
        QTest::qWait(duringSleep ? 700 : 1800);
        // After cancelling, the phase stays at loading instead of moving to a failure.
        QCOMPARE(player.phase().kind, Phase::loading);
        QCOMPARE(rig.backend->requests().size(), before);
        QVERIFY(!rig.player());
        QVERIFY(log.linesIn(kLogCategory).isEmpty());
    }

    void segmentEndsAdvanceToFinished() {
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 3);
        // Each finished segment moves the index on by one and updates the artist to the next part.
        rig.player()->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentIndex(), 1, 20000);
        QCOMPARE(rig.nowPlaying->nowPlayingInfo()->artist,
                 std::optional<QString>(QStringLiteral("Part 2 of 3")));
        rig.player()->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentIndex(), 2, 20000);
        rig.player()->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(player.phase().kind, Phase::finished, 20000);
        // On finishing, the index stays on the last segment and both the item progress and the
        // overall progress read 1.0.
        QCOMPARE(player.currentIndex(), 2);
        QCOMPARE(player.itemProgress(), 1.0);
        QCOMPARE(player.progress(), 1.0);
    }

    // A segment that cannot be played counts as ended: the narration moves on and finishes.
    void deadSegmentMovesOn() {
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 2);
        // A failed item is handled like a finished one: the index advances and the phase stays
        // playing.
        rig.player()->failCurrent(QStringLiteral("404"));
        QTRY_COMPARE_WITH_TIMEOUT(player.currentIndex(), 1, 20000);
        QCOMPARE(player.phase().kind, Phase::playing);
        rig.player()->failCurrent(QStringLiteral("not audio"));
        QTRY_COMPARE_WITH_TIMEOUT(player.phase().kind, Phase::finished, 20000);
    }

    void foreignItemEndIsIgnored() {
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 3);
        // A second queue with the same URL finishing its item must not advance this player; the
        // player tells its own queue's item ends apart from others with the same URL.
        kv::FakeAudioQueuePlayer other({kv::AudioQueueItem(rig.player()->items().first().url())});
        other.finishCurrent();
        // Gives any queued signal from the other queue time to arrive before the index is checked.
        QTest::qWait(20);
        QCOMPARE(player.currentIndex(), 0);
        // An item end that carries no item is ignored as well.
        player.handleItemEnd(std::nullopt);
        QCOMPARE(player.currentIndex(), 0);
        QCOMPARE(player.phase().kind, Phase::playing);
    }

    void progressTicks_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("itemProgress"); // -1: unchanged
        QTest::newRow("half of a 10 s segment") << 10.0 << 0.5;
        QTest::newRow("past the end") << 4.0 << 1.0;
        // A zero, NaN or infinite duration gives no usable fraction, so the item progress stays 0
        // and no Now Playing update is pushed.
        QTest::newRow("zero") << 0.0 << -1.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << -1.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << -1.0;
    }
    void progressTicks() {
        QFETCH(double, duration);
        QFETCH(double, itemProgress);
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 4);
        // Moves to segment 1 of 4 first, so overall progress is (1 + item)/4. For example, 5 s of
        // 10 s gives 0.5 and an overall 0.375, and 5 s of 4 s is clamped to 1.0, giving 0.5.
        rig.player()->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(player.currentIndex(), 1, 20000);
        // Counts the Now Playing updates so far, so the invalid-duration rows can show that the
        // tick added none.
        const qsizetype entries = rig.nowPlaying->history.size();
        rig.player()->duration = duration;
        rig.player()->time = 5;
        rig.player()->tick();
        if (itemProgress < 0) {
            QCOMPARE(player.itemProgress(), 0.0);
            QCOMPARE(rig.nowPlaying->history.size(), entries);
            return;
        }
        QCOMPARE(player.itemProgress(), itemProgress);
        QCOMPARE(player.progress(), (1 + itemProgress) / 4);
        QCOMPARE(rig.nowPlaying->nowPlayingInfo()->elapsedPlaybackTime, std::optional<double>(5));
        QCOMPARE(rig.nowPlaying->nowPlayingInfo()->playbackDuration, std::optional<double>(duration));
    }

    void progressWithoutSegmentsIsZero() {
        DocumentNarrationPlayer player(SessionScope::make());
        // With no segments loaded, progress is 0 rather than a division by a zero total.
        QCOMPARE(player.progress(), 0.0);
    }

    void replayAfterFinishing() {
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 2);
        const QList<kv::AudioQueueItem> first = player.items();
        rig.player()->finishCurrent();
        rig.player()->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(player.phase().kind, Phase::finished, 20000);
        // Toggling in the finished phase replays: it starts from segment 0 with zero progress on a
        // fresh queue player.
        player.togglePlayPause();
        QCOMPARE(player.phase().kind, Phase::playing);
        QCOMPARE(player.currentIndex(), 0);
        QCOMPARE(player.itemProgress(), 0.0);
        // Replay creates a second fake player, and the first one has been destroyed.
        QCOMPARE(rig.players.size(), 2);
        QVERIFY(!rig.players.first()); // the first queue was released
        QCOMPARE(player.items().size(), 2);
        // The new queue items are new objects with the same URLs as the old ones.
        QVERIFY(player.items().first() != first.first());
        QCOMPARE(rig.player()->items().first().url(), first.first().url());
    }

    void togglePausesAndResumes() {
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 2);
        player.togglePlayPause();
        QCOMPARE(player.phase().kind, Phase::paused);
        // Pausing sets the queue rate to 0 and the Now Playing rate to 0; resuming reports 1.0
        // again.
        QCOMPARE(rig.player()->rate(), 0.0);
        QCOMPARE(rig.nowPlaying->nowPlayingInfo()->playbackRate, std::optional<double>(0.0));
        player.togglePlayPause();
        QCOMPARE(player.phase().kind, Phase::playing);
        QCOMPARE(rig.nowPlaying->nowPlayingInfo()->playbackRate, std::optional<double>(1.0));
    }

    void speedChange_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("while playing") << false;
        QTest::newRow("while paused") << true;
    }
    void speedChange() {
        QFETCH(bool, paused);
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 2);
        if (paused)
            player.togglePlayPause();
        // Clears the recorded calls so that only the calls caused by the speed change are
        // compared.
        rig.player()->calls.clear();
        player.setSpeed(PlaybackSpeed::x150);
        QCOMPARE(player.speed(), PlaybackSpeed(PlaybackSpeed::x150));
        // The chosen speed is stored in settings under the same key readyPlaylistPlays seeds.
        QCOMPARE(QSettings().value(PlaybackSpeed::storageKey).toDouble(), 1.5);
        if (paused) {
            // While paused, only the default rate changes, and the queue stays at rate 0 until it
            // is resumed.
            QCOMPARE(rig.player()->calls, QStringList({"defaultRate:1.5"}));
            QCOMPARE(rig.player()->rate(), 0.0);
            player.togglePlayPause();
        } else {
            QCOMPARE(rig.player()->calls, QStringList({"defaultRate:1.5", "rate:1.5"}));
        }
        QCOMPARE(rig.player()->rate(), 1.5);
    }

    // The desktop's media controls drive the current narration, but never restart a finished one.
    void remoteCommands() {
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 1);
        // Commands are sent through the rig's remote command centre, as the desktop media keys
        // would send them.
        QCOMPARE(rig.commands->send(kv::RemoteCommand::togglePlayPause), kv::RemoteCommandStatus::success);
        QCOMPARE(player.phase().kind, Phase::paused);
        QCOMPARE(rig.commands->send(kv::RemoteCommand::play), kv::RemoteCommandStatus::success);
        QCOMPARE(player.phase().kind, Phase::playing);
        rig.player()->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(player.phase().kind, Phase::finished, 20000);
        rig.player()->calls.clear();
        // Play after the narration has finished changes nothing and makes no call on the queue, so
        // a finished narration is not restarted.
        rig.commands->send(kv::RemoteCommand::play);
        QCOMPARE(player.phase().kind, Phase::finished);
        QVERIFY(rig.player()->calls.isEmpty());

        DocumentNarrationPlayer loading(SessionScope::make());
        // Pausing a player that never loaded leaves it in the loading phase.
        loading.pause();
        QCOMPARE(loading.phase().kind, Phase::loading);
    }

    void stopReleasesTheAudio() {
        DocumentNarrationPlayer player(SessionScope::make());
        startPlaying(player, 3);
        // One time observer is registered while playing; stop() must destroy the queue along with
        // it.
        QCOMPARE(rig.player()->timeObserverCount(), 1);
        QPointer<kv::FakeAudioQueuePlayer> queue = rig.player();
        // stop() releases the queue, the items, the coordinator's source and the Now Playing
        // entry.
        player.stop();
        QVERIFY(!queue);
        QVERIFY(!player.player());
        QVERIFY(player.items().isEmpty());
        QCOMPARE(rig.coordinator->source(), nullptr);
        QCOMPARE(rig.nowPlaying->nowPlayingInfo(), std::optional<kv::NowPlayingInfo>());
        // What was shown stays.
        QCOMPARE(player.phase().kind, Phase::playing);
        QCOMPARE(player.totalSegments(), 3);
        QCOMPARE(player.segmentURLs().size(), 3);
    }
};

// Runs without a GUI, since only the player and its fakes are exercised.
QTEST_GUILESS_MAIN(DocumentNarrationPlayerTest)
#include "tst_documentnarrationplayer.moc"
