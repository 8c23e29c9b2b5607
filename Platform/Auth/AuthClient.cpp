#include "Platform/Auth/AuthClient.h"

#include "Platform/Async.h"
#include "Platform/Auth/AuthProtocol.h"
#include "Platform/Clock.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAuthService, "com.kestrovanthel.app.AuthService")

namespace kv::auth {

namespace {

const QString& textNetwork() {
    static const QString t =
        QStringLiteral("Couldn't reach the sign-in service. Check your connection and try again.");
    return t;
}
const QString& textUnreadable() {
    static const QString t =
        QStringLiteral("The sign-in service sent an answer the app couldn't read. Try again later.");
    return t;
}
const QString& textSessionEnded() {
    static const QString t = QStringLiteral("Your session has ended. Sign in again.");
    return t;
}

QString randomUrlSafe(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString pkceChallenge(const QString& verifier) {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString segment(const QString& id) {
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

} // namespace

AuthClient::AuthClient(QString publishableKey, AuthOptions options, std::unique_ptr<SecretStore> store,
                       QObject* parent)
    : QObject(parent), m_key(std::move(publishableKey)), m_options(std::move(options)),
      m_store(std::move(store)), m_network(new QNetworkAccessManager(this)) {
    m_serviceUrl = protocol::serviceUrlFromPublishableKey(m_key).value_or(QUrl());
    // Never follow redirects: a session secret must not travel to another address.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (m_options.proxyUrl && m_options.proxyUrl->isValid()) {
        const QUrl& p = *m_options.proxyUrl;
        m_network->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, p.host(), quint16(p.port(8080)),
                                          p.userName(), p.password()));
    }
    if (!m_store)
        m_store = std::make_unique<MemorySecretStore>();
    m_openBrowser = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    using Signal = void (AuthClient::*)();
    for (Signal sig : {&AuthClient::loadedChanged, &AuthClient::sessionChanged, &AuthClient::userChanged,
                       &AuthClient::signInChanged, &AuthClient::signUpChanged})
        connect(this, sig, this, &AuthClient::changed);
}

AuthClient::~AuthClient() {
    if (m_cancelGoogle)
        m_cancelGoogle->fire();
}

void AuthClient::failNotConfigured() const {
    throw AuthError(AuthError::Code::notConfigured,
                    QStringLiteral("Sign-in isn't set up in this build of the app."),
                    QStringLiteral("the publishable key names no service address"));
}

// ---------------------------------------------------------------------------------------------
// Transport

QCoro::Task<QJsonObject> AuthClient::call(QByteArray method, QString path, std::optional<QJsonObject> body,
                                          Credential credential, std::optional<QString> secret,
                                          std::stop_token st) {
    if (!m_serviceUrl.isValid())
        failNotConfigured();
    QPointer<AuthClient> self(this);
    QString base = m_serviceUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    QNetworkRequest request(QUrl(base + path, QUrl::StrictMode));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader(protocol::kPublishableKeyHeader, m_key.toUtf8());
    request.setTransferTimeout(int(m_transferTimeout.count()));
    if (credential == Credential::session)
        request.setRawHeader("Authorization", "Bearer " + secret.value_or(m_secret).toUtf8());
    QByteArray bytes;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        bytes = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    for (const auto& hook : m_options.requestHooks)
        hook(request);

    QNetworkReply* raw = body ? m_network->sendCustomRequest(request, method, bytes)
                              : m_network->sendCustomRequest(request, method);
    QPointer<QNetworkReply> reply(raw);
    if (!raw->isFinished()) {
        // An abandoned request is aborted from the event loop, never from inside the caller.
        std::stop_callback onStop(st, [reply] {
            if (reply)
                QMetaObject::invokeMethod(
                    reply.data(),
                    [reply] {
                        if (reply && !reply->isFinished())
                            reply->abort();
                    },
                    Qt::QueuedConnection);
        });
        co_await kv::nextSignal(raw, &QNetworkReply::finished);
    }
    if (!self || !reply)
        throw AuthError(AuthError::Code::network, textNetwork(), QStringLiteral("client went away"));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> cleanup(
        raw, [](QNetworkReply* r) { r->deleteLater(); });
    for (const auto& hook : m_options.responseHooks)
        hook(*raw);

    const QVariant statusAttr = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No answer, or one cut off on its way (the connection closed or timed out mid-body): the
    // service was not reached as far as this request is concerned. Qt numbers these failures below
    // 200; its codes from 200 up describe HTTP statuses, read below.
    const bool transportFailed = raw->error() != QNetworkReply::NoError && int(raw->error()) < 200;
    if (!statusAttr.isValid() || transportFailed)
        throw AuthError(AuthError::Code::network, textNetwork(), raw->errorString());
    const int status = statusAttr.toInt();
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(raw->readAll(), &parseError);
    if (status >= 200 && status <= 299) {
        if (parseError.error != QJsonParseError::NoError || !doc.isObject())
            throw AuthError(AuthError::Code::invalidResponse, textUnreadable(),
                            QStringLiteral("answer is not a JSON object"), status);
        co_return doc.object();
    }
    QString message;
    QString serviceCode;
    const QJsonArray errors = doc.object().value(QLatin1String("errors")).toArray();
    if (!errors.isEmpty()) {
        const QJsonObject first = errors.first().toObject();
        message = first.value(QLatin1String("message")).toString().trimmed();
        serviceCode = first.value(QLatin1String("code")).toString();
    }
    const QString where = QString::fromLatin1(method) + u' ' + path.section(u'/', 0, 2);
    if (status == 401 && credential == Credential::session)
        throw AuthError(AuthError::Code::sessionEnded, textSessionEnded(), where, status, serviceCode);
    if (message.isEmpty())
        message =
            status >= 500
                ? QStringLiteral("The sign-in service is having trouble right now. Try again in a moment.")
                : QStringLiteral("The sign-in service couldn't complete this request. Try again.");
    throw AuthError(AuthError::Code::service, message, where, status, serviceCode);
}

// ---------------------------------------------------------------------------------------------
// Loading and storing the session

void AuthClient::load() {
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    loadStored(); // runs on by itself; the frame is freed when it ends
}

QCoro::Task<> AuthClient::waitUntilLoaded() {
    load();
    if (!m_loaded)
        co_await kv::nextSignal(this, &AuthClient::loadedChanged);
}

QCoro::Task<> AuthClient::loadStored() {
    QPointer<AuthClient> self(this);
    std::optional<QByteArray> stored;
    try {
        stored = co_await m_store->read(storeKey());
    } catch (const std::exception& e) {
        if (self && m_options.logLevel <= LogLevel::error)
            qCCritical(lcAuthService) << "Reading the stored session failed:" << e.what();
    }
    if (!self)
        co_return;
    if (stored) {
        const QJsonObject o = QJsonDocument::fromJson(*stored).object();
        const QString id = o.value(QLatin1String("session_id")).toString();
        const QString secret = o.value(QLatin1String("secret")).toString();
        if (!id.isEmpty() && !secret.isEmpty()) {
            m_session = Session{id};
            m_secret = secret;
            const QJsonObject user = o.value(QLatin1String("user")).toObject();
            if (!user.value(QLatin1String("id")).toString().isEmpty())
                m_user = User::fromJson(user);
        }
    }
    m_loaded = true;
    if (m_session) {
        Q_EMIT sessionChanged();
        Q_EMIT userChanged();
    }
    Q_EMIT loadedChanged();
    if (!self || !m_session)
        co_return;
    // Re-sync quietly: a session the service ended is dropped; an unreachable service changes nothing.
    try {
        co_await fetchClient();
    } catch (const std::exception&) {
    }
}

QCoro::Task<> AuthClient::persist() {
    if (!m_session) {
        co_await m_store->remove(storeKey());
        co_return;
    }
    QJsonObject o{{QStringLiteral("v"), 1},
                  {QStringLiteral("session_id"), m_session->id},
                  {QStringLiteral("secret"), m_secret}};
    if (m_user)
        o.insert(QStringLiteral("user"), m_user->toJson());
    co_await m_store->write(storeKey(), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

AuthClient::Instant AuthClient::Instant::now() {
    return Instant{kv::MonotonicClock::now(), kv::Clock::now()};
}

AuthError AuthClient::signedOut() {
    return AuthError(AuthError::Code::noSession, QStringLiteral("You're not signed in."),
                     QStringLiteral("the session this work was begun in has ended"));
}

void AuthClient::cacheToken(const QJsonObject& token, const Instant& askedAt) {
    const QString jwt = token.value(QLatin1String("jwt")).toString();
    const int expiresIn = token.value(QLatin1String("expires_in")).toInt(0);
    if (jwt.isEmpty()) {
        clearToken();
        return;
    }
    // The service counts the lifetime from when it issued the token, which is some time after the
    // request left and before its answer was read here: a slow link, a busy GUI thread or a
    // suspended laptop can put many seconds in between. Counting from before the request was sent
    // can only make the token look shorter-lived than it is, never longer. The lifetime is kept on
    // both clocks: the monotonic one stays true when the computer's time is set back while the
    // answer is on its way, the wall clock when the computer sleeps (the monotonic clock stands
    // still meanwhile, the service's does not).
    m_token = jwt;
    m_tokenExpiry = askedAt.monotonic + std::chrono::seconds(expiresIn);
    m_tokenWallExpiry = askedAt.wall.addSecs(expiresIn);
    m_tokenReceivedAt = Instant::now();
    m_sessionTokens.removeAll(jwt);
    m_sessionTokens.append(jwt);
    while (m_sessionTokens.size() > 16)
        m_sessionTokens.removeFirst();
}

void AuthClient::clearToken() {
    m_token.clear();
    m_tokenExpiry = {};
    m_tokenWallExpiry = {};
    m_tokenReceivedAt = {};
}

bool AuthClient::lastsBeyond(std::chrono::nanoseconds expiry, const QDateTime& wallExpiry,
                             std::chrono::milliseconds buffer) {
    if (expiry - kv::MonotonicClock::now() <= buffer)
        return false;
    return wallExpiry.isValid() && kv::Clock::now().msecsTo(wallExpiry) > buffer.count();
}

bool AuthClient::cachedTokenUsable(const TokenOptions& options) const {
    if (m_token.isEmpty())
        return false;
    const bool good = lastsBeyond(m_tokenExpiry, m_tokenWallExpiry, options.expirationBuffer);
    if (!options.skipCache)
        return good;
    // Its age is the longer of the two clocks' (a clock set back makes one of them negative).
    const auto monotonicAge = std::chrono::duration_cast<std::chrono::milliseconds>(
        kv::MonotonicClock::now() - m_tokenReceivedAt.monotonic);
    const auto wallAge = std::chrono::milliseconds(m_tokenReceivedAt.wall.msecsTo(kv::Clock::now()));
    return good && std::max(monotonicAge, wallAge) < options.freshFor;
}

std::optional<QString> AuthClient::tokenFrom(const TokenRefresh& refresh, const TokenOptions& options) const {
    if (refresh.failure)
        throw *refresh.failure;
    if (refresh.detached || !m_session || m_session->id != refresh.sessionId || refresh.token.isEmpty())
        throw signedOut();
    // A token whose answer took so long that it arrived with no more than the buffer left would
    // run out on its way to the backend: to the caller that is a connection too slow to use.
    if (!lastsBeyond(refresh.expiry, refresh.wallExpiry, options.expirationBuffer))
        throw AuthError(AuthError::Code::network, textNetwork(),
                        QStringLiteral("the token arrived with no more than its expiry buffer left"));
    return refresh.token;
}

void AuthClient::detachRefresh() {
    const std::shared_ptr<TokenRefresh> refresh = std::exchange(m_refresh, nullptr);
    if (!refresh || refresh->finished)
        return;
    refresh->detached = true;
    refresh->finished = true;
    refresh->failure = signedOut();
    refresh->token.clear();
    refresh->abandon.request_stop();
    // The waiters wake from the event loop, once the session change is complete.
    QMetaObject::invokeMethod(this, [this] { Q_EMIT tokenRefreshFinished(); }, Qt::QueuedConnection);
}

RefusedToken AuthClient::tokenRefused(const QString& token) {
    if (!m_session || token.isEmpty() || !m_sessionTokens.contains(token))
        return RefusedToken::foreign;
    if (token != m_token)
        return RefusedToken::earlier;
    clearToken();
    return RefusedToken::held;
}

QCoro::Task<> AuthClient::adoptSession(QJsonObject s, Instant askedAt) {
    QPointer<AuthClient> self(this);
    const QString id = s.value(QLatin1String("id")).toString();
    const QString secret = s.value(QLatin1String("secret")).toString();
    if (id.isEmpty() || secret.isEmpty())
        throw AuthError(AuthError::Code::invalidResponse, textUnreadable(),
                        QStringLiteral("session without id or secret"));
    m_session = Session{id};
    m_secret = secret;
    const QJsonObject user = s.value(QLatin1String("user")).toObject();
    m_user = user.isEmpty() ? std::nullopt : std::optional<User>(User::fromJson(user));
    clearToken();
    m_sessionTokens.clear();
    if (s.value(QLatin1String("token")).isObject())
        cacheToken(s.value(QLatin1String("token")).toObject(), askedAt);
    // A refresh of the session before belongs to that session: it neither delays this one nor
    // gives it its token.
    detachRefresh();
    co_await persist();
    if (!self)
        co_return;
    Q_EMIT userChanged();
    Q_EMIT sessionChanged();
}

QCoro::Task<> AuthClient::dropSession() {
    QPointer<AuthClient> self(this);
    const bool had = m_session.has_value();
    m_session.reset();
    m_secret.clear();
    m_user.reset();
    clearToken();
    m_sessionTokens.clear();
    detachRefresh();
    setSignIn(std::nullopt);
    setSignUp(std::nullopt);
    try {
        co_await m_store->remove(storeKey());
    } catch (const std::exception& e) {
        // The session is over in this run either way; the log says the stored copy may remain.
        if (self && m_options.logLevel <= LogLevel::error)
            qCCritical(lcAuthService) << "Removing the stored session failed:" << e.what();
    }
    if (!self || !had)
        co_return;
    Q_EMIT userChanged();
    Q_EMIT sessionChanged();
}

void AuthClient::setSignIn(std::optional<SignInAttempt> attempt) {
    const bool changedNow = attempt.has_value() != m_signIn.has_value() ||
                            (attempt && (attempt->id != m_signIn->id || attempt->status != m_signIn->status));
    m_signIn = std::move(attempt);
    if (changedNow)
        Q_EMIT signInChanged();
}

void AuthClient::setSignUp(std::optional<SignUpAttempt> attempt) {
    const bool changedNow = attempt.has_value() != m_signUp.has_value() ||
                            (attempt && (attempt->id != m_signUp->id || attempt->status != m_signUp->status));
    m_signUp = std::move(attempt);
    if (changedNow)
        Q_EMIT signUpChanged();
}

// ---------------------------------------------------------------------------------------------
// Sign-in
//
// Requests are built before they are awaited: g++ 12 rejects QStringLiteral inside a co_await
// expression ("array used as initializer").

QCoro::Task<SignInAttempt> AuthClient::signInWithPassword(QString identifier, QString password) {
    const Instant askedAt = Instant::now();
    auto pending =
        call(QByteArray("POST"), QStringLiteral("/v1/sign_ins"),
             QJsonObject{{QStringLiteral("identifier"), identifier}, {QStringLiteral("password"), password}},
             Credential::none);
    const QJsonObject answer = co_await std::move(pending);
    const SignInAttempt attempt = SignInAttempt::fromJson(answer.value(QLatin1String("sign_in")).toObject());
    if (attempt.id.isEmpty() && attempt.status.isEmpty())
        throw AuthError(AuthError::Code::invalidResponse, textUnreadable(),
                        QStringLiteral("answer without sign_in"));
    setSignIn(attempt);
    if (answer.value(QLatin1String("session")).isObject())
        co_await adoptSession(answer.value(QLatin1String("session")).toObject(), askedAt);
    co_return attempt;
}

QCoro::Task<SignInAttempt> AuthClient::prepareSecondFactor(SignInAttempt attempt,
                                                           SecondFactorStrategy strategy) {
    auto pending = call(
        QByteArray("POST"), QStringLiteral("/v1/sign_ins/%1/prepare_second_factor").arg(segment(attempt.id)),
        QJsonObject{{QStringLiteral("strategy"), strategyWireName(strategy)}}, Credential::none);
    const QJsonObject answer = co_await std::move(pending);
    const SignInAttempt updated = SignInAttempt::fromJson(answer.value(QLatin1String("sign_in")).toObject());
    setSignIn(updated);
    co_return updated;
}

QCoro::Task<SignInAttempt> AuthClient::attemptSecondFactor(SignInAttempt attempt, QString code,
                                                           SecondFactorStrategy strategy) {
    const Instant askedAt = Instant::now();
    auto pending = call(
        QByteArray("POST"), QStringLiteral("/v1/sign_ins/%1/attempt_second_factor").arg(segment(attempt.id)),
        QJsonObject{{QStringLiteral("strategy"), strategyWireName(strategy)}, {QStringLiteral("code"), code}},
        Credential::none);
    const QJsonObject answer = co_await std::move(pending);
    const SignInAttempt updated = SignInAttempt::fromJson(answer.value(QLatin1String("sign_in")).toObject());
    setSignIn(updated);
    if (answer.value(QLatin1String("session")).isObject())
        co_await adoptSession(answer.value(QLatin1String("session")).toObject(), askedAt);
    co_return updated;
}

// ---------------------------------------------------------------------------------------------
// Sign-up

QCoro::Task<SignUpAttempt> AuthClient::signUpWithPassword(QString emailAddress, QString password) {
    auto pending = call(
        QByteArray("POST"), QStringLiteral("/v1/sign_ups"),
        QJsonObject{{QStringLiteral("email_address"), emailAddress}, {QStringLiteral("password"), password}},
        Credential::none);
    const QJsonObject answer = co_await std::move(pending);
    const SignUpAttempt attempt = SignUpAttempt::fromJson(answer.value(QLatin1String("sign_up")).toObject());
    if (attempt.id.isEmpty())
        throw AuthError(AuthError::Code::invalidResponse, textUnreadable(),
                        QStringLiteral("answer without sign_up"));
    setSignUp(attempt);
    co_return attempt;
}

QCoro::Task<> AuthClient::prepareEmailVerification(SignUpAttempt attempt) {
    auto pending = call(
        QByteArray("POST"), QStringLiteral("/v1/sign_ups/%1/prepare_verification").arg(segment(attempt.id)),
        QJsonObject{{QStringLiteral("strategy"), QStringLiteral("email_code")}}, Credential::none);
    const QJsonObject answer = co_await std::move(pending);
    if (answer.value(QLatin1String("sign_up")).isObject())
        setSignUp(SignUpAttempt::fromJson(answer.value(QLatin1String("sign_up")).toObject()));
}

QCoro::Task<SignUpAttempt> AuthClient::attemptEmailVerification(SignUpAttempt attempt, QString code) {
    const Instant askedAt = Instant::now();
    auto pending = call(QByteArray("POST"),
                        QStringLiteral("/v1/sign_ups/%1/attempt_verification").arg(segment(attempt.id)),
                        QJsonObject{{QStringLiteral("strategy"), QStringLiteral("email_code")},
                                    {QStringLiteral("code"), code}},
                        Credential::none);
    const QJsonObject answer = co_await std::move(pending);
    const SignUpAttempt updated = SignUpAttempt::fromJson(answer.value(QLatin1String("sign_up")).toObject());
    setSignUp(updated);
    if (answer.value(QLatin1String("session")).isObject()) {
        // A new account is signed in: no sign-in attempt of this client is pending any more.
        setSignIn(std::nullopt);
        co_await adoptSession(answer.value(QLatin1String("session")).toObject(), askedAt);
    }
    co_return updated;
}

// ---------------------------------------------------------------------------------------------
// Google

QCoro::Task<GoogleSignInResult> AuthClient::signInWithGoogle(std::stop_token st) {
    if (!m_serviceUrl.isValid())
        failNotConfigured();
    QPointer<AuthClient> self(this);
    if (m_cancelGoogle)
        m_cancelGoogle->fire(); // a new flow ends the one before it

    std::unique_ptr<QOAuthHttpServerReplyHandler, void (*)(QObject*)> handler(
        new QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0),
        [](QObject* o) { o->deleteLater(); });
    if (!handler->isListening())
        throw AuthError(AuthError::Code::google,
                        QStringLiteral("Google sign-in couldn't start on this computer. Try again."),
                        QStringLiteral("no loopback port for the redirect"));
    handler->setCallbackPath(QStringLiteral("/callback"));
    handler->setCallbackText(QStringLiteral("You can close this tab and return to Kestrovanthel."));
    const QString redirect = handler->callback();
    const QString verifier = randomUrlSafe(48);
    const QString state = randomUrlSafe(24);

    QString base = m_serviceUrl.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    QUrl authorize(base + QStringLiteral("/v1/oauth/google/authorize"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
    query.addQueryItem(QStringLiteral("redirect_uri"),
                       QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
    query.addQueryItem(QStringLiteral("state"), state);
    query.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(verifier));
    query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    authorize.setQuery(query);

    std::unique_ptr<kv::Wakeup, void (*)(QObject*)> wake(new kv::Wakeup,
                                                         [](QObject* o) { o->deleteLater(); });
    QPointer<kv::Wakeup> wakeGuard(wake.get());
    m_cancelGoogle = wake.get();
    std::optional<QVariantMap> answer;
    const QMetaObject::Connection callbackConnection =
        connect(handler.get(), &QAbstractOAuthReplyHandler::callbackReceived, wake.get(),
                [&answer, state, wakeGuard](const QVariantMap& values) {
                    // Other requests to the loopback port (a favicon, a forged callback) are ignored.
                    if (QUrl::fromPercentEncoding(
                            values.value(QStringLiteral("state")).toString().toLatin1()) != state)
                        return;
                    answer = values;
                    // Let the handler finish answering the browser before the flow goes on.
                    if (wakeGuard)
                        QMetaObject::invokeMethod(wakeGuard.data(), &kv::Wakeup::fire, Qt::QueuedConnection);
                });
    // The connection writes into this frame: cut it before the frame ends.
    const std::unique_ptr<const QMetaObject::Connection, void (*)(const QMetaObject::Connection*)>
        cutCallback(&callbackConnection, [](const QMetaObject::Connection* c) { QObject::disconnect(*c); });
    QTimer abandon;
    abandon.setSingleShot(true);
    connect(&abandon, &QTimer::timeout, wake.get(), &kv::Wakeup::fire);
    abandon.start(m_googleTimeout);
    std::stop_callback onStop(st, [wakeGuard] {
        if (wakeGuard)
            QMetaObject::invokeMethod(wakeGuard.data(), &kv::Wakeup::fire, Qt::QueuedConnection);
    });

    if (!m_openBrowser || !m_openBrowser(authorize)) {
        m_cancelGoogle = nullptr;
        throw AuthError(AuthError::Code::browser,
                        QStringLiteral("Couldn't open your web browser for Google sign-in."));
    }
    co_await kv::nextSignal(wake.get(), &kv::Wakeup::fired);
    if (!self)
        co_return GoogleSignInResult::cancelled;
    if (m_cancelGoogle == wake.get())
        m_cancelGoogle = nullptr;
    abandon.stop();
    if (!answer || st.stop_requested())
        co_return GoogleSignInResult::cancelled; // abandoned, replaced or stopped

    const auto value = [&](const char* key) {
        return QUrl::fromPercentEncoding(answer->value(QLatin1String(key)).toString().toLatin1());
    };
    const QString error = value("error");
    if (error == QLatin1String("access_denied"))
        co_return GoogleSignInResult::cancelled;
    if (!error.isEmpty() || value("code").isEmpty())
        throw AuthError(AuthError::Code::google, QStringLiteral("Google sign-in didn't complete. Try again."),
                        error.isEmpty() ? QStringLiteral("no code in the redirect") : error);

    const Instant askedAt = Instant::now();
    auto pending = call(QByteArray("POST"), QStringLiteral("/v1/oauth/google/token"),
                        QJsonObject{{QStringLiteral("code"), value("code")},
                                    {QStringLiteral("code_verifier"), verifier},
                                    {QStringLiteral("redirect_uri"), redirect}},
                        Credential::none);
    const QJsonObject session = co_await std::move(pending);
    if (!session.value(QLatin1String("session")).isObject())
        throw AuthError(AuthError::Code::invalidResponse, textUnreadable(),
                        QStringLiteral("answer without session"));
    setSignIn(std::nullopt);
    setSignUp(std::nullopt);
    co_await adoptSession(session.value(QLatin1String("session")).toObject(), askedAt);
    co_return GoogleSignInResult::signedIn;
}

// ---------------------------------------------------------------------------------------------
// Session

QCoro::Task<std::optional<QString>> AuthClient::getToken(TokenOptions options) {
    QPointer<AuthClient> self(this);
    const auto clientGone = [] {
        return AuthError(AuthError::Code::network, textNetwork(), QStringLiteral("client went away"));
    };
    if (!m_session) {
        if (options.sessionId)
            throw signedOut();
        co_return std::nullopt;
    }
    if (options.sessionId && *options.sessionId != m_session->id)
        throw signedOut();
    if (m_refresh) {
        // A refresh is under way, and the cached token may be the very one the backend refused:
        // wait for the new one. What this refresh brings is read from its own record, which a
        // refresh started meanwhile (by a caller that woke first) does not touch; a refresh whose
        // session ended meanwhile fails its waiters as signed out.
        const std::shared_ptr<TokenRefresh> refresh = m_refresh;
        while (!refresh->finished) {
            co_await kv::nextSignal(this, &AuthClient::tokenRefreshFinished);
            if (!self)
                throw clientGone();
        }
        co_return tokenFrom(*refresh, options);
    }
    if (cachedTokenUsable(options))
        co_return std::optional<QString>(m_token); // a copy: QCoro moves from lvalues of another type

    const auto refresh = std::make_shared<TokenRefresh>();
    refresh->sessionId = m_session->id;
    m_refresh = refresh;
    std::optional<AuthError> failure;
    QJsonObject answer;
    const Instant askedAt = Instant::now();
    try {
        QJsonObject body;
        if (options.templateName)
            body.insert(QStringLiteral("template"), *options.templateName);
        auto pending = call(QByteArray("POST"), QStringLiteral("/v1/session/tokens"), body, Credential::session,
                            std::nullopt, refresh->abandon.get_token());
        answer = co_await std::move(pending);
    } catch (const AuthError& e) {
        failure = e;
    }
    if (!self)
        throw failure.value_or(clientGone());
    // Detached: its session ended or another began while the answer was on its way. What came
    // belongs to nobody now; the record already says signed out and its waiters have been told.
    if (refresh->detached)
        co_return tokenFrom(*refresh, options);
    if (!failure) {
        cacheToken(answer, askedAt);
        if (m_token.isEmpty())
            failure = AuthError(AuthError::Code::invalidResponse, textUnreadable(),
                                QStringLiteral("token answer without jwt"));
    }
    // The service failing on its side is, to a student, the connection failing: the session
    // stays, and the screens say so in the words they use for no connection.
    if (failure && failure->code() == AuthError::Code::service && failure->httpStatus() >= 500)
        failure = AuthError(AuthError::Code::network, textNetwork(),
                            QStringLiteral("POST /v1/session/tokens: ") + failure->localizedDescription(),
                            failure->httpStatus(), failure->serviceCode());
    if (failure && failure->code() == AuthError::Code::sessionEnded) {
        // The record says so before the session goes, so the drop does not detach it.
        refresh->failure = failure;
        refresh->finished = true;
        co_await dropSession();
        if (!self)
            throw *failure;
    }
    refresh->failure = failure;
    if (!failure) {
        refresh->token = m_token;
        refresh->expiry = m_tokenExpiry;
        refresh->wallExpiry = m_tokenWallExpiry;
    }
    refresh->finished = true;
    if (m_refresh == refresh)
        m_refresh.reset();
    Q_EMIT tokenRefreshFinished();
    if (!self) // a waiter woken above may have ended the client
        throw failure.value_or(clientGone());
    co_return tokenFrom(*refresh, options);
}

QCoro::Task<> AuthClient::signOut(std::optional<QString> sessionId) {
    if (!m_session)
        co_return;
    if (sessionId && *sessionId != m_session->id)
        co_return;
    // The session ends on this computer first, whatever the service says or how long it takes to
    // say it: the stored session goes and the state reads signed out. Telling the service is best
    // effort; a failure is thrown for the caller to log, the session is gone all the same.
    const QString secret = m_secret;
    QPointer<AuthClient> self(this);
    co_await dropSession();
    if (!self)
        co_return;
    std::optional<AuthError> failure;
    try {
        auto pending = call(QByteArray("DELETE"), QStringLiteral("/v1/session"), std::nullopt,
                            Credential::session, secret);
        co_await std::move(pending);
    } catch (const AuthError& e) {
        // A session the service already ended is signed out all the same.
        if (e.code() != AuthError::Code::sessionEnded)
            failure = e;
    }
    if (failure)
        throw *failure;
}

QCoro::Task<> AuthClient::fetchClient() {
    if (!m_session)
        co_return;
    QPointer<AuthClient> self(this);
    const QString sessionId = m_session->id;
    bool ended = false;
    QJsonObject answer;
    try {
        auto pending =
            call(QByteArray("GET"), QStringLiteral("/v1/session"), std::nullopt, Credential::session);
        answer = co_await std::move(pending);
    } catch (const AuthError& e) {
        if (e.code() != AuthError::Code::sessionEnded)
            throw;
        ended = true;
    }
    if (!self || !m_session || m_session->id != sessionId)
        co_return;
    if (ended) {
        co_await dropSession();
        co_return;
    }
    const QJsonObject user =
        answer.value(QLatin1String("session")).toObject().value(QLatin1String("user")).toObject();
    if (!user.value(QLatin1String("id")).toString().isEmpty()) {
        const User fresh = User::fromJson(user);
        if (!m_user || !(*m_user == fresh)) {
            m_user = fresh;
            co_await persist();
            if (self)
                Q_EMIT userChanged();
        }
    }
}

QCoro::Task<> AuthClient::deleteUser() {
    if (!m_session)
        throw AuthError(AuthError::Code::noSession, QStringLiteral("You're not signed in."));
    auto pending =
        call(QByteArray("DELETE"), QStringLiteral("/v1/session/user"), std::nullopt, Credential::session);
    co_await std::move(pending);
    co_await dropSession();
}

} // namespace kv::auth
