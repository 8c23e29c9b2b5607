#pragma once
// dev-backend: a local stand-in for both the backend and the sign-in service, so the app can be
// run and tried end to end without the real servers. It listens on 127.0.0.1 only.
//
//   dev-backend [--port N] [--settings FILE] [--token-ttl SECONDS] [--keep-sessions FILE] [--quiet]
//
// The sign-in service lives under /auth (the app's publishable key names http://127.0.0.1:N/auth),
// the backend under /api. Demo passwords come from KV_DEV_DEMO_PASSWORD / KV_DEV_MFA_PASSWORD /
// KV_DEV_MFA_BACKUP_CODE or the settings file ([demo] password, [mfa] password and backupCode;
// default ~/.config/Kestrovanthel/dev-backend.ini, or KV_DEV_SETTINGS); missing ones are generated
// for the run and printed at start. Codes a real service would text or e-mail are printed too.
// Everything is kept in memory: restarting the server signs everyone out, unless --keep-sessions
// FILE (or KV_DEV_SESSIONS_FILE) keeps the built-in accounts' sessions across restarts, so the app
// can be tried against a backend that goes away and comes back. --quiet prints only the start
// banner (no request lines, no codes).
//
// ---------------------------------------------------------------------------------------------
// Adding endpoints (no edit of any existing file needed)
// ---------------------------------------------------------------------------------------------
// Every `*Routes.cpp` file in this folder registers its own endpoints; CMake globs the folder, and
// every `fixtures/*.json` file is compiled in as a resource. A route file looks like this:
//
//   #include "DevBackend.h"
//   using namespace devbackend;
//   namespace {
//   void registerLibraryRoutes(Router& r) {
//       r.get("/api/bootstrap", [](Request& req) {
//           return Response::json(req.store().userValue(req.userId(), "bootstrap"));
//       });
//       r.del("/api/documents/{documentId}", [](Request& req) {
//           const QString id = req.param("documentId");   // percent-decoded
//           ...
//           return Response::json(QJsonObject{{"status", "deleted"}});
//       });
//   }
//   } // namespace
//   DEV_BACKEND_ROUTES(registerLibraryRoutes)
//
// What the router does before a handler runs, so handlers need not:
//   * get/post/put/patch/del register *backend* routes. They need "Authorization: Bearer <access
//     token>" with a live token issued by the sign-in service; otherwise 401 {"detail": …}.
//     `req.userId()` / `req.account()` is then the token's user.
//   * A path parameter named {userId} (or {user_id}), a "user_id"/"userId" key at the top level of a
//     JSON object body, and a "user_id" query value must all equal the token's user; otherwise 403.
//     Handlers that find a user id elsewhere call `req.forbidUnlessOwnUser(id)` themselves.
//   * A body sent as application/json that is not valid JSON gets 400 before the handler.
//   * publicRoute(...) skips all of the above (the sign-in service and presigned uploads use it).
//
// Path patterns: literal segments, "{name}" for exactly one segment, "{name...}" for the rest of the
// path (possibly empty). When several routes match, the one with more literal segments wins, so
// "/api/gamification/rewards/catalog" beats "/api/gamification/rewards/{userId}". A trailing "/"
// in a request is ignored when matching.
//
// Data:
//   * `req.store().fixture("name")`  – the parsed fixtures/name.json (Null when missing).
//   * `req.store().userValue(uid, "name")` – that user's own copy of fixture "name", made on first
//     use; `setUserValue(uid, "name", v)` replaces it. All state is in memory for the process's life,
//     so each user can create, change and delete things without touching other users.
//   * `newId("doc")` makes ids such as "doc_4f9c…"; `nowIso()` is the current UTC time as text.
//   * `req.baseUrl()` is this server's own address (for URLs handed to the app, e.g. presigned PUTs).
//   * `req.backend().state<T>()` is one T per server for state that is not a fixture.
//   * `console()` prints a line to the dev console. Never print tokens or passwords of users;
//     `backend().deliverCode(channel, recipient, code)` is the one way to show a code.
// ---------------------------------------------------------------------------------------------
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHttpServer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>

class QHttpServerRequest;

namespace devbackend {

class Accounts;
class DevBackend;
class FixtureStore;
struct Account;

// One answer. Content-Type defaults to application/json when there is a body.
struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;

    static Response json(const QJsonValue& value, int status = 200);
    static Response json(const QJsonDocument& doc, int status = 200);
    // {"detail": text}, the backend's usual error shape.
    static Response error(int status, const QString& detail);
    static Response text(const QString& text, int status = 200,
                         QByteArray type = "text/plain; charset=utf-8");
    static Response html(const QString& html, int status = 200);
    static Response redirect(const QUrl& to, int status = 302);
    static Response empty(int status = 204);
};

// One request as a handler sees it.
class Request {
public:
    Request(DevBackend& backend, const QHttpServerRequest& raw, QMap<QString, QString> params);

    QByteArray method() const { return m_method; } // "GET", "POST", …
    QString path() const;                          // decoded path
    QString param(const QString& name) const { return m_params.value(name); }
    QString query(const QString& name) const; // decoded query value ("" when absent)
    bool hasQuery(const QString& name) const;
    QByteArray header(const QByteArray& name) const; // case-insensitive
    QByteArray body() const;
    // The body parsed as JSON (Null when empty or not JSON); bodyObject() is {} unless an object.
    QJsonValue json() const;
    QJsonObject bodyObject() const { return json().toObject(); }
    // Form fields of an application/x-www-form-urlencoded body.
    QUrlQuery form() const;

    // Set for backend routes (after the bearer check); empty on public routes.
    QString userId() const { return m_userId; }
    const Account* account() const;
    void setUserId(const QString& id) { m_userId = id; }

    // 403 unless `id` is the token's user (nullopt when it is).
    std::optional<Response> forbidUnlessOwnUser(const QString& id) const;

    DevBackend& backend() const { return m_backend; }
    FixtureStore& store() const;
    Accounts& accounts() const;
    QUrl baseUrl() const;

private:
    DevBackend& m_backend;
    const QHttpServerRequest& m_raw;
    QByteArray m_method;
    QMap<QString, QString> m_params;
    QString m_userId;
    mutable std::optional<QJsonValue> m_json;
};

using Handler = std::function<Response(Request&)>;

// The route table every route file fills in.
class Router {
public:
    void get(const QString& pattern, Handler h) { add("GET", pattern, std::move(h), true); }
    void post(const QString& pattern, Handler h) { add("POST", pattern, std::move(h), true); }
    void put(const QString& pattern, Handler h) { add("PUT", pattern, std::move(h), true); }
    void patch(const QString& pattern, Handler h) { add("PATCH", pattern, std::move(h), true); }
    void del(const QString& pattern, Handler h) { add("DELETE", pattern, std::move(h), true); }
    // No bearer check and no user check.
    void publicRoute(const QByteArray& method, const QString& pattern, Handler h) {
        add(method, pattern, std::move(h), false);
    }

    struct Route {
        QByteArray method;
        QStringList segments;
        bool restCapture = false;
        int literalCount = 0;
        bool authenticated = true;
        Handler handler;
        QString pattern;
    };
    struct Match {
        const Route* route = nullptr;
        QMap<QString, QString> params;
        bool pathKnown = false; // some route has this path (for 405 vs 404)
    };
    // `encodedPath` is the path as sent (percent-encoding kept), so "%2F" stays inside its segment.
    Match match(const QByteArray& method, const QString& encodedPath) const;

private:
    void add(const QByteArray& method, const QString& pattern, Handler h, bool authenticated);
    QList<Route> m_routes;
};

// Self-registration of route files.
using RouteRegistrar = void (*)(Router&);
struct RouteFile {
    RouteFile(const char* name, RouteRegistrar fn);
};
#define DEV_BACKEND_ROUTES(fn) static const ::devbackend::RouteFile kDevBackendRoutes_##fn(#fn, fn);

// The fixture files and each user's own copies of them.
class FixtureStore {
public:
    QJsonValue fixture(const QString& name) const;
    QJsonValue userValue(const QString& userId, const QString& name);
    void setUserValue(const QString& userId, const QString& name, const QJsonValue& value);
    void forgetUser(const QString& userId);
    // Tests and settings may add fixtures at run time (wins over the compiled-in file).
    void setFixture(const QString& name, const QJsonValue& value) { m_overrides.insert(name, value); }

private:
    QHash<QString, QJsonValue> m_overrides;
    mutable QHash<QString, QJsonValue> m_cache;
    QHash<QString, QHash<QString, QJsonValue>> m_users;
};

// A user of the sign-in service (demo accounts, signed-up and Google users).
struct Account {
    QString id;
    QString email;
    QString firstName;
    QString lastName;
    QString imageUrl;
    QByteArray salt;
    QByteArray passwordHash;   // PBKDF2; empty for accounts without a password (Google)
    QStringList secondFactors; // strategies offered after the password ("phone_code", …)
    QString backupCode;
    QDateTime createdAt;
    bool signedUp = false; // made through sign-up: starts with an empty profile

    QJsonObject toJson() const; // the public user record of the sign-in protocol
};

struct Settings {
    quint16 port = 8765;
    int tokenTtlSeconds = 300; // lifetime of an access token
    // How long every answer of the token service is held before it is written (KV_DEV_TOKEN_HOLD_MS),
    // to try out a slow service. The token is issued when the request arrives.
    int tokenHoldMs = 0;
    QString demoEmail = QStringLiteral("demo@kestrovanthel.test");
    QString demoPassword; // from settings/environment, else generated
    QString mfaEmail = QStringLiteral("mfa@kestrovanthel.test");
    QString mfaPassword;
    QString mfaBackupCode;
    bool quiet = false; // tests: no console output
    // Where the sessions of the built-in accounts outlive a restart (--keep-sessions FILE or
    // KV_DEV_SESSIONS_FILE); empty: a restart signs everyone out.
    QString sessionsFile;

    // Reads --port/--settings/--token-ttl, the settings file and KV_DEV_* environment variables.
    // Passwords still missing are generated (and `generated` lists which).
    static Settings fromArguments(const QStringList& args, QStringList* generated = nullptr,
                                  QString* error = nullptr);
};

// Users, sessions and access tokens of the sign-in service.
class Accounts {
public:
    explicit Accounts(const Settings& settings);

    const Account* find(const QString& userId) const;
    const Account* findByEmail(const QString& email) const;
    Account& create(const QString& email, const QString& password, const QString& first, const QString& last);
    void remove(const QString& userId);
    bool checkPassword(const Account& account, const QString& password) const;
    static void setPassword(Account& account, const QString& password);

    // Sessions: the app holds a session secret and trades it for short-lived access tokens.
    struct Session {
        QString id;
        QString userId;
        QDateTime createdAt;
    };
    // Creates a session; `secret` receives the session secret (shown once, kept only hashed here).
    Session createSession(const QString& userId, QString* secret);
    const Session* sessionForSecret(const QString& secret) const;
    void endSession(const QString& sessionId);
    void endSessionsOf(const QString& userId);

    // Access tokens for the backend.
    struct Token {
        QString userId;
        QString sessionId;
        QDateTime expiresAt;
    };
    QString issueToken(const Session& session, int* expiresInSeconds);
    // The user of a live token, or nullopt (missing, unknown, expired, session ended).
    std::optional<Token> checkToken(const QString& token) const;
    void setTokenTtl(int seconds) { m_ttl = seconds; }
    int tokenTtl() const { return m_ttl; }

    QList<Account> all() const { return m_accounts.values(); }

private:
    // The sessions file (Settings::sessionsFile) holds each session's id, user and the hash of its
    // secret, never the secret or an access token. Access tokens are not kept: after a restart the
    // app trades its session secret for a new one.
    void loadSessions();
    void saveSessions() const;

    QString m_sessionsFile;
    QHash<QString, Account> m_accounts;    // by id
    QHash<QByteArray, Session> m_sessions; // by secret hash
    QHash<QByteArray, Token> m_tokens;     // by token hash
    int m_ttl = 300;
};

// The server: routes from every route file, the fixture store and the sign-in service's state.
class DevBackend : public QObject {
    Q_OBJECT
public:
    explicit DevBackend(Settings settings, QObject* parent = nullptr);
    ~DevBackend() override;

    // Listens on 127.0.0.1 only; port 0 picks a free one. Returns the port, 0 on failure.
    quint16 listen(quint16 port);
    QUrl baseUrl() const;

    Accounts& accounts() { return m_accounts; }
    FixtureStore& store() { return m_store; }
    const Settings& settings() const { return m_settings; }
    Router& router() { return m_router; }

    // State a route file keeps for the life of this server (one default-constructed T per server),
    // e.g. `req.backend().state<PendingUploads>()`.
    template <typename T> T& state() {
        auto& slot = m_states[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }

    // Answers one request (the server calls this; tests may too).
    Response handle(const QHttpServerRequest& raw);

    // "Sends" a code a real service would text or e-mail: prints it on the console (and tells tests).
    void deliverCode(const QString& channel, const QString& recipient, const QString& code);

Q_SIGNALS:
    void codeDelivered(const QString& channel, const QString& recipient, const QString& code);
    // An answer was written (benchmarks time the app against it); emitted on the server's thread.
    void answered(const QByteArray& method, const QString& path, int status);
    // A token answer is being held (Settings::tokenHoldMs).
    void tokenAnswerHeld();

private:
    Settings m_settings;
    Accounts m_accounts;
    FixtureStore m_store;
    Router m_router;
    QHttpServer m_server;
    quint16 m_port = 0;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
};

// Helpers for route files.
QString newId(const QString& prefix);
QString nowIso();
QString randomDigits(int count);
QString randomSecret(int bytes = 24); // URL-safe base64
QTextStream& console();

// Audio files the backend serves under /dev-audio/ (public, so players need no token): each is a
// quiet tone of a given length, made when it is fetched.
struct AudioFiles {
    QHash<QString, qint64> durationMsByFile; // "speech/<id>.wav" → length
};
// A mono 8 kHz WAV of a soft 330 Hz tone, `durationMs` long.
QByteArray toneWav(qint64 durationMs);
// Registers `file` (e.g. "songs/<id>.wav") with its length and answers its full address.
QString audioUrl(Request& req, const QString& file, qint64 durationMs);
// The handler of GET /dev-audio/{file...}.
Response serveAudio(Request& req);

} // namespace devbackend
