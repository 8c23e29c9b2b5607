#pragma once
// The thin sign-in wrapper between the app and the sign-in service client (Platform/Auth):
// configures the client once at start-up, hands out the session token for backend requests, and
// signs the user out. Screens use the client returned by configure() for everything else.
#include "Platform/Auth/AuthClient.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <chrono>
#include <optional>

namespace AuthKit {

inline constexpr auto version = "0.2.0";

// The "Auth" log channel ("com.kestrovanthel.app.Auth"), created once on first use.
const QLoggingCategory& log();

// The options the client is configured with: errors-only logging, telemetry on, the bundle
// identifier as keychain service and callback scheme, "<bundle id>://callback" as redirect URL, the
// given access group, no proxy, no watch sync, no log handler and no hooks. An app without a bundle
// identifier uses the empty text for it.
kv::auth::AuthOptions makeOptions(const QString& keychainAccessGroup);

// When the stored session starts loading: at once, or when the caller calls the client's load()
// (the app does so once its window is on screen, so the first frame never waits for the answer).
enum class StoredSession { loadNow, loadLater };

// Configures the shared client once with the publishable key and the options above, starts loading
// the stored session (unless told to leave that to the caller), and returns the client (the
// observable state the views watch). It lives for the rest of the process. A second call returns
// the same client.
kv::auth::AuthClient& configure(const QString& publishableKey, const QString& keychainAccessGroup,
                                StoredSession load = StoredSession::loadNow);

// The shared client, or nullptr before configure().
kv::auth::AuthClient* client();

// Whether currentToken() may give the cached token.
enum class TokenCache {
    use,  // the cached token while it has more than the 10 s buffer left
    skip, // a new token from the service, unless the cached one came within the last few seconds
};

// How recent a token counts as already refreshed when the cache is skipped: answers to requests
// sent with the token before it may still arrive refused for this long.
inline constexpr std::chrono::seconds kRecentTokenWindow{5};

// The current session token: nullopt without a session; otherwise the client's token with a 10 s
// expiration buffer (cached tokens allowed unless `cache` says skip). With `sessionId`, only a
// token of that session: once it has ended the call fails as signed out (AuthError::noSession),
// which is not logged. Any other failure is logged once at error level and rethrown unchanged.
// Runs on the GUI thread.
QCoro::Task<std::optional<QString>> currentToken(TokenCache cache = TokenCache::use,
                                                 std::optional<QString> sessionId = std::nullopt);

// The id of the current session, or nullopt when nobody is signed in: the session that work
// begun now belongs to.
std::optional<QString> currentSessionId();

// The backend refused `token`: the client drops it if it holds it, and says whose it was.
kv::auth::RefusedToken tokenRefused(const QString& token);

// Signs out (no particular session, or only `sessionId` while it is the current one). The
// session always ends on this computer (the stored session is removed and the sign-in screen
// follows); telling the service is best effort. Never fails: a failure to reach the service is
// logged and the client state is fetched again, ignoring the outcome of that too.
QCoro::Task<> signOut();
QCoro::Task<> signOutSession(std::optional<QString> sessionId);

// Tests point the wrapper at their own client (nullptr clears it); configure() then returns it
// instead of making the shared one. Not owned.
void setClientForTesting(kv::auth::AuthClient* client);

} // namespace AuthKit
