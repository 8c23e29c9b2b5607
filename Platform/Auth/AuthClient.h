#pragma once
// Our client for the hosted sign-in service (protocol: Platform/Auth/AuthProtocol.h).
//
// One AuthClient per app. It is also the observable state the screens watch: whether the stored
// session has been loaded, the current session and user, and the client's pending sign-in and
// sign-up. Every operation runs on the GUI thread as a coroutine. The session secret lives in the
// secret store and in this object only; access tokens are cached in memory and refreshed when they
// would expire within the caller's buffer. Nothing secret is ever logged.
#include "Platform/Auth/AuthTypes.h"
#include "Platform/Auth/SecretStore.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

class QNetworkAccessManager;

namespace kv {
class Wakeup;
}

namespace kv::auth {

class AuthClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY sessionChanged)

public:
    // Opens a URL in the user's web browser; false when that failed.
    using BrowserOpener = std::function<bool(const QUrl&)>;

    AuthClient(QString publishableKey, AuthOptions options, std::unique_ptr<SecretStore> store,
               QObject* parent = nullptr);
    ~AuthClient() override;

    const QString& publishableKey() const { return m_key; }
    const AuthOptions& options() const { return m_options; }
    // The service address named by the key; invalid when the key names none.
    QUrl serviceUrl() const { return m_serviceUrl; }

    // Starts loading the stored session (once); `isLoaded` turns true when done.
    void load();
    // Awaits the end of loading (starts it if needed).
    QCoro::Task<> waitUntilLoaded();

    // --- Observable state ---
    bool isLoaded() const { return m_loaded; }
    bool hasSession() const { return m_session.has_value(); }
    const std::optional<Session>& session() const { return m_session; }
    const std::optional<User>& user() const { return m_user; }
    // The client object exists once loading finished (it holds the pending sign-in/sign-up).
    bool hasClient() const { return m_loaded; }
    const std::optional<SignInAttempt>& signIn() const { return m_signIn; }
    const std::optional<SignUpAttempt>& signUp() const { return m_signUp; }

    // --- Sign-in with password and second factor ---
    QCoro::Task<SignInAttempt> signInWithPassword(QString identifier, QString password);
    // Sends the texted or e-mailed code (phoneCode / emailCode only).
    QCoro::Task<SignInAttempt> prepareSecondFactor(SignInAttempt attempt, SecondFactorStrategy strategy);
    QCoro::Task<SignInAttempt> attemptSecondFactor(SignInAttempt attempt, QString code,
                                                   SecondFactorStrategy strategy);

    // --- Sign-up with e-mail verification ---
    QCoro::Task<SignUpAttempt> signUpWithPassword(QString emailAddress, QString password);
    QCoro::Task<> prepareEmailVerification(SignUpAttempt attempt);
    QCoro::Task<SignUpAttempt> attemptEmailVerification(SignUpAttempt attempt, QString code);

    // --- Google in the web browser (PKCE, loopback redirect) ---
    // Returns `cancelled` when the user cancels, abandons (no answer within the time limit), starts
    // another Google sign-in, or `st` is stopped. Throws AuthError for real failures.
    QCoro::Task<GoogleSignInResult> signInWithGoogle(std::stop_token st = {});
    void setBrowserOpener(BrowserOpener opener) { m_openBrowser = std::move(opener); }
    void setGoogleTimeout(std::chrono::milliseconds timeout) { m_googleTimeout = timeout; }
    // How long a request to the service may go without any data moving (30 s).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    // --- Session ---
    // The session's access token: cached while it stays valid longer than the buffer, else
    // refreshed. A token belongs to the session that obtained it. Its lifetime counts from before
    // the request that brought it was sent, and it is stale as soon as either clock says so: the
    // monotonic clock (setting the computer's time back does not renew it) or the wall clock (the
    // monotonic clock stands still while the computer sleeps). With `skipCache` the cached token
    // is refreshed unless it arrived less than `freshFor` ago. nullopt without a session; with
    // `sessionId` naming a session that is not (or no longer) current, the call fails as signed
    // out (AuthError::noSession), and so does every call whose session ends while it waits. One
    // refresh runs at a time: while it is under way every caller waits for it (none gets the
    // cached token) and takes what came of that refresh. A refresh stores its token only while
    // its session is current: a sign-out or a new sign-in detaches it (its request is abandoned
    // and its waiters fail as signed out). A token is never handed out with no more than the
    // buffer left, not even one that arrived so. A session the service has ended is dropped, and
    // the call fails with AuthError::sessionEnded; any other failure leaves the session as it is:
    // no connection, a 5xx or a token that came too late fail with the connection text
    // (AuthError::network), an unreadable answer with its own.
    QCoro::Task<std::optional<QString>> getToken(TokenOptions options = {});
    // The backend refused `token`. The token the client holds is dropped at once and never handed
    // out again, whatever its age; the answer says whose token it was.
    RefusedToken tokenRefused(const QString& token);
    // Ends the session (`sessionId` must name the current one when given, else nothing happens):
    // on this computer at once (the stored session is removed and the state reads signed out),
    // then at the service. Throws when the service could not be told; the session is gone here all
    // the same.
    QCoro::Task<> signOut(std::optional<QString> sessionId = std::nullopt);
    // Fetches the client state again: the user's details, or that the session has ended.
    QCoro::Task<> fetchClient();
    // Deletes the signed-in user at the service and drops the session.
    QCoro::Task<> deleteUser();

Q_SIGNALS:
    void loadedChanged();
    void sessionChanged();
    void userChanged();
    void signInChanged();
    void signUpChanged();
    // Any of the above.
    void changed();
    void tokenRefreshFinished();

private:
    enum class Credential { none, session };
    // A moment on both clocks.
    struct Instant {
        std::chrono::nanoseconds monotonic{};
        QDateTime wall;
        static Instant now();
    };
    // One refresh of the access token and what came of it: everyone who waited on it reads this,
    // never what a later refresh left in the client.
    struct TokenRefresh {
        QString sessionId; // the session it was started for
        bool finished = false;
        bool detached = false; // its session ended (or another began) while it was under way
        std::optional<AuthError> failure;
        QString token; // empty: no session any more
        std::chrono::nanoseconds expiry{};
        QDateTime wallExpiry;
        std::stop_source abandon; // stops its request
    };
    // `secret` stands in for the session's own (a session already dropped here). A request whose
    // `st` is stopped is abandoned (it fails with the connection text).
    QCoro::Task<QJsonObject> call(QByteArray method, QString path, std::optional<QJsonObject> body,
                                  Credential credential, std::optional<QString> secret = std::nullopt,
                                  std::stop_token st = {});
    QCoro::Task<> loadStored();
    // `askedAt`: when the request that brought the session (and its first token) was sent.
    QCoro::Task<> adoptSession(QJsonObject session, Instant askedAt);
    QCoro::Task<> dropSession();
    QCoro::Task<> persist();
    void setSignIn(std::optional<SignInAttempt> attempt);
    void setSignUp(std::optional<SignUpAttempt> attempt);
    void cacheToken(const QJsonObject& token, const Instant& askedAt);
    void clearToken();
    bool cachedTokenUsable(const TokenOptions& options) const;
    // Whether a token expiring at these times has more than `buffer` left on both clocks.
    static bool lastsBeyond(std::chrono::nanoseconds expiry, const QDateTime& wallExpiry,
                            std::chrono::milliseconds buffer);
    // The refresh under way no longer belongs to the current session: its waiters fail as signed
    // out and its request is abandoned.
    void detachRefresh();
    // What a refresh brought, for one caller: its token, or its failure.
    std::optional<QString> tokenFrom(const TokenRefresh& refresh, const TokenOptions& options) const;
    static AuthError signedOut();
    QString storeKey() const { return QStringLiteral("session"); }
    [[noreturn]] void failNotConfigured() const;

    QString m_key;
    AuthOptions m_options;
    QUrl m_serviceUrl;
    std::unique_ptr<SecretStore> m_store;
    QNetworkAccessManager* m_network;
    BrowserOpener m_openBrowser;
    std::chrono::milliseconds m_googleTimeout{std::chrono::minutes(5)}; // then the flow counts as abandoned

    bool m_loadStarted = false;
    bool m_loaded = false;
    std::optional<Session> m_session;
    QString m_secret;
    std::optional<User> m_user;
    std::optional<SignInAttempt> m_signIn;
    std::optional<SignUpAttempt> m_signUp;

    // The cached token, with its times on both clocks.
    QString m_token;
    std::chrono::nanoseconds m_tokenExpiry{}; // counted from when the token was asked for
    QDateTime m_tokenWallExpiry;
    Instant m_tokenReceivedAt; // when its answer was read
    QStringList m_sessionTokens; // the latest tokens of the current session, newest last
    std::shared_ptr<TokenRefresh> m_refresh;      // the refresh under way, if any
    std::chrono::milliseconds m_transferTimeout{30000};

    kv::Wakeup* m_cancelGoogle = nullptr;
};

} // namespace kv::auth
