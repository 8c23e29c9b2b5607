// The dev backend in-process over real loopback HTTP: the bearer and user checks every backend
// route gets, routing, the sign-in service flows, the fixture store and where passwords come from.
#include "DevBackend.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace devbackend;

namespace {

// Fixed passwords and a fixed backup code, handed to the backend through Rig::settings so every
// test can sign in with known values; the sign-in tests pass these same texts back.
const QString kDemoPassword = QStringLiteral("demo-pass-for-tests");
const QString kMfaPassword = QStringLiteral("mfa-pass-for-tests");
const QString kBackup = QStringLiteral("1111-2222");

// One finished HTTP exchange: the status (0 when the reply carried none, since toInt on an empty
// attribute gives 0), the whole body and the raw headers, with helpers that read the body as JSON.
struct Answer {
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    // A body that is not a JSON object gives an empty object here, so chained lookups on a refusal
    // or an HTML page yield empty values rather than throwing.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    // Header names are compared without case, so header("www-authenticate") finds
    // "WWW-Authenticate"; the first matching pair wins.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        // An absent header gives an empty array, which the 401 check would report as a mismatch.
        return {};
    }
    // The code of the first entry in the body's "errors" array, the shape the sign-in and sign-up
    // routes use when they refuse a form.
    QString errorCode() const { return json()[u"errors"].toArray().first()[u"code"].toString(); }
};

// Base64url without padding, the encoding a PKCE S256 challenge uses: a 32-byte SHA-256 digest
// becomes 44 characters with one '=', and 43 once the '=' is dropped.
QString b64url(const QByteArray& s) {
    return QString::fromLatin1(s.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// One backend on loopback, a client with its own network manager, and the codes the backend
// delivered. Each test builds its own Rig, so accounts, sessions and stored values never carry
// over from one test to another.
class Rig {
public:
    // listen(0) lets the system pick a free port, which http() puts into every URL. Redirects are
    // not followed, so the consent route's 303 reaches the test with its Location header intact.
    // Delivered codes are kept per recipient.
    explicit Rig(const Settings& s = settings()) : backend(s) {
        port = backend.listen(0);
        net.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        QObject::connect(
            &backend, &DevBackend::codeDelivered,
            [this](const QString&, const QString& to, const QString& code) { codes[to] = code; });
    }
    // The settings every default Rig gets: the fixed passwords and backup code above, and quiet
    // set; tests that need more start from these and change fields.
    static Settings settings() {
        Settings s;
        s.demoPassword = kDemoPassword;
        s.mfaPassword = kMfaPassword;
        s.mfaBackupCode = kBackup;
        s.quiet = true;
        return s;
    }

    // Sends one request and waits for it by running a local event loop until the reply finishes,
    // so each call returns a complete Answer. A Content-Type is set only when there is a body, and
    // an Authorization header only when a bearer is given.
    Answer http(const QByteArray& method, const QString& path, const QByteArray& body = {},
                const QByteArray& bearer = {}, const QByteArray& contentType = "application/json") {
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + path));
        if (!body.isEmpty())
            req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        if (!bearer.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + bearer);
        // The overload with a body is used only when there is one, so GET and DELETE requests go
        // out without a body.
        QNetworkReply* reply =
            body.isEmpty() ? net.sendCustomRequest(req, method) : net.sendCustomRequest(req, method, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Skips the loop if the reply has already finished, since its finished signal would not
        // come again and exec() would never return.
        if (!reply->isFinished())
            loop.exec();
        // The reply is read fully before deleteLater, and deleted only once control returns to an
        // event loop.
        Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                 reply->rawHeaderPairs()};
        reply->deleteLater();
        return a;
    }
    // Posts the object as compact JSON with the default application/json type.
    Answer post(const QString& path, const QJsonObject& body, const QByteArray& bearer = {}) {
        return http("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), bearer);
    }
    // Signs in and returns the session object (id, secret, token).
    QJsonObject signIn(const QString& email, const QString& password) {
        // For an account that needs a second factor the answer has no "session"
        // (passwordSignInAndSecondFactor checks that), so this returns an empty object.
        const Answer a =
            post(QStringLiteral("/auth/v1/sign_ins"), {{"identifier", email}, {"password", password}});
        return a.json()[u"session"].toObject();
    }
    // An empty session gives an empty token, and http() then sends no Authorization header at all.
    QByteArray tokenOf(const QJsonObject& session) { return session[u"token"][u"jwt"].toString().toLatin1(); }

    // The backend is declared first so it exists before the constructor body calls listen; members
    // are destroyed in reverse, so codes and the network manager go before the backend.
    DevBackend backend;
    quint16 port = 0;
    QNetworkAccessManager net;
    // Recipient to code; a second delivery to the same recipient replaces the first.
    QHash<QString, QString> codes;
};

} // namespace

// Each slot builds a fresh Rig, talks to it through real HTTP on loopback, and checks statuses and
// JSON fields of the answers.
class TestDevBackend : public QObject {
    Q_OBJECT

private slots:
    // Each row names one request, the kind of bearer to send with it and the status it must get;
    // the kinds of bearer are built in bearerAndUserChecks.
    void bearerAndUserChecks_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("token"); // none, garbage, expired, ended, own
        QTest::addColumn<int>("status");
        QTest::newRow("no token") << QByteArray("GET") << "/api/bootstrap" << QByteArray() << "none" << 401;
        QTest::newRow("unknown token")
            << QByteArray("GET") << "/api/bootstrap" << QByteArray() << "garbage" << 401;
        QTest::newRow("expired token")
            << QByteArray("GET") << "/api/bootstrap" << QByteArray() << "expired" << 401;
        QTest::newRow("token of an ended session")
            << QByteArray("GET") << "/api/bootstrap" << QByteArray() << "ended" << 401;
        QTest::newRow("own token") << QByteArray("GET") << "/api/bootstrap" << QByteArray() << "own" << 200;
        QTest::newRow("own user in path")
            << QByteArray("GET") << "/api/test/users/user_demo/things" << QByteArray() << "own" << 200;
        QTest::newRow("other user in path")
            << QByteArray("GET") << "/api/test/users/user_mfa/things" << QByteArray() << "own" << 403;
        QTest::newRow("other user in query")
            << QByteArray("GET") << "/api/bootstrap?user_id=user_mfa" << QByteArray() << "own" << 403;
        QTest::newRow("own user in body") << QByteArray("POST") << "/api/test/echo"
                                          << QByteArray(R"({"user_id":"user_demo"})") << "own" << 200;
        QTest::newRow("other user in body") << QByteArray("POST") << "/api/test/echo"
                                            << QByteArray(R"({"user_id":"user_mfa"})") << "own" << 403;
        QTest::newRow("study session for another user")
            << QByteArray("POST") << "/api/gamification/study/session/start"
            << QByteArray(R"({"user_id":"user_mfa","verification_method":"built_in_timer"})") << "own" << 403;
        QTest::newRow("study session for the own user")
            << QByteArray("POST") << "/api/gamification/study/session/start"
            << QByteArray(R"({"user_id":"user_demo","verification_method":"built_in_timer"})") << "own"
            << 200;
        // A camelCase userId that does not match the signed-in user is refused too, so the user
        // check reads both spellings of the key.
        QTest::newRow("other user, camelCase key")
            << QByteArray("POST") << "/api/test/echo" << QByteArray(R"({"userId":"x"})") << "own" << 403;
        // A user id that is not text is refused as another user (403), not as a malformed body.
        QTest::newRow("user id that is not text")
            << QByteArray("POST") << "/api/test/echo" << QByteArray(R"({"user_id":5})") << "own" << 403;
        // A body that does not parse is 400, before any user check can apply.
        QTest::newRow("body that is not JSON")
            << QByteArray("POST") << "/api/test/echo" << QByteArray("{oops") << "own" << 400;
        QTest::newRow("time zone recorded") << QByteArray("PATCH") << "/api/user/timezone"
                                            << QByteArray(R"({"timezone":"Europe/Berlin"})") << "own" << 200;
        // The time zone route validates the zone name: a well-formed but unknown zone is 400.
        QTest::newRow("time zone that is no zone")
            << QByteArray("PATCH") << "/api/user/timezone" << QByteArray(R"({"timezone":"Mars/Base"})")
            << "own" << 400;
        // A body naming another user but sent with no token is 401, not 403: the bearer is checked
        // before the user.
        QTest::newRow("user check needs the token first")
            << QByteArray("POST") << "/api/test/echo" << QByteArray(R"({"user_id":"user_mfa"})") << "none"
            << 401;
    }
    // Registers two test-only routes on this rig's router (one with a user in the path, one
    // echoing its JSON body), obtains the row's kind of bearer, sends the row's request and checks
    // the status.
    void bearerAndUserChecks() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, token);
        QFETCH(int, status);
        Rig rig;
        // The {userId} path parameter is what the user check compares with the signed-in user; the
        // handler echoes r.userId() back.
        rig.backend.router().get(QStringLiteral("/api/test/users/{userId}/things"), [](Request& r) {
            return Response::json(QJsonObject{{"user", r.userId()}});
        });
        rig.backend.router().post(QStringLiteral("/api/test/echo"),
                                  [](Request& r) { return Response::json(r.json()); });
        QByteArray bearer;
        // A token-shaped text that this backend never issued.
        if (token == QLatin1String("garbage"))
            bearer = "kvat_not-a-token";
        if (token == QLatin1String("own"))
            bearer = rig.tokenOf(rig.signIn(QStringLiteral("demo@kestrovanthel.test"), kDemoPassword));
        // A lifetime of 0 set before signing in, so the token issued is already expired when it is
        // used.
        if (token == QLatin1String("expired")) {
            rig.backend.accounts().setTokenTtl(0);
            bearer = rig.tokenOf(rig.signIn(QStringLiteral("demo@kestrovanthel.test"), kDemoPassword));
        }
        // Signs in, then ends the session with the session secret (not the token), so the
        // still-unexpired token belongs to a session that is gone.
        if (token == QLatin1String("ended")) {
            const QJsonObject s = rig.signIn(QStringLiteral("demo@kestrovanthel.test"), kDemoPassword);
            bearer = rig.tokenOf(s);
            QCOMPARE(
                rig.http("DELETE", QStringLiteral("/auth/v1/session"), {}, s[u"secret"].toString().toLatin1())
                    .status,
                200);
        }
        // For "none", bearer stays empty and no Authorization header is sent.
        const Answer a = rig.http(method, path, body, bearer);
        QCOMPARE(a.status, status);
        // Every 401 must name the Bearer scheme, and every refusal must carry a non-empty "detail"
        // text.
        if (status == 401)
            QCOMPARE(a.header("WWW-Authenticate"), QByteArray("Bearer"));
        if (status >= 400)
            QVERIFY(!a.json()[u"detail"].toString().isEmpty());
    }

    // Each row gives a request, its status and the text the answering test route returns; an empty
    // text means no route answered.
    void routing_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("handled"); // which route answered, and its parameter
        QTest::newRow("literal beats parameter")
            << QByteArray("GET") << "/api/test/items/special" << 200 << "special";
        QTest::newRow("parameter") << QByteArray("GET") << "/api/test/items/42" << 200 << "item:42";
        QTest::newRow("trailing slash") << QByteArray("GET") << "/api/test/items/42/" << 200 << "item:42";
        // The %2F is decoded only after the path is split, so it stays inside one segment and
        // arrives as "a/b".
        QTest::newRow("encoded slash stays in its segment")
            << QByteArray("GET") << "/api/test/items/a%2Fb" << 200 << "item:a/b";
        QTest::newRow("rest of the path")
            << QByteArray("GET") << "/api/test/files/x/y.pdf" << 200 << "files:x/y.pdf";
        QTest::newRow("unknown path") << QByteArray("GET") << "/api/test/nothing" << 404 << "";
        // A known path with a method nobody registered is 405, not 404.
        QTest::newRow("wrong method") << QByteArray("DELETE") << "/api/test/items/special" << 405 << "";
    }
    // The parameter route is registered before the literal one, so the "literal beats parameter"
    // row shows that matching does not follow registration order.
    void routing() {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, handled);
        Rig rig;
        auto& r = rig.backend.router();
        r.get(QStringLiteral("/api/test/items/{id}"),
              [](Request& q) { return Response::text("item:" + q.param("id")); });
        r.get(QStringLiteral("/api/test/items/special"), [](Request&) { return Response::text("special"); });
        r.get(QStringLiteral("/api/test/files/{rest...}"),
              [](Request& q) { return Response::text("files:" + q.param("rest")); });
        // The test routes sit under /api, which needs a bearer, so a demo sign-in comes first.
        const QByteArray bearer =
            rig.tokenOf(rig.signIn(QStringLiteral("demo@kestrovanthel.test"), kDemoPassword));
        const Answer a = rig.http(method, path, {}, bearer);
        QCOMPARE(a.status, status);
        // Only rows that reached a test route compare the body.
        if (!handled.isEmpty())
            QCOMPARE(QString::fromUtf8(a.body), handled);
    }

    // Password sign-in with its refusals, then the second-factor flow for the MFA account with a
    // phone code and with the backup code.
    void passwordSignInAndSecondFactor() {
        Rig rig;
        const QString base = QStringLiteral("/auth/v1/sign_ins");
        // A wrong password and an unknown identifier give distinct error codes; an empty
        // identifier is not an error but an attempt whose status asks for one.
        QCOMPARE(
            rig.post(base, {{"identifier", "demo@kestrovanthel.test"}, {"password", "wrong"}}).errorCode(),
            QStringLiteral("form_password_incorrect"));
        QCOMPARE(rig.post(base, {{"identifier", "nobody@example.edu"}, {"password", "x"}}).errorCode(),
                 QStringLiteral("form_identifier_not_found"));
        QCOMPARE(
            rig.post(base, {{"identifier", ""}, {"password", "x"}}).json()[u"sign_in"][u"status"].toString(),
            QStringLiteral("needs_identifier"));
        // The identifier is sent in other letter case, and the test expects it to match the demo
        // account.
        const Answer demo =
            rig.post(base, {{"identifier", "DEMO@kestrovanthel.test"}, {"password", kDemoPassword}});
        QCOMPARE(demo.json()[u"sign_in"][u"status"].toString(), QStringLiteral("complete"));
        QCOMPARE(demo.json()[u"session"][u"user"][u"id"].toString(), QStringLiteral("user_demo"));

        // The MFA account's correct password gives an attempt that needs a second factor, offers
        // three kinds and carries no session yet.
        const Answer mfa =
            rig.post(base, {{"identifier", "mfa@kestrovanthel.test"}, {"password", kMfaPassword}});
        const QJsonObject attempt = mfa.json()[u"sign_in"].toObject();
        QCOMPARE(attempt[u"status"].toString(), QStringLiteral("needs_second_factor"));
        QVERIFY(!mfa.json().contains("session"));
        QCOMPARE(attempt[u"supported_second_factors"].toArray().size(), 3);
        // Later second-factor steps are posted under the attempt's own id.
        const QString path = base + u'/' + attempt[u"id"].toString();
        // No code was sent yet, so none can match.
        QCOMPARE(
            rig.post(path + "/attempt_second_factor", {{"strategy", "phone_code"}, {"code", ""}}).errorCode(),
            QStringLiteral("form_code_incorrect"));
        // Preparing sends a code, which reaches Rig::codes through codeDelivered under the
        // account's address; it must be exactly six digits.
        QCOMPARE(rig.post(path + "/prepare_second_factor", {{"strategy", "phone_code"}}).status, 200);
        const QString code = rig.codes.value(QStringLiteral("mfa@kestrovanthel.test"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch());
        const Answer ok =
            rig.post(path + "/attempt_second_factor", {{"strategy", "phone_code"}, {"code", code}});
        QCOMPARE(ok.json()[u"sign_in"][u"status"].toString(), QStringLiteral("complete"));
        QVERIFY(!ok.json()[u"session"][u"secret"].toString().isEmpty());

        // Wrong codes end the attempt after five tries; the backup code works on a new one.
        const QString again =
            base + u'/' +
            rig.post(base, {{"identifier", "mfa@kestrovanthel.test"}, {"password", kMfaPassword}})
                .json()[u"sign_in"][u"id"]
                .toString();
        // Four wrong backup codes give form_code_incorrect, the fifth gives too_many_attempts, and
        // after that the attempt no longer exists: even the right backup code gets 404.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rig.post(again + "/attempt_second_factor",
                              {{"strategy", "backup_code"}, {"code", "0000-0000"}})
                         .errorCode(),
                     QStringLiteral("form_code_incorrect"));
        QCOMPARE(
            rig.post(again + "/attempt_second_factor", {{"strategy", "backup_code"}, {"code", "0000-0000"}})
                .errorCode(),
            QStringLiteral("too_many_attempts"));
        QCOMPARE(rig.post(again + "/attempt_second_factor", {{"strategy", "backup_code"}, {"code", kBackup}})
                     .status,
                 404);
        // A new attempt after the ended one accepts the backup code and completes.
        const QString third =
            base + u'/' +
            rig.post(base, {{"identifier", "mfa@kestrovanthel.test"}, {"password", kMfaPassword}})
                .json()[u"sign_in"][u"id"]
                .toString();
        QCOMPARE(rig.post(third + "/attempt_second_factor", {{"strategy", "backup_code"}, {"code", kBackup}})
                     .json()[u"sign_in"][u"status"]
                     .toString(),
                 QStringLiteral("complete"));
    }

    // Sign-up refusals, the emailed verification code, the new account's sign-in and its empty
    // first profile.
    void signUpWithEmailedCode() {
        Rig rig;
        const QString base = QStringLiteral("/auth/v1/sign_ups");
        // Each bad form has its own error code: address format, a password too short, an address
        // already taken.
        QCOMPARE(rig.post(base, {{"email_address", "not-an-email"}, {"password", "long enough"}}).errorCode(),
                 QStringLiteral("form_param_format_invalid"));
        QCOMPARE(rig.post(base, {{"email_address", "new@example.edu"}, {"password", "short"}}).errorCode(),
                 QStringLiteral("form_password_length_too_short"));
        QCOMPARE(rig.post(base, {{"email_address", "demo@kestrovanthel.test"}, {"password", "long enough"}})
                     .errorCode(),
                 QStringLiteral("form_identifier_exists"));
        // A valid sign-up returns an attempt id; the verification steps are posted under it.
        const QString id = rig.post(base, {{"email_address", "new@example.edu"}, {"password", "long enough"}})
                               .json()[u"sign_up"][u"id"]
                               .toString();
        QCOMPARE(rig.post(base + u'/' + id + "/prepare_verification", {{"strategy", "email_code"}}).status,
                 200);
        const QString code = rig.codes.value(QStringLiteral("new@example.edu"));
        // Sends a code certain to differ from the delivered one: "111111" if the delivered code is
        // "000000", else "000000". This try also omits the strategy.
        QCOMPARE(rig.post(base + u'/' + id + "/attempt_verification",
                          {{"code", "000000" == code ? "111111" : "000000"}})
                     .errorCode(),
                 QStringLiteral("form_code_incorrect"));
        const Answer done = rig.post(base + u'/' + id + "/attempt_verification",
                                     {{"strategy", "email_code"}, {"code", code}});
        QCOMPARE(done.json()[u"sign_up"][u"status"].toString(), QStringLiteral("complete"));
        QCOMPARE(done.json()[u"session"][u"user"][u"primary_email_address"].toString(),
                 QStringLiteral("new@example.edu"));
        // Once verified, the new account signs in with its password.
        QVERIFY(!rig.signIn(QStringLiteral("new@example.edu"), QStringLiteral("long enough")).isEmpty());

        // A new account starts with an empty profile, so the app asks its first-run questions; the
        // demo account keeps its completed one.
        const QByteArray fresh = done.json()[u"session"][u"token"][u"jwt"].toString().toLatin1();
        // The fresh profile has exactly these three keys, with the sign-up address as its email.
        const QJsonObject profile = rig.http("GET", "/api/user/profile", {}, fresh).json();
        const QStringList keys = profile.keys();
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()), (QSet<QString>{"user_id", "name", "email"}));
        QCOMPARE(profile[u"email"].toString(), QStringLiteral("new@example.edu"));
        const QByteArray demo =
            rig.tokenOf(rig.signIn(QStringLiteral("demo@kestrovanthel.test"), kDemoPassword));
        QCOMPARE(rig.http("GET", "/api/user/profile", {}, demo).json()[u"has_completed_onboarding"].toBool(),
                 true);
        // A PUT with onboarding done returns the updated profile with the flag set.
        const QByteArray put = R"({"school_level":"Graduate","has_completed_onboarding":true})";
        QCOMPARE(
            rig.http("PUT", "/api/user/profile", put, fresh).json()[u"has_completed_onboarding"].toBool(),
            true);
    }

    // The OAuth consent flow with PKCE: bad authorize requests, deny and allow on the consent
    // page, and the single-use code exchange.
    void googleConsentWithPkce() {
        Rig rig;
        // The challenge is base64url(SHA-256(verifier)), the S256 method the authorize request
        // names.
        const QString verifier = QStringLiteral("a-verifier-that-is-long-enough-for-pkce-0123456789");
        const QString challenge =
            b64url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256));
        // Builds an authorize request for one redirect and challenge with a fixed state, which the
        // deny redirect must echo.
        auto authorize = [&](const QString& redirect, const QString& ch) {
            QUrlQuery q;
            q.addQueryItem("response_type", "code");
            q.addQueryItem("redirect_uri", QString::fromLatin1(QUrl::toPercentEncoding(redirect)));
            q.addQueryItem("state", "st8");
            q.addQueryItem("code_challenge", ch);
            q.addQueryItem("code_challenge_method", "S256");
            return rig.http("GET", "/auth/v1/oauth/google/authorize?" + q.toString(QUrl::FullyEncoded));
        };
        // A redirect that is not the loopback callback is 400, and so is a challenge too short to
        // be one.
        QCOMPARE(authorize(QStringLiteral("https://evil.example/cb"), challenge).status, 400);
        QCOMPARE(authorize(QStringLiteral("http://127.0.0.1:5555/callback"), QStringLiteral("short")).status,
                 400);

        // Fetches the consent page, takes the hidden consent id from its form, posts the chosen
        // action as a form and returns the redirect's Location.
        auto consent = [&](const QString& action) {
            const Answer page = authorize(QStringLiteral("http://127.0.0.1:5555/callback"), challenge);
            // QCOMPARE returns void on failure, so inside this QUrl-returning lambda it sits in
            // its own lambda; a failure is recorded there and consent() goes on to return whatever
            // URL it has.
            [&] { QCOMPARE(page.status, 200); }();
            const QString id = QRegularExpression(QStringLiteral("name=\"consent\" value=\"([^\"]+)\""))
                                   .match(QString::fromUtf8(page.body))
                                   .captured(1);
            const Answer redirect = rig.http("POST", "/auth/v1/oauth/google/consent",
                                             ("consent=" + id + "&action=" + action).toUtf8(), {},
                                             "application/x-www-form-urlencoded");
            [&] { QCOMPARE(redirect.status, 303); }();
            return QUrl::fromEncoded(redirect.header("Location"));
        };
        // Denying sends the browser back with error access_denied and the request's state.
        const QUrl denied = consent(QStringLiteral("deny"));
        QCOMPARE(QUrlQuery(denied).queryItemValue("error"), QStringLiteral("access_denied"));
        QCOMPARE(QUrlQuery(denied).queryItemValue("state"), QStringLiteral("st8"));

        // Allowing redirects to the registered loopback callback with a code.
        const QUrl allowed = consent(QStringLiteral("allow"));
        QCOMPARE(allowed.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(allowed.path(), QStringLiteral("/callback"));
        const QString code = QUrlQuery(allowed).queryItemValue("code");
        QVERIFY(!code.isEmpty());
        const auto exchange = [&](const QString& c, const QString& v) {
            return rig.post(
                "/auth/v1/oauth/google/token",
                {{"code", c}, {"code_verifier", v}, {"redirect_uri", "http://127.0.0.1:5555/callback"}});
        };
        // The first exchange with a wrong verifier fails and uses the code up, so the right
        // verifier then fails too; a new consent gives a code that works.
        QCOMPARE(exchange(code, QStringLiteral("wrong-verifier")).status, 422);
        QCOMPARE(exchange(code, verifier).status, 422); // codes are single use, even after a failure
        const QString second = QUrlQuery(consent(QStringLiteral("allow"))).queryItemValue("code");
        const Answer ok = exchange(second, verifier);
        QCOMPARE(ok.status, 200);
        // The session's user is the account the fixture gives this sign-in route, by its first
        // name.
        QCOMPARE(ok.json()[u"session"][u"user"][u"first_name"].toString(), QStringLiteral("Priya"));
    }

    // A verified sign-up's session secret trades for new tokens and reads the session; deleting
    // the user then ends the secret, its tokens and password sign-in.
    void sessionEndpointsAndAccountDeletion() {
        Rig rig;
        const Answer created = rig.post(QStringLiteral("/auth/v1/sign_ups"),
                                        {{"email_address", "gone@example.edu"}, {"password", "long enough"}});
        const QString id = created.json()[u"sign_up"][u"id"].toString();
        // Prepare is posted with an empty body, with no strategy, and still delivers a code to the
        // address.
        rig.post("/auth/v1/sign_ups/" + id + "/prepare_verification", {});
        const QJsonObject session = rig.post("/auth/v1/sign_ups/" + id + "/attempt_verification",
                                             {{"code", rig.codes.value("gone@example.edu")}})
                                        .json()[u"session"]
                                        .toObject();
        const QByteArray secret = session[u"secret"].toString().toLatin1();
        // The secret goes in the Bearer header here; the token it returns differs from the one
        // issued at sign-up.
        const Answer token = rig.http("POST", "/auth/v1/session/tokens", "{}", secret);
        QCOMPARE(token.status, 200);
        QVERIFY(token.json()[u"jwt"].toString() != session[u"token"][u"jwt"].toString());
        QCOMPARE(rig.http("GET", "/auth/v1/session", {}, secret)
                     .json()[u"session"][u"user"][u"primary_email_address"]
                     .toString(),
                 QStringLiteral("gone@example.edu"));
        QCOMPARE(rig.http("GET", "/api/bootstrap", {}, token.json()[u"jwt"].toString().toLatin1()).status,
                 200);
        // A secret this backend never issued cannot trade for a token.
        QCOMPARE(rig.http("POST", "/auth/v1/session/tokens", "{}", "kvss_wrong").status, 401);

        // After the account is deleted, its secret, its token and its password are all refused,
        // the last as an unknown identifier.
        QCOMPARE(rig.http("DELETE", "/auth/v1/session/user", {}, secret).status, 200);
        QCOMPARE(rig.http("POST", "/auth/v1/session/tokens", "{}", secret).status, 401);
        QCOMPARE(rig.http("GET", "/api/bootstrap", {}, token.json()[u"jwt"].toString().toLatin1()).status,
                 401);
        QCOMPARE(
            rig.post("/auth/v1/sign_ins", {{"identifier", "gone@example.edu"}, {"password", "long enough"}})
                .errorCode(),
            QStringLiteral("form_identifier_not_found"));
    }

    // With a sessions file, a built-in account's session outlives a restart of the server (its
    // access tokens do not: the app trades the session secret for a new one); without one, a
    // restart signs everyone out. The file holds no secret and no token.
    void sessionsOutliveARestartWhenKept_data() {
        // One column: whether the settings name a sessions file.
        QTest::addColumn<bool>("kept");
        QTest::newRow("sessions file") << true;
        QTest::newRow("memory only") << false;
    }
    // Runs one server, ends a second session, stops the server, checks the file, starts another
    // server on the same settings and tries the old token and both secrets on it.
    void sessionsOutliveARestartWhenKept() {
        QFETCH(bool, kept);
        QTemporaryDir dir;
        Settings s = Rig::settings();
        if (kept)
            s.sessionsFile = dir.filePath(QStringLiteral("sessions.json"));
        // endedSecret belongs to a second session ended before the restart, which must stay ended
        // either way.
        QByteArray secret, token, endedSecret;
        {
            // The inner scope destroys this first Rig, and so its backend, before the file is read
            // and the second server starts.
            Rig rig(s);
            const QJsonObject session = rig.signIn(s.demoEmail, kDemoPassword);
            secret = session[u"secret"].toString().toLatin1();
            token = rig.tokenOf(session);
            endedSecret = rig.signIn(s.demoEmail, kDemoPassword)[u"secret"].toString().toLatin1();
            QCOMPARE(rig.http("DELETE", "/auth/v1/session", {}, endedSecret).status, 200);
        }
        // The stored file must not contain the live secret or token as text, and must not be
        // readable by group or others.
        if (kept) {
            QFile file(s.sessionsFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray stored = file.readAll();
            QVERIFY(!stored.contains(secret) && !stored.contains(token));
            QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                     QFileDevice::Permissions());
        }
        // The old token is refused in both rows; the secret trades for a working token only where
        // sessions were kept; the ended session stays ended.
        Rig again(s);
        QCOMPARE(again.http("GET", "/api/bootstrap", {}, token).status, 401);
        const Answer fresh = again.http("POST", "/auth/v1/session/tokens", "{}", secret);
        QCOMPARE(fresh.status, kept ? 200 : 401);
        if (kept)
            QCOMPARE(
                again.http("GET", "/api/bootstrap", {}, fresh.json()[u"jwt"].toString().toLatin1()).status,
                200);
        QCOMPARE(again.http("POST", "/auth/v1/session/tokens", "{}", endedSecret).status, 401);
    }

    // The bootstrap fixture has courses and documents with ids, is stored per user, and a change
    // to one user's copy leaves another's alone.
    void bootstrapFixtureIsEachUsersOwn() {
        Rig rig;
        const QByteArray demo =
            rig.tokenOf(rig.signIn(QStringLiteral("demo@kestrovanthel.test"), kDemoPassword));
        const QJsonObject fixture = rig.http("GET", "/api/bootstrap", {}, demo).json();
        QVERIFY(fixture[u"courses"].toArray().size() >= 3);
        QVERIFY(fixture[u"documents"].toArray().size() >= 3);
        // documents_count must equal the length of the documents array.
        QCOMPARE(fixture[u"documents_count"].toInt(), fixture[u"documents"].toArray().size());
        for (const QJsonValue& d : fixture[u"documents"].toArray())
            QVERIFY(!d[u"document_id"].toString().isEmpty());

        // Emptying the demo user's stored documents makes the next bootstrap answer count 0, so
        // the answer is built from the stored value each time.
        QJsonObject mine = rig.backend.store().userValue("user_demo", "bootstrap").toObject();
        mine[u"documents"] = QJsonArray();
        rig.backend.store().setUserValue("user_demo", "bootstrap", mine);
        QCOMPARE(rig.http("GET", "/api/bootstrap", {}, demo).json()[u"documents_count"].toInt(), 0);

        // The MFA user signs in with the backup code; their documents still number as many as the
        // demo fixture had before the edit.
        const QJsonObject session = rig.post("/auth/v1/sign_ins", {{"identifier", "mfa@kestrovanthel.test"},
                                                                   {"password", kMfaPassword}})
                                        .json();
        const QString path =
            "/auth/v1/sign_ins/" + session[u"sign_in"][u"id"].toString() + "/attempt_second_factor";
        const QByteArray other = rig.tokenOf(
            rig.post(path, {{"strategy", "backup_code"}, {"code", kBackup}}).json()[u"session"].toObject());
        QCOMPARE(rig.http("GET", "/api/bootstrap", {}, other).json()[u"documents"].toArray().size(),
                 fixture[u"documents"].toArray().size());
        // An unknown fixture name gives a null value.
        QVERIFY(rig.backend.store().fixture("no-such-fixture").isNull());
    }

    // The signed upload URL refuses a bearer and a Content-Type other than the signed one, accepts
    // the right upload, and a completed upload with "fail" in its name ends in status failed.
    void presignedStorageActsLikeSignedStorage() {
        // Set before the Rig is built, so the backend this test starts sees it.
        qputenv("KV_DEV_PROCESSING_MS", "50");
        Rig rig;
        const QByteArray demo =
            rig.tokenOf(rig.signIn(QStringLiteral("demo@kestrovanthel.test"), kDemoPassword));
        const auto initiate = [&](const QString& name) {
            return rig
                .post("/api/v2/uploads/document/initiate",
                      {{"filename", name}, {"file_size", 4}, {"content_type", "application/pdf"}}, demo)
                .json();
        };
        const QJsonObject started = initiate(QStringLiteral("fail-test.pdf"));
        // Only the URL's path is kept; http() sends it to this rig's port.
        const QString storage = QUrl(started[u"presigned_url"].toString()).path();
        // A bearer token beside the signature, or another Content-Type than the signed one, is refused.
        QCOMPARE(rig.http("PUT", storage, "%PDF", demo, "application/pdf").status, 400);
        QCOMPARE(rig.http("PUT", storage, "%PDF", {}, "application/octet-stream").status, 403);
        QCOMPARE(rig.http("PUT", storage, "%PDF", {}, "application/pdf").status, 200);

        // Completes the upload with the ids initiate returned; extraction is not skipped.
        const QJsonObject finish{{"document_id", started[u"document_id"]},
                                 {"s3_key", started[u"s3_key"]},
                                 {"original_filename", "fail-test.pdf"},
                                 {"skip_syllabus_extraction", false}};
        QCOMPARE(rig.post("/api/v2/uploads/document/complete", finish, demo).status, 200);
        // Finds the document in the demo user's bootstrap and returns its status, or an empty text
        // if it is not listed.
        const auto statusOf = [&](const QString& id) {
            for (const QJsonValue& d :
                 rig.http("GET", "/api/bootstrap", {}, demo).json()[u"documents"].toArray())
                if (d[u"document_id"].toString() == id)
                    return d[u"status"].toString();
            return QString();
        };
        const QString id = started[u"document_id"].toString();
        // Processing, or already failed where the machine is slow to ask: never anything else.
        const QString first = statusOf(id);
        QVERIFY2(first == u"processing" || first == u"failed", qPrintable(first));
        // QTRY_COMPARE_WITH_TIMEOUT polls the status, running the event loop between tries, for up
        // to 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(id), QStringLiteral("failed"), 20000); // "fail" in the name
    }

    // Where Settings::fromArguments takes each password from: a settings file, the environment, or
    // generated and listed in the generated list.
    void passwordsComeFromSettingsEnvironmentOrAreGenerated() {
        QTemporaryDir dir;
        const QString ini = dir.filePath("dev-backend.ini");
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setValue("demo/password", "from-the-file");
            s.setValue("mfa/password", "file-mfa");
        }
        // Set only around the first call and unset right after, so the later calls and other tests
        // do not see it.
        qputenv("KV_DEV_MFA_PASSWORD", "from-the-environment");
        QStringList generated;
        QString error;
        // The file's demo password is used, the environment's MFA password wins over the file's,
        // and the backup code, in neither, is generated and named in the list.
        const Settings fromFile =
            Settings::fromArguments({"dev-backend", "--settings", ini, "--port", "0"}, &generated, &error);
        qunsetenv("KV_DEV_MFA_PASSWORD");
        QVERIFY(error.isEmpty());
        QCOMPARE(fromFile.demoPassword, QStringLiteral("from-the-file"));
        QCOMPARE(fromFile.mfaPassword, QStringLiteral("from-the-environment"));
        QCOMPARE(generated, QStringList{QStringLiteral("backup")});
        QCOMPARE(fromFile.port, quint16(0));

        // This file is never written, so it holds nothing: all three values are generated, in the
        // order demo, mfa, backup.
        const QString empty = dir.filePath("empty.ini");
        QStringList g1, g2;
        const Settings a = Settings::fromArguments({"dev-backend", "--settings", empty}, &g1);
        const Settings b = Settings::fromArguments({"dev-backend", "--settings", empty}, &g2);
        QCOMPARE(g1, (QStringList{"demo", "mfa", "backup"}));
        QVERIFY(a.demoPassword.size() >= 12);
        // Two runs on the same empty file generate different demo passwords.
        QVERIFY(a.demoPassword != b.demoPassword); // generated per run, never a built-in value
        // Without --port the port is 8765.
        QCOMPARE(a.port, quint16(8765));

        // A port that is not a number leaves error text; the generated list may be null.
        QString bad;
        Settings::fromArguments({"dev-backend", "--settings", empty, "--port", "http"}, nullptr, &bad);
        QVERIFY(!bad.isEmpty());
    }

    // Media players seek in served audio with byte ranges.
    void audioAnswersByteRanges_data() {
        // first is the start byte, negative for a suffix, -1 for the whole file; length -1 means
        // to the end.
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first"); // -1: the whole file
        QTest::addColumn<qint64>("length");
        QTest::newRow("none") << QByteArray() << 200 << qint64(-1) << qint64(0);
        QTest::newRow("closed") << QByteArray("bytes=0-9") << 206 << qint64(0) << qint64(10);
        QTest::newRow("open end") << QByteArray("bytes=100-") << 206 << qint64(100) << qint64(-1);
        // A suffix of 4 means the last four bytes: with a 1000-byte file, bytes 996 to 999.
        QTest::newRow("suffix") << QByteArray("bytes=-4") << 206 << qint64(-4) << qint64(4);
        // A start past the end of the file is 416.
        QTest::newRow("past the end") << QByteArray("bytes=99999999-") << 416 << qint64(0) << qint64(0);
        // A range in a unit other than bytes is ignored: 200 with the whole file.
        QTest::newRow("not bytes") << QByteArray("items=0-1") << 200 << qint64(-1) << qint64(0);
    }
    // Fetches the synthesized audio whole, then again with the row's Range header, and compares
    // the part with the matching slice of the whole.
    void audioAnswersByteRanges() {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, length);
        Rig rig;
        const QByteArray demo =
            rig.tokenOf(rig.signIn(QStringLiteral("demo@kestrovanthel.test"), kDemoPassword));
        // Speaking returns the audio's URL; it is then fetched with no bearer and must start with
        // a RIFF header.
        const QUrl url(
            rig.post("/api/tts/speak", {{"text", "one two three"}}, demo).json()[u"url"].toString());
        const Answer whole = rig.http("GET", url.path());
        QCOMPARE(whole.status, 200);
        QVERIFY(whole.body.startsWith("RIFF"));

        // Fetched through rig.net directly, not through http(), so a Range header can be set.
        QNetworkRequest req(url);
        if (!range.isEmpty())
            req.setRawHeader("Range", range);
        QNetworkReply* reply = rig.net.get(req);
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        const QByteArray body = reply->readAll();
        if (status == 206) {
            // With a 1000-byte file, "bytes=-4" gives start 996, the body must equal mid(996, 4)
            // and Content-Range must read "bytes 996-999/1000"; for an open end, length -1 takes
            // everything from start.
            const qint64 start = first < 0 ? whole.body.size() + first : first;
            QCOMPARE(body, whole.body.mid(start, length));
            QCOMPARE(reply->rawHeader("Content-Range"), "bytes " + QByteArray::number(start) + '-' +
                                                            QByteArray::number(start + body.size() - 1) +
                                                            '/' + QByteArray::number(whole.body.size()));
        } else if (status == 200) {
            QCOMPARE(body, whole.body);
        }
        reply->deleteLater();
    }
};

// The main this expands to runs the class through QTest::qExec, so where the test's link wraps
// qExec as WarningsFailTests.cpp describes, prepareTestProcess and the warning handler are set up
// first.
QTEST_GUILESS_MAIN(TestDevBackend)
#include "tst_devbackend.moc"
