/*
 * Runs a local HTTP service that answers auth and data requests from built-in fixtures and
 * in-memory accounts. A QHttpServer missing-handler passes every request to handle(). handle()
 * asks the Router for the matching route with the most literal segments, checks the bearer token
 * against Accounts, refuses JSON bodies that do not parse and any claimed user id that is not the
 * caller's, then calls the route's handler and logs the result. Route files queue their
 * registration functions through RouteFile objects, and those functions run only when a DevBackend
 * is constructed. Handlers reach per-user JSON state through FixtureStore and reach accounts,
 * sessions and tokens through Accounts, which can keep sessions in a file across restarts.
 */
#include "DevBackend.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QPasswordDigestor>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <exception>

namespace devbackend {

// ---------------------------------------------------------------------------------------------
// Helpers

QString newId(const QString& prefix) {
    // The Id128 form is 32 hex digits with no braces or dashes, so keeping the first 20 gives ids
    // such as "user_" followed by 20 hex digits.
    return prefix + u'_' + QUuid::createUuid().toString(QUuid::Id128).left(20);
}

QString nowIso() {
    // Second precision in UTC, ISO 8601 form.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// Each digit is drawn separately from the system generator, so leading zeros are kept; a count of
// zero or less gives an empty string.
QString randomDigits(int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + int(QRandomGenerator::system()->bounded(10)));
    return out;
}

// Fills whole 32-bit words in one call, then tops up the remaining bytes % 4 one at a time; 9
// bytes is two words plus one byte. Unpadded base64url gives 12 characters for 9 bytes, 22 for 16
// and 43 for 32.
QString randomSecret(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    for (int i = (bytes / 4) * 4; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// One stream over stdout shared by every log line in this file; Qt::endl flushes it after each
// line.
QTextStream& console() {
    static QTextStream out(stdout);
    return out;
}

namespace {
// Session secrets and tokens are stored only as this raw 32-byte SHA-256, so both tables are keyed
// by the hash rather than by the secret itself.
QByteArray hashed(const QString& secret) {
    return QCryptographicHash::hash(secret.toUtf8(), QCryptographicHash::Sha256);
}

// Gives the uppercase names used by route tables and logs; every method outside this list becomes
// OTHER and then matches only routes registered under that name.
QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

QStringList splitPath(const QString& path) {
    // Empty parts are dropped, so "/a//b/" and "a/b" both give [a, b], and "/" gives an empty
    // list.
    QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts;
}

QList<RouteRegistrar>& registrars() {
    // A function-local static, so RouteFile constructors that run during static initialisation of
    // other files find the list already built.
    static QList<RouteRegistrar> list;
    return list;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Response

Response Response::json(const QJsonValue& value, int status) {
    Response r;
    r.status = status;
    // Objects and arrays are written compactly, with no newlines.
    if (value.isObject())
        r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else {
        // Scalars: wrap and strip, since QJsonDocument only holds objects and arrays.
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        // Removes the enclosing brackets: [42] becomes 42, and ["a"] becomes "a" with its quotes.
        r.body = wrapped.mid(1, wrapped.size() - 2);
    }
    return r;
}

Response Response::json(const QJsonDocument& doc, int status) {
    Response r;
    r.status = status;
    r.body = doc.toJson(QJsonDocument::Compact);
    return r;
}

Response Response::error(int status, const QString& detail) {
    // Error bodies are always an object with one detail string, for example {"detail":"Not
    // Found"}.
    return json(QJsonObject{{QStringLiteral("detail"), detail}}, status);
}

Response Response::text(const QString& text, int status, QByteArray type) {
    Response r;
    r.status = status;
    r.body = text.toUtf8();
    // The caller's type replaces the default content type.
    r.contentType = std::move(type);
    return r;
}

Response Response::html(const QString& html, int status) {
    return text(html, status, "text/html; charset=utf-8");
}

Response Response::redirect(const QUrl& to, int status) {
    Response r;
    r.status = status;
    // With no content type and an empty body, the writer in DevBackend sends no Content-Type
    // header; the target travels percent-encoded in Location.
    r.contentType.clear();
    r.headers.append(std::pair<QByteArray, QByteArray>("Location", to.toEncoded()));
    return r;
}

Response Response::empty(int status) {
    Response r;
    r.status = status;
    // Clearing the type means no Content-Type header even if a body is added later.
    r.contentType.clear();
    return r;
}

// ---------------------------------------------------------------------------------------------
// Request

Request::Request(DevBackend& backend, const QHttpServerRequest& raw, QMap<QString, QString> params)
    : m_backend(backend), m_raw(raw), m_method(methodName(raw.method())), m_params(std::move(params)) {}

QString Request::path() const {
    // This is the decoded path; matching in DevBackend::handle uses the encoded one.
    return m_raw.url().path();
}

QString Request::query(const QString& name) const {
    // A missing item and an empty one both give an empty string; use hasQuery to tell them apart.
    return m_raw.query().queryItemValue(name, QUrl::FullyDecoded);
}

bool Request::hasQuery(const QString& name) const {
    return m_raw.query().hasQueryItem(name);
}

QByteArray Request::header(const QByteArray& name) const {
    // A linear, case-insensitive scan where the first of any repeated header wins; a missing
    // header gives an empty array.
    for (const auto& [k, v] : m_raw.headers())
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QByteArray Request::body() const {
    return m_raw.body();
}

QJsonValue Request::json() const {
    // Parsed once and cached in m_json. A parse error and a scalar document both cache a null
    // value, which handle() treats as invalid JSON when the body is not blank.
    if (!m_json) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(m_raw.body(), &err);
        if (err.error != QJsonParseError::NoError)
            m_json = QJsonValue();
        else if (doc.isObject())
            m_json = doc.object();
        else if (doc.isArray())
            m_json = doc.array();
        else
            m_json = QJsonValue();
    }
    return *m_json;
}

QUrlQuery Request::form() const {
    // Form bodies encode spaces as '+', which QUrlQuery does not turn back into spaces, so they
    // are replaced first: "name=a+b" reads as "a b". A real plus arrives as %2B and survives.
    QByteArray b = m_raw.body();
    b.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(b));
}

const Account* Request::account() const {
    // The user id is set by handle() after a successful token check; this returns null if no
    // account has that id.
    return m_backend.accounts().find(m_userId);
}

std::optional<Response> Request::forbidUnlessOwnUser(const QString& id) const {
    // Returns nothing when the id is the caller's, so a handler can write "if (auto r =
    // req.forbidUnlessOwnUser(id)) return *r;"; any other id gives 403.
    if (id == m_userId)
        return std::nullopt;
    return Response::error(403, QStringLiteral("Not allowed for this user"));
}

FixtureStore& Request::store() const {
    return m_backend.store();
}
Accounts& Request::accounts() const {
    return m_backend.accounts();
}
QUrl Request::baseUrl() const {
    return m_backend.baseUrl();
}

// ---------------------------------------------------------------------------------------------
// Router

void Router::add(const QByteArray& method, const QString& pattern, Handler h, bool authenticated) {
    Route r;
    r.method = method;
    r.pattern = pattern;
    r.segments = splitPath(pattern);
    r.authenticated = authenticated;
    r.handler = std::move(h);
    // A last segment of the form {name...} captures the rest of the path, slashes included:
    // /files/{path...} matches /files/a/b with path = "a/b".
    if (!r.segments.isEmpty() && r.segments.last().startsWith(u'{') && r.segments.last().endsWith(u"...}")) {
        r.restCapture = true;
    }
    // Literal segments measure specificity, so /users/me counts 2 and beats /users/{id}, which
    // counts 1, when both match.
    for (const QString& s : r.segments)
        if (!s.startsWith(u'{'))
            ++r.literalCount;
    m_routes.append(std::move(r));
}

// Tries every route in registration order. pathKnown is set when a route's shape fits whatever the
// method, so handle() can answer 405 instead of 404. Among routes that also match the method, the
// one with most literal segments wins, and on a tie the earlier route wins because only a strictly
// greater count replaces it.
Router::Match Router::match(const QByteArray& method, const QString& path) const {
    // Segments come from the encoded path so that an encoded "/" inside an id stays in its segment.
    const QStringList encoded = splitPath(path);
    QStringList parts;
    // Each segment is decoded only after splitting, so "a%2Fb" becomes the single parameter "a/b".
    for (const QString& s : encoded)
        parts.append(QUrl::fromPercentEncoding(s.toUtf8()));

    Match best;
    int bestLiterals = -1;
    for (const Route& r : m_routes) {
        QMap<QString, QString> params;
        bool ok = true;
        // For a rest route, the fixed part leaves out the capture and the path may be that long or
        // longer. /files/{p...} has fixed 1 and also matches /files alone, with p empty.
        const int fixed = r.restCapture ? r.segments.size() - 1 : r.segments.size();
        if (r.restCapture ? parts.size() < fixed : parts.size() != fixed)
            continue;
        for (int i = 0; i < fixed && ok; ++i) {
            const QString& seg = r.segments[i];
            // {name} captures the segment, and any other segment must match exactly, case
            // included.
            if (seg.startsWith(u'{') && seg.endsWith(u'}'))
                params.insert(seg.mid(1, seg.size() - 2), parts[i]);
            else if (seg != parts[i])
                ok = false;
        }
        if (!ok)
            continue;
        if (r.restCapture) {
            // Strips the "{" and the "...}" around the name, five characters in all: {path...}
            // gives path.
            const QString name = r.segments.last().mid(1, r.segments.last().size() - 5);
            params.insert(name, parts.mid(fixed).join(u'/'));
        }
        // Set before the method check, so a path that exists only under another method still
        // counts as known.
        best.pathKnown = true;
        if (r.method != method)
            continue;
        if (r.literalCount > bestLiterals) {
            bestLiterals = r.literalCount;
            best.route = &r;
            best.params = params;
        }
    }
    return best;
}

RouteFile::RouteFile(const char*, RouteRegistrar fn) {
    // The first argument is ignored; the function is only queued and runs against the router of
    // each DevBackend that is constructed afterwards.
    registrars().append(fn);
}

// ---------------------------------------------------------------------------------------------
// FixtureStore

QJsonValue FixtureStore::fixture(const QString& name) const {
    // The lookup order is overrides, then the per-name cache, then the resource file.
    if (auto it = m_overrides.find(name); it != m_overrides.end())
        return *it;
    if (auto it = m_cache.find(name); it != m_cache.end())
        return *it;
    QJsonValue value;
    QFile f(QStringLiteral(":/devbackend/fixtures/%1.json").arg(name));
    if (f.open(QIODevice::ReadOnly)) {
        QJsonParseError err{};
        const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
        if (err.error != QJsonParseError::NoError)
            console() << "dev-backend: fixtures/" << name << ".json does not parse: " << err.errorString()
                      << Qt::endl;
        else if (doc.isObject())
            value = doc.object();
        else if (doc.isArray())
            value = doc.array();
    }
    // A missing or unparsable fixture is cached as a null value too, so its file is read and its
    // error printed at most once per name.
    m_cache.insert(name, value);
    return value;
}

QJsonValue FixtureStore::userValue(const QString& userId, const QString& name) {
    // operator[] creates the user's map even on a read. Each user gets a copy of the shared
    // fixture on first read, and later writes through setUserValue change only that copy.
    auto& mine = m_users[userId];
    if (auto it = mine.find(name); it != mine.end())
        return *it;
    const QJsonValue v = fixture(name);
    mine.insert(name, v);
    return v;
}

void FixtureStore::setUserValue(const QString& userId, const QString& name, const QJsonValue& value) {
    m_users[userId].insert(name, value);
}

void FixtureStore::forgetUser(const QString& userId) {
    // Later reads for this user start again from the shared fixture.
    m_users.remove(userId);
}

// ---------------------------------------------------------------------------------------------
// Accounts

QJsonObject Account::toJson() const {
    // Empty first name, last name and image become JSON null rather than an empty string; the
    // email is always written as a string.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("first_name"), firstName.isEmpty() ? QJsonValue() : QJsonValue(firstName)},
        {QStringLiteral("last_name"), lastName.isEmpty() ? QJsonValue() : QJsonValue(lastName)},
        {QStringLiteral("image_url"), imageUrl.isEmpty() ? QJsonValue() : QJsonValue(imageUrl)},
        {QStringLiteral("primary_email_address"), email},
    };
}

Accounts::Accounts(const Settings& settings)
    : m_sessionsFile(settings.sessionsFile), m_ttl(settings.tokenTtlSeconds) {
    // Builds two accounts with fixed ids, which lets loadSessions restore sessions for them after
    // a restart; the second carries three second factors and a backup code. Sessions are loaded
    // last, once both accounts exist.
    Account demo;
    demo.id = QStringLiteral("user_demo");
    demo.email = settings.demoEmail;
    demo.firstName = QStringLiteral("Maya");
    demo.lastName = QStringLiteral("Chen");
    demo.createdAt = QDateTime::currentDateTimeUtc();
    setPassword(demo, settings.demoPassword);
    m_accounts.insert(demo.id, demo);

    Account mfa;
    mfa.id = QStringLiteral("user_mfa");
    mfa.email = settings.mfaEmail;
    mfa.firstName = QStringLiteral("Theo");
    mfa.lastName = QStringLiteral("Okafor");
    mfa.secondFactors = {QStringLiteral("phone_code"), QStringLiteral("email_code"),
                         QStringLiteral("backup_code")};
    mfa.backupCode = settings.mfaBackupCode;
    mfa.createdAt = QDateTime::currentDateTimeUtc();
    setPassword(mfa, settings.mfaPassword);
    m_accounts.insert(mfa.id, mfa);
    loadSessions();
}

void Accounts::loadSessions() {
    // An empty file name turns session persistence off entirely.
    if (m_sessionsFile.isEmpty())
        return;
    QFile file(m_sessionsFile);
    if (!file.open(QIODevice::ReadOnly))
        return; // none kept yet
    // An unreadable or malformed file yields an empty list and no sessions; entries with no hash,
    // no id or an unknown user are skipped.
    const QJsonArray list =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("sessions")).toArray();
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        // The hash is stored as hex text; it is turned back into the raw bytes that key
        // m_sessions.
        const QByteArray hash =
            QByteArray::fromHex(o.value(QLatin1String("secret_hash")).toString().toLatin1());
        Session s{o.value(QLatin1String("id")).toString(), o.value(QLatin1String("user_id")).toString(),
                  QDateTime::fromString(o.value(QLatin1String("created_at")).toString(), Qt::ISODate)};
        // Only the built-in accounts exist again after a restart.
        if (!hash.isEmpty() && !s.id.isEmpty() && m_accounts.contains(s.userId))
            m_sessions.insert(hash, s);
    }
}

void Accounts::saveSessions() const {
    // The whole table is rewritten after every change. QSaveFile replaces the target only on
    // commit, so a failed write leaves the previous file in place; only hashes are written, and
    // the file is restricted to its owner.
    if (m_sessionsFile.isEmpty())
        return;
    QJsonArray list;
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it)
        list.append(QJsonObject{{QStringLiteral("secret_hash"), QString::fromLatin1(it.key().toHex())},
                                {QStringLiteral("id"), it->id},
                                {QStringLiteral("user_id"), it->userId},
                                {QStringLiteral("created_at"), it->createdAt.toString(Qt::ISODate)}});
    QSaveFile file(m_sessionsFile);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("sessions"), list}}).toJson());
    file.commit();
}

const Account* Accounts::find(const QString& userId) const {
    auto it = m_accounts.find(userId);
    // Null for an unknown id.
    return it == m_accounts.end() ? nullptr : &*it;
}

const Account* Accounts::findByEmail(const QString& email) const {
    // A linear scan that trims the input and ignores case; when emails repeat, the first match in
    // container order wins.
    const QString wanted = email.trimmed();
    for (const Account& a : m_accounts)
        if (a.email.compare(wanted, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

Account& Accounts::create(const QString& email, const QString& password, const QString& first,
                          const QString& last) {
    // No check for an existing email is made here, and each call gets a new random id.
    Account a;
    a.id = newId(QStringLiteral("user"));
    a.email = email.trimmed();
    a.firstName = first;
    a.lastName = last;
    a.createdAt = QDateTime::currentDateTimeUtc();
    // An empty password leaves passwordHash empty, and checkPassword then refuses every password
    // for the account.
    if (!password.isEmpty())
        setPassword(a, password);
    return *m_accounts.insert(a.id, a);
}

void Accounts::remove(const QString& userId) {
    // Sessions and their tokens are removed first, so no token outlives its account.
    endSessionsOf(userId);
    m_accounts.remove(userId);
}

void Accounts::setPassword(Account& account, const QString& password) {
    // Each call makes a fresh 16-byte salt, decoded back from its 22 base64url characters, then
    // derives a 32-byte hash with PBKDF2-HMAC-SHA256 over 10000 rounds.
    account.salt = QByteArray::fromBase64(randomSecret(16).toLatin1(), QByteArray::Base64UrlEncoding);
    account.passwordHash = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                                              account.salt, 10000, 32);
}

bool Accounts::checkPassword(const Account& account, const QString& password) const {
    // An account with no stored hash can never log in with a password.
    if (account.passwordHash.isEmpty())
        return false;
    const QByteArray h = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                                            account.salt, 10000, 32);
    // Constant-time compare.
    if (h.size() != account.passwordHash.size())
        return false;
    // Every byte is visited and differences are ORed together, so the time taken does not depend
    // on where the first mismatch lies.
    int diff = 0;
    for (int i = 0; i < h.size(); ++i)
        diff |= h[i] ^ account.passwordHash[i];
    return diff == 0;
}

// The plain secret reaches the caller only through the out-parameter; only its hash is kept and
// saved, so it cannot be recovered later.
Accounts::Session Accounts::createSession(const QString& userId, QString* secret) {
    Session s{newId(QStringLiteral("sess")), userId, QDateTime::currentDateTimeUtc()};
    const QString sec = QStringLiteral("kvss_") + randomSecret(32);
    m_sessions.insert(hashed(sec), s);
    saveSessions();
    if (secret)
        *secret = sec;
    return s;
}

const Accounts::Session* Accounts::sessionForSecret(const QString& secret) const {
    // An empty secret is refused at once; otherwise the lookup is by the hash of what was
    // presented.
    if (secret.isEmpty())
        return nullptr;
    auto it = m_sessions.find(hashed(secret));
    return it == m_sessions.end() ? nullptr : &*it;
}

void Accounts::endSession(const QString& sessionId) {
    // Removes the session and then every token issued from it. Tokens live only in memory, so only
    // sessions are saved.
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->id == sessionId ? m_sessions.erase(it) : std::next(it);
    saveSessions();
    for (auto it = m_tokens.begin(); it != m_tokens.end();)
        it = it->sessionId == sessionId ? m_tokens.erase(it) : std::next(it);
}

void Accounts::endSessionsOf(const QString& userId) {
    // Ends every session and token of the user; used by remove() before the account goes.
    for (auto it = m_sessions.begin(); it != m_sessions.end();)
        it = it->userId == userId ? m_sessions.erase(it) : std::next(it);
    saveSessions();
    for (auto it = m_tokens.begin(); it != m_tokens.end();)
        it = it->userId == userId ? m_tokens.erase(it) : std::next(it);
}

QString Accounts::issueToken(const Session& session, int* expiresInSeconds) {
    const QString token = QStringLiteral("kvat_") + randomSecret(32);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Drop expired tokens now and then so the table stays small.
    for (auto it = m_tokens.begin(); it != m_tokens.end();)
        it = it->expiresAt <= now ? m_tokens.erase(it) : std::next(it);
    // A token lasts m_ttl seconds: with the default 300, one issued at 10:00:00 stops working at
    // 10:05:00, because checkToken uses <= and so refuses it at the exact expiry instant.
    m_tokens.insert(hashed(token), Token{session.userId, session.id, now.addSecs(m_ttl)});
    if (expiresInSeconds)
        *expiresInSeconds = m_ttl;
    return token;
}

std::optional<Accounts::Token> Accounts::checkToken(const QString& token) const {
    // There are four refusals: empty, unknown hash, expired, or an account that has since been
    // removed. This method is const, so it leaves expired entries for issueToken to drop.
    if (token.isEmpty())
        return std::nullopt;
    auto it = m_tokens.find(hashed(token));
    if (it == m_tokens.end())
        return std::nullopt;
    if (it->expiresAt <= QDateTime::currentDateTimeUtc())
        return std::nullopt;
    if (!m_accounts.contains(it->userId))
        return std::nullopt;
    return *it;
}

// ---------------------------------------------------------------------------------------------
// Settings

Settings Settings::fromArguments(const QStringList& args, QStringList* generated, QString* error) {
    Settings s;
    const auto env = QProcessEnvironment::systemEnvironment();
    // Takes the word after the first occurrence of the flag; a flag that ends the list with no
    // value counts as absent.
    auto argValue = [&](const QString& name) -> std::optional<QString> {
        const int i = args.indexOf(name);
        if (i >= 0 && i + 1 < args.size())
            return args[i + 1];
        return std::nullopt;
    };
    // Only the last failure survives in *error; parsing continues, and each bad value falls back
    // to its default.
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
    };

    // The --settings flag beats KV_DEV_SETTINGS, and if both are empty the per-user INI location
    // is used.
    QString settingsPath =
        argValue(QStringLiteral("--settings")).value_or(env.value(QStringLiteral("KV_DEV_SETTINGS")));
    std::unique_ptr<QSettings> file;
    if (!settingsPath.isEmpty())
        file = std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
    else
        file = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("Kestrovanthel"), QStringLiteral("dev-backend"));

    // Precedence for each value is environment, then settings file, then fallback, and an empty
    // value at any level falls through to the next.
    auto pick = [&](const char* envName, const QString& key, const QString& fallback) {
        const QString fromEnv = env.value(QString::fromLatin1(envName));
        if (!fromEnv.isEmpty())
            return fromEnv;
        const QString fromFile = file->value(key).toString();
        return fromFile.isEmpty() ? fallback : fromFile;
    };

    s.demoEmail = pick("KV_DEV_DEMO_EMAIL", QStringLiteral("demo/email"), s.demoEmail);
    s.demoPassword = pick("KV_DEV_DEMO_PASSWORD", QStringLiteral("demo/password"), {});
    s.mfaEmail = pick("KV_DEV_MFA_EMAIL", QStringLiteral("mfa/email"), s.mfaEmail);
    s.mfaPassword = pick("KV_DEV_MFA_PASSWORD", QStringLiteral("mfa/password"), {});
    s.mfaBackupCode = pick("KV_DEV_MFA_BACKUP_CODE", QStringLiteral("mfa/backupCode"), {});
    // For the lifetime, the --token-ttl flag comes before environment and file.
    const QString ttl =
        argValue(QStringLiteral("--token-ttl"))
            .value_or(pick("KV_DEV_TOKEN_TTL", QStringLiteral("tokens/ttlSeconds"), QStringLiteral("300")));
    bool ok = false;
    s.tokenTtlSeconds = ttl.toInt(&ok);
    // A value such as "abc" or "0" reports an error and falls back to 300 seconds.
    if (!ok || s.tokenTtlSeconds < 1) {
        fail(QStringLiteral("--token-ttl must be a positive number of seconds"));
        s.tokenTtlSeconds = 300;
    }
    const QString hold = pick("KV_DEV_TOKEN_HOLD_MS", QStringLiteral("tokens/holdMs"), QStringLiteral("0"));
    s.tokenHoldMs = hold.toInt(&ok);
    if (!ok || s.tokenHoldMs < 0) {
        fail(QStringLiteral("KV_DEV_TOKEN_HOLD_MS must be a number of milliseconds"));
        s.tokenHoldMs = 0;
    }
    // Port 0 is accepted, and listen() then picks a free port; an out-of-range value keeps the
    // default port.
    if (auto p = argValue(QStringLiteral("--port"))) {
        const uint port = p->toUInt(&ok);
        if (!ok || port > 65535)
            fail(QStringLiteral("--port must be a number from 0 to 65535"));
        else
            s.port = quint16(port);
    }
    s.quiet = args.contains(QStringLiteral("--quiet"));
    // With neither flag nor variable this stays empty, which turns session persistence off in
    // Accounts.
    s.sessionsFile = argValue(QStringLiteral("--keep-sessions"))
                         .value_or(env.value(QStringLiteral("KV_DEV_SESSIONS_FILE")));

    // Missing passwords and the backup code are generated fresh for each run, and their names are
    // reported through *generated so the caller can show them.
    if (s.demoPassword.isEmpty()) {
        s.demoPassword = randomSecret(9);
        if (generated)
            generated->append(QStringLiteral("demo"));
    }
    if (s.mfaPassword.isEmpty()) {
        s.mfaPassword = randomSecret(9);
        if (generated)
            generated->append(QStringLiteral("mfa"));
    }
    if (s.mfaBackupCode.isEmpty()) {
        // Gives a code of the form dddd-dddd, for example 0472-9915.
        s.mfaBackupCode = randomDigits(4) + u'-' + randomDigits(4);
        if (generated)
            generated->append(QStringLiteral("backup"));
    }
    return s;
}

// ---------------------------------------------------------------------------------------------
// DevBackend

DevBackend::DevBackend(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_accounts(m_settings) {
    // Every queued route file adds its routes here, before any request can arrive.
    for (RouteRegistrar fn : registrars())
        fn(m_router);
    // No QHttpServer routes are set, so every request reaches this handler, and m_router does all
    // the routing.
    m_server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        const Response r = handle(request);
        const QByteArray method = methodName(request.method());
        const QString path = request.url().path();
        // Captures the response, method and path by value, so it can run after this handler has
        // returned.
        const auto write = [this, r, method, path](QHttpServerResponder& out) {
            out.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(r.status));
            // An empty body gets no Content-Type header, whatever type the response holds.
            if (!r.contentType.isEmpty() && !r.body.isEmpty())
                out.writeHeader("Content-Type", r.contentType);
            for (const auto& [k, v] : r.headers)
                out.writeHeader(k, v);
            // Every answer carries no-store and an explicit Content-Length, 0 for an empty body.
            out.writeHeader("Cache-Control", "no-store");
            out.writeHeader("Content-Length", QByteArray::number(r.body.size()));
            out.writeBody(r.body);
            Q_EMIT answered(method, path, r.status);
        };
        if (m_settings.tokenHoldMs > 0 && method == "POST" && path == QLatin1String("/auth/v1/session/tokens")) {
            // A slow token service: the answer is written once the hold is over, unless the app
            // has given up on it meanwhile.
            QPointer<QTcpSocket> socket(responder.socket());
            // The responder moves to the heap so it outlives this handler; the QPointer lets the
            // timer see whether the socket was destroyed meanwhile.
            auto* held = new QHttpServerResponder(std::move(responder));
            QTimer::singleShot(m_settings.tokenHoldMs, this, [held, socket, write] {
                if (socket && socket->state() == QAbstractSocket::ConnectedState)
                    write(*held);
                if (socket)
                    delete held; // the responder's destructor touches the socket
            });
            Q_EMIT tokenAnswerHeld();
            return;
        }
        write(responder);
    });
}

DevBackend::~DevBackend() = default;

quint16 DevBackend::listen(quint16 port) {
    // Binds only to the loopback interface; the returned port, 0 on failure, is kept for baseUrl.
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    return m_port;
}

void DevBackend::deliverCode(const QString& channel, const QString& recipient, const QString& code) {
    // Prints the code unless quiet, and always emits codeDelivered so listeners can read the code.
    if (!m_settings.quiet)
        console() << "[auth] " << channel << " code for " << recipient << ": " << code << Qt::endl;
    Q_EMIT codeDelivered(channel, recipient, code);
}

QUrl DevBackend::baseUrl() const {
    // Built from the port that listen() returned.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

// The steps run in order: match, token check for authenticated routes, JSON check, check of any
// claimed user id, then the handler. The first step that fails produces the response and skips the
// rest.
Response DevBackend::handle(const QHttpServerRequest& raw) {
    const QByteArray method = methodName(raw.method());
    const QString path = raw.url().path();
    // Matching uses the encoded path (see Router::match), while the log uses the decoded one.
    const Router::Match m = m_router.match(method, raw.url().path(QUrl::FullyEncoded));
    Response r;
    QString who;
    if (!m.route) {
        r = m.pathKnown ? Response::error(405, QStringLiteral("Method Not Allowed"))
                        : Response::error(404, QStringLiteral("Not Found"));
    } else {
        Request req(*this, raw, m.params);
        std::optional<Response> early;
        if (m.route->authenticated) {
            const QByteArray auth = req.header("Authorization");
            // Only a header starting with "Bearer " in exactly that case is read; anything else
            // counts as no token and gives 401 "Not authenticated".
            const QString token =
                auth.startsWith("Bearer ") ? QString::fromLatin1(auth.mid(7)).trimmed() : QString();
            const auto checked = m_accounts.checkToken(token);
            if (!checked) {
                early =
                    Response::error(401, token.isEmpty() ? QStringLiteral("Not authenticated")
                                                         : QStringLiteral("Token is invalid or has expired"));
                // Every 401 names the Bearer scheme.
                early->headers.append(std::pair<QByteArray, QByteArray>("WWW-Authenticate", "Bearer"));
            } else {
                req.setUserId(checked->userId);
                who = checked->userId;
            }
        }
        const bool jsonBody = req.header("Content-Type").startsWith("application/json");
        // A JSON content type with a non-blank body that fails to parse, or parses to a scalar,
        // gives 400; a blank body passes.
        if (!early && jsonBody && !raw.body().trimmed().isEmpty() && req.json().isNull())
            early = Response::error(400, QStringLiteral("Request body is not valid JSON"));
        if (!early && m.route->authenticated) {
            QStringList claimed;
            // Both spellings are gathered from path parameters, query and JSON body, and each one
            // found must equal the caller's id. A request from u1 to a route with {userId} = u1
            // and ?user_id=u2 is refused because of the query.
            for (const char* key : {"userId", "user_id"}) {
                const QString k = QString::fromLatin1(key);
                if (m.params.contains(k))
                    claimed.append(m.params.value(k));
                if (req.hasQuery(k))
                    claimed.append(req.query(k));
                const QJsonObject body = req.bodyObject();
                if (body.contains(k)) {
                    const QJsonValue v = body.value(k);
                    // A non-string body value is kept as a claim with a placeholder id, so it is
                    // refused rather than ignored.
                    claimed.append(v.isString() ? v.toString() : QStringLiteral("\x01not-a-user"));
                }
            }
            for (const QString& id : claimed)
                if (auto denied = req.forbidUnlessOwnUser(id)) {
                    early = denied;
                    break;
                }
        }
        if (early) {
            r = *early;
        } else {
            // Only std::exception is caught; the failure goes to the console, and the client gets
            // a generic 500.
            try {
                r = m.route->handler(req);
            } catch (const std::exception& e) {
                console() << "dev-backend: handler for " << m.route->pattern << " failed: " << e.what()
                          << Qt::endl;
                r = Response::error(500, QStringLiteral("Internal error in the dev backend"));
            }
        }
    }
    if (!m_settings.quiet) {
        // Path only: queries may carry codes and state.
        // A calendar feed's path is its secret link: keep the token out of the log.
        static const QRegularExpression feedToken(QStringLiteral("^/calendar/[^/]+$"));
        // /calendar/abc123 is logged as /calendar/<link>.ics, while deeper paths such as
        // /calendar/x/y are shown as they are.
        const QString shown =
            feedToken.match(path).hasMatch() ? QStringLiteral("/calendar/<link>.ics") : path;
        console() << method << ' ' << shown << " -> " << r.status;
        if (!who.isEmpty())
            console() << "  (" << who << ')';
        console() << Qt::endl;
    }
    return r;
}

// ---- audio files ----------------------------------------------------------------------------------

// A quiet tone with soft edges, so the players have something real to play.
QByteArray toneWav(qint64 durationMs) {
    // 8-bit unsigned mono at 8 kHz uses one byte per sample, so 1500 ms gives 12000 data bytes.
    const int rate = 8000;
    const qint64 samples = rate * durationMs / 1000;
    QByteArray data(samples, Qt::Uninitialized);
    for (qint64 i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // Fades in over the first 50 ms and out over the last 50 ms; at t = 25 ms the amplitude is
        // half.
        const double edge = std::min({1.0, t / 0.05, (double(samples - i) / rate) / 0.05});
        // A 330 Hz sine centred on 128 with a peak deviation of 24.
        data[i] = char(quint8(128 + 24 * edge * std::sin(2 * M_PI * 330.0 * t)));
    }
    QByteArray wav;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav += "RIFF";
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data, for a 44-byte header in all.
    u32(quint32(36 + data.size()));
    wav += "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Byte rate is rate x channels x bytes per sample = 8000 x 1 x 1.
    u32(rate); // byte rate
    u16(1);    // block align
    u16(8);    // bits per sample
    wav += "data";
    u32(quint32(data.size()));
    wav += data;
    return wav;
}

QString audioUrl(Request& req, const QString& file, qint64 durationMs) {
    // Records the duration under the file name in the backend's shared AudioFiles state, so
    // serveAudio can build the file later; a repeated name overwrites the duration.
    req.backend().state<AudioFiles>().durationMsByFile.insert(file, durationMs);
    return req.baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/dev-audio/") + file;
}

Response serveAudio(Request& req) {
    // Unregistered names give 404, and the WAV is rebuilt from its duration on every request.
    const QString file = req.param(QStringLiteral("file"));
    const auto& files = req.backend().state<AudioFiles>().durationMsByFile;
    const auto it = files.constFind(file);
    if (it == files.constEnd())
        return Response::error(404, QStringLiteral("No such audio file"));
    Response r;
    r.body = toneWav(*it);
    r.contentType = "audio/wav";
    r.headers.append({QByteArray("Accept-Ranges"), QByteArray("bytes")});
    // Media players seek by asking for a byte range ("bytes=a-b", "bytes=a-" or "bytes=-n").
    static const QRegularExpression range(QStringLiteral("^bytes=(\\d*)-(\\d*)$"));
    const auto m = range.match(QString::fromLatin1(req.header("Range")).trimmed());
    // A bare "bytes=-" matches the pattern but is ignored, so the whole file is sent with status
    // 200.
    if (m.hasMatch() && (!m.captured(1).isEmpty() || !m.captured(2).isEmpty())) {
        const qint64 size = r.body.size();
        qint64 first = 0, last = size - 1;
        if (m.captured(1).isEmpty()) {
            // The suffix form asks for the last n bytes: with size 1000, bytes=-100 gives 900-999,
            // and an n larger than the size starts at 0.
            first = std::max<qint64>(0, size - m.captured(2).toLongLong());
        } else {
            first = m.captured(1).toLongLong();
            if (!m.captured(2).isEmpty())
                last = std::min(last, m.captured(2).toLongLong());
        }
        if (first >= size || first > last) {
            Response bad = Response::empty(416);
            bad.headers.append({QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)});
            return bad;
        }
        // Status 206 with Content-Range "bytes first-last/size", and the body is cut to those
        // bytes, last included.
        r.status = 206;
        r.headers.append({QByteArray("Content-Range"), "bytes " + QByteArray::number(first) + '-' +
                                                           QByteArray::number(last) + '/' +
                                                           QByteArray::number(size)});
        r.body = r.body.mid(first, last - first + 1);
    }
    return r;
}

} // namespace devbackend
