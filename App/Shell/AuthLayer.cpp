/*
 * Implements the sign-in rule shared by every layer, and the real layer, which forwards queries
 * and operations to the shared AuthClient held through a QPointer, or to AuthKit for tokens,
 * sign-out and refused tokens. Queries answer false or nothing once the client object is
 * destroyed. The client's changed signal is relayed as the layer's own changed, so views re-read
 * the state after each change.
 */
#include "App/Shell/AuthLayer.h"

#include "AuthKit/AuthKit.h"

using namespace kv::auth;

// A session counts as signed in only when no sign-in is pending or the pending one is complete.
// For example, a session whose pending sign-in still awaits a second factor gives false.
bool AuthLayer::isSignedIn() const {
    if (!hasSession()) return false;
    // With no client object yet there is no pending sign-in to check, so the session alone
    // decides.
    if (!hasClient()) return true;
    const auto status = pendingSignInStatus();
    if (!status) return true;
    return *status == QLatin1String("complete");
}

ClientAuthLayer::ClientAuthLayer(AuthClient* client, QObject* parent) : AuthLayer(parent), m_client(client) {
    // Every client change is announced as this layer's changed(), which ContentView uses to
    // re-route.
    connect(client, &AuthClient::changed, this, &AuthLayer::changed);
}

// The QPointer becomes null when the client is destroyed, so these answer false rather than
// reading a dead object.
bool ClientAuthLayer::isLoaded() const { return m_client && m_client->isLoaded(); }
bool ClientAuthLayer::hasSession() const { return m_client && m_client->hasSession(); }
bool ClientAuthLayer::hasClient() const { return m_client && m_client->hasClient(); }

std::optional<QString> ClientAuthLayer::pendingSignInStatus() const {
    if (!m_client || !m_client->signIn()) return std::nullopt;
    return m_client->signIn()->status;
}

std::optional<User> ClientAuthLayer::user() const { return m_client ? m_client->user() : std::nullopt; }

std::optional<SignUpAttempt> ClientAuthLayer::currentSignUp() const {
    // The sign-up attempt is read only once the client object exists.
    if (!m_client || !m_client->hasClient()) return std::nullopt;
    return m_client->signUp();
}

QCoro::Task<SignInAttempt> ClientAuthLayer::signIn(QString identifier, QString password) {
    return m_client->signInWithPassword(std::move(identifier), std::move(password));
}
QCoro::Task<SignInAttempt> ClientAuthLayer::prepareSecondFactor(SignInAttempt attempt, SecondFactorStrategy strategy) {
    return m_client->prepareSecondFactor(std::move(attempt), strategy);
}
QCoro::Task<SignInAttempt> ClientAuthLayer::attemptSecondFactor(SignInAttempt attempt, QString code,
                                                                SecondFactorStrategy strategy) {
    return m_client->attemptSecondFactor(std::move(attempt), std::move(code), strategy);
}
QCoro::Task<SignUpAttempt> ClientAuthLayer::signUp(QString emailAddress, QString password) {
    return m_client->signUpWithPassword(std::move(emailAddress), std::move(password));
}
QCoro::Task<> ClientAuthLayer::prepareEmailVerification(SignUpAttempt attempt) {
    return m_client->prepareEmailVerification(std::move(attempt));
}
QCoro::Task<SignUpAttempt> ClientAuthLayer::attemptEmailVerification(SignUpAttempt attempt, QString code) {
    return m_client->attemptEmailVerification(std::move(attempt), std::move(code));
}
QCoro::Task<GoogleSignInResult> ClientAuthLayer::signInWithGoogle() { return m_client->signInWithGoogle(); }
QCoro::Task<std::optional<QString>> ClientAuthLayer::currentToken(AuthKit::TokenCache cache) {
    return AuthKit::currentToken(cache);
}
QCoro::Task<> ClientAuthLayer::signOut() { return AuthKit::signOut(); }
std::optional<QString> ClientAuthLayer::sessionId() const {
    if (!m_client || !m_client->session()) return std::nullopt;
    return m_client->session()->id;
}
// Unlike currentToken, passes the session id so AuthKit answers for that session only.
QCoro::Task<std::optional<QString>> ClientAuthLayer::sessionToken(AuthKit::TokenCache cache,
                                                                  std::optional<QString> sessionId) {
    return AuthKit::currentToken(cache, std::move(sessionId));
}
QCoro::Task<> ClientAuthLayer::signOutSession(std::optional<QString> sessionId) {
    return AuthKit::signOutSession(std::move(sessionId));
}
RefusedToken ClientAuthLayer::tokenRefused(const QString& token) { return AuthKit::tokenRefused(token); }
