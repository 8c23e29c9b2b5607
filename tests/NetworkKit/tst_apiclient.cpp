// The backend client against a real HTTP server on loopback.
#include "NetworkKit/APIClient.h"
#include "NetworkKit/Configuration/APIConfiguration.h"
#include "NetworkKit/PathEncoding.h"
#include "Platform/NotificationCenter.h"
#include "support/ApiErrors.h"
#include "support/ClosedPort.h"
#include "support/FakeBackend.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTest>

#include <atomic>

using namespace NetworkKit;
using kvtest::FakeBackend;
using kvtest::Reply;

namespace apiclient_test {
// Decoding target for the course answers: the tests read `course_id` from `kCourse` back as
// `courseId`, so the client maps the snake_case JSON keys onto these camelCase members through the
// members listed for Boost.Describe.
struct Course {
    QString courseId;
    QString name;
    BOOST_DESCRIBE_CLASS(Course, (), (courseId, name), (), ())
};
// Encoding source for request bodies: `nonGetIsTriedOnce` expects
// `{"course_name":"Bio","weight":1}` for `description` left as nullopt, so an empty optional
// member is left out and `courseName` is written as `course_name`.
struct NewCourse {
    QString courseName;
    std::optional<QString> description;
    double weight = 1;
    BOOST_DESCRIBE_CLASS(NewCourse, (), (courseName, description, weight), (), ())
};
// An exception type of its own, so `failingTokenProviderSendsNothing` can tell the provider's
// error apart from any `APIError` the client raises.
struct TokenFailure : std::runtime_error {
    TokenFailure() : std::runtime_error("no token") {}
};

// Where (and whether) an answer is decoded: a list whose decoding notes its thread and, when the
// test asks, waits inside the decode until the test lets it go on.
struct DecodeProbe {
    // Atomic because the decode may run on a worker thread while the test thread reads it
    // afterwards; tests reset it to nullptr before each request, so nullptr afterwards means
    // `fromJson` never ran.
    static inline std::atomic<QThread*> thread = nullptr;
    // Set by the test before the request and cleared after it; while true, every decode blocks
    // until the test lets it go on.
    static inline bool hold = false;
    // Handshake with the test: the decode releases `entered` once it is inside, then waits on
    // `release`, which the test hands out only after it has requested the stop.
    static inline QSemaphore entered{0};
    static inline QSemaphore release{0};

    // Element count of the decoded array; the large-answer test turns it into the text it compares
    // against the expected row.
    qsizetype size = 0;
    static DecodeProbe fromJson(const QJsonValue& value) {
        // Recorded before anything else, so the thread is known even when the value turns out not
        // to be an array.
        thread = QThread::currentThread();
        // Hold happens before the array check, so a stop can land while the worker is still inside
        // the decode.
        if (hold) {
            entered.release();
            release.acquire();
        }
        // A non-array, such as the large object row, ends as the decoding error whose text the
        // test expects to begin with "Couldn't read the server response: ".
        if (!value.isArray())
            wire::fail(QString(), QStringLiteral("expected an array"));
        return {value.toArray().size()};
    }
};
} // namespace apiclient_test
using namespace apiclient_test;

namespace {
// One course answer shared by most tests; it decodes to `courseId` "c1" and `name` "Biology".
const QByteArray kCourse = R"({"course_id":"c1","name":"Biology"})";

// The lambda captures `token` by value, so every call the client makes gets the same token,
// nullopt included.
APIClient::TokenProvider fixedToken(std::optional<QString> token) {
    return [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
}

// `refused`: the refused tokens the notifications named, in order ("" for none).
int countAuthFailures(const std::function<void()>& body, QStringList* refused = nullptr) {
    int count = 0;
    // The observer is tied to this local context object, which lives only for this call; the
    // lambda holds `count` and `refused` by reference and must not run after the function returns.
    QObject context;
    kv::NotificationCenter::instance().observe(
        QString::fromLatin1(kAPIClientAuthenticationFailure), &context, [&count, refused](const QVariantMap& info) {
            ++count;
            if (refused)
                *refused << info.value(QString::fromLatin1(kRefusedTokenKey)).toString();
        });
    // Only notifications posted while `body` runs are counted; `body` drives its requests to
    // completion through `runTask` before returning.
    body();
    return count;
}

using kvtest::apiErrorOf;
} // namespace

// Each private slot is one Qt Test case; a slot ending in `_data` supplies the named rows that its
// partner slot reads with QFETCH.
class APIClientTest : public QObject {
    Q_OBJECT
private slots:
    void makeURL_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // empty: no URL
        // The path, its query included, is appended to the base's own path "/base" rather than
        // replacing it.
        QTest::newRow("base path joined") << "https://h.example/base" << "/api/courses/foryou/feed?limit=10"
                                          << "https://h.example/base/api/courses/foryou/feed?limit=10";
        // Only the first '?' splits path from query; the second one stays as query text.
        QTest::newRow("second ? stays in query") << "https://h.example" << "/a?x=1?y=2" << "https://h.example/a?x=1?y=2";
        QTest::newRow("trailing ? gives empty query") << "https://h.example" << "/a?" << "https://h.example/a?";
        // The base's query "k=v" is not carried into the request URL; only its scheme, host and
        // path are kept.
        QTest::newRow("base query dropped") << "https://h.example/b?k=v" << "/a" << "https://h.example/b/a";
        // A base ending in '/' joined with a path starting with '/' gives "//a", because the two
        // are concatenated rather than normalized.
        QTest::newRow("slashes not merged") << "https://h.example/" << "/a" << "https://h.example//a";
        QTest::newRow("space encoded") << "https://h.example" << "/a b" << "https://h.example/a%20b";
        // Percent escapes already in the path are kept as they are, not escaped a second time (no
        // "%252F").
        QTest::newRow("encoded segment kept") << "https://h.example" << "/api/jobs/a%2Fb" << "https://h.example/api/jobs/a%2Fb";
        QTest::newRow("encoded query kept") << "https://h.example" << "/s?q=C%2B%2B" << "https://h.example/s?q=C%2B%2B";
        // A path without a leading '/' yields no URL at all.
        QTest::newRow("relative path with host") << "https://h.example" << "api/x" << "";
    }
    void makeURL() {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The empty token provider is enough here, since building a URL does not ask for a token.
        const auto url = APIClient(QUrl(base), {}).makeURL(path);
        if (expected.isEmpty()) {
            QVERIFY(!url);
        } else {
            QVERIFY(url);
            QCOMPARE(url->toString(QUrl::FullyEncoded), expected);
        }
    }

    void parseBaseURL_data() {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QString>("expected"); // empty: refused
        // Only a setting that is text, carries a scheme and a host, parses as a URL and has no
        // surrounding spaces is accepted; each row breaks one of these.
        QTest::newRow("missing") << QVariant() << "";
        QTest::newRow("not text: a number") << QVariant(8765) << "";
        QTest::newRow("not text: a list")
            << QVariant(QStringList{QStringLiteral("https://api.example.com")}) << "";
        QTest::newRow("empty") << QVariant(QString()) << "";
        QTest::newRow("no scheme") << QVariant(QStringLiteral("api.example.com/base")) << "";
        QTest::newRow("no host") << QVariant(QStringLiteral("https:///base")) << "";
        QTest::newRow("not a URL") << QVariant(QStringLiteral("https://api example.com")) << "";
        QTest::newRow("not trimmed") << QVariant(QStringLiteral(" https://api.example.com")) << "";
        // The base path "/base" is kept as given, since `makeURL` later appends request paths to
        // it.
        QTest::newRow("valid") << QVariant(QStringLiteral("https://api.example.com/base"))
                               << "https://api.example.com/base";
        QTest::newRow("valid loopback")
            << QVariant(QStringLiteral("http://127.0.0.1:8765")) << "http://127.0.0.1:8765";
    }
    void parseBaseURL() {
        QFETCH(QVariant, setting);
        QFETCH(QString, expected);
        const std::optional<QUrl> url = APIConfiguration::parseBaseURL(setting);
        // A refused setting is compared as an empty string, matching the empty `expected` column.
        QCOMPARE(url ? url->toString() : QString(), expected);
    }

    void invalidPathFailsBeforeTheTokenIsAsked() {
        bool asked = false;
        // The provider records whether it was called, so the test can show that path validation
        // comes before the token request.
        APIClient client(QUrl(QStringLiteral("https://h.example")), [&asked]() -> QCoro::Task<std::optional<QString>> {
            asked = true;
            co_return QStringLiteral("t");
        });
        const auto err = apiErrorOf([&] { return client.get<Course>(QStringLiteral("api/x")); });
        QVERIFY(err);
        // Status -1 marks a failure that never reached the server; the message ends with the
        // offending path.
        QCOMPARE(err->errorDescription(), QStringLiteral("Request failed (-1). invalid path: api/x"));
        QVERIFY(!asked);
    }

    void getDecodesWithHeaders() {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/api/course"), Reply::json(kCourse));
        APIClient client(backend.baseUrl(), fixedToken(QStringLiteral("tok")));
        // The query "x=1" in the path reaches the server as the request's query, not as part of
        // its path "/api/course".
        const Course c = kvtest::runTask([&] { return client.get<Course>(QStringLiteral("/api/course?x=1")); });
        QCOMPARE(c.courseId, QStringLiteral("c1"));
        const auto& r = backend.requests().at(0);
        QCOMPARE(r.header("Authorization"), "Bearer tok");
        QCOMPARE(r.header("Accept"), "application/json");
        // Content-Type is application/json even on a GET that carries no body.
        QCOMPARE(r.header("Content-Type"), "application/json");
        QCOMPARE(r.query, QStringLiteral("x=1"));
    }

    // Nothing one request was answered with (a cookie of another account's session) goes out with
    // the next, from the same client or another, and each client sends its own token.
    void clientsShareNoStateBetweenRequests() {
        FakeBackend backend;
        Reply withCookie = Reply::json(kCourse);
        // The reply sets a session cookie; if the client kept cookies, the later requests would
        // send it back.
        withCookie.headers = {{"Set-Cookie", "session=first-user; Path=/"}};
        backend.on("GET", QStringLiteral("/c"), withCookie);
        {
            // Gone before the second client: its network manager is lent to the second one.
            APIClient first(backend.baseUrl(), fixedToken(QStringLiteral("first")));
            // Two requests from one client check that the cookie is not replayed within a client
            // either.
            kvtest::runTask([&] { return first.get<Course>(QStringLiteral("/c")); });
            kvtest::runTask([&] { return first.get<Course>(QStringLiteral("/c")); });
        }
        APIClient second(backend.baseUrl(), fixedToken(QStringLiteral("second")));
        kvtest::runTask([&] { return second.get<Course>(QStringLiteral("/c")); });
        const auto requests = backend.requests();
        QCOMPARE(requests.size(), 3);
        for (const auto& r : requests)
            QVERIFY2(!r.hasHeader("Cookie"), r.header("Cookie").constData());
        // Index 1 is the first client's second request: it still carries that client's own token,
        // "first".
        QCOMPARE(requests.at(1).header("Authorization"), "Bearer first");
        QCOMPARE(requests.at(2).header("Authorization"), "Bearer second");
    }

    void tokenAbsentOrEmptySendsNoAuthorization_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("nothing") << std::optional<QString>();
        // An empty string counts the same as no token: no "Bearer " header with nothing after it
        // goes out.
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void tokenAbsentOrEmptySendsNoAuthorization() {
        QFETCH(std::optional<QString>, token);
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/c"), Reply::json(kCourse));
        APIClient client(backend.baseUrl(), fixedToken(token));
        kvtest::runTask([&] { return client.get<Course>(QStringLiteral("/c")); });
        QVERIFY(!backend.requests().at(0).hasHeader("Authorization"));
    }

    // A provider that fails stops the request before anything is sent, with its own error. One
    // that says the request's session has ended (APIError::unauthorized) leaves nothing to
    // recover: no notification.
    void failingTokenProviderSendsNothing_data() {
        QTest::addColumn<bool>("sessionEnded");
        // `posts` is how many authentication-failure notifications the row expects: one when the
        // provider throws its own error, none when it reports the session as ended.
        QTest::addColumn<int>("posts");
        QTest::newRow("provider fails") << false << 1;
        QTest::newRow("the request's session has ended") << true << 0;
    }
    void failingTokenProviderSendsNothing() {
        QFETCH(bool, sessionEnded);
        QFETCH(int, posts);
        FakeBackend backend;
        APIClient client(backend.baseUrl(), [sessionEnded]() -> QCoro::Task<std::optional<QString>> {
            // The unreachable `co_return` after the throws is what makes this lambda a coroutine
            // returning a Task; without it the throw would happen at the call instead of inside
            // the awaited task.
            if (sessionEnded)
                throw APIError::unauthorized();
            throw TokenFailure();
            co_return std::nullopt;
        });
        // Stays false unless the exception type matching the row arrives, so an unexpected error
        // or a success fails the check below.
        bool providerError = false;
        const int posted = countAuthFailures([&] {
            try {
                kvtest::runTask([&] { return client.get<Course>(QStringLiteral("/c")); });
            } catch (const TokenFailure&) {
                providerError = !sessionEnded;
            } catch (const APIError& e) {
                providerError = sessionEnded && e.kind() == APIError::Kind::unauthorized;
            }
        });
        QVERIFY(providerError);
        QCOMPARE(posted, posts);
        QVERIFY(backend.requests().isEmpty());
    }

    // The token is asked for before each attempt: a GET's second attempt carries the token the
    // provider gives then.
    void retryAsksForTheTokenAgain() {
        FakeBackend backend;
        backend.onSequence("GET", QStringLiteral("/c"), {Reply::json("busy", 503), Reply::json(kCourse)});
        // Shared pointer because the provider lambda keeps its own copy of the capture; a plain
        // int captured by value could not be read back here.
        auto asked = std::make_shared<int>(0);
        APIClient::Timeouts limits;
        // A 1 ms pause keeps this retry test fast; `getRetriesOnceAfterPause` covers the default
        // pause.
        limits.retryPause = std::chrono::milliseconds(1);
        APIClient client(backend.baseUrl(), [asked]() -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("t%1").arg(++*asked);
        }, limits);
        kvtest::runTask([&] { return client.get<Course>(QStringLiteral("/c")); });
        // Two provider calls for two attempts; the provider numbers its tokens, so t1 went with
        // the 503 attempt and t2 with the retry.
        QCOMPARE(*asked, 2);
        QCOMPARE(backend.requests().size(), 2);
        QCOMPARE(backend.requests().at(0).header("Authorization"), "Bearer t1"_qba);
        QCOMPARE(backend.requests().at(1).header("Authorization"), "Bearer t2"_qba);
    }

    void getRetriesOnceAfterPause() {
        FakeBackend backend;
        // The first answer is 503 and the second succeeds, so the GET returns the course after
        // exactly one retry.
        backend.onSequence("GET", QStringLiteral("/c"), {Reply::json("busy", 503), Reply::json(kCourse)});
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        QElapsedTimer t;
        t.start();
        const Course c = kvtest::runTask([&] { return client.get<Course>(QStringLiteral("/c")); });
        QCOMPARE(c.name, QStringLiteral("Biology"));
        QCOMPARE(backend.requests().size(), 2);
        // The check holds only if the default pause between attempts lasts at least 1450 ms; the
        // printed elapsed time shows by how much it failed.
        QVERIFY2(t.elapsed() >= 1450, qPrintable(QString::number(t.elapsed()))); // after the pause
        // Each attempt carries its number.
        QCOMPARE(backend.requests().at(0).header("X-Attempt"), "1"_qba);
        QCOMPARE(backend.requests().at(1).header("X-Attempt"), "2"_qba);
    }

    void getFailsAfterSecondBusyAnswer() {
        FakeBackend backend;
        // Both attempts get 503, and there is no third attempt.
        backend.onSequence("GET", QStringLiteral("/c"), {Reply::json("first", 503), Reply::json("second", 503)});
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        const auto err = apiErrorOf([&] { return client.get<Course>(QStringLiteral("/c")); });
        QVERIFY(err);
        QCOMPARE(err->status(), 503);
        // The error carries the body of the last answer, "second", not the first.
        QCOMPARE(err->body().value(), QStringLiteral("second"));
        QCOMPARE(backend.requests().size(), 2);
    }

    void nonGetIsTriedOnce_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::newRow("POST") << "POST"_qba;
        QTest::newRow("PUT") << "PUT"_qba;
        QTest::newRow("PATCH") << "PATCH"_qba;
        QTest::newRow("DELETE") << "DELETE"_qba;
    }
    void nonGetIsTriedOnce() {
        QFETCH(QByteArray, method);
        FakeBackend backend;
        // Every method gets 503 on `/c`; only a GET would be retried.
        backend.on(method, QStringLiteral("/c"), Reply::json("down", 503));
        // A pause before a second attempt would outlast runTask's wait: none is taken.
        APIClient::Timeouts limits;
        limits.retryPause = std::chrono::minutes(10);
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt), limits);
        // `description` is nullopt, so it should be absent from the encoded body checked below.
        const NewCourse body{QStringLiteral("Bio"), std::nullopt, 1};
        const auto err = apiErrorOf([&]() -> QCoro::Task<Course> {
            if (method == "POST") return client.post<Course>(QStringLiteral("/c"), body);
            if (method == "PUT") return client.put<Course>(QStringLiteral("/c"), body);
            if (method == "PATCH") return client.patch<Course>(QStringLiteral("/c"), body);
            return client.del<Course>(QStringLiteral("/c"));
        });
        QVERIFY(err);
        // The error text is "Request failed (status). " followed by the server's body text.
        QCOMPARE(err->errorDescription(), QStringLiteral("Request failed (503). down"));
        QCOMPARE(backend.requests().size(), 1);
        const auto& r = backend.requests().at(0);
        QCOMPARE(r.method, method);
        QCOMPARE(r.header("Content-Type"), "application/json");
        // DELETE sends no body; the other three send `NewCourse` as JSON with snake_case keys and
        // the empty description left out.
        if (method != "DELETE") QCOMPARE(r.body, R"({"course_name":"Bio","weight":1})"_qba);
    }

    // A refused token belongs to a signed-in student, whose session the app then renews: only a
    // request sent without one says nobody is signed in.
    void unauthorizedPostsOnceAndDoesNotRetry_data() {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<QString>("text");
        QTest::newRow("token refused") << std::optional<QString>(QStringLiteral("t"))
                                       << "Your sign-in had to be renewed. Try again.";
        // Without a token the 401 is reported as not being signed in; with one it is reported as a
        // renewal and the user is asked to try again.
        QTest::newRow("no token") << std::optional<QString>() << "You are not signed in.";
    }
    void unauthorizedPostsOnceAndDoesNotRetry() {
        QFETCH(std::optional<QString>, token);
        QFETCH(QString, text);
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/c"), Reply::json("nope", 401));
        APIClient client(backend.baseUrl(), fixedToken(token));
        std::optional<APIError> err;
        QStringList refused;
        const int posts = countAuthFailures(
            [&] { err = apiErrorOf([&] { return client.get<Course>(QStringLiteral("/c")); }); }, &refused);
        QVERIFY(err);
        QCOMPARE(err->kind(), APIError::Kind::unauthorized);
        QCOMPARE(err->errorDescription(), text);
        QCOMPARE(posts, 1);
        // The notification names the exact token that was refused, or an empty string when the
        // request carried none.
        QCOMPARE(refused, QStringList{token.value_or(QString())}); // the token the request carried
        // A 401 is not retried even on a GET.
        QCOMPARE(backend.requests().size(), 1);
    }

    void emptySuccessIsADecodingError_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("204") << 204;
        // Both a 204 and a 200 with an empty body fail, because `Course` requires a JSON value to
        // decode.
        QTest::newRow("200 empty") << 200;
    }
    void emptySuccessIsADecodingError() {
        QFETCH(int, status);
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/c"), Reply::empty(status));
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        const auto err = apiErrorOf([&] { return client.get<Course>(QStringLiteral("/c")); });
        QVERIFY(err);
        QCOMPARE(err->kind(), APIError::Kind::decoding);
        QVERIFY(err->errorDescription().startsWith(QStringLiteral("Couldn't read the server response: ")));
    }

    void serverBodyText_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("text body") << "Not found"_qba << "Request failed (500). Not found";
        // A body that is not valid UTF-8 is dropped from the message, and so is the space before
        // it.
        QTest::newRow("invalid utf-8") << "\xff\xfe\xfd"_qba << "Request failed (500).";
        // A valid but empty body keeps the separating space, so the text ends in "(500). ".
        QTest::newRow("empty body keeps space") << ""_qba << "Request failed (500). ";
    }
    void serverBodyText() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        FakeBackend backend;
        // A plain-text 500 answer: the message uses the raw body text whatever its content type.
        backend.on("POST", QStringLiteral("/c"), Reply{500, body, {{"Content-Type", "text/plain"}}, 0});
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        const auto err = apiErrorOf([&] { return client.post<Course>(QStringLiteral("/c"), EmptyBody{}); });
        QVERIFY(err);
        QCOMPARE(err->errorDescription(), text);
        // `EmptyBody` still goes out as the JSON object "{}", not as an empty body.
        QCOMPARE(backend.requests().at(0).body, "{}"_qba);
    }

    void redirectIsRepointedAtTheBackend() {
        FakeBackend backend;
        FakeBackend elsewhere;
        // The redirect names a second server on another port; `elsewhere` exists only to show that
        // nothing reaches it.
        QUrl target(QStringLiteral("http://localhost/x?y=1"));
        target.setPort(elsewhere.port());
        backend.on("GET", QStringLiteral("/start"), Reply::redirect(target));
        backend.on("GET", QStringLiteral("/x"), Reply::json(kCourse));
        APIClient client(backend.baseUrl(), fixedToken(QStringLiteral("t")));
        const Course c = kvtest::runTask([&] { return client.get<Course>(QStringLiteral("/start")); });
        QCOMPARE(c.courseId, QStringLiteral("c1"));
        QVERIFY(elsewhere.requests().isEmpty());
        QCOMPARE(backend.requests().size(), 2);
        // The client follows only the path "/x" and query "y=1" of the target, sent to the
        // backend's own host and port.
        QCOMPARE(backend.requests().at(1).path, QStringLiteral("/x"));
        QCOMPARE(backend.requests().at(1).query, QStringLiteral("y=1"));
        // A redirect is part of the same attempt.
        QCOMPARE(backend.requests().at(0).header("X-Attempt"), "1"_qba);
        QCOMPARE(backend.requests().at(1).header("X-Attempt"), "1"_qba);
    }

    // A redirect back to an address the request already asked for ends at once with a clear
    // error instead of going round until the hop limit.
    void redirectLoopStopsAtFirstRepeat_data() {
        QTest::addColumn<QStringList>("hops"); // "address > where it redirects" ("elsewhere:" = another host)
        QTest::addColumn<int>("requests");
        QTest::newRow("to itself") << QStringList{"/start > /start"} << 1;
        QTest::newRow("two-step loop") << QStringList{"/start > /b", "/b > /start"} << 2;
        // Trace: /start goes to elsewhere:/b, which is repointed to the backend's /b (request 2);
        // /b goes to /start?x=1, a new address (request 3); that one leads back to /b, already
        // asked for, so the client stops after 3 requests.
        QTest::newRow("back via another host")
            << QStringList{"/start > elsewhere:/b", "/b > /start?x=1", "/start?x=1 > /b"} << 3;
        QTest::newRow("the query is part of the address")
            << QStringList{"/start > /start?page=2", "/start?page=2 > /start?page=3",
                           "/start?page=3 > /start?page=2"}
            << 3;
    }
    void redirectLoopStopsAtFirstRepeat() {
        QFETCH(QStringList, hops);
        QFETCH(int, requests);
        FakeBackend backend;
        FakeBackend elsewhere;
        // Maps each address (path plus query) to where it redirects; an address with no entry
        // answers with the course.
        QHash<QString, QString> next;
        for (const QString& hop : hops)
            next.insert(hop.section(QStringLiteral(" > "), 0, 0), hop.section(QStringLiteral(" > "), 1));
        const auto answer = [&](const kvtest::RecordedRequest& r) {
            // The address is rebuilt the way the hop table writes it, with '?' only when there is
            // a query.
            const QString here = r.query.isEmpty() ? r.path : r.path + u'?' + r.query;
            QString to = next.value(here);
            if (to.isEmpty())
                return Reply::json(kCourse);
            // "elsewhere:" is 10 characters, so `mid(10)` keeps the path that follows; the target
            // is turned into an absolute URL on the other server.
            if (to.startsWith(QLatin1String("elsewhere:")))
                to = QStringLiteral("http://localhost:%1%2").arg(elsewhere.port()).arg(to.mid(10));
            return Reply::redirect(QUrl(to));
        };
        backend.onHandler("GET", QStringLiteral("/start"), answer);
        backend.onHandler("GET", QStringLiteral("/b"), answer);
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        const auto err = apiErrorOf([&] { return client.get<Course>(QStringLiteral("/start")); });
        QVERIFY(err);
        QCOMPARE(err->kind(), APIError::Kind::server);
        QCOMPARE(err->errorDescription(),
                 QStringLiteral("Request failed (302). The server redirected the request in a loop."));
        QCOMPARE(backend.requests().size(), requests);
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void transientTransportErrorRetriesGetOnce() {
        // A port nobody listens on: connection refused is transient.
        const kvtest::ClosedPort closed;
        // A zero port would mean no free port was found to stand in as a closed one.
        QVERIFY(closed.port());
        APIClient client(closed.url(), fixedToken(std::nullopt));
        QElapsedTimer t;
        t.start();
        const auto err = apiErrorOf([&] { return client.get<Course>(QStringLiteral("/c")); });
        QVERIFY(err);
        QCOMPARE(err->kind(), APIError::Kind::transport);
        QVERIFY(err->errorDescription().startsWith(QStringLiteral("Network error: ")));
        // The elapsed time shows that the refused connection was treated as transient and the
        // pause before a second GET attempt was taken.
        QVERIFY(t.elapsed() >= 1450);
    }

    void multipartBodyIsByteExact() {
        const QByteArray body = APIClient::multipartBody(
            QStringLiteral("B"), {{QStringLiteral("course_id"), QStringLiteral("c1")}, {QStringLiteral("k"), QStringLiteral("v")}},
            {QStringLiteral("file"), QStringLiteral("a.pdf"), QStringLiteral("application/pdf"), "%PDF"});
        // Each field is a part with only a Content-Disposition line; the file part adds filename
        // and Content-Type; every part ends in CRLF and the body closes with "--B--\r\n".
        QCOMPARE(body, "--B\r\nContent-Disposition: form-data; name=\"course_id\"\r\n\r\nc1\r\n"
                       "--B\r\nContent-Disposition: form-data; name=\"k\"\r\n\r\nv\r\n"
                       "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.pdf\"\r\n"
                       "Content-Type: application/pdf\r\n\r\n%PDF\r\n--B--\r\n"_qba);
        // With no fields, the body starts directly with the file part.
        const QByteArray fileOnly = APIClient::multipartBody(
            QStringLiteral("B"), {}, {QStringLiteral("f"), QStringLiteral("x.txt"), QStringLiteral("text/plain"), "hi"});
        QVERIFY(fileOnly.startsWith("--B\r\nContent-Disposition: form-data; name=\"f\"; filename=\"x.txt\""));
        QVERIFY(fileOnly.endsWith("\r\n--B--\r\n"));
    }

    void multipartNamesCannotInjectHeaders() {
        const QByteArray body = APIClient::multipartBody(
            QStringLiteral("B"), {}, {QStringLiteral("f"), QStringLiteral("a\".pdf\r\nX-Evil: 1"), QStringLiteral("text/plain"), "d"});
        QVERIFY(!body.contains("\r\nX-Evil"));
        // The quote becomes %22 and CR LF becomes %0D%0A, so the filename stays within its quoted
        // value on a single header line.
        QVERIFY(body.contains("filename=\"a%22.pdf%0D%0AX-Evil: 1\""));
    }

    void multipartPostUsesFreshBoundary() {
        FakeBackend backend;
        backend.on("POST", QStringLiteral("/u"), Reply::json(kCourse));
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        const APIClient::MultipartFile file{QStringLiteral("file"), QStringLiteral("a.txt"), QStringLiteral("text/plain"), "x"};
        // The same file is posted twice to compare the boundary each request gets.
        for (int i = 0; i < 2; ++i)
            kvtest::runTask([&] { return client.postMultipart<Course>(QStringLiteral("/u"), {}, file); });
        QSet<QByteArray> boundaries;
        for (const auto& r : backend.requests()) {
            const QByteArray type = r.header("Content-Type");
            QVERIFY(type.startsWith("multipart/form-data; boundary=----KVBoundary-"));
            const QByteArray boundary = type.mid(type.indexOf('=') + 1);
            // The boundary after "boundary=" is 51 characters long, "----KVBoundary-" prefix
            // included.
            QCOMPARE(boundary.size(), 51);
            QVERIFY(r.body.startsWith("--" + boundary + "\r\n"));
            QVERIFY(r.body.endsWith("--" + boundary + "--\r\n"));
            boundaries << boundary;
        }
        // Two distinct boundaries: each multipart request makes a new one rather than reusing it.
        QCOMPARE(boundaries.size(), 2);
    }

    void formBodyIsByteExact() {
        // A space becomes %20 (not '+'), and '&' and '=' inside a value are escaped so they cannot
        // split pairs.
        QCOMPARE(APIClient::formBody({{QStringLiteral("a b"), QStringLiteral("x&y=z")}}), "a%20b=x%26y%3Dz"_qba);
        // Repeated keys are kept, in the given order.
        QCOMPARE(APIClient::formBody({{QStringLiteral("k"), QStringLiteral("1")}, {QStringLiteral("k"), QStringLiteral("2")}}),
                 "k=1&k=2"_qba);
        // '+' is escaped as %2B, '~' is left alone, and é goes out as its raw UTF-8 bytes without
        // percent escapes.
        QCOMPARE(APIClient::formBody({{QStringLiteral("n"), QStringLiteral("é+~")}}), "n=\xc3\xa9%2B~"_qba);
        // No pairs gives an empty body, with no stray '=' or '&'.
        QCOMPARE(APIClient::formBody({}), QByteArray());

        FakeBackend backend;
        backend.on("POST", QStringLiteral("/f"), Reply::json(kCourse));
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        kvtest::runTask([&] { return client.postForm<Course>(QStringLiteral("/f"), {{QStringLiteral("a"), QStringLiteral("b c")}}); });
        QCOMPARE(backend.requests().at(0).header("Content-Type"), "application/x-www-form-urlencoded");
        QCOMPARE(backend.requests().at(0).body, "a=b%20c"_qba);
    }

    void presignedUpload() {
        FakeBackend storage;
        storage.on("PUT", QStringLiteral("/bucket/key"), Reply::empty(200));
        storage.on("PUT", QStringLiteral("/bucket/denied"), Reply::json("AccessDenied", 403));
        storage.on("PUT", QStringLiteral("/bucket/expired"), Reply::json("x", 401));
        // The client's base host is never contacted: the upload URL is absolute and points at
        // `storage`, and the token "secret" must not leak to it.
        APIClient client(QUrl(QStringLiteral("https://api.invalid")), fixedToken(QStringLiteral("secret")));
        // Resolving an absolute path against the storage base keeps its query, so "?sig=1" reaches
        // the storage server.
        const auto url = [&](const char* p) { return storage.baseUrl().resolved(QUrl(QString::fromLatin1(p))); };

        kvtest::runTask([&] { return client.uploadPresigned(url("/bucket/key?sig=1"), "bytes", QStringLiteral("application/pdf")); });
        const auto& put = storage.requests().at(0);
        QCOMPARE(put.method, "PUT"_qba);
        QCOMPARE(put.body, "bytes"_qba);
        QCOMPARE(put.header("Content-Type"), "application/pdf");
        // A presigned upload sends no Authorization header even though the provider has a token.
        QVERIFY(!put.hasHeader("Authorization"));

        const auto denied = apiErrorOf([&] { return client.uploadPresigned(url("/bucket/denied"), "b", QStringLiteral("text/plain")); });
        QVERIFY(denied);
        // The message uses the fixed text "S3 PUT failed" instead of the storage server's body,
        // "AccessDenied".
        QCOMPARE(denied->errorDescription(), QStringLiteral("Request failed (403). S3 PUT failed"));

        std::optional<APIError> expired;
        const int posts = countAuthFailures([&] {
            expired = apiErrorOf([&] { return client.uploadPresigned(url("/bucket/expired"), "b", QStringLiteral("text/plain")); });
        });
        QVERIFY(expired);
        QCOMPARE(expired->status(), 401);
        // A 401 from storage keeps its status but posts no authentication-failure notification,
        // since the backend did not refuse a token.
        QCOMPARE(posts, 0);
    }

    void nonFiniteBodyFailsBeforeSending() {
        FakeBackend backend;
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        // A weight of infinity cannot be written as JSON, so encoding throws `EncodingError`
        // before any request is made.
        const NewCourse body{QStringLiteral("x"), std::nullopt, std::numeric_limits<double>::infinity()};
        QVERIFY_THROWS_EXCEPTION(EncodingError, kvtest::runTask([&] { return client.post<Course>(QStringLiteral("/c"), body); }));
        QVERIFY(backend.requests().isEmpty());
    }

    void cancellationAbortsTheRequestAndTheRetryPause() {
        // The answer and the pause before a second attempt both last far longer than runTask
        // waits: only the stop can end either in time.
        FakeBackend backend;
        std::stop_source stop;
        // The stop comes a moment after the request has arrived: /slow is then on the wire, /busy
        // has had its 503 and waits for its second attempt.
        const auto stopSoon = [&stop](Reply reply) {
            // The handler runs when the request arrives and schedules the stop 200 ms later, while
            // the reply it returns is still being served.
            return [&stop, reply](const kvtest::RecordedRequest&) {
                // Captures `stop` by reference, so the timer stops whichever source the loop has
                // installed by then.
                QTimer::singleShot(200, [&stop] { stop.request_stop(); });
                return reply;
            };
        };
        // The 600'000 in the reply keeps the answer from finishing before the stop, as the comment
        // above describes.
        backend.onHandler("GET", QStringLiteral("/slow"), stopSoon(Reply{200, kCourse, {}, 600'000}));
        backend.onHandler("GET", QStringLiteral("/busy"), stopSoon(Reply::json("busy", 503)));
        APIClient::Timeouts limits;
        limits.retryPause = std::chrono::minutes(10);
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt), limits);
        for (const QString path : {QStringLiteral("/slow"), QStringLiteral("/busy")}) {
            // A stop_source cannot be reset once stopped, so each path gets a new one before its
            // request.
            stop = std::stop_source();
            QVERIFY_THROWS_EXCEPTION(
                kv::Cancelled,
                kvtest::runTask([&] { return client.get<Course>(path, stop.get_token()); }, 30000));
        }
        // One request to /busy: the stop ended the pause, and no second attempt followed.
        QCOMPARE(backend.requestsTo(QStringLiteral("/busy")).size(), 1);
        // Let the aborted reply and its connection wind down before the server goes away.
        QTest::qWait(50);
    }

    // Requests one after another reuse the network managers already made (no network thread is
    // started and ended for each). A manager whose transfer was cut short is not lent again, and
    // the next request gets its answer.
    void managersAreLentAgainUnlessATransferWasCutShort() {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/c"), Reply::json(kCourse));
        std::stop_source stop;
        // Cut short once the transfer is on the wire.
        backend.onHandler("GET", QStringLiteral("/slow"), [&stop](const kvtest::RecordedRequest&) {
            stop.request_stop();
            return Reply{200, kCourse, {}, 600'000};
        });
        // Counts the network managers parented directly to the application, which is where the
        // shared ones are seen here.
        const auto managers = [] {
            return QCoreApplication::instance()->findChildren<QNetworkAccessManager*>(Qt::FindDirectChildrenOnly).size();
        };
        {
            APIClient first(backend.baseUrl(), fixedToken(std::nullopt));
            // A first request makes sure at least one manager exists before counting starts.
            kvtest::runTask([&] { return first.get<Course>(QStringLiteral("/c")); });
        }
        const qsizetype before = managers();
        QVERIFY(before >= 1);
        for (int i = 0; i < 10; ++i) {
            APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
            kvtest::runTask([&] { return client.get<Course>(QStringLiteral("/c")); });
        }
        // Ten clients, each with a request, left the count unchanged, so existing managers were
        // reused.
        QCOMPARE(managers(), before);
        {
            APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
            QVERIFY_THROWS_EXCEPTION(kv::Cancelled, kvtest::runTask([&] {
                                         return client.get<Course>(QStringLiteral("/slow"), stop.get_token());
                                     }));
        }
        // The manager whose transfer was cut short is retired, so the count drops by exactly one;
        // this may take up to 20 s as it winds down.
        QTRY_COMPARE_WITH_TIMEOUT(managers(), before - 1, 20000);
        APIClient next(backend.baseUrl(), fixedToken(std::nullopt));
        // The next request still succeeds, on a manager that was not cut short.
        const Course c = kvtest::runTask([&] { return next.get<Course>(QStringLiteral("/c")); });
        QCOMPARE(c.courseId, QStringLiteral("c1"));
        QTest::qWait(50); // the aborted connection winds down before the server goes
    }

    // A large answer is parsed and decoded on a worker, so the calling thread stays free; what the
    // caller gets is the same: the value, the same decoding error, or kv::Cancelled when it was
    // stopped while the worker read.
    void largeAnswersAreDecodedOnAWorker_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<bool>("stopWhileDecoding");
        QTest::addColumn<QString>("outcome");
        // Builds "[1,1,...]" with `count` elements, 2·count + 1 bytes in total.
        const auto numbers = [](qsizetype count) {
            QByteArray list = "[";
            for (qsizetype i = 0; i < count; ++i)
                list += i ? ",1" : "1";
            return list + "]";
        };
        // Example: the list then has kWorkerDecodeBytes + 21 bytes, just above the worker
        // threshold, and decodes to a size of kWorkerDecodeBytes/2 + 10.
        const qsizetype large = APIClient::kWorkerDecodeBytes / 2 + 10;
        QTest::newRow("small list, here") << numbers(100) << false << false << "100";
        QTest::newRow("large list, on a worker") << numbers(large) << true << false << QString::number(large);
        // An object rather than an array, above the threshold: `fromJson` runs on the worker and
        // rejects it.
        QTest::newRow("large list that is no list") << ("{\"a\":\"" + QByteArray(large * 2, 'x') + "\"}") << true
                                                    << false << "Couldn't read the server response: ";
        // Not JSON at all: the parse fails before `fromJson` runs, so `DecodeProbe::thread` stays
        // nullptr.
        QTest::newRow("large text that is no JSON") << QByteArray(large * 2, 'x') << true << false
                                                    << "Couldn't read the server response: ";
        QTest::newRow("stopped while the worker reads") << numbers(large) << true << true << "cancelled";
    }
    void largeAnswersAreDecodedOnAWorker() {
        QFETCH(QByteArray, body);
        QFETCH(bool, onWorker);
        QFETCH(bool, stopWhileDecoding);
        QFETCH(QString, outcome);
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/list"), Reply::json(body));
        APIClient client(backend.baseUrl(), fixedToken(std::nullopt));
        // The probe's state is static and shared by all rows, so it is reset before each one.
        DecodeProbe::thread = nullptr;
        DecodeProbe::hold = stopWhileDecoding;
        std::stop_source stop;
        // Stops the request once the worker is inside the decode, then lets the worker finish.
        QTimer watch;
        // Polled every millisecond; `tryAcquire` does not block, so the timer does nothing until a
        // decode has signalled that it is inside.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!DecodeProbe::entered.tryAcquire())
                return;
            stop.request_stop();
            // Releasing after the stop lets the held decode return; the outcome must then still be
            // kv::Cancelled, not the value.
            DecodeProbe::release.release();
        });
        watch.start(1);
        QString result;
        try {
            result = QString::number(
                kvtest::runTask([&] { return client.get<DecodeProbe>(QStringLiteral("/list"), stop.get_token()); })
                    .size);
        } catch (const APIError& e) {
            result = e.errorDescription();
        } catch (const kv::Cancelled&) {
            result = QStringLiteral("cancelled");
        }
        // Cleared so that a later row or test does not block in the decode.
        DecodeProbe::hold = false;
        QVERIFY2(result.startsWith(outcome), qPrintable(result));
        // The rows whose body begins with 'x' are the ones that are not JSON.
        if (body.startsWith('x'))
            QVERIFY(!DecodeProbe::thread.load()); // the parse failed before any record was read
        else
            QCOMPARE(DecodeProbe::thread.load() != QThread::currentThread(), onWorker);
    }

    void clientsBuiltInsideCoroutinesAreReleasedSafely() {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/c"), Reply::json(kCourse));
        const QUrl base = backend.baseUrl();
        int done = 0;
        // Each client is built and destroyed inside the coroutine, with a co_await in between, 40
        // times in a row.
        kvtest::runTask([&]() -> QCoro::Task<> {
            for (int i = 0; i < 40; ++i) {
                APIClient client(base, fixedToken(QStringLiteral("t")));
                const Course c = co_await client.get<Course>(QStringLiteral("/c"));
                if (c.courseId == QLatin1String("c1")) ++done;
            }
        });
        QCOMPARE(done, 40);
        QTest::qWait(20); // deferred deletes run
    }

    void pathHelpersEncodeOneSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("encoded");
        // Unreserved characters (letters, digits, '-', '_', '.', '~') are left as they are.
        QTest::newRow("plain") << "abc-1_2.3~" << "abc-1_2.3~";
        // A slash is escaped, so the id stays one path segment instead of two.
        QTest::newRow("slash") << "vocab_a/b" << "vocab_a%2Fb";
        QTest::newRow("question mark") << "a?b" << "a%3Fb";
        QTest::newRow("space and hash") << "a b#" << "a%20b%23";
        // Dots are allowed inside an id; only a segment that is exactly "." or ".." is refused.
        QTest::newRow("dots inside") << "..a" << "..a";
    }
    void pathHelpersEncodeOneSegment() {
        QFETCH(QString, id);
        QFETCH(QString, encoded);
        QCOMPARE(pathSegment(id), encoded);
        // `queryValue` escapes '+', '&' and spaces as %2B, %26 and %20.
        QCOMPARE(queryValue(QStringLiteral("C++ & more")), QStringLiteral("C%2B%2B%20%26%20more"));
    }
    void pathHelpersRefuseDotSegments() {
        // The empty string, "." and ".." each throw `APIError`, since any of them would change the
        // path's meaning.
        for (const QString bad : {QString(), QStringLiteral("."), QStringLiteral("..")})
            QVERIFY_THROWS_EXCEPTION(APIError, pathSegment(bad));
    }
};

// Runs the tests with a QCoreApplication and no GUI; that application is the parent that
// `managers()` counts children of.
QTEST_GUILESS_MAIN(APIClientTest)
#include "tst_apiclient.moc"
