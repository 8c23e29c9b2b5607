// The backend client against servers that misbehave on the wire: silence, answers cut off after
// the status line or mid-body, bytes that trickle in, redirects that eat the time limit. Runs
// on a raw loopback server with the client's limits shortened.
#include "NetworkKit/APIClient.h"
#include "support/ApiErrors.h"
#include "support/RawHttpServer.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>

using namespace NetworkKit;
using namespace std::chrono_literals;
using kvtest::RawAction;
using kvtest::RawHttpServer;

namespace transfers_test {
struct Course {
    QString courseId;
    QString name;
    BOOST_DESCRIBE_CLASS(Course, (), (courseId, name), (), ())
};
} // namespace transfers_test
using namespace transfers_test;

Q_DECLARE_METATYPE(RawAction)

namespace {
const QByteArray kCourse = R"({"course_id":"c1","name":"Biology"})";
const QString kTimedOut = QStringLiteral("Network error: The request timed out.");
constexpr auto kInactivity = 400ms;
constexpr auto kPause = 150ms;

APIClient clientFor(const RawHttpServer& server, APIClient::Timeouts limits = {kInactivity, 30s, kPause}) {
    return APIClient(
        server.baseUrl(), []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); },
        limits);
}

QCoro::Task<Course> call(const APIClient& client, const QByteArray& method, std::stop_token st = {}) {
    if (method == "GET")
        return client.get<Course>(QStringLiteral("/c"), st);
    if (method == "POST")
        return client.post<Course>(QStringLiteral("/c"), EmptyBody{}, st);
    if (method == "PUT")
        return client.put<Course>(QStringLiteral("/c"), EmptyBody{}, st);
    return client.del<Course>(QStringLiteral("/c"), st);
}

using kvtest::apiErrorOf;
} // namespace

class APIClientTransfersTest : public QObject {
    Q_OBJECT
private slots:
    // A transfer that fails is a transport error; GET gets one more attempt after the pause when
    // the failure is a time-out or a lost connection, every other method is tried once. The
    // attempts are counted by the number the client gives each one.
    void failedTransfers_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<RawAction>("action");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("timedOut");
        QTest::newRow("GET, no answer") << "GET"_qba << RawAction::silence() << 2 << true;
        QTest::newRow("GET, status line then silence")
            << "GET"_qba << RawAction::headersThenSilence() << 2 << true;
        QTest::newRow("GET, 200 cut off mid-body") << "GET"_qba << RawAction::cutOff() << 2 << false;
        QTest::newRow("GET, 503 cut off mid-body") << "GET"_qba << RawAction::cutOff(503) << 2 << false;
        QTest::newRow("POST, no answer") << "POST"_qba << RawAction::silence() << 1 << true;
        QTest::newRow("POST, 200 cut off mid-body") << "POST"_qba << RawAction::cutOff() << 1 << false;
        QTest::newRow("PUT, status line then silence")
            << "PUT"_qba << RawAction::headersThenSilence() << 1 << true;
        QTest::newRow("PUT, 200 cut off mid-body") << "PUT"_qba << RawAction::cutOff() << 1 << false;
        QTest::newRow("DELETE, 200 cut off mid-body") << "DELETE"_qba << RawAction::cutOff() << 1 << false;
        QTest::newRow("DELETE, 503 cut off mid-body") << "DELETE"_qba << RawAction::cutOff(503) << 1 << false;
    }
    void failedTransfers() {
        QFETCH(QByteArray, method);
        QFETCH(RawAction, action);
        QFETCH(int, attempts);
        QFETCH(bool, timedOut);
        RawHttpServer server({action});
        const APIClient client = clientFor(server);
        QElapsedTimer t;
        t.start();
        const auto err = apiErrorOf([&] { return call(client, method); });
        const qint64 elapsed = t.elapsed();
        QVERIFY(err);
        QCOMPARE(err->kind(), APIError::Kind::transport);
        if (timedOut) {
            QCOMPARE(err->errorDescription(), kTimedOut);
            QCOMPARE(err->networkError(), QNetworkReply::TimeoutError);
            QVERIFY2(elapsed >= attempts * 380, qPrintable(QString::number(elapsed)));
        } else {
            QVERIFY2(err->errorDescription().startsWith(QStringLiteral("Network error: ")),
                     qPrintable(err->errorDescription()));
            QVERIFY(APIClient::isTransient(err->networkError()));
        }
        if (attempts == 2)
            QVERIFY2(elapsed >= 140, qPrintable(QString::number(elapsed)));
        QTest::qWait(50); // the client would have sent a late attempt by now
        // The client's own attempts, by the number each carries: only a GET is tried twice. Qt's
        // HTTP layer may itself resend an idempotent request (GET, PUT, DELETE) whose answer was
        // cut off, with the same number; that is no attempt of the client's.
        QByteArrayList numbers;
        for (qsizetype i = 0; i < server.requests().size(); ++i)
            numbers << server.requestHeader(i, "X-Attempt");
        QByteArrayList own = numbers;
        own.erase(std::unique(own.begin(), own.end()), own.end());
        const QByteArrayList expected = attempts == 2 ? QByteArrayList{"1", "2"} : QByteArrayList{"1"};
        QCOMPARE(own, expected);
        if (!QByteArray(QTest::currentDataTag()).contains("cut off") || method == "POST")
            QCOMPARE(numbers.size(), attempts); // nothing to resend, or nothing Qt may resend
        QCOMPARE(server.requests().first(), method + " /c");
    }

    void getRecoversOnItsSecondAttempt_data() {
        QTest::addColumn<RawAction>("first");
        QTest::newRow("after silence") << RawAction::silence();
        QTest::newRow("after a cut-off body") << RawAction::cutOff();
    }
    void getRecoversOnItsSecondAttempt() {
        QFETCH(RawAction, first);
        RawHttpServer server({first, RawAction::answer(200, kCourse)});
        const APIClient client = clientFor(server);
        const Course c = kvtest::runTask([&] { return client.get<Course>(QStringLiteral("/c")); });
        QCOMPARE(c.courseId, QStringLiteral("c1"));
        QCOMPARE(server.requests().size(), 2);
    }

    // The inactivity limit counts from the last data that moved; the total limit counts from the
    // start of the attempt and holds across redirects.
    void limits_data() {
        QTest::addColumn<QList<RawAction>>("script");
        QTest::addColumn<int>("inactivityMs");
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<bool>("succeeds");
        const RawAction trickle = RawAction::trickle(200, kCourse, 40); // about 1.4 s in all
        QTest::newRow("trickle outlasts the inactivity limit")
            << QList<RawAction>{trickle} << 400 << 30000 << true;
        QTest::newRow("trickle outlasts the total limit") << QList<RawAction>{trickle} << 400 << 600 << false;
        const QList<RawAction> hops{RawAction::redirect("/b", 302, 300), RawAction::redirect("/c", 302, 300),
                                    RawAction::answer(200, kCourse, 300)};
        QTest::newRow("redirect hops within the total limit") << hops << 5000 << 30000 << true;
        QTest::newRow("redirect hops share one total limit") << hops << 5000 << 700 << false;
    }
    void limits() {
        QFETCH(QList<RawAction>, script);
        QFETCH(int, inactivityMs);
        QFETCH(int, totalMs);
        QFETCH(bool, succeeds);
        RawHttpServer server(script);
        const APIClient client = clientFor(
            server, {std::chrono::milliseconds(inactivityMs), std::chrono::milliseconds(totalMs), kPause});
        // POST keeps the count of attempts at one; 302 turns it into a GET of the new path.
        const auto err = apiErrorOf([&] { return client.post<Course>(QStringLiteral("/c"), EmptyBody{}); });
        if (succeeds) {
            QVERIFY2(!err, qPrintable(err ? err->errorDescription() : QString()));
        } else {
            QVERIFY(err);
            QCOMPARE(err->errorDescription(), kTimedOut);
        }
    }

    void cancellingAStalledRequestSendsNothingMore_data() {
        QTest::addColumn<RawAction>("action");
        QTest::newRow("no answer") << RawAction::silence();
        QTest::newRow("status line then silence") << RawAction::headersThenSilence();
    }
    void cancellingAStalledRequestSendsNothingMore() {
        QFETCH(RawAction, action);
        RawHttpServer server({action});
        const APIClient client = clientFor(server);
        std::stop_source stop;
        // The stop comes once the request has reached the server (and its scripted start went out).
        server.setOnRequest([&stop] { stop.request_stop(); });
        QVERIFY_THROWS_EXCEPTION(kv::Cancelled,
                                 kvtest::runTask([&] { return call(client, "GET", stop.get_token()); }));
        server.setOnRequest({});
        // Long enough for a time-out, the pause and a second attempt, had any of them run; a busy
        // machine only makes a wrong second request more likely to show.
        QTest::qWait(int((kInactivity + kPause).count()) + 300);
        QCOMPARE(server.requests().size(), 1);
    }

    // A presigned upload keeps the inactivity limit only: a slow storage answer after the total
    // limit is still a success, and silence fails once, without a second attempt.
    void presignedUploadHasNoTotalLimit() {
        RawHttpServer server({RawAction::answer(200, {}, 500)});
        APIClient client(QUrl(QStringLiteral("https://api.invalid")), {}, {800ms, 200ms, kPause});
        QUrl target = server.baseUrl();
        target.setPath(QStringLiteral("/bucket/key"));
        kvtest::runTask([&] {
            return client.uploadPresigned(target, QByteArray(64 * 1024, 'x'),
                                          QStringLiteral("application/pdf"));
        });
        QCOMPARE(server.requests(), QList<QByteArray>{"PUT /bucket/key"});
    }
    void presignedUploadTimesOutOnSilence() {
        RawHttpServer server({RawAction::silence()});
        APIClient client(QUrl(QStringLiteral("https://api.invalid")), {}, {300ms, 30s, kPause});
        QUrl target = server.baseUrl();
        target.setPath(QStringLiteral("/bucket/key"));
        const auto err =
            apiErrorOf([&] { return client.uploadPresigned(target, "bytes", QStringLiteral("text/plain")); });
        QVERIFY(err);
        QCOMPARE(err->errorDescription(), kTimedOut);
        QTest::qWait(int(kPause.count()) + 100);
        QCOMPARE(server.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(APIClientTransfersTest)
#include "tst_apiclienttransfers.moc"
