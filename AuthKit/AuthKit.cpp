/*
 * Holds the one shared sign-in client and the calls the app makes through it. shared() picks the
 * test client while one is set; otherwise it picks the client that configure() creates once and
 * parents to the application. The user scope, token, session and sign-out calls all look the
 * client up anew each time, so setting or clearing a test client redirects them at once. Token
 * failures other than an ended session are logged, and sign-out swallows its failures.
 */
#include "AuthKit/AuthKit.h"

#include "Platform/AppInfo.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/UserScope.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>

namespace AuthKit {

namespace {

kv::auth::AuthClient* g_testClient = nullptr;
// Kept apart from configuredClient, so clearing the test client brings the configured one back.
bool g_useTestClient = false;

// Returned by reference so configure can store the client it creates.
kv::auth::AuthClient*& configuredClient() {
    static kv::auth::AuthClient* client = nullptr;
    return client;
}

kv::auth::AuthClient* shared() {
    return g_useTestClient ? g_testClient : configuredClient();
}

// Per-user local values follow whoever the shared client has signed in.
void installUserScope() {
    // The lambda runs on each lookup, so it sees whichever client is current then. An empty user
    // id counts as nobody signed in.
    kv::UserScope::setSource([]() -> std::optional<QString> {
        const kv::auth::AuthClient* c = shared();
        if (!c || !c->session() || !c->user() || c->user()->id.isEmpty())
            return std::nullopt;
        return c->user()->id;
    });
}

void assertGuiThread() {
    // Passes when no application object exists yet. Like any Q_ASSERT, it is checked only in debug
    // builds.
    Q_ASSERT_X(!QCoreApplication::instance() ||
                   QThread::currentThread() == QCoreApplication::instance()->thread(),
               "AuthKit", "AuthKit runs on the GUI thread only");
}

QString describe(const std::exception& e) {
    if (const auto* auth = dynamic_cast<const kv::auth::AuthError*>(&e))
        return auth->debugDescription();
    return QString::fromUtf8(e.what());
}

// Session ids are shortened in logs: enough to tell sessions apart, never the whole id.
QString shortId(const QString& id) {
    // For example, "abcdefghij" logs as "abcdefgh…", while an id of 8 or fewer characters logs as
    // just "…".
    return id.size() <= 8 ? QStringLiteral("…") : id.left(8) + QStringLiteral("…");
}

// Declared here because currentToken uses it. It is defined further down.
void logTokenFailure(const std::exception& e);

} // namespace

const QLoggingCategory& log() {
    static const QLoggingCategory category("com.kestrovanthel.app.Auth");
    return category;
}

kv::auth::AuthOptions makeOptions(const QString& keychainAccessGroup) {
    // The raw property-list value: an app without a bundle identifier uses the empty text.
    const QString bundleId = kv::AppInfo::value(QStringLiteral("CFBundleIdentifier")).toString();
    kv::auth::AuthOptions o;
    o.logLevel = kv::auth::LogLevel::error;
    o.telemetryEnabled = true;
    o.keychainService = bundleId;
    o.keychainAccessGroup = keychainAccessGroup;
    o.proxyUrl = std::nullopt;
    o.redirectUrl = bundleId + QStringLiteral("://callback");
    o.callbackUrlScheme = bundleId;
    o.watchConnectivityEnabled = false;
    o.logHandler = nullptr;
    o.requestHooks = {};
    o.responseHooks = {};
    return o;
}

kv::auth::AuthClient& configure(const QString& publishableKey, const QString& keychainAccessGroup,
                                StoredSession load) {
    assertGuiThread();
    // setClientForTesting sets the flag only with a non-null client, so g_testClient is usable
    // here and no shared client is created.
    if (g_useTestClient) {
        // A test's own client stands in for the shared one from the start.
        if (load == StoredSession::loadNow)
            g_testClient->load();
        installUserScope();
        return *g_testClient;
    }
    kv::auth::AuthClient*& client = configuredClient();
    // Only the first call builds a client. Later calls ignore their key and access group.
    if (!client) {
        kv::auth::AuthOptions options = makeOptions(keychainAccessGroup);
        // QtKeychain needs a service name; an app without an identifier still gets its own entry.
        const QString service =
            options.keychainService.isEmpty() ? QStringLiteral("Kestrovanthel") : options.keychainService;
        // Parented to the application object when one exists, so the client is destroyed along
        // with it.
        client =
            new kv::auth::AuthClient(publishableKey, std::move(options),
                                     kv::auth::makeSystemSecretStore(service), QCoreApplication::instance());
    }
    if (load == StoredSession::loadNow)
        client->load(); // once: a client already loading or loaded is left as it is
    installUserScope();
    return *client;
}

kv::auth::AuthClient* client() {
    return shared();
}

QCoro::Task<std::optional<QString>> currentToken(TokenCache cache, std::optional<QString> sessionId) {
    assertGuiThread();
    kv::auth::AuthClient* c = shared();
    // Without a client or session and with no session id, this is plain signed-out work, so no
    // token is sent.
    if (!c || !c->session()) {
        if (sessionId) // the work's session has ended: nothing may go out for it
            throw kv::auth::AuthError(kv::auth::AuthError::Code::noSession, QStringLiteral("You're not signed in."),
                                      QStringLiteral("the session this work was begun in has ended"));
        co_return std::nullopt;
    }
    try {
        kv::auth::TokenOptions options;
        options.expirationBuffer = std::chrono::seconds(10);
        // Maps TokenCache onto the client's flag, so `use` lets getToken answer from its cache.
        options.skipCache = cache == TokenCache::skip;
        options.freshFor = kRecentTokenWindow;
        // Passed through to getToken. An ended session then comes back as noSession and is
        // rethrown unlogged below.
        options.sessionId = sessionId;
        co_return co_await c->getToken(options);
    } catch (const kv::auth::AuthError& e) {
        // Signed out while this work waited: not a failure to issue a token.
        if (e.code() == kv::auth::AuthError::Code::noSession)
            throw;
        logTokenFailure(e);
        throw;
    } catch (const std::exception& e) {
        logTokenFailure(e);
        throw;
    }
}

std::optional<QString> currentSessionId() {
    const kv::auth::AuthClient* c = shared();
    if (!c || !c->session())
        return std::nullopt;
    return c->session()->id;
}

kv::auth::RefusedToken tokenRefused(const QString& token) {
    assertGuiThread();
    kv::auth::AuthClient* c = shared();
    // With no client, the token cannot belong to anyone here, so it counts as foreign.
    return c ? c->tokenRefused(token) : kv::auth::RefusedToken::foreign;
}

QCoro::Task<> signOut() {
    return signOutSession(std::nullopt);
}

QCoro::Task<> signOutSession(std::optional<QString> sessionId) {
    assertGuiThread();
    kv::auth::AuthClient* c = shared();
    if (!c)
        co_return;
    // The handler only records the failure, because co_await may not appear inside a catch
    // handler. Logging and re-syncing follow after it.
    QString failure;
    try {
        co_await c->signOut(sessionId);
        co_return;
    } catch (const std::exception& e) {
        failure = describe(e);
    }
    qCCritical(log()).noquote() << QStringLiteral("signOut failed; re-syncing client — %1").arg(failure);
    // Looked up again, because the client may have changed while signOut was awaited.
    if (kv::auth::AuthClient* again = shared()) {
        try {
            // Any failure of the re-sync is swallowed, so this call never throws to its caller.
            co_await again->fetchClient();
        } catch (...) {
        }
    }
}

namespace {

void logTokenFailure(const std::exception& e) {
    kv::auth::AuthClient* now = shared();
    // Describes whoever is current at log time, which may not be the session the failed request
    // asked for.
    const bool hasSession = now && now->session().has_value();
    const QString sessionId = hasSession ? shortId(now->session()->id) : QStringLiteral("nil");
    const QString userId = now && now->user() ? now->user()->id : QStringLiteral("nil");
    qCCritical(log()).noquote()
        << QStringLiteral("currentToken: getToken failed — %1 | hasSession=%2 sessionId=%3 userId=%4")
               .arg(describe(e), hasSession ? QStringLiteral("true") : QStringLiteral("false"), sessionId, userId);
}

} // namespace

void setClientForTesting(kv::auth::AuthClient* client) {
    g_testClient = client;
    // A nullptr clears the flag, so shared() falls back to the configured client.
    g_useTestClient = client != nullptr;
    installUserScope();
}

} // namespace AuthKit
