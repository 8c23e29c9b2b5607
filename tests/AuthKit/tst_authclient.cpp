// The sign-in service client against a scripted service on loopback: key-derived address, token
// caching with the expiration buffer, session storage in the secret store, sign-out, the sign-in
// and sign-up flows, service errors, and the Google browser flow with PKCE.
#include "AuthServiceScript.h"
#include "support/ClosedPort.h"
#include "support/FrozenClocks.h"

#include "Platform/Clock.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrlQuery>

using namespace kv::auth;
using namespace kvtest;

namespace {

// Each log line is stored as "category|message"; the fallback-store test counts the "kept in
// memory only" notice in this list and checks that the stored value never appears in it.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;
// A null category becomes an empty prefix. The message is then passed on to the handler that was
// installed before, so normal test output still shows.
void capture(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    g_messages << QStringLiteral("%1|%2").arg(QString::fromLatin1(ctx.category ? ctx.category : ""), msg);
    if (g_previous)
        g_previous(type, ctx, msg);
}

// Builds an unpadded base64url text. The data rows use it to build key payloads. The Google token
// handler uses it on a SHA-256 digest to recompute the PKCE challenge from the verifier it
// receives.
QString b64url(const QByteArray& s) {
    return QString::fromLatin1(s.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A store whose backend is never reachable, as on a desktop without a secret service.
class UnreachableStore : public SecretStore {
public:
    // Each method throws SecretStoreUnavailable before its co_return. The co_return never runs; it
    // only makes the function a coroutine, so the exception goes through the task to whoever
    // awaits it rather than out of the call itself.
    QCoro::Task<std::optional<QByteArray>> read(QString) override {
        throw SecretStoreUnavailable("no secret service");
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QByteArray) override {
        throw SecretStoreUnavailable("no secret service");
        co_return;
    }
    QCoro::Task<> remove(QString) override {
        throw SecretStoreUnavailable("no secret service");
        co_return;
    }
};

} // namespace

// Each test slot builds its own FakeBackend and AuthServiceScript, so no handler overrides, issued
// counters or stored sessions carry over from one test to the next.
class TestAuthClient : public QObject {
    Q_OBJECT

private:
    // Engaged only by tests that call freezeClock. cleanup destroys it after every test, so a test
    // that never freezes starts without a FrozenClocks from an earlier one.
    std::optional<FrozenClocks> m_clocks;

    void freezeClock() { m_clocks.emplace(); }

private slots:
    // In Qt's test mode, writable locations move to a test directory. QSettings and the
    // config-file scan in the restart test therefore never touch the user's real settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { m_clocks.reset(); }

    // Rows with "pk_test_" and a loopback or localhost host expect http, and "pk_live_" expects
    // https. Standard padding and a trailing "$" are accepted. Rows with another prefix, an empty
    // or non-base64 payload, user info, a scheme or a query must give no address.
    void serviceAddressFromKey_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("url"); // empty: the key names no service
        QTest::newRow("loopback dev key")
            << "pk_test_" + b64url("127.0.0.1:8765/auth") << "http://127.0.0.1:8765/auth";
        QTest::newRow("localhost") << "pk_test_" + b64url("localhost:9000") << "http://localhost:9000";
        QTest::newRow("live host is https")
            << "pk_live_" + b64url("auth.kestrovanthel.com") << "https://auth.kestrovanthel.com";
        QTest::newRow("padded base64 with $")
            << "pk_live_" + QString::fromLatin1(QByteArray("clerk.example.com$").toBase64())
            << "https://clerk.example.com";
        QTest::newRow("placeholder") << "__SET_ME__"
                                     << "";
        QTest::newRow("no payload") << "pk_test_"
                                    << "";
        QTest::newRow("not base64") << "pk_test_!!!***"
                                    << "";
        QTest::newRow("secret key prefix") << "sk_test_" + b64url("auth.example.com") << "";
        QTest::newRow("credentials in address") << "pk_live_" + b64url("user@evil.example") << "";
        QTest::newRow("scheme in address") << "pk_live_" + b64url("http://evil.example") << "";
        QTest::newRow("query in address") << "pk_live_" + b64url("auth.example.com?x=1") << "";
    }
    void serviceAddressFromKey() {
        QFETCH(QString, key);
        QFETCH(QString, url);
        // For accepted keys, the URL is turned back into a key and decoded again, so
        // publishableKeyFor and serviceUrlFromPublishableKey must agree with each other.
        const auto got = protocol::serviceUrlFromPublishableKey(key);
        if (url.isEmpty()) {
            // If a key that should be refused is accepted, the failure message shows the address
            // it was wrongly decoded to.
            QVERIFY2(!got, qPrintable(got ? got->toString() : QString()));
        } else {
            QVERIFY(got);
            QCOMPARE(got->toString(), url);
            QCOMPARE(protocol::serviceUrlFromPublishableKey(protocol::publishableKeyFor(*got))->toString(),
                     url);
        }
    }

    // A token with more than the 10 s buffer left is used as is; one closer to expiry is refreshed first.
    void tokenRefreshedWithinBuffer_data() {
        // The token from the sign-in lives 60 s. At 49 s, 11 s remain, so the cached jwt-1 is
        // used. At 50 s, exactly 10 s remain, which counts as inside the buffer, so the token is
        // refreshed. The token endpoint names its tokens "jwt-" followed by issued + 1, so the
        // first refresh returns jwt-2.
        QTest::addColumn<int>("elapsed"); // seconds after a 60 s token was issued
        QTest::addColumn<QString>("token");
        QTest::newRow("fresh") << 0 << "jwt-1";
        QTest::newRow("11 s left") << 49 << "jwt-1";
        QTest::newRow("10 s left") << 50 << "jwt-2";
        QTest::newRow("9 s left") << 51 << "jwt-2";
        QTest::newRow("expired") << 300 << "jwt-2";
    }
    void tokenRefreshedWithinBuffer() {
        QFETCH(int, elapsed);
        QFETCH(QString, token);
        freezeClock();
        FakeBackend backend;
        AuthServiceScript service(backend);
        auto client = service.makeClient();
        // The script's sign-in handler records jwt-1 as issued at the frozen world time with
        // firstTokenTtl, and the client receives it inside the session JSON.
        runTask([&] {
            return client->signInWithPassword(QStringLiteral("ada@example.edu"), QStringLiteral("pw"));
        });
        // Only frozen time moves here; no request runs until getToken is called.
        m_clocks->advance(std::chrono::seconds(elapsed));
        const auto got = runTask([&] { return client->getToken(); });
        QCOMPARE(got.value_or(QString()), token);
        // The test expects no refresh when jwt-1 is returned and exactly one otherwise. Every
        // refresh must send the session secret, not the old token, as its Bearer value. The
        // script's token endpoint reads that value by dropping the first 7 bytes ("Bearer ").
        const auto refreshes = backend.requestsTo(QStringLiteral("/v1/session/tokens"));
        QCOMPARE(refreshes.size(), token == QLatin1String("jwt-1") ? 0 : 1);
        for (const auto& r : refreshes)
            QCOMPARE(r.header("Authorization"), "Bearer " + kSecret.toUtf8());
    }

    // Skipping the cache asks the service again, unless the cached token arrived within `freshFor`
    // (answers to requests sent with the one before may still be arriving). A token's age is time
    // passed: setting the computer's clock, either way, neither ages nor renews it.
    void skippedCacheAndClockSetting_data() {
        // freshFor is fixed at 5 s below. With skipCache set, a token 4 s old is kept, but one
        // 5000 ms old is refreshed, so reaching freshFor ends freshness.
        QTest::addColumn<bool>("skipCache");
        QTest::addColumn<int>("ttl");       // of the token the sign-in brought
        QTest::addColumn<int>("elapsedMs"); // since then
        QTest::addColumn<int>("wallMovedMs");
        QTest::addColumn<QString>("token");
        // A token that lives 12 s and is 4 s old has 8 s left. That is inside the 10 s buffer, so
        // it is refreshed even though it is still within freshFor.
        QTest::newRow("skip, token just came") << true << 60 << 4000 << 0 << "jwt-1";
        QTest::newRow("skip, token 5 s old") << true << 60 << 5000 << 0 << "jwt-2";
        QTest::newRow("skip, token just came but expiring") << true << 12 << 4000 << 0 << "jwt-2";
        // The wall clock is set back one hour. With 0 ms elapsed, jwt-1 stays. With 55 s elapsed,
        // only 5 s are left by elapsed time, so the token is refreshed whatever the wall clock
        // says.
        QTest::newRow("cache, clock set back") << false << 60 << 0 << -3600000 << "jwt-1";
        QTest::newRow("cache, clock set back, token old") << false << 60 << 55000 << -3600000 << "jwt-2";
    }
    void skippedCacheAndClockSetting() {
        QFETCH(bool, skipCache);
        QFETCH(int, ttl);
        QFETCH(int, elapsedMs);
        QFETCH(int, wallMovedMs);
        QFETCH(QString, token);
        freezeClock();
        FakeBackend backend;
        AuthServiceScript service(backend);
        service.firstTokenTtl = ttl;
        auto client = service.makeClient();
        runTask([&] {
            return client->signInWithPassword(QStringLiteral("ada@example.edu"), QStringLiteral("pw"));
        });
        m_clocks->advance(std::chrono::milliseconds(elapsedMs));
        // This moves only the computer's wall clock. The script keeps expiry against
        // FrozenClocks::worldNow, so the backend's view of expiry follows advance alone.
        m_clocks->moveWallClock(std::chrono::milliseconds(wallMovedMs));
        TokenOptions options;
        options.skipCache = skipCache;
        options.freshFor = std::chrono::seconds(5);
        const auto got = runTask([&] { return client->getToken(options); });
        QCOMPARE(got.value_or(QString()), token);
        QCOMPARE(backend.requestsTo(QStringLiteral("/v1/session/tokens")).size(),
                 token == QLatin1String("jwt-1") ? 0 : 1);
    }

    // A firstTokenTtl of 5 s is already inside the 10 s buffer, so both calls need a refresh. Both
    // must get the same jwt-2 from a single request to the token endpoint.
    void concurrentCallersShareOneRefresh() {
        freezeClock();
        FakeBackend backend;
        AuthServiceScript service(backend);
        service.firstTokenTtl = 5; // already inside the buffer
        auto client = service.makeClient();
        runTask([&] {
            return client->signInWithPassword(QStringLiteral("ada@example.edu"), QStringLiteral("pw"));
        });
        std::optional<QString> first, second;
        auto both = [&]() -> QCoro::Task<> {
            // Both tasks are created before either is awaited, so the second call starts while the
            // first call's refresh is still in flight. The script delays each token reply by 30
            // ms.
            auto a = client->getToken();
            auto b = client->getToken();
            first = co_await std::move(a);
            second = co_await std::move(b);
        };
        runTask(both);
        QCOMPARE(first.value_or(QString()), QStringLiteral("jwt-2"));
        QCOMPARE(second.value_or(QString()), QStringLiteral("jwt-2"));
        QCOMPARE(backend.requestsTo(QStringLiteral("/v1/session/tokens")).size(), 1);
    }

    // A status of -1 does not mean a status code: it selects the row where the token reply is cut
    // off mid-body. Codes are stored as int so the column can hold AuthError::Code values.
    void failedRefresh_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("keepsSession");
        QTest::newRow("service down") << 503 << int(AuthError::Code::network) << true;
        QTest::newRow("answer cut off") << -1 << int(AuthError::Code::network) << true;
        QTest::newRow("session ended") << 401 << int(AuthError::Code::sessionEnded) << false;
    }
    void failedRefresh() {
        QFETCH(int, status);
        QFETCH(int, code);
        QFETCH(bool, keepsSession);
        freezeClock();
        FakeBackend backend;
        AuthServiceScript service(backend);
        // With a TTL of 1 s, the first getToken is inside the buffer and must go to the failing
        // token endpoint.
        service.firstTokenTtl = 1;
        if (status < 0)
            service.tokenCutOff = true;
        else
            service.tokenStatus = status;
        // The test keeps its own handle on the MemorySecretStore so it can check the store's
        // contents after the failure.
        auto store = std::make_shared<MemorySecretStore>();
        auto client = service.makeClient(std::make_unique<SharedStore>(store));
        runTask([&] {
            return client->signInWithPassword(QStringLiteral("ada@example.edu"), QStringLiteral("pw"));
        });
        try {
            runTask([&] { return client->getToken(); });
            QFAIL("a failed refresh must fail the token request");
        } catch (const AuthError& e) {
            QCOMPARE(int(e.code()), code);
            // The error's debug text must never include the session secret, whatever the failure.
            QVERIFY(!e.debugDescription().contains(kSecret));
        }
        // With status 401, the script still sends its "internal" error body, because the secret is
        // valid and not ended. The sessionEnded code and the dropped session therefore come from
        // the 401 status alone. Status 503 and a cut-off reply keep both the session and the
        // stored entry.
        QCOMPARE(client->hasSession(), keepsSession);
        QCOMPARE(store->contents().isEmpty(), !keepsSession);
    }

    // The session lives in the secret store, survives a restart of the client, and is nowhere in
    // the settings or other files of the app.
    void sessionSurvivesRestartInSecretStoreOnly() {
        FakeBackend backend;
        AuthServiceScript service(backend);
        // A preference is written so that a settings file exists on disk and is included in the
        // file scan below.
        QSettings settings;
        settings.setValue(QStringLiteral("some/preference"), 1);
        auto store = std::make_shared<MemorySecretStore>();
        {
            // This client is destroyed at the end of the block, so the second client below acts
            // like the app after a restart and shares only the store.
            auto first = service.makeClient(std::make_unique<SharedStore>(store));
            // With an empty store, loading finishes with no session, before any sign-in.
            runTask([&] { return first->waitUntilLoaded(); });
            QVERIFY(!first->hasSession());
            runTask([&] {
                return first->signInWithPassword(QStringLiteral("ada@example.edu"), QStringLiteral("pw"));
            });
            QVERIFY(first->hasSession());
        }
        // The session is saved in the store under the key "session", and the saved data includes
        // the secret.
        QVERIFY(store->contents().value(QStringLiteral("session")).contains(kSecret.toUtf8()));

        auto second = service.makeClient(std::make_unique<SharedStore>(store));
        // The spy is attached before loading starts, so it must record exactly one loadedChanged
        // signal for the whole load.
        QSignalSpy loaded(second.get(), &AuthClient::loadedChanged);
        QVERIFY(!second->isLoaded());
        runTask([&] { return second->waitUntilLoaded(); });
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(second->session()->id, kSessionId);
        QCOMPARE(second->user()->firstName.value_or(QString()), QStringLiteral("Ada"));
        // The restored client has to fetch a token using the stored secret. The first client never
        // refreshed, so the script's counter is still 0 and the new token is named jwt-2.
        QCOMPARE(runTask([&] { return second->getToken(); }).value_or(QString()), QStringLiteral("jwt-2"));
        QCOMPARE(backend.requestsTo(QStringLiteral("/v1/session/tokens")).last().header("Authorization"),
                 "Bearer " + kSecret.toUtf8());

        // sync writes the settings to disk. Then every file under the test config root is read,
        // and none may contain the secret or the session id.
        settings.sync();
        const QString configRoot = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(QFile::exists(settings.fileName()));
        QDirIterator it(configRoot, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray content = f.readAll();
            QVERIFY2(!content.contains(kSecret.toUtf8()), qPrintable(f.fileName()));
            QVERIFY2(!content.contains(kSessionId.toUtf8()), qPrintable(f.fileName()));
        }
    }

    void storedSessionEndedAtServiceIsDroppedOnLoad() {
        FakeBackend backend;
        AuthServiceScript service(backend);
        auto store = std::make_shared<MemorySecretStore>();
        // A session is written directly in the store's format, as left by an earlier run. The GET
        // /v1/session handler is then changed to answer 401, so the check at the service rejects
        // it.
        runTask([&] {
            return store->write(QStringLiteral("session"),
                                QByteArray(R"({"v":1,"session_id":"sess_old","secret":"old"})"));
        });
        backend.on("GET", QStringLiteral("/v1/session"), Reply::json(QByteArray(R"({"errors":[]})"), 401));
        auto client = service.makeClient(std::make_unique<SharedStore>(store));
        QSignalSpy session(client.get(), &AuthClient::sessionChanged);
        runTask([&] { return client->waitUntilLoaded(); });
        // A stored session counts as signed in as soon as loading ends. The background check then
        // has up to 20 s to drop it and empty the store.
        QVERIFY(client->hasSession()); // shown at once, checked in the background
        QTRY_VERIFY_WITH_TIMEOUT(!client->hasSession(), 20000);
        QVERIFY(store->contents().isEmpty());
    }

    // Statuses 200 and 401 must sign out without an error, while 500 must throw. In all three rows
    // the local session is gone afterwards.
    void signOut_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("fails");
        QTest::newRow("ended") << 200 << false;
        QTest::newRow("already ended at the service") << 401 << false;
        QTest::newRow("service error, ended here all the same") << 500 << true;
    }
    void signOut() {
        QFETCH(int, status);
        QFETCH(bool, fails);
        FakeBackend backend;
        AuthServiceScript service(backend);
        // This replaces the script's DELETE handler, so the row's status is used and the script's
        // endedSessions set stays untouched.
        backend.on("DELETE", QStringLiteral("/v1/session"), Reply::json(QByteArray("{}"), status));
        auto store = std::make_shared<MemorySecretStore>();
        auto client = service.makeClient(std::make_unique<SharedStore>(store));
        runTask([&] {
            return client->signInWithPassword(QStringLiteral("ada@example.edu"), QStringLiteral("pw"));
        });
        bool threw = false;
        try {
            runTask([&] { return client->signOut(); });
        } catch (const AuthError&) {
            threw = true;
        }
        QCOMPARE(threw, fails);
        // The sign-out request sends the session secret, not a short-lived token, as its Bearer
        // value.
        QCOMPARE(backend.requestsTo(QStringLiteral("/v1/session")).first().header("Authorization"),
                 "Bearer " + kSecret.toUtf8());
        // Signing out always ends the session on this computer; only telling the service can fail.
        QVERIFY(!client->hasSession());
        QVERIFY(store->contents().isEmpty());
        QVERIFY(!client->user());
        QVERIFY(!client->signIn());
        // After sign-out, getToken returns an empty optional instead of throwing.
        QVERIFY(!runTask([&] { return client->getToken(); }));
    }

    // Without a session, deleteUser fails with noSession. After sign-in, it sends the DELETE with
    // the secret as Bearer, then clears both the session and the stored entry.
    void deleteUser() {
        FakeBackend backend;
        AuthServiceScript service(backend);
        backend.on("DELETE", QStringLiteral("/v1/session/user"), Reply::json(QByteArray("{}")));
        auto store = std::make_shared<MemorySecretStore>();
        auto client = service.makeClient(std::make_unique<SharedStore>(store));
        try {
            runTask([&] { return client->deleteUser(); });
            QFAIL("deleting needs a session");
        } catch (const AuthError& e) {
            QCOMPARE(e.code(), AuthError::Code::noSession);
        }
        runTask([&] {
            return client->signInWithPassword(QStringLiteral("ada@example.edu"), QStringLiteral("pw"));
        });
        runTask([&] { return client->deleteUser(); });
        QCOMPARE(backend.requestsTo(QStringLiteral("/v1/session/user")).first().header("Authorization"),
                 "Bearer " + kSecret.toUtf8());
        QVERIFY(!client->hasSession());
        QVERIFY(store->contents().isEmpty());
    }

    void secondFactorFlow() {
        FakeBackend backend;
        AuthServiceScript service(backend);
        // The sign-in id "sia/2" contains a slash. The three factors include "passkey", which the
        // client does not know; it must become the other strategy and keep its raw name.
        backend.on("POST", QStringLiteral("/v1/sign_ins"),
                   Reply::json(QByteArray(R"({"sign_in":{"id":"sia/2","status":"needs_second_factor",
            "supported_second_factors":[{"strategy":"backup_code"},{"strategy":"phone_code","safe_identifier":"+1 ••42"},{"strategy":"passkey"}]}})")));
        backend.on("POST", QStringLiteral("/v1/sign_ins/sia/2/prepare_second_factor"),
                   Reply::json(QByteArray(R"({"sign_in":{"id":"sia/2","status":"needs_second_factor"}})")));
        // The handler captures the script by reference and calls sessionJson, which records jwt-1
        // as issued at the moment the factor is accepted.
        backend.onHandler(
            "POST", QStringLiteral("/v1/sign_ins/sia/2/attempt_second_factor"), [&](const RecordedRequest&) {
                return Reply::json(QJsonDocument(
                    QJsonObject{{QStringLiteral("sign_in"),
                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("sia/2")},
                                             {QStringLiteral("status"), QStringLiteral("complete")}}},
                                {QStringLiteral("session"), service.sessionJson()}}));
            });
        auto client = service.makeClient();
        // An identifier of a single space is sent unchanged, which shows the client does not trim
        // it before the request.
        const SignInAttempt attempt =
            runTask([&] { return client->signInWithPassword(QStringLiteral(" "), QStringLiteral("pw")); });
        QCOMPARE(backend.requestsTo(QStringLiteral("/v1/sign_ins")).first().json()["identifier"].toString(),
                 QStringLiteral(" "));
        QCOMPARE(attempt.status, QStringLiteral("needs_second_factor"));
        QCOMPARE(attempt.supportedSecondFactors->size(), 3);
        QCOMPARE(attempt.supportedSecondFactors->at(1).strategy, SecondFactorStrategy::phoneCode);
        QCOMPARE(attempt.supportedSecondFactors->at(2).strategy, SecondFactorStrategy::other);
        QCOMPARE(attempt.supportedSecondFactors->at(2).rawStrategy, QStringLiteral("passkey"));
        QVERIFY(!client->hasSession());
        // No session exists yet, but the unfinished attempt is still available through signIn.
        QCOMPARE(client->signIn()->status, QStringLiteral("needs_second_factor"));

        const SignInAttempt prepared =
            runTask([&] { return client->prepareSecondFactor(attempt, SecondFactorStrategy::phoneCode); });
        QCOMPARE(backend.requests().last().json()["strategy"].toString(), QStringLiteral("phone_code"));
        // The client must percent-encode the slash in the id so that it stays one path segment.
        // The handlers are registered under the decoded path, while rawPath shows what was
        // actually sent.
        QCOMPARE(backend.requests().last().rawPath, QByteArray("/v1/sign_ins/sia%2F2/prepare_second_factor"));
        const SignInAttempt done = runTask([&] {
            return client->attemptSecondFactor(prepared, QStringLiteral("1234"),
                                               SecondFactorStrategy::phoneCode);
        });
        QCOMPARE(backend.requests().last().json()["code"].toString(), QStringLiteral("1234"));
        QVERIFY(done.isComplete());
        QVERIFY(client->signIn()->isComplete());
        QCOMPARE(client->session()->id, kSessionId);
    }

    void signUpWithEmailCode() {
        FakeBackend backend;
        AuthServiceScript service(backend);
        backend.on(
            "POST", QStringLiteral("/v1/sign_ups"),
            Reply::json(QByteArray(
                R"({"sign_up":{"id":"sua_1","status":"missing_requirements","email_address":"new@example.edu","unverified_fields":["email_address"]}})")));
        backend.on("POST", QStringLiteral("/v1/sign_ups/sua_1/prepare_verification"),
                   Reply::json(QByteArray(R"({"sign_up":{"id":"sua_1","status":"missing_requirements"}})")));
        backend.onHandler(
            "POST", QStringLiteral("/v1/sign_ups/sua_1/attempt_verification"), [&](const RecordedRequest&) {
                return Reply::json(QJsonDocument(
                    QJsonObject{{QStringLiteral("sign_up"),
                                 QJsonObject{{QStringLiteral("id"), QStringLiteral("sua_1")},
                                             {QStringLiteral("status"), QStringLiteral("complete")}}},
                                {QStringLiteral("session"), service.sessionJson()}}));
            });
        // This sign-in stops at needs_second_factor and is never finished. A completed sign-up
        // afterwards must clear it, which the last check confirms.
        backend.on("POST", QStringLiteral("/v1/sign_ins"),
                   Reply::json(QByteArray(R"({"sign_in":{"id":"sia_x","status":"needs_second_factor"}})")));
        auto client = service.makeClient();
        // An abandoned sign-in must not keep the new account on the sign-in screen.
        runTask([&] {
            return client->signInWithPassword(QStringLiteral("x@example.edu"), QStringLiteral("pw"));
        });
        const SignUpAttempt created = runTask([&] {
            return client->signUpWithPassword(QStringLiteral("new@example.edu"), QStringLiteral("password1"));
        });
        // The sign-up reply lists the email address as unverified, and the client keeps that
        // attempt as its current sign-up.
        QCOMPARE(created.unverifiedFields, QList<QString>{QStringLiteral("email_address")});
        QCOMPARE(client->signUp()->id, QStringLiteral("sua_1"));
        runTask([&] { return client->prepareEmailVerification(created); });
        const SignUpAttempt verified = runTask(
            [&] { return client->attemptEmailVerification(*client->signUp(), QStringLiteral("424242")); });
        QVERIFY(verified.isComplete());
        QVERIFY(client->hasSession());
        QVERIFY(!client->signIn());
    }

    // A 422 reply with an errors array gives the service code and shows the service's own message.
    // A 502 HTML page also gives the service code, with a general message. A 2xx reply that is not
    // JSON, or that has no sign_in, gives invalidResponse.
    void serviceFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("wrong password")
            << 422
            << QByteArray(
                   R"({"errors":[{"code":"form_password_incorrect","message":"Password is incorrect."}]})")
            << int(AuthError::Code::service) << "Password is incorrect.";
        QTest::newRow("html error page")
            << 502 << QByteArray("<html>Bad gateway</html>") << int(AuthError::Code::service)
            << "The sign-in service is having trouble right now. Try again in a moment.";
        QTest::newRow("2xx that is not JSON")
            << 200 << QByteArray("ok") << int(AuthError::Code::invalidResponse)
            << "The sign-in service sent an answer the app couldn't read. Try again later.";
        QTest::newRow("2xx without sign_in")
            << 200 << QByteArray("{}") << int(AuthError::Code::invalidResponse)
            << "The sign-in service sent an answer the app couldn't read. Try again later.";
    }
    void serviceFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, text);
        FakeBackend backend;
        AuthServiceScript service(backend);
        backend.on("POST", QStringLiteral("/v1/sign_ins"), Reply::json(body, status));
        auto client = service.makeClient();
        try {
            runTask([&] {
                return client->signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("hunter22"));
            });
            QFAIL("expected a failure");
        } catch (const AuthError& e) {
            QCOMPARE(int(e.code()), code);
            QCOMPARE(e.localizedDescription(), text);
            // The password from the request must not appear in the error's debug text.
            QVERIFY(!e.debugDescription().contains(QStringLiteral("hunter22")));
        }
        QVERIFY(!client->hasSession());
    }

    void unreachableAndUnconfigured() {
        // The ClosedPort address is turned into a key, so the client tries a real connection that
        // fails and must report the network code. A null store is passed in both cases.
        const kvtest::ClosedPort closed;
        QVERIFY(closed.port());
        AuthClient down(protocol::publishableKeyFor(closed.url()), {}, nullptr);
        try {
            runTask([&] { return down.signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("x")); });
            QFAIL("expected a network failure");
        } catch (const AuthError& e) {
            QCOMPARE(e.code(), AuthError::Code::network);
        }
        // This key names no service, like the placeholder row of the first test, so sign-up fails
        // with notConfigured.
        AuthClient unset(QStringLiteral("__SET_ME__"), {}, nullptr);
        try {
            runTask([&] { return unset.signUpWithPassword(QStringLiteral("a@b.c"), QStringLiteral("x")); });
            QFAIL("expected notConfigured");
        } catch (const AuthError& e) {
            QCOMPARE(e.code(), AuthError::Code::notConfigured);
        }
    }

    // No secret store reachable: the session stays in memory, and the log says so once.
    void unreachableSecretStoreFallsBackToMemoryOnce() {
        g_messages.clear();
        // The previous handler is kept so it can be restored once the store's operations have
        // logged.
        g_previous = qInstallMessageHandler(capture);
        // Every call to the wrapped store throws. The fallback must still write, read and remove
        // the value, which it can only do by keeping it in memory.
        FallbackSecretStore store(std::make_unique<UnreachableStore>());
        runTask([&] { return store.write(QStringLiteral("session"), QByteArray("s1")); });
        QCOMPARE(runTask([&] { return store.read(QStringLiteral("session")); }).value_or(QByteArray()),
                 QByteArray("s1"));
        runTask([&] { return store.remove(QStringLiteral("session")); });
        QVERIFY(!runTask([&] { return store.read(QStringLiteral("session")); }));
        qInstallMessageHandler(g_previous);
        QVERIFY(store.isMemoryOnly());
        // Four store operations run, but the notice appears exactly once, and the stored value
        // never appears in any logged line.
        QCOMPARE(g_messages.filter(QStringLiteral("kept in memory only")).size(), 1);
        QVERIFY(!g_messages.join(u'\n').contains(QStringLiteral("s1")));
    }

    // The real system store: works where a secret service runs, otherwise falls back to memory.
    void systemStoreWorksOrFallsBack() {
        // The process id makes the service name unique, so test runs at the same time don't share
        // a stored entry.
        auto store = makeSystemSecretStore(QStringLiteral("com.kestrovanthel.tests.") +
                                           QString::number(QCoreApplication::applicationPid()));
        QElapsedTimer timer;
        timer.start();
        runTask([&] { return store->write(QStringLiteral("probe"), QByteArray("value")); });
        QCOMPARE(runTask([&] { return store->read(QStringLiteral("probe")); }).value_or(QByteArray()),
                 QByteArray("value"));
        runTask([&] { return store->remove(QStringLiteral("probe")); });
        QVERIFY(!runTask([&] { return store->read(QStringLiteral("probe")); }));
        // The time of the round trip is only logged, never checked.
        qInfo() << "system secret store round trip took" << timer.elapsed() << "ms";
    }

    // Google in the browser: the test plays the browser, following the authorisation URL's redirect.
    void google_data() {
        // "nothing" never calls back, so the flow must end through the 300 ms timeout and count as
        // cancelled.
        QTest::addColumn<QString>("browser"); // what the "user" does
        QTest::addColumn<QString>("outcome"); // signedIn, cancelled, error:<code>
        QTest::newRow("consents") << "allow"
                                  << "signedIn";
        QTest::newRow("forged callback first, then consents") << "forged+allow"
                                                              << "signedIn";
        QTest::newRow("cancels") << "deny"
                                 << "cancelled";
        QTest::newRow("closes the tab") << "nothing"
                                        << "cancelled";
        QTest::newRow("provider error") << "server_error"
                                        << "error:google";
        QTest::newRow("browser missing") << "no-browser"
                                         << "error:browser";
    }
    void google() {
        QFETCH(QString, browser);
        QFETCH(QString, outcome);
        FakeBackend backend;
        AuthServiceScript service(backend);
        // The authorisation URL gives the challenge to the browser opener. The token handler
        // hashes the code_verifier with SHA-256, encodes it as base64url and compares it with the
        // challenge. It answers 422 if the code is not code-77 or the two values differ.
        QString challenge;
        backend.onHandler("POST", QStringLiteral("/v1/oauth/google/token"), [&](const RecordedRequest& r) {
            const QJsonObject body = r.json().object();
            const QString derived = b64url(QCryptographicHash::hash(
                body["code_verifier"].toString().toLatin1(), QCryptographicHash::Sha256));
            if (body["code"].toString() != QLatin1String("code-77") || derived != challenge)
                return Reply::json(
                    QByteArray(R"({"errors":[{"code":"oauth_code_invalid","message":"No."}]})"), 422);
            return Reply::json(
                QJsonDocument(QJsonObject{{QStringLiteral("session"), service.sessionJson()}}));
        });
        auto client = service.makeClient();
        // This keeps the "closes the tab" row short, since in that row only the timeout ends the
        // flow.
        client->setGoogleTimeout(std::chrono::milliseconds(300));
        QNetworkAccessManager net;
        client->setBrowserOpener([&](const QUrl& url) {
            // If the opener returns false, the client cannot show the page, which must give the
            // browser error code.
            if (browser == QLatin1String("no-browser"))
                return false;
            const QUrlQuery q(url);
            const QUrl redirect(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            // The QCOMPAREs sit in a lambda that is called at once because QCOMPARE returns from
            // its enclosing function when it fails. That function must return void, but the opener
            // returns bool.
            [&] {
                QCOMPARE(url.path(), QStringLiteral("/v1/oauth/google/authorize"));
                QCOMPARE(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
                QCOMPARE(redirect.host(), QStringLiteral("127.0.0.1"));
            }();
            challenge = q.queryItemValue(QStringLiteral("code_challenge"));
            const QString state = q.queryItemValue(QStringLiteral("state"));
            // visit captures the pointer and the redirect URL by value, so it stays valid after
            // the opener has returned and the timers fire later.
            QNetworkAccessManager* browserNet = &net;
            auto visit = [browserNet, redirect](QList<std::pair<QString, QString>> items) {
                QUrl target = redirect;
                QUrlQuery query;
                for (const auto& [k, v] : items)
                    query.addQueryItem(k, v);
                target.setQuery(query);
                QNetworkReply* reply = browserNet->get(QNetworkRequest(target));
                // Nothing reads the reply; deleteLater only frees it once the request has
                // finished.
                QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            };
            // The callback is sent 10 ms later with browserNet as its context. By then the opener
            // has returned and the client is waiting for the redirect.
            QTimer::singleShot(10, browserNet, [=] {
                if (browser == QLatin1String("allow"))
                    visit({{"code", "code-77"}, {"state", state}});
                if (browser == QLatin1String("forged+allow")) {
                    // A callback with a wrong state comes first. The client must ignore it and
                    // still accept the real callback that arrives 50 ms later.
                    visit({{"code", "code-77"}, {"state", "forged"}});
                    QTimer::singleShot(50, browserNet, [=] {
                        visit({{"code", "code-77"}, {"state", state}});
                    });
                }
                // access_denied must end as cancelled, while server_error must fail with the
                // google error code.
                if (browser == QLatin1String("deny"))
                    visit({{"error", "access_denied"}, {"state", state}});
                if (browser == QLatin1String("server_error"))
                    visit({{"error", "server_error"}, {"state", state}});
            });
            return true;
        });
        QString got;
        try {
            const auto result = runTask([&] { return client->signInWithGoogle(); });
            got = result == GoogleSignInResult::signedIn ? QStringLiteral("signedIn")
                                                         : QStringLiteral("cancelled");
        } catch (const AuthError& e) {
            // Errors become "error:" followed by the code's name, so they can be compared with the
            // outcome column.
            got = QStringLiteral("error:") + codeName(e.code());
        }
        QCOMPARE(got, outcome);
        // Only the signedIn outcome leaves a session; cancellations and errors must leave none.
        QCOMPARE(client->hasSession(), outcome == QLatin1String("signedIn"));
    }

    void secondGoogleFlowCancelsTheFirst() {
        FakeBackend backend;
        AuthServiceScript service(backend);
        auto client = service.makeClient();
        // The opener reports success but never visits the redirect, so neither flow can complete
        // by itself.
        client->setBrowserOpener([](const QUrl&) { return true; });
        auto run = [&]() -> QCoro::Task<QString> {
            auto first = client->signInWithGoogle();
            std::stop_source stop;
            auto second = client->signInWithGoogle(stop.get_token());
            // The first flow is awaited before the stop is requested. Its cancellation therefore
            // has to come from the second flow starting, and the stop then cancels the second
            // flow.
            const auto a = co_await std::move(first);
            stop.request_stop();
            const auto b = co_await std::move(second);
            co_return QStringLiteral("%1,%2").arg(int(a)).arg(int(b));
        };
        const QString cancelled = QString::number(int(GoogleSignInResult::cancelled));
        QCOMPARE(runTask(run), cancelled + u',' + cancelled);
    }
};

// The main function starts a QCoreApplication without a GUI and runs every private slot.
QTEST_GUILESS_MAIN(TestAuthClient)
#include "tst_authclient.moc"
