// Generation jobs: answer shapes and the polling loop against a loopback server.
#include "NetworkKit/Jobs.h"
#include "support/FakeBackend.h"

#include <QScopeGuard>
#include <QTest>

using namespace NetworkKit;
using kvtest::FakeBackend;
using kvtest::Reply;

namespace jobs_test {
// A minimal result type; BOOST_DESCRIBE_CLASS lists summary so the codec can find that member.
struct Notes {
    QString summary;
    BOOST_DESCRIBE_CLASS(Notes, (), (summary), (), ())
};
} // namespace jobs_test
using jobs_test::Notes;

namespace {
// Status body for job "j 1?", whose space and question mark must both be encoded in the path;
// extra must begin with a comma, since it follows the closing quote of status.
QByteArray statusBody(const QString& status, const QByteArray& extra = {}) {
    return R"({"job_id":"j 1?","user_id":"u1","job_type":"notes","created_at":"2026-01-01T00:00:00Z","status":")" +
           status.toUtf8() + "\"" + extra + "}";
}
// The decoded path the fake backend matches; on the wire it arrives as /api/jobs/j%201%3F.
const QString kJobPath = QStringLiteral("/api/jobs/j 1?");

APIClient clientFor(const FakeBackend& backend) {
    // The token provider yields no token.
    return APIClient(backend.baseUrl(), []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
}

// Runs the task and returns the APIError's description, filling *status when asked; "<no error>"
// comes back when nothing was thrown, so a text comparison fails visibly.
template <typename Fn>
QString errorText(Fn&& fn, int* status = nullptr) {
    try {
        kvtest::runTask(fn);
    } catch (const APIError& e) {
        if (status) *status = e.status();
        return e.errorDescription();
    }
    return QStringLiteral("<no error>");
}
} // namespace

class JobsTest : public QObject {
    Q_OBJECT
private slots:
    // Only the exact lowercase status "queued" together with a job_type marks an enqueued job; any
    // other shape is decoded as the inline result.
    void inlineOrEnqueued_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("enqueued");
        QTest::newRow("queued job") << R"({"job_id":"j","status":"queued","job_type":"t","summary":"s"})"_qba << true;
        QTest::newRow("processing is inline") << R"({"job_id":"j","status":"processing","job_type":"t","summary":"s"})"_qba << false;
        QTest::newRow("capitalised status is inline") << R"({"job_id":"j","status":"Queued","job_type":"t","summary":"s"})"_qba << false;
        QTest::newRow("missing job_type is inline") << R"({"job_id":"j","status":"queued","summary":"s"})"_qba << false;
        QTest::newRow("plain result") << R"({"summary":"s"})"_qba << false;
    }
    void inlineOrEnqueued() {
        QFETCH(QByteArray, body);
        QFETCH(bool, enqueued);
        const auto answer = decodeJson<InlineOrEnqueued<Notes>>(body);
        QCOMPARE(!answer.isInline(), enqueued);
        if (enqueued)
            QCOMPARE(answer.enqueued()->jobId, QStringLiteral("j"));
        else
            QCOMPARE(answer.inlineResult()->summary, QStringLiteral("s"));
    }
    void inlineOrEnqueuedFailsWithTheResultError() {
        // Without a job_type the body is taken as an inline Notes, which has no summary, so
        // decoding throws.
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeJson<InlineOrEnqueued<Notes>>(R"({"job_id":"j","status":"done"})"_qba));
    }

    void completeAtOnce() {
        FakeBackend backend;
        backend.on("GET", kJobPath, Reply::json(statusBody("complete", R"(,"result":{"summary":"done"})")));
        QList<GenerationJobStatus> seen;
        // A pause between polls of four minutes: had one been taken, runTask would have given up.
        const Notes n = kvtest::runTask([&] {
            return JobsAPI(clientFor(backend))
                .poll<Notes>(QStringLiteral("j 1?"), 240, 600, [&](GenerationJobStatus s) { seen << s; });
        });
        QCOMPARE(n.summary, QStringLiteral("done"));
        QCOMPARE(seen, QList<GenerationJobStatus>{GenerationJobStatus::complete});
        // The id is one encoded path segment.
        QCOMPARE(backend.requests().at(0).rawPath, "/api/jobs/j%201%3F"_qba);
    }

    void queuedThenComplete() {
        FakeBackend backend;
        // Replies are served in turn: queued, processing, a 500, then complete; the 500 neither
        // ends the poll nor adds a status callback.
        backend.onSequence("GET", kJobPath,
                           {Reply::json(statusBody("queued")), Reply::json(statusBody("processing")),
                            Reply::json("oops", 500), Reply::json(statusBody("complete", R"(,"result":{"summary":"ok"})"))});
        QList<GenerationJobStatus> seen;
        const Notes n = kvtest::runTask([&] {
            // Polls every 0.05 s with a 10 s limit, ample for four polls.
            return JobsAPI(clientFor(backend)).poll<Notes>(QStringLiteral("j 1?"), 0.05, 10, [&](GenerationJobStatus s) { seen << s; });
        });
        QCOMPARE(n.summary, QStringLiteral("ok"));
        QCOMPARE(seen, (QList<GenerationJobStatus>{GenerationJobStatus::queued, GenerationJobStatus::processing,
                                                   GenerationJobStatus::complete}));
        // One request per reply, the failed one included.
        QCOMPARE(backend.requests().size(), 4);
    }

    // Failures come back as 500 and running out of time as 504; an empty error string stays empty,
    // while a missing one falls back to "Generation job failed".
    void endings_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("failed with error") << statusBody("failed", R"(,"error":"Model overloaded")") << 500
                                           << "Request failed (500). Model overloaded";
        QTest::newRow("failed with empty error") << statusBody("failed", R"(,"error":"")") << 500 << "Request failed (500). ";
        QTest::newRow("failed without error") << statusBody("failed") << 500 << "Request failed (500). Generation job failed";
        QTest::newRow("complete without result") << statusBody("complete", R"(,"result":null)") << 500
                                                 << "Request failed (500). Generation job j 1? completed without a result";
        // The 0.3 s limit is shown as 0s because the seconds are truncated.
        QTest::newRow("stays queued") << statusBody("queued") << 504
                                      << "Request failed (504). Generation job j 1? did not finish within 0s (last status: queued)";
        QTest::newRow("stays processing") << statusBody("processing") << 504
                                          << "Request failed (504). Generation job j 1? did not finish within 0s (last status: processing)";
    }
    void endings() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, text);
        FakeBackend backend;
        backend.on("GET", kJobPath, Reply::json(body));
        int got = 0;
        // Polls every 0.05 s and gives up after 0.3 s.
        QCOMPARE(errorText([&] { return JobsAPI(clientFor(backend)).poll<Notes>(QStringLiteral("j 1?"), 0.05, 0.3); }, &got), text);
        QCOMPARE(got, status);
    }

    void timeoutTextTruncatesSeconds() {
        // 90.9 s is shown as 90s, and the "%2" inside the job id is printed as it stands, not
        // taken as a placeholder.
        QCOMPARE(JobsAPI::timeoutText(QStringLiteral("j%2"), 90.9, GenerationJobStatus::queued),
                 QStringLiteral("Generation job j%2 did not finish within 90s (last status: queued)"));
    }

    void fetchErrorAtTheDeadlineIsThrownAsIs_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("prefix");
        // Each body fails to decode as a job status: an unknown status, a missing user_id, or a
        // summary given as a number.
        QTest::newRow("unknown status") << statusBody("done") << "Couldn't read the server response: ";
        QTest::newRow("missing user_id") << R"({"job_id":"j","job_type":"t","created_at":"x","status":"queued"})"_qba
                                         << "Couldn't read the server response: ";
        QTest::newRow("result of the wrong shape") << statusBody("complete", R"(,"result":{"summary":3})")
                                                   << "Couldn't read the server response: ";
    }
    void fetchErrorAtTheDeadlineIsThrownAsIs() {
        QFETCH(QByteArray, body);
        QFETCH(QString, prefix);
        FakeBackend backend;
        // Each fetch takes a tenth of a second on the app's clock, however long it takes here.
        QDateTime now = QDateTime::currentDateTimeUtc();
        kv::Clock::setForTesting([&now] { return now; });
        // The guard puts the real clock back even when a failed check leaves the slot early.
        const auto restoreClock = qScopeGuard([] { kv::Clock::setForTesting({}); });
        backend.onHandler("GET", kJobPath, [&](const kvtest::RecordedRequest&) {
            now = now.addMSecs(100);
            return Reply::json(body);
        });
        // On the app's clock with a 0.25 s limit the fetches end at 0.1, 0.2 and 0.3 s; the first
        // two decoding errors are retried, the third lands past the deadline and is thrown in
        // place of a timeout.
        const QString text = errorText([&] { return JobsAPI(clientFor(backend)).poll<Notes>(QStringLiteral("j 1?"), 0.05, 0.25); });
        QVERIFY2(text.startsWith(prefix), qPrintable(text));
        QCOMPARE(backend.requests().size(), 3); // retried until the deadline
    }

    void cancelledPollStops() {
        FakeBackend backend;
        std::stop_source stop;
        // The stop comes while the second poll is on the wire.
        backend.onHandler("GET", kJobPath, [&](const kvtest::RecordedRequest&) {
            // The stop is requested inside the second request's handler, so that fetch still gets
            // its queued answer.
            if (backend.requests().size() == 2)
                stop.request_stop();
            return Reply::json(statusBody("queued"));
        });
        QVERIFY_THROWS_EXCEPTION(kv::Cancelled, kvtest::runTask([&] {
            // No callback and a 240 s limit, so only the stop token can end this poll.
            return JobsAPI(clientFor(backend)).poll<Notes>(QStringLiteral("j 1?"), 0.05, 240, {}, stop.get_token());
        }));
        // The poll has ended (its task is done), so nothing more can be sent.
        QCOMPARE(backend.requests().size(), 2);
    }

    void resolveFollowsAQueuedAnswer() {
        FakeBackend backend;
        backend.on("GET", kJobPath, Reply::json(statusBody("complete", R"(,"result":{"summary":"later"})")));
        // resolve takes the job id "j 1?" from the queued announcement, polls that job and returns
        // its result.
        const auto answer = decodeJson<InlineOrEnqueued<Notes>>(R"({"job_id":"j 1?","status":"queued","job_type":"notes"})"_qba);
        const Notes n = kvtest::runTask([&] { return JobsAPI(clientFor(backend)).resolve<Notes>(answer); });
        QCOMPARE(n.summary, QStringLiteral("later"));
    }
};

QTEST_GUILESS_MAIN(JobsTest)
#include "tst_jobs.moc"
