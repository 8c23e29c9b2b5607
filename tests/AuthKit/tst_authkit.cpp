// The sign-in wrapper and the app's token provider, through the real client against a scripted
// sign-in service and a real APIClient on the same loopback backend.
#include "AuthServiceScript.h"
#include "support/FrozenClocks.h"

#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "NetworkKit/APIClient.h"
#include "Platform/AppInfo.h"
#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"

#include <QTest>

using namespace kv::auth;
using namespace kvtest;

namespace {

QStringList g_authLog; // "<level>|<message>" of the "Auth" channel
// The handler that was installed before `init` ran, kept so that `cleanup` can put it back and so
// that messages outside the Auth channel still reach it while a test runs.
QtMessageHandler g_previous = nullptr;
// Keeps only the "com.kestrovanthel.app.Auth" category. It records critical messages as "error|…"
// and every other type as "other|…". A test that expects a line starting with "error|" therefore
// proves the message went out at critical level, not as a warning.
void capture(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    // The category pointer is checked before a QByteArray is built from it.
    if (ctx.category && QByteArray(ctx.category) == "com.kestrovanthel.app.Auth")
        g_authLog << QStringLiteral("%1|%2").arg(
            type == QtCriticalMsg ? QStringLiteral("error") : QStringLiteral("other"), msg);
    else if (g_previous)
        g_previous(type, ctx, msg);
}

// The members are built in the order they are declared. `backend` must therefore stay above
// `service`, which is given it in its initializer, and the client is made by the script after both
// exist.
struct SignedInRig {
    FakeBackend backend;
    AuthServiceScript service{backend};
    std::unique_ptr<AuthClient> client;

    // With `signIn` false, the rig's client is installed but has no session. The bootstrap route
    // is registered after sign-in, and the log of requests is cleared. Tests then count only their
    // own requests, not the sign-in POST.
    explicit SignedInRig(bool signIn = true) {
        client = service.makeClient();
        AuthKit::setClientForTesting(client.get());
        if (signIn)
            runTask([&] {
                return client->signInWithPassword(QStringLiteral("ada@example.edu"), QStringLiteral("pw"));
            });
        backend.on("GET", QStringLiteral("/api/bootstrap"),
                   Reply::json(QByteArray(R"({"courses":[],"documents":[]})")));
        backend.clearRequests();
    }
    // The destructor body runs before `client` is destroyed, so AuthKit lets go of the pointer
    // while it is still valid.
    ~SignedInRig() { AuthKit::setClientForTesting(nullptr); }

    // Each call builds a fresh APIClient on the loopback backend with `appTokenProvider`. Every
    // request then gets its token through the provider and AuthKit.
    NetworkKit::APIClient api() const { return NetworkKit::APIClient(backend.baseUrl(), appTokenProvider); }
};

} // namespace

class TestAuthKit : public QObject {
    Q_OBJECT

private:
    // Wrapped in an optional so that each test function gets new frozen clocks from `init` and
    // drops them in `cleanup`. Tests move time only through `advance`.
    std::optional<FrozenClocks> m_clocks;

private slots:
    // Qt Test calls this before each test function and before each data row. The Auth log and the
    // clocks therefore start fresh every time.
    void init() {
        g_authLog.clear();
        g_previous = qInstallMessageHandler(capture);
        m_clocks.emplace();
    }
    // This undoes everything `init` and the tests set: the message handler, the clocks, the
    // AppInfo values and the client installed in AuthKit.
    void cleanup() {
        qInstallMessageHandler(g_previous);
        m_clocks.reset();
        kv::AppInfo::setValuesForTesting({});
        AuthKit::setClientForTesting(nullptr);
    }

    void configureOptions_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QString>("redirect");
        QTest::newRow("with identifier") << "com.kestrovanthel.app"
                                         << "com.kestrovanthel.app://callback";
        // With no identifier, no CFBundleIdentifier key is inserted, and the redirect falls back
        // to "://callback".
        QTest::newRow("without identifier") << ""
                                            << "://callback";
    }
    void configureOptions() {
        QFETCH(QString, bundleId);
        QFETCH(QString, redirect);
        QVariantMap values{{QStringLiteral("API_BASE_URL"), QStringLiteral("http://127.0.0.1:1")}};
        if (!bundleId.isEmpty())
            values.insert(QStringLiteral("CFBundleIdentifier"), bundleId);
        kv::AppInfo::setValuesForTesting(values);
        // The access group is the team prefix plus the bundle id. For the first row that is
        // "TEAM123.com.kestrovanthel.app", and for the second just "TEAM123.". The service and the
        // URL scheme must equal the bundle id read from AppInfo.
        const AuthOptions o = AuthKit::makeOptions(QStringLiteral("TEAM123.") + bundleId);
        QCOMPARE(o.keychainService, bundleId);
        QCOMPARE(o.callbackUrlScheme, bundleId);
        QCOMPARE(o.redirectUrl, redirect);
        QCOMPARE(o.keychainAccessGroup, QStringLiteral("TEAM123.") + bundleId);
        QCOMPARE(o.logLevel, LogLevel::error);
        QVERIFY(o.telemetryEnabled);
        QVERIFY(!o.proxyUrl);
        QVERIFY(!o.watchConnectivityEnabled);
        QVERIFY(!o.logHandler);
        QVERIFY(o.requestHooks.isEmpty() && o.responseHooks.isEmpty());
        QCOMPARE(AuthKit::version, "0.2.0");
    }

    // Both with a client that has no session and with no client at all, `currentToken` yields
    // nothing. It writes no Auth line and sends no request.
    void signedOutTokenIsNothingAndSilent() {
        SignedInRig rig(false);
        QVERIFY(!runTask([] { return AuthKit::currentToken(); }));
        AuthKit::setClientForTesting(nullptr);
        QVERIFY(!runTask([] { return AuthKit::currentToken(); })); // not configured at all
        QVERIFY(g_authLog.isEmpty());
        QVERIFY(rig.backend.requests().isEmpty());
    }

    void tokenFailureIsLoggedOnceAndPassedOn() {
        SignedInRig rig;
        // A 503 from the token endpoint is what the library must report as
        // `AuthError::Code::network`.
        rig.service.tokenStatus = 503;
        m_clocks->advance(std::chrono::seconds(55)); // the first token is inside the buffer now
        try {
            runTask([] { return AuthKit::currentToken(); });
            QFAIL("the library's error must reach the caller");
        } catch (const AuthError& e) {
            QCOMPARE(e.code(), AuthError::Code::network);
            QCOMPARE(e.localizedDescription(), QStringLiteral("Couldn't reach the sign-in service. Check your connection and try again."));
        }
        // Exactly one error line carries the library's message and a session summary. The session
        // id in it is cut short with "…", and neither the full id, the secret nor any token text
        // appears.
        QCOMPARE(g_authLog.size(), 1);
        const QString line = g_authLog.first();
        QVERIFY2(line.startsWith(QStringLiteral(
                     "error|currentToken: getToken failed — AuthError.network: Couldn't reach the sign-in service. Check your connection and try again.")),
                 qPrintable(line));
        QVERIFY2(line.endsWith(QStringLiteral(" | hasSession=true sessionId=sess_2b7… userId=user_ada")),
                 qPrintable(line));
        QVERIFY(!line.contains(kSessionId));
        QVERIFY(!line.contains(kSecret));
        QVERIFY(!line.contains(QStringLiteral("jwt-")));
    }

    void signOutFailureLogsAndResyncs_data() {
        QTest::addColumn<int>("fetchStatus");
        QTest::newRow("re-sync works") << 200;
        QTest::newRow("re-sync fails too") << 500;
    }
    void signOutFailureLogsAndResyncs() {
        QFETCH(int, fetchStatus);
        SignedInRig rig;
        rig.backend.on(
            "DELETE", QStringLiteral("/v1/session"),
            Reply::json(QByteArray(R"({"errors":[{"code":"x","message":"Sign-out is broken."}]})"), 500));
        // The failing GET only matters if sign-out tried to re-sync by fetching the session. The
        // count below shows that neither row sends that GET.
        if (fetchStatus != 200)
            rig.backend.on("GET", QStringLiteral("/v1/session"), Reply::json(QByteArray("{}"), fetchStatus));
        // `signOut` swallows the service's 500 and logs it once. The client still ends up without
        // a session, and the provider returns nothing afterwards.
        runTask([] { return AuthKit::signOut(); }); // never throws
        QCOMPARE(g_authLog.size(), 1);
        QVERIFY2(g_authLog.first().startsWith(QStringLiteral(
                     "error|signOut failed; re-syncing client — AuthError.service: Sign-out is broken.")),
                 qPrintable(g_authLog.first()));
        // The session ended here before the service was asked, so there is nothing left to re-sync.
        QCOMPARE(rig.backend.requestsTo(QStringLiteral("/v1/session")).size(), 1);
        QCOMPARE(rig.backend.requests().last().method, QByteArray("DELETE"));
        QVERIFY(!rig.client->hasSession());
        QVERIFY(!runTask([] { return appTokenProvider(); }));
    }

    // A sign-out that succeeds logs nothing at all.
    void signOutEndsSession() {
        SignedInRig rig;
        runTask([] { return AuthKit::signOut(); });
        QVERIFY(!rig.client->hasSession());
        QVERIFY(g_authLog.isEmpty());
        QVERIFY(!runTask([] { return appTokenProvider(); }));
    }

    // --- appTokenProvider through the backend client ---

    void noSessionSendsNoAuthorizationHeader() {
        SignedInRig rig(false);
        runTask([&] {
            return rig.api().send(QStringLiteral("/api/bootstrap"), QStringLiteral("GET"), std::nullopt,
                                  NetworkKit::APIClient::jsonType());
        });
        // Without a session the provider gives no token, so the request goes out with no
        // Authorization header at all.
        QVERIFY(!rig.backend.requestsTo(QStringLiteral("/api/bootstrap")).first().hasHeader("Authorization"));
    }

    void tokenNearExpiryIsRefreshedBeforeUse_data() {
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<QByteArray>("bearer");
        QTest::newRow("fresh token used as is") << 10 << QByteArray("Bearer jwt-1");
        // At 10 s the token from sign-in is still used. At 52 s less than 10 s of it remains, so
        // the provider refreshes before sending.
        QTest::newRow("under 10 s left: refreshed first") << 52 << QByteArray("Bearer jwt-2");
    }
    void tokenNearExpiryIsRefreshedBeforeUse() {
        QFETCH(int, elapsed);
        QFETCH(QByteArray, bearer);
        SignedInRig rig;
        m_clocks->advance(std::chrono::seconds(elapsed));
        runTask([&] {
            return rig.api().send(QStringLiteral("/api/bootstrap"), QStringLiteral("GET"), std::nullopt,
                                  NetworkKit::APIClient::jsonType());
        });
        const auto requests = rig.backend.requests();
        QCOMPARE(requests.last().path, QStringLiteral("/api/bootstrap"));
        QCOMPARE(requests.last().header("Authorization"), bearer);
        // One request when the token was fresh. Two when the token POST went out before the GET.
        QCOMPARE(requests.size(), bearer.endsWith("jwt-1") ? 1 : 2); // the refresh went out first
        // Every request asks anew: the next one uses the refreshed token without another refresh.
        runTask([&] {
            return rig.api().send(QStringLiteral("/api/bootstrap"), QStringLiteral("GET"), std::nullopt,
                                  NetworkKit::APIClient::jsonType());
        });
        QCOMPARE(rig.backend.requests().last().header("Authorization"), bearer);
        // The number of token requests stays at 0 for the fresh row and 1 for the refreshed row.
        // The second GET reuses what the first obtained.
        QCOMPARE(rig.backend.requestsTo(QStringLiteral("/v1/session/tokens")).size(), requests.size() - 1);
    }

    // The service counts a token's lifetime from when it issued it. An answer that reaches the app
    // 16 s later (a slow link, a busy GUI thread, a laptop closed) must not make a 30 s token look
    // good for 30 s more: a GET every 1.5 s after it never goes out with a token the backend refuses.
    void lateTokenAnswerIsNeverUsedDead_data() {
        QTest::addColumn<QString>("held"); // the request whose answer comes late
        QTest::newRow("token refresh") << "/v1/session/tokens";
        QTest::newRow("sign-in") << "/v1/sign_ins";
    }
    void lateTokenAnswerIsNeverUsedDead() {
        QFETCH(QString, held);
        const bool atSignIn = held == QLatin1String("/v1/sign_ins");
        SignedInRig rig(false);
        rig.service.tokenTtl = 30;
        // With a 5 s first token, `currentToken` must refresh at once, which sends the held POST
        // to "/v1/session/tokens". With 30 s, the held request is the sign-in itself.
        rig.service.firstTokenTtl = atSignIn ? 30 : 5; // 5: the next request refreshes first
        // The bootstrap GET is answered by the script rather than by the rig's fixed reply, and
        // the loop below needs every one of those answers to succeed.
        rig.service.serveBackend("GET", QStringLiteral("/api/bootstrap"));
        if (!atSignIn)
            runTask([&] {
                return rig.client->signInWithPassword(QStringLiteral("ada@example.edu"),
                                                      QStringLiteral("pw"));
            });

        // The POST is held, and the test waits until it has reached the backend. The clock then
        // moves 16 s before the answer is released, so the token arrives 16 s old.
        rig.backend.hold("POST", held);
        bool done = false;
        auto fetch = [&]() -> QCoro::Task<> {
            if (atSignIn)
                co_await rig.client->signInWithPassword(QStringLiteral("ada@example.edu"),
                                                        QStringLiteral("pw"));
            else
                co_await AuthKit::currentToken();
            done = true;
        };
        // The coroutine is kept in `fetching` while the test waits for `done`.
        auto fetching = fetch();
        QTRY_COMPARE_WITH_TIMEOUT(rig.backend.requestsTo(held).size(), 1, 20000);
        m_clocks->advance(std::chrono::seconds(16));
        rig.backend.release("POST", held);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);

        // There are 24 requests, 1.5 s apart, covering 0 to 34.5 s after the late answer. A 30 s
        // token issued 16 s before it arrived has only 14 s left. If the client counted its
        // lifetime from arrival, the request at i = 10 (15 s after, 31 s after issue) would carry
        // a dead token.
        for (int i = 0; i < 24; ++i) {
            try {
                runTask([&] {
                    return rig.api().send(QStringLiteral("/api/bootstrap"), QStringLiteral("GET"),
                                          std::nullopt, NetworkKit::APIClient::jsonType());
                });
            } catch (const NetworkKit::APIError& e) {
                QFAIL(qPrintable(QStringLiteral("request %1 (%2 s after the late answer) failed: %3")
                                     .arg(i)
                                     .arg(i * 1.5)
                                     .arg(e.errorDescription())));
            }
            m_clocks->advance(std::chrono::milliseconds(1500));
        }
        QVERIFY(rig.client->hasSession());
    }

    void refreshFailureReachesCallerAndPostsOnce() {
        SignedInRig rig;
        rig.service.tokenStatus = 500;
        // After 58 s the first token is inside the refresh buffer, so the send must refresh, and
        // the token endpoint answers 500.
        m_clocks->advance(std::chrono::seconds(58));
        int posted = 0;
        // `context` ties the observer's lifetime to this test, so the counting lambda cannot
        // outlive `posted`.
        QObject context;
        kv::NotificationCenter::instance().observe(
            QString::fromLatin1(NetworkKit::kAPIClientAuthenticationFailure), &context,
            [&](const QVariantMap&) { ++posted; });
        try {
            runTask([&] {
                return rig.api().send(QStringLiteral("/api/bootstrap"), QStringLiteral("GET"), std::nullopt,
                                      NetworkKit::APIClient::jsonType());
            });
            QFAIL("the request must fail");
        } catch (const AuthError& e) {
            QCOMPARE(e.localizedDescription(), QStringLiteral("Couldn't reach the sign-in service. Check your connection and try again."));
        } catch (const NetworkKit::APIError&) {
            QFAIL("the provider's own error must reach the caller, not an APIError");
        }
        // One failure notification is posted, the bootstrap GET is never sent, and exactly one
        // Auth line is written.
        QCOMPARE(posted, 1);
        QVERIFY(rig.backend.requestsTo(QStringLiteral("/api/bootstrap")).isEmpty());
        QCOMPARE(g_authLog.size(), 1);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAuthKit)
#include "tst_authkit.moc"
