#pragma once
// What the root view and the sign-in screen need of the sign-in service, behind one interface so
// tests can script it. The app uses ClientAuthLayer over the shared AuthClient.
#include "AuthKit/AuthKit.h"
#include "Platform/Auth/AuthClient.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

class AuthLayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // --- Observable state (changes are announced by changed()) ---
    virtual bool isLoaded() const = 0;
    virtual bool hasSession() const = 0;
    // The client object holds the pending sign-in; it exists once the stored state has loaded.
    virtual bool hasClient() const = 0;
    // The raw status of the client's pending sign-in, or nothing when there is none.
    virtual std::optional<QString> pendingSignInStatus() const = 0;
    virtual std::optional<kv::auth::User> user() const = 0;
    // The sign-up in progress held by the client, if any.
    virtual std::optional<kv::auth::SignUpAttempt> currentSignUp() const = 0;

    // --- Operations (errors are kv::auth::AuthError) ---
    virtual QCoro::Task<kv::auth::SignInAttempt> signIn(QString identifier, QString password) = 0;
    virtual QCoro::Task<kv::auth::SignInAttempt> prepareSecondFactor(kv::auth::SignInAttempt attempt,
                                                                     kv::auth::SecondFactorStrategy strategy) = 0;
    virtual QCoro::Task<kv::auth::SignInAttempt> attemptSecondFactor(kv::auth::SignInAttempt attempt, QString code,
                                                                     kv::auth::SecondFactorStrategy strategy) = 0;
    virtual QCoro::Task<kv::auth::SignUpAttempt> signUp(QString emailAddress, QString password) = 0;
    virtual QCoro::Task<> prepareEmailVerification(kv::auth::SignUpAttempt attempt) = 0;
    virtual QCoro::Task<kv::auth::SignUpAttempt> attemptEmailVerification(kv::auth::SignUpAttempt attempt,
                                                                          QString code) = 0;
    // `cancelled` when the user cancelled or abandoned the browser flow.
    virtual QCoro::Task<kv::auth::GoogleSignInResult> signInWithGoogle() = 0;
    // The session token (AuthKit::currentToken) and sign-out (AuthKit::signOut).
    virtual QCoro::Task<std::optional<QString>> currentToken(AuthKit::TokenCache cache) = 0;
    virtual QCoro::Task<> signOut() = 0;
    // The current session's id (nullopt: none, or a layer that does not tell sessions apart).
    virtual std::optional<QString> sessionId() const { return std::nullopt; }
    // The token of the session `sessionId` only (failing as signed out once it has ended), and
    // the sign-out of that session only. The defaults ignore the session.
    virtual QCoro::Task<std::optional<QString>> sessionToken(AuthKit::TokenCache cache,
                                                             std::optional<QString> sessionId) {
        Q_UNUSED(sessionId);
        return currentToken(cache);
    }
    virtual QCoro::Task<> signOutSession(std::optional<QString> sessionId) {
        Q_UNUSED(sessionId);
        return signOut();
    }
    // The backend refused `token` (AuthKit::tokenRefused). The default knows no tokens: every
    // refused one counts as an earlier token of the current session.
    virtual kv::auth::RefusedToken tokenRefused(const QString& token) {
        Q_UNUSED(token);
        return kv::auth::RefusedToken::earlier;
    }

    // ContentView's routing rule: a session with no sign-in still in progress.
    bool isSignedIn() const;

Q_SIGNALS:
    void changed();
};

// The real layer over the shared sign-in client and the AuthKit wrapper.
class ClientAuthLayer : public AuthLayer {
    Q_OBJECT
public:
    explicit ClientAuthLayer(kv::auth::AuthClient* client, QObject* parent = nullptr);

    bool isLoaded() const override;
    bool hasSession() const override;
    bool hasClient() const override;
    std::optional<QString> pendingSignInStatus() const override;
    std::optional<kv::auth::User> user() const override;
    std::optional<kv::auth::SignUpAttempt> currentSignUp() const override;

    QCoro::Task<kv::auth::SignInAttempt> signIn(QString identifier, QString password) override;
    QCoro::Task<kv::auth::SignInAttempt> prepareSecondFactor(kv::auth::SignInAttempt attempt,
                                                             kv::auth::SecondFactorStrategy strategy) override;
    QCoro::Task<kv::auth::SignInAttempt> attemptSecondFactor(kv::auth::SignInAttempt attempt, QString code,
                                                             kv::auth::SecondFactorStrategy strategy) override;
    QCoro::Task<kv::auth::SignUpAttempt> signUp(QString emailAddress, QString password) override;
    QCoro::Task<> prepareEmailVerification(kv::auth::SignUpAttempt attempt) override;
    QCoro::Task<kv::auth::SignUpAttempt> attemptEmailVerification(kv::auth::SignUpAttempt attempt,
                                                                  QString code) override;
    QCoro::Task<kv::auth::GoogleSignInResult> signInWithGoogle() override;
    QCoro::Task<std::optional<QString>> currentToken(AuthKit::TokenCache cache) override;
    QCoro::Task<> signOut() override;
    std::optional<QString> sessionId() const override;
    QCoro::Task<std::optional<QString>> sessionToken(AuthKit::TokenCache cache,
                                                     std::optional<QString> sessionId) override;
    QCoro::Task<> signOutSession(std::optional<QString> sessionId) override;
    kv::auth::RefusedToken tokenRefused(const QString& token) override;

private:
    QPointer<kv::auth::AuthClient> m_client;
};
