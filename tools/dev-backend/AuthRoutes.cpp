// The sign-in service, served under /auth (the app's publishable key names this address).
// The protocol is the one the app's own client speaks (Platform/Auth/AuthProtocol.h): sign-in with
// password and second factor, sign-up with an e-mailed code, Google sign-in through a local consent
// page with PKCE, session tokens, sign-out and account deletion. Codes that a real service would
// text or e-mail are printed on this console instead.
#include "DevBackend.h"

#include <QCryptographicHash>
#include <QFileInfo>

using namespace devbackend;

namespace {

// Every sign-in, sign-up and consent record expires this many minutes after it is created, so each
// one lasts 10 * 60 = 600 seconds. Authorization codes issued by consentGoogle use their own
// 120-second lifetime instead.
constexpr int kAttemptMinutes = 10;
// This is the number of wrong codes an attempt can take. The counter is pre-incremented, so the
// fifth wrong code deletes the attempt and the client must start over. Each prepare call resets
// the counter to zero.
constexpr int kMaxCodeFailures = 5;

// This holds the auth flows that are in progress for one backend, reached through state(req). Each
// map is keyed by the id or secret handed to the client, and entries live only in memory.
struct AuthState {
    // A sign-in attempt is keyed by its "sia" id. Its status takes one of needs_identifier,
    // needs_first_factor, needs_second_factor or complete, and it reaches complete only in
    // createSignIn or attemptSecondFactor.
    struct SignIn {
        QString id;
        QString userId;
        QString identifier;
        QString status;
        QString strategy; // prepared second factor
        // This is the six-digit code sent by the last prepareSecondFactor. It is cleared when the
        // second factor succeeds, so a matching code cannot complete the attempt a second time.
        QString code;
        int failures = 0;
        QDateTime expires;
    };
    // A sign-up attempt is keyed by its "sua" id. It starts in missing_requirements and becomes
    // complete only after the e-mailed code matches and the account is created.
    struct SignUp {
        QString id;
        QString email;
        QString password; // held only until the account is made, never printed
        QString status = QStringLiteral("missing_requirements");
        QString code;
        int failures = 0;
        QDateTime expires;
    };
    // A pending consent page is keyed by the random consent id placed in the page's hidden form
    // field. It keeps the redirect, state and challenge from the authorize request so the redirect
    // back can reuse them.
    struct Consent {
        QString redirectUri;
        QString state;
        QString challenge;
        QDateTime expires;
    };
    // An issued authorization code is keyed by the code string itself. The redirect and PKCE
    // challenge are checked again when the app exchanges the code.
    struct OAuthCode {
        QString userId;
        QString redirectUri;
        QString challenge;
        QDateTime expires;
    };
    QHash<QString, SignIn> signIns;
    QHash<QString, SignUp> signUps;
    QHash<QString, Consent> consents;
    QHash<QString, OAuthCode> codes;
};

// All handlers share one AuthState per backend, looked up by type. This is how an attempt created
// by one request is found by the next.
AuthState& state(Request& req) {
    return req.backend().state<AuthState>();
}

// Errors use the body shape {"errors":[{"code","message"}]}. The code strings passed in by the
// handlers below are the values clients read.
Response authError(int status, const QString& code, const QString& message) {
    return Response::json(QJsonObject{{QStringLiteral("errors"),
                                       QJsonArray{QJsonObject{{QStringLiteral("code"), code},
                                                              {QStringLiteral("message"), message}}}}},
                          status);
}

// The 404 covers an id that was never known, one that timed out, and one removed after too many
// wrong codes.
Response expired(const QString& what) {
    return authError(404, QStringLiteral("attempt_expired"),
                     QStringLiteral("This %1 has expired. Start over.").arg(what));
}

// supported_second_factors is filled only while the status is needs_second_factor and the account
// is known; every other case sends an empty array. Phone factors show a fixed masked number rather
// than one from the account, and e-mail factors show the account's address.
QJsonObject signInJson(const AuthState::SignIn& s, const Account* account) {
    QJsonArray factors;
    if (s.status == QLatin1String("needs_second_factor") && account) {
        for (const QString& f : account->secondFactors) {
            QJsonObject o{{QStringLiteral("strategy"), f}};
            if (f == QLatin1String("phone_code"))
                o.insert(QStringLiteral("safe_identifier"), QStringLiteral("+1 ••• ••• ••42"));
            if (f == QLatin1String("email_code"))
                o.insert(QStringLiteral("safe_identifier"), account->email);
            factors.append(o);
        }
    }
    return QJsonObject{{QStringLiteral("id"), s.id},
                       {QStringLiteral("status"), s.status},
                       {QStringLiteral("identifier"), s.identifier},
                       {QStringLiteral("supported_second_factors"), factors}};
}

// The e-mail address is listed as unverified until the status is complete, and the list is empty
// after that.
QJsonObject signUpJson(const AuthState::SignUp& s) {
    QJsonArray unverified;
    if (s.status != QLatin1String("complete"))
        unverified.append(QStringLiteral("email_address"));
    return QJsonObject{{QStringLiteral("id"), s.id},
                       {QStringLiteral("status"), s.status},
                       {QStringLiteral("email_address"), s.email},
                       {QStringLiteral("unverified_fields"), unverified}};
}

// A new session with its secret and a first access token.
QJsonObject newSession(Request& req, const QString& userId) {
    // The session secret comes back only through this out-parameter and is sent to the client only
    // here. Later session calls present it as a bearer token.
    QString secret;
    const Accounts::Session s = req.accounts().createSession(userId, &secret);
    int ttl = 0;
    // issueToken fills ttl, which is sent as expires_in next to the JWT.
    const QString jwt = req.accounts().issueToken(s, &ttl);
    // If the account is not found, user is an empty object and the response still succeeds.
    const Account* a = req.accounts().find(userId);
    return QJsonObject{{QStringLiteral("id"), s.id},
                       {QStringLiteral("secret"), secret},
                       {QStringLiteral("user"), a ? a->toJson() : QJsonObject()},
                       {QStringLiteral("token"),
                        QJsonObject{{QStringLiteral("jwt"), jwt}, {QStringLiteral("expires_in"), ttl}}}};
}

// This reads "Authorization: Bearer <secret>". mid(7) skips the seven characters of "Bearer ", and
// trimmed drops stray spaces. A missing or differently prefixed header gives nullptr, which
// callers answer with session_ended.
const Accounts::Session* sessionOf(Request& req) {
    const QByteArray auth = req.header("Authorization");
    if (!auth.startsWith("Bearer "))
        return nullptr;
    return req.accounts().sessionForSecret(QString::fromLatin1(auth.mid(7)).trimmed());
}

Response sessionEnded() {
    return authError(401, QStringLiteral("session_ended"),
                     QStringLiteral("Your session has ended. Sign in again."));
}

QString htmlEscaped(const QString& s) {
    return s.toHtmlEscaped();
}

bool isLoopbackRedirect(const QUrl& url) {
    if (!url.isValid() || url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
           host == QLatin1String("::1");
}

// This is the PKCE S256 transform: SHA-256 of the verifier's Latin-1 bytes, base64url-encoded
// without '=' padding. The 32-byte hash always encodes to 43 characters, and the result is
// compared with the challenge stored at authorize time.
QString challengeOf(const QString& verifier) {
    return QString::fromLatin1(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The Google flow always signs in this one account. It is looked up by e-mail, and created with an
// empty password only the first time it is needed.
const Account& googleDemoAccount(Request& req) {
    const QString email = QStringLiteral("google.demo@kestrovanthel.test");
    if (const Account* a = req.accounts().findByEmail(email))
        return *a;
    return req.accounts().create(email, {}, QStringLiteral("Priya"), QStringLiteral("Natarajan"));
}

// ---------------------------------------------------------------------------------------------

Response createSignIn(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString identifier = body.value(QStringLiteral("identifier")).toString();
    const QString password = body.value(QStringLiteral("password")).toString();
    AuthState::SignIn s;
    s.id = newId(QStringLiteral("sia"));
    s.identifier = identifier;
    s.expires = QDateTime::currentDateTimeUtc().addSecs(kAttemptMinutes * 60);
    // An empty identifier still stores an attempt, so the client receives an id to continue with.
    if (identifier.trimmed().isEmpty()) {
        s.status = QStringLiteral("needs_identifier");
        state(req).signIns.insert(s.id, s);
        return Response::json(QJsonObject{{QStringLiteral("sign_in"), signInJson(s, nullptr)}});
    }
    // An unknown e-mail returns 422 without storing any attempt.
    const Account* a = req.accounts().findByEmail(identifier);
    if (!a)
        return authError(422, QStringLiteral("form_identifier_not_found"),
                         QStringLiteral("Couldn't find your account."));
    s.userId = a->id;
    // With no password, the attempt waits in needs_first_factor, but it is still stored and
    // returned.
    if (password.isEmpty()) {
        s.status = QStringLiteral("needs_first_factor");
        state(req).signIns.insert(s.id, s);
        return Response::json(QJsonObject{{QStringLiteral("sign_in"), signInJson(s, a)}});
    }
    // A wrong password returns 422 and stores no attempt.
    if (!req.accounts().checkPassword(*a, password))
        return authError(422, QStringLiteral("form_password_incorrect"),
                         QStringLiteral("Password is incorrect. Try again, or use another method."));
    QJsonObject answer;
    // An account with second factors gets no session yet; the client continues through
    // prepare_second_factor and attempt_second_factor with this id. Otherwise the session goes out
    // in this same response.
    if (!a->secondFactors.isEmpty()) {
        s.status = QStringLiteral("needs_second_factor");
    } else {
        s.status = QStringLiteral("complete");
        answer.insert(QStringLiteral("session"), newSession(req, a->id));
    }
    // The attempt is stored even when it is already complete, so its id stays valid until it
    // expires.
    state(req).signIns.insert(s.id, s);
    answer.insert(QStringLiteral("sign_in"), signInJson(s, a));
    return Response::json(answer);
}

// The attempt named by the path's {id}, or nullptr when unknown or expired (an expired one is
// dropped).
template <typename Attempt> Attempt* liveAttempt(QHash<QString, Attempt>& all, Request& req) {
    // The {id} segment of the route path selects the attempt.
    auto it = all.find(req.param(QStringLiteral("id")));
    if (it == all.end())
        return nullptr;
    // The test uses <=, so an attempt is already expired at its exact expiry time. Expired entries
    // are erased only here, when asked for; until then they stay in the map.
    if (it->expires <= QDateTime::currentDateTimeUtc()) {
        all.erase(it);
        return nullptr;
    }
    return &*it;
}

AuthState::SignIn* liveSignIn(Request& req) {
    return liveAttempt(state(req).signIns, req);
}

Response prepareSecondFactor(Request& req) {
    AuthState::SignIn* s = liveSignIn(req);
    if (!s)
        return expired(QStringLiteral("sign-in"));
    const Account* a = req.accounts().find(s->userId);
    const QString strategy = req.bodyObject().value(QStringLiteral("strategy")).toString();
    // Only phone_code and email_code can be prepared, because backup_code is checked directly in
    // attemptSecondFactor. The strategy must also be one of the account's factors, and the attempt
    // must be in needs_second_factor; a completed attempt therefore fails here.
    if (s->status != QLatin1String("needs_second_factor") || !a || !a->secondFactors.contains(strategy) ||
        (strategy != QLatin1String("phone_code") && strategy != QLatin1String("email_code")))
        return authError(422, QStringLiteral("strategy_not_allowed"),
                         QStringLiteral("That verification method isn't available."));
    s->strategy = strategy;
    // Each prepare makes a fresh code and resets the failure count, so a code from an earlier
    // prepare no longer matches.
    s->code = randomDigits(6);
    s->failures = 0;
    // Only the label changes with the strategy. Both cases pass the account's e-mail and the code
    // to deliverCode.
    req.backend().deliverCode(strategy == QLatin1String("phone_code") ? QStringLiteral("texted sign-in")
                                                                      : QStringLiteral("e-mailed sign-in"),
                              a->email, s->code);
    return Response::json(QJsonObject{{QStringLiteral("sign_in"), signInJson(*s, a)}});
}

Response attemptSecondFactor(Request& req) {
    AuthState::SignIn* s = liveSignIn(req);
    if (!s)
        return expired(QStringLiteral("sign-in"));
    const Account* a = req.accounts().find(s->userId);
    // If the account was deleted while the attempt was open, the answer is the same as for an
    // expired attempt.
    if (!a)
        return expired(QStringLiteral("sign-in"));
    const QJsonObject body = req.bodyObject();
    const QString strategy = body.value(QStringLiteral("strategy")).toString();
    const QString code = body.value(QStringLiteral("code")).toString().trimmed();
    if (s->status != QLatin1String("needs_second_factor") || !a->secondFactors.contains(strategy))
        return authError(422, QStringLiteral("strategy_not_allowed"),
                         QStringLiteral("That verification method isn't available."));
    bool ok = false;
    // A backup code is compared with the account's stored code. A phone or e-mail code must match
    // the last prepared code for that same strategy, so preparing phone_code and then attempting
    // email_code fails. Any other listed strategy leaves ok false and counts as a failure.
    if (strategy == QLatin1String("backup_code"))
        ok = !a->backupCode.isEmpty() && code == a->backupCode;
    else if (strategy == QLatin1String("phone_code") || strategy == QLatin1String("email_code"))
        ok = s->strategy == strategy && !s->code.isEmpty() && code == s->code;
    if (!ok) {
        // With a limit of 5, failures 1 through 4 answer form_code_incorrect. The fifth removes
        // the attempt, so later calls with this id get attempt_expired.
        if (++s->failures >= kMaxCodeFailures) {
            state(req).signIns.remove(s->id);
            return authError(422, QStringLiteral("too_many_attempts"),
                             QStringLiteral("Too many incorrect codes. Start over."));
        }
        return authError(422, QStringLiteral("form_code_incorrect"),
                         QStringLiteral("Incorrect code. Try again."));
    }
    // Once the status is complete, further attempts on this id fail the needs_second_factor check
    // with strategy_not_allowed.
    s->status = QStringLiteral("complete");
    s->code.clear();
    return Response::json(QJsonObject{{QStringLiteral("sign_in"), signInJson(*s, a)},
                                      {QStringLiteral("session"), newSession(req, a->id)}});
}

Response createSignUp(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString email = body.value(QStringLiteral("email_address")).toString().trimmed();
    const QString password = body.value(QStringLiteral("password")).toString();
    // This is a minimal shape check: there must be an '@' that is neither first nor last, and no
    // spaces. For example, "a@b" passes, while "@b", "a@" and "a b@c" fail; only the first '@' is
    // examined.
    const int at = email.indexOf(u'@');
    if (at <= 0 || at == email.size() - 1 || email.contains(u' '))
        return authError(422, QStringLiteral("form_param_format_invalid"),
                         QStringLiteral("Enter a valid e-mail address."));
    // Taken addresses are checked here and again in attemptVerification, because an account with
    // this address could be created while the code is outstanding.
    if (req.accounts().findByEmail(email))
        return authError(422, QStringLiteral("form_identifier_exists"),
                         QStringLiteral("That e-mail address is taken. Please try another."));
    // The length is counted in UTF-16 code units, and eight is the minimum.
    if (password.size() < 8)
        return authError(422, QStringLiteral("form_password_length_too_short"),
                         QStringLiteral("Passwords must be 8 characters or more."));
    AuthState::SignUp s;
    s.id = newId(QStringLiteral("sua"));
    s.email = email;
    s.password = password;
    s.expires = QDateTime::currentDateTimeUtc().addSecs(kAttemptMinutes * 60);
    // No code is sent yet; the client must call prepare_verification with this id.
    state(req).signUps.insert(s.id, s);
    return Response::json(QJsonObject{{QStringLiteral("sign_up"), signUpJson(s)}});
}

AuthState::SignUp* liveSignUp(Request& req) {
    return liveAttempt(state(req).signUps, req);
}

Response prepareVerification(Request& req) {
    AuthState::SignUp* s = liveSignUp(req);
    if (!s)
        return expired(QStringLiteral("sign-up"));
    if (s->status == QLatin1String("complete"))
        return authError(422, QStringLiteral("already_verified"),
                         QStringLiteral("This e-mail address is already verified."));
    // Each prepare replaces the code and resets the counter, so only the most recent code matches.
    s->code = randomDigits(6);
    s->failures = 0;
    req.backend().deliverCode(QStringLiteral("e-mail verification"), s->email, s->code);
    return Response::json(QJsonObject{{QStringLiteral("sign_up"), signUpJson(*s)}});
}

Response attemptVerification(Request& req) {
    AuthState::SignUp* s = liveSignUp(req);
    if (!s)
        return expired(QStringLiteral("sign-up"));
    const QString code = req.bodyObject().value(QStringLiteral("code")).toString().trimmed();
    if (s->status == QLatin1String("complete"))
        return authError(422, QStringLiteral("already_verified"),
                         QStringLiteral("This e-mail address is already verified."));
    // An attempt made before any prepare has an empty stored code, so it always fails here and
    // still counts toward the limit.
    if (s->code.isEmpty() || code != s->code) {
        if (++s->failures >= kMaxCodeFailures) {
            state(req).signUps.remove(s->id);
            return authError(422, QStringLiteral("too_many_attempts"),
                             QStringLiteral("Too many incorrect codes. Start over."));
        }
        return authError(422, QStringLiteral("form_code_incorrect"),
                         QStringLiteral("Incorrect code. Try again."));
    }
    // This runs only after the code matched, and it stops a second account from being created with
    // the same address.
    if (req.accounts().findByEmail(s->email))
        return authError(422, QStringLiteral("form_identifier_exists"),
                         QStringLiteral("That e-mail address is taken. Please try another."));
    // The account gets the stored password and no names. signedUp marks that it came through
    // sign-up rather than the Google flow.
    Account& a = req.accounts().create(s->email, s->password, {}, {});
    a.signedUp = true;
    // The password is dropped from the attempt once it has been handed to the account.
    s->password.clear();
    s->code.clear();
    s->status = QStringLiteral("complete");
    if (!req.backend().settings().quiet)
        console() << "[auth] new account " << a.email << " (" << a.id << ")" << Qt::endl;
    return Response::json(QJsonObject{{QStringLiteral("sign_up"), signUpJson(*s)},
                                      {QStringLiteral("session"), newSession(req, a.id)}});
}

// Google sign-in: this server plays Google with a one-button consent page.
Response authorizeGoogle(Request& req) {
    // The redirect_uri and code_challenge come from the query string of the app's browser request.
    const QUrl redirect(req.query(QStringLiteral("redirect_uri")));
    const QString challenge = req.query(QStringLiteral("code_challenge"));
    if (!isLoopbackRedirect(redirect))
        return Response::html(
            QStringLiteral("<h1>Bad request</h1><p>The redirect address must be a loopback address.</p>"),
            400);
    // The method must be exactly S256. The challenge length must be 43 to 128 characters; a real
    // S256 challenge is always 43.
    if (req.query(QStringLiteral("code_challenge_method")) != QLatin1String("S256") ||
        challenge.size() < 43 || challenge.size() > 128)
        return Response::html(
            QStringLiteral("<h1>Bad request</h1><p>A PKCE challenge (S256) is required.</p>"), 400);
    // The redirect is stored fully encoded so consentGoogle can rebuild the same URL with
    // QUrl::fromEncoded.
    AuthState::Consent c{redirect.toString(QUrl::FullyEncoded), req.query(QStringLiteral("state")), challenge,
                         QDateTime::currentDateTimeUtc().addSecs(kAttemptMinutes * 60)};
    // This random id is the only link between the rendered page and the stored Consent. It is
    // escaped before being placed in the HTML attribute.
    const QString consentId = randomSecret(18);
    state(req).consents.insert(consentId, c);
    const QString page =
        QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Sign in with Google — dev "
                       "backend</title>"
                       "<style>body{font-family:sans-serif;max-width:28em;margin:4em auto;color:#222}"
                       "button{font-size:1em;padding:.5em 1.2em;margin-right:.6em}</style></head><body>"
                       "<h1>Sign in with Google</h1>"
                       "<p>This local dev backend stands in for Google. Continue as <b>Priya Natarajan</b> "
                       "(google.demo@kestrovanthel.test)?</p>"
                       "<form method=\"post\" action=\"/auth/v1/oauth/google/consent\">"
                       "<input type=\"hidden\" name=\"consent\" value=\"%1\">"
                       "<button name=\"action\" value=\"allow\">Continue</button>"
                       "<button name=\"action\" value=\"deny\">Cancel</button></form></body></html>")
            .arg(htmlEscaped(consentId));
    return Response::html(page);
}

Response consentGoogle(Request& req) {
    const QUrlQuery form = req.form();
    const QString consentId = form.queryItemValue(QStringLiteral("consent"), QUrl::FullyDecoded);
    auto& consents = state(req).consents;
    auto it = consents.find(consentId);
    // An unknown or expired consent id gets an HTML error page and no redirect. The expired entry
    // is not erased on this path.
    if (it == consents.end() || it->expires <= QDateTime::currentDateTimeUtc())
        return Response::html(
            QStringLiteral("<h1>This sign-in has expired</h1><p>Start over in the app.</p>"), 400);
    // The consent is copied and then erased, so each consent page can be answered once, whether
    // the user allowed or denied.
    const AuthState::Consent c = *it;
    consents.erase(it);
    QUrl target = QUrl::fromEncoded(c.redirectUri.toLatin1());
    QUrlQuery q(target);
    // Any action other than "allow", including a missing one, sends error=access_denied back to
    // the app.
    if (form.queryItemValue(QStringLiteral("action")) != QLatin1String("allow")) {
        q.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    } else {
        const Account& a = googleDemoAccount(req);
        const QString code = randomSecret(24);
        // The code keeps the redirect and challenge from authorization and expires after 120
        // seconds.
        state(req).codes.insert(code, AuthState::OAuthCode{a.id, c.redirectUri, c.challenge,
                                                           QDateTime::currentDateTimeUtc().addSecs(120)});
        q.addQueryItem(QStringLiteral("code"), code);
    }
    // state is echoed back only when the authorize request supplied one.
    if (!c.state.isEmpty())
        q.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(c.state)));
    target.setQuery(q);
    // A 303 makes the browser follow the redirect with a GET to the loopback address.
    return Response::redirect(target, 303);
}

Response exchangeGoogleCode(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString code = body.value(QStringLiteral("code")).toString();
    const QString verifier = body.value(QStringLiteral("code_verifier")).toString();
    const QString redirect = body.value(QStringLiteral("redirect_uri")).toString();
    auto& codes = state(req).codes;
    auto it = codes.find(code);
    if (code.isEmpty() || it == codes.end())
        return authError(422, QStringLiteral("oauth_code_invalid"),
                         QStringLiteral("Google sign-in could not be completed. Try again."));
    const AuthState::OAuthCode c = *it;
    // The code is erased before the remaining checks, so a failed exchange also uses it up.
    codes.erase(it); // single use
    // The stored and given redirects are compared as parsed QUrl values, not as raw strings.
    const bool sameRedirect = QUrl::fromEncoded(c.redirectUri.toLatin1()) == QUrl(redirect);
    // Expiry, redirect mismatch and a wrong verifier all give the same error, so the response does
    // not show which check failed.
    if (c.expires <= QDateTime::currentDateTimeUtc() || !sameRedirect || challengeOf(verifier) != c.challenge)
        return authError(422, QStringLiteral("oauth_code_invalid"),
                         QStringLiteral("Google sign-in could not be completed. Try again."));
    // If the account was deleted between consent and exchange, no session is made.
    if (!req.accounts().find(c.userId))
        return authError(422, QStringLiteral("oauth_code_invalid"),
                         QStringLiteral("Google sign-in could not be completed. Try again."));
    return Response::json(QJsonObject{{QStringLiteral("session"), newSession(req, c.userId)}});
}

// Session-scoped calls carry "Authorization: Bearer <session secret>".
// Whether the token service is down for a try-out: while the file KV_DEV_TOKEN_OUTAGE_FILE names
// exists, every token request is answered 500, as a failing service would.
bool tokenServiceDown() {
    // Because the variable is static, the environment variable is read once per process. The
    // file's existence is checked on every call, so creating or deleting the file switches the
    // outage on or off while the server runs.
    static const QString file = qEnvironmentVariable("KV_DEV_TOKEN_OUTAGE_FILE");
    return !file.isEmpty() && QFileInfo::exists(file);
}

Response sessionToken(Request& req) {
    // The outage check comes before the bearer check, so even a request without a valid session
    // gets the 500.
    if (tokenServiceDown())
        return authError(500, QStringLiteral("internal_error"), QStringLiteral("Internal error"));
    const Accounts::Session* s = sessionOf(req);
    if (!s)
        return sessionEnded();
    int ttl = 0;
    // A new token is issued for the existing session; the secret itself is neither changed nor
    // returned.
    const QString jwt = req.accounts().issueToken(*s, &ttl);
    return Response::json(QJsonObject{{QStringLiteral("jwt"), jwt}, {QStringLiteral("expires_in"), ttl}});
}

Response getSession(Request& req) {
    const Accounts::Session* s = sessionOf(req);
    if (!s)
        return sessionEnded();
    const Account* a = req.accounts().find(s->userId);
    // A session whose account no longer exists is reported as ended.
    if (!a)
        return sessionEnded();
    return Response::json(
        QJsonObject{{QStringLiteral("session"),
                     QJsonObject{{QStringLiteral("id"), s->id}, {QStringLiteral("user"), a->toJson()}}}});
}

Response endSession(Request& req) {
    const Accounts::Session* s = sessionOf(req);
    if (!s)
        return sessionEnded();
    // Only the calling session is ended.
    req.accounts().endSession(s->id);
    return Response::json(QJsonObject{});
}

Response deleteUser(Request& req) {
    const Accounts::Session* s = sessionOf(req);
    if (!s)
        return sessionEnded();
    // The user id is kept in a local copy and used for both removals below.
    const QString userId = s->userId;
    const Account* a = req.accounts().find(userId);
    if (a && !req.backend().settings().quiet)
        console() << "[auth] deleted account " << a->email << Qt::endl;
    // The account is removed first, and then the store is told to forget that user's data.
    req.accounts().remove(userId);
    req.store().forgetUser(userId);
    return Response::json(QJsonObject{});
}

// Every route is registered as public. The session routes do their own bearer check through
// sessionOf, and the sign-in and sign-up routes read their {id} through liveAttempt.
void registerAuthRoutes(Router& r) {
    const QString base = QStringLiteral("/auth/v1");
    r.publicRoute("POST", base + "/sign_ins", createSignIn);
    r.publicRoute("POST", base + "/sign_ins/{id}/prepare_second_factor", prepareSecondFactor);
    r.publicRoute("POST", base + "/sign_ins/{id}/attempt_second_factor", attemptSecondFactor);
    r.publicRoute("POST", base + "/sign_ups", createSignUp);
    r.publicRoute("POST", base + "/sign_ups/{id}/prepare_verification", prepareVerification);
    r.publicRoute("POST", base + "/sign_ups/{id}/attempt_verification", attemptVerification);
    r.publicRoute("GET", base + "/oauth/google/authorize", authorizeGoogle);
    r.publicRoute("POST", base + "/oauth/google/consent", consentGoogle);
    r.publicRoute("POST", base + "/oauth/google/token", exchangeGoogleCode);
    r.publicRoute("POST", base + "/session/tokens", sessionToken);
    r.publicRoute("GET", base + "/session", getSession);
    r.publicRoute("DELETE", base + "/session", endSession);
    r.publicRoute("DELETE", base + "/session/user", deleteUser);
}

} // namespace

DEV_BACKEND_ROUTES(registerAuthRoutes)
