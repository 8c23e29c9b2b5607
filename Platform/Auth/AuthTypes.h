#pragma once
// Records of the sign-in service client: the user, the session, sign-in and sign-up attempts,
// the client's options and its error type. Secrets (session secret, access tokens) never appear
// in these records; they stay inside AuthClient.
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QNetworkReply;

namespace kv::auth {

// The signed-in user as the service describes it.
struct User {
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> imageUrl;
    std::optional<QString> primaryEmailAddress;

    static User fromJson(const QJsonObject& o);
    QJsonObject toJson() const;
    bool operator==(const User&) const = default;
};

// The current session. Its secret is kept by the client, never here.
struct Session {
    QString id;
    bool operator==(const Session&) const = default;
};

// The second-factor methods the service knows; anything else arrives as `other`.
enum class SecondFactorStrategy { totp, phoneCode, emailCode, backupCode, other };

QString strategyWireName(SecondFactorStrategy s); // "totp", "phone_code", "email_code", "backup_code"
SecondFactorStrategy strategyFromWire(const QString& name);

struct SecondFactor {
    SecondFactorStrategy strategy = SecondFactorStrategy::other;
    QString rawStrategy;                   // as the service sent it
    std::optional<QString> safeIdentifier; // e.g. a masked phone number
};

// A sign-in attempt. `status` is the service's raw text: "complete", "needs_identifier",
// "needs_first_factor", "needs_second_factor", "needs_new_password", "needs_client_trust" or any
// other text the service sends, passed through unchanged.
struct SignInAttempt {
    QString id;
    QString status;
    QString identifier;
    std::optional<QList<SecondFactor>> supportedSecondFactors;

    bool isComplete() const { return status == QLatin1String("complete"); }
    static SignInAttempt fromJson(const QJsonObject& o);
};

// A sign-up attempt; complete once its e-mailed code was verified.
struct SignUpAttempt {
    QString id;
    QString status;
    QString emailAddress;
    QList<QString> unverifiedFields;

    bool isComplete() const { return status == QLatin1String("complete"); }
    static SignUpAttempt fromJson(const QJsonObject& o);
};

// How the Google sign-in ended. A flow the user cancelled or abandoned is not an error.
enum class GoogleSignInResult { signedIn, cancelled };

enum class LogLevel { verbose, debug, info, warning, error, none };

// What the client is configured with (besides the publishable key).
struct AuthOptions {
    LogLevel logLevel = LogLevel::error;
    bool telemetryEnabled = true;
    QString keychainService;     // the secret-store service name
    QString keychainAccessGroup; // kept for platforms with shared keychains; unused on Linux
    std::optional<QUrl> proxyUrl;
    QString redirectUrl; // "<bundle id>://callback" for web sign-in on platforms with app URL schemes
    QString callbackUrlScheme;
    bool watchConnectivityEnabled = false;
    std::function<void(const QString&)> logHandler; // none: the client logs through Qt's logging
    QList<std::function<void(QNetworkRequest&)>> requestHooks;
    QList<std::function<void(const QNetworkReply&)>> responseHooks;
};

// Options of one token request.
struct TokenOptions {
    std::optional<QString> templateName;
    std::chrono::milliseconds expirationBuffer{10000};
    // Ask the service for a new token even though the cached one still looks valid...
    bool skipCache = false;
    // ...unless the cached one arrived less than this long ago: it is then already the new one
    // (answers sent with the token before it may still be arriving).
    std::chrono::milliseconds freshFor{0};
    // The session the caller's work was begun in: only a token of that session is handed out, and
    // once it has ended the call fails as signed out (AuthError::noSession). Unset: the session
    // current at the call.
    std::optional<QString> sessionId;
};

// What the client knew of a token the backend refused.
enum class RefusedToken {
    held,    // the token the client held: dropped, never handed out again
    earlier, // an earlier token of the current session
    foreign, // not a token of the current session (one of a session that has ended)
};

// An error of the sign-in service client. `localizedDescription()` (and what()) is the text for
// users; `debugDescription()` adds the code and the service's details for logs (never a secret).
class AuthError : public std::exception {
public:
    enum class Code {
        notConfigured,   // the publishable key names no usable service address
        network,         // the service could not be reached
        service,         // the service refused the request (bad password, wrong code, …)
        sessionEnded,    // the session is no longer valid at the service
        invalidResponse, // the service's answer could not be read
        noSession,       // the operation needs a signed-in session
        browser,         // the web browser could not be opened
        google,          // Google sign-in failed (not cancelled)
    };

    AuthError(Code code, QString message, QString detail = {}, int httpStatus = 0, QString serviceCode = {});

    Code code() const { return m_code; }
    QString localizedDescription() const { return m_message; }
    QString debugDescription() const;
    QString serviceCode() const { return m_serviceCode; }
    int httpStatus() const { return m_status; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    Code m_code;
    QString m_message;
    QString m_detail;
    int m_status = 0;
    QString m_serviceCode;
    QByteArray m_what;
};

QString codeName(AuthError::Code code);

} // namespace kv::auth
