/*
 * Implements AuthLayer with public fields that tests set before a call and read afterwards. The
 * query overrides return those fields as they stand. Each call appends an entry to calls, then
 * suspends once (a 1 ms sleep, or a wait for release() in currentToken while holdToken is set), so
 * callers go through a real asynchronous step. After that, the sign-in, second-factor, sign-up and
 * Google calls throw a one-shot failNext error if one is scripted, and otherwise return the
 * scripted answer. signUp and signOut also change the state fields, and signOut emits changed() so
 * listeners see the new state.
 */
#pragma once
// A scriptable stand-in for the sign-in service, for the root view and sign-in screen tests.
#include "App/Shell/AuthLayer.h"
#include "Platform/Async.h"

#include <QStringList>

class FakeAuthLayer : public AuthLayer {
public:
    using AuthError = kv::auth::AuthError;

    // --- State the tests set ---
    bool loaded = true;
    // Reported by hasSession(); signOut() sets it back to false.
    bool session = false;
    bool client = true;
    // Returned as is by pendingSignInStatus(); nothing in the fake changes it.
    std::optional<QString> signInStatus;
    std::optional<kv::auth::User> currentUser;
    // Returned by currentSignUp(). signUp() overwrites it with the attempt it creates, so the
    // sign-up shows as in progress right after that call.
    std::optional<kv::auth::SignUpAttempt> signUpInProgress;

    // --- Scripted answers ---
    kv::auth::SignInAttempt signInAnswer{QStringLiteral("sia_1"), QStringLiteral("complete"), {}, {}};
    // Returned by attemptSecondFactor() whatever attempt, code or strategy it gets.
    kv::auth::SignInAttempt secondFactorAnswer{QStringLiteral("sia_1"), QStringLiteral("complete"), {}, {}};
    // One-shot failure, taken and cleared by the first call that reaches throwIfScripted(), so the
    // call after it succeeds; currentToken() and signOut() never consume it.
    std::optional<AuthError> failNext;
    kv::auth::GoogleSignInResult googleAnswer = kv::auth::GoogleSignInResult::signedIn;
    // currentToken()'s answer when tokenError is unset; std::nullopt models having no token.
    std::optional<QString> token = QStringLiteral("tok");
    // Unlike failNext this stays set, so every later currentToken() throws until the test clears
    // it.
    std::optional<AuthError> tokenError; // thrown by currentToken() when set
    // While set, currentToken() waits for release() before answering.
    bool holdToken = false;

    // --- What was called ---
    QStringList calls;
    // Counted before any wait, so a request held by holdToken already counts.
    int tokenRequests = 0;
    // The cache argument of each currentToken() call, in call order.
    QList<AuthKit::TokenCache> tokenCaches;
    // Counted on entry, before the sleep, so an unfinished sign-out already counts.
    int signOuts = 0;

    // Writing the state fields emits nothing, so a test calls this after changing them to make
    // listeners re-read.
    void emitChanged() { Q_EMIT changed(); }
    // Fires m_release, which currentToken() awaits while holdToken is set.
    void release() { m_release.fire(); }

    bool isLoaded() const override { return loaded; }
    bool hasSession() const override { return session; }
    bool hasClient() const override { return client; }
    std::optional<QString> pendingSignInStatus() const override { return signInStatus; }
    std::optional<kv::auth::User> user() const override { return currentUser; }
    std::optional<kv::auth::SignUpAttempt> currentSignUp() const override { return signUpInProgress; }

    // The entry holds the identifier and the password, so a test can check both were passed
    // through.
    QCoro::Task<kv::auth::SignInAttempt> signIn(QString identifier, QString password) override {
        calls << QStringLiteral("signIn:") + identifier + u':' + password;
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        // The failure comes after the suspension and the calls entry, so a failed call is still
        // recorded and fails asynchronously.
        throwIfScripted();
        kv::auth::SignInAttempt answer = signInAnswer; // copy: co_return would move a member
        co_return answer;
    }
    // Echoes its input with "+prepared" added to the id, so a test can check the prepared attempt
    // is what reaches attemptSecondFactor: "sia_1" becomes "sia_1+prepared", recorded as
    // "attempt:sia_1+prepared:<code>:<strategy>".
    QCoro::Task<kv::auth::SignInAttempt> prepareSecondFactor(kv::auth::SignInAttempt attempt,
                                                             kv::auth::SecondFactorStrategy strategy) override {
        calls << QStringLiteral("prepare:") + kv::auth::strategyWireName(strategy);
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        throwIfScripted();
        attempt.id += QStringLiteral("+prepared");
        co_return attempt;
    }
    QCoro::Task<kv::auth::SignInAttempt> attemptSecondFactor(kv::auth::SignInAttempt attempt, QString code,
                                                             kv::auth::SecondFactorStrategy strategy) override {
        calls << QStringLiteral("attempt:") + attempt.id + u':' + code + u':' + kv::auth::strategyWireName(strategy);
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        throwIfScripted();
        kv::auth::SignInAttempt answer = secondFactorAnswer;
        co_return answer;
    }
    QCoro::Task<kv::auth::SignUpAttempt> signUp(QString emailAddress, QString password) override {
        calls << QStringLiteral("signUp:") + emailAddress;
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        throwIfScripted();
        // Fixed id "sua_1" with the e-mail passed in; it is stored before returning, so
        // currentSignUp() reports it at once.
        kv::auth::SignUpAttempt attempt{QStringLiteral("sua_1"), QStringLiteral("missing_requirements"), emailAddress, {}};
        signUpInProgress = attempt;
        co_return attempt;
    }
    // Only records the call and may throw the scripted failure; there is no result.
    QCoro::Task<> prepareEmailVerification(kv::auth::SignUpAttempt attempt) override {
        calls << QStringLiteral("prepareEmail:") + attempt.id;
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        throwIfScripted();
    }
    QCoro::Task<kv::auth::SignUpAttempt> attemptEmailVerification(kv::auth::SignUpAttempt attempt, QString code) override {
        calls << QStringLiteral("verifyEmail:") + attempt.id + u':' + code;
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        throwIfScripted();
        // Any code completes the attempt; a rejected code can only be modelled with failNext.
        attempt.status = QStringLiteral("complete");
        co_return attempt;
    }
    QCoro::Task<kv::auth::GoogleSignInResult> signInWithGoogle() override {
        calls << QStringLiteral("google");
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        throwIfScripted();
        // Copied to a local before co_return, as in signIn().
        kv::auth::GoogleSignInResult answer = googleAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> currentToken(AuthKit::TokenCache cache) override {
        ++tokenRequests;
        tokenCaches << cache;
        // holdToken is read once, when the wait starts, so clearing it later does not free a held
        // call; only release() does.
        if (holdToken) co_await kv::nextSignal(&m_release, &kv::Wakeup::fired);
        else co_await kv::sleepFor(std::chrono::milliseconds(1));
        // A copy of tokenError is thrown and the field is kept.
        if (tokenError) throw AuthError(*tokenError);
        std::optional<QString> answer = token;
        co_return answer;
    }
    // No scripted failure applies: after the sleep it always clears the session and user, then
    // emits changed(). signUpInProgress is left as it is.
    QCoro::Task<> signOut() override {
        ++signOuts;
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        session = false;
        currentUser.reset();
        Q_EMIT changed();
    }

private:
    void throwIfScripted() {
        // std::exchange reads and clears failNext in one step, so the error is gone before it is
        // thrown and fires only once.
        if (auto e = std::exchange(failNext, std::nullopt)) throw *e;
    }
    // Signal source behind release() and the holdToken wait.
    kv::Wakeup m_release;
};
