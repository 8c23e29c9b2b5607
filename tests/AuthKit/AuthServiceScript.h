#pragma once
// A scripted sign-in service on the fake backend: the protocol's standard answers for one user,
// with knobs for what a test wants to break. Secrets are fixed texts so tests can look for leaks.
#include "Platform/Auth/AuthClient.h"
#include "Platform/Auth/AuthProtocol.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/Clock.h"
#include "support/FakeBackend.h"
#include "support/FrozenClocks.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <chrono>
#include <memory>

namespace kvtest {

inline const QString kSessionId = QStringLiteral("sess_2b7f41c09e5d");
inline const QString kSecret = QStringLiteral("kvss_SECRET-never-logged-4711");
inline const QString kUserId = QStringLiteral("user_ada");

// Forwards to a store the test keeps, so two clients (a "restart") can share it.
class SharedStore : public kv::auth::SecretStore {
public:
    explicit SharedStore(std::shared_ptr<kv::auth::MemorySecretStore> s) : m_s(std::move(s)) {}
    QCoro::Task<std::optional<QByteArray>> read(QString key) override { return m_s->read(key); }
    QCoro::Task<> write(QString key, QByteArray value) override { return m_s->write(key, value); }
    QCoro::Task<> remove(QString key) override { return m_s->remove(key); }

private:
    std::shared_ptr<kv::auth::MemorySecretStore> m_s;
};

// The second student, for tests of two accounts on one computer.
inline const QString kSecondSessionId = QStringLiteral("sess_9c4e02b7aa1f");
inline const QString kSecondSecret = QStringLiteral("kvss_SECRET-bea-0815");
inline const QString kSecondUserId = QStringLiteral("user_bea");
inline const QString kSecondEmail = QStringLiteral("bea@example.edu");

struct AuthServiceScript {
    FakeBackend& backend;
    int tokenTtl = 60; // seconds, for tokens handed out by the token endpoint
    int firstTokenTtl = 60;
    int issued = 0;           // tokens issued by the token endpoint
    int tokenStatus = 200;    // status the token endpoint answers with
    bool tokenCutOff = false; // the token endpoint's answer breaks off mid-body
    // Every token handed out (the sign-in's and the token endpoint's) with the time it stops
    // working, counted from when the service issued it on the world's wall clock, as a real
    // service counts: setting the computer's clock does not move it, a computer's sleep does not
    // stop it.
    QHash<QString, QDateTime> expiresAt;
    QHash<QString, QString> tokenUser; // whose each token is
    QSet<QString> refused;             // tokens the backend refuses although they have not expired
    QSet<QString> endedSessions;       // by secret: the service answers those "session ended"

    explicit AuthServiceScript(FakeBackend& b) : backend(b) {
        backend.onHandler("POST", QStringLiteral("/v1/sign_ins"), [this](const RecordedRequest& r) {
            const bool second = r.json()[QStringLiteral("identifier")].toString() == kSecondEmail;
            return Reply::json(QJsonDocument(
                QJsonObject{{QStringLiteral("sign_in"),
                             QJsonObject{{QStringLiteral("id"), QStringLiteral("sia_1")},
                                         {QStringLiteral("status"), QStringLiteral("complete")}}},
                            {QStringLiteral("session"), second ? secondSessionJson() : sessionJson()}}));
        });
        backend.onHandler("POST", QStringLiteral("/v1/session/tokens"), [this](const RecordedRequest& r) {
            const QByteArray secret = r.header("Authorization").mid(7);
            const bool first = secret == kSecret.toUtf8(), second = secret == kSecondSecret.toUtf8();
            if ((!first && !second) || endedSessions.contains(QString::fromUtf8(secret)))
                return Reply::json(
                    QByteArray(R"({"errors":[{"code":"session_ended","message":"Session ended."}]})"), 401);
            if (tokenStatus != 200)
                return Reply::json(
                    QByteArray(R"({"errors":[{"code":"internal","message":"Token service is down."}]})"),
                    tokenStatus);
            ++issued;
            const QString jwt = QString::fromLatin1(first ? "jwt-%1" : "bea-jwt-%1").arg(issued + 1);
            issue(jwt, first ? kUserId : kSecondUserId, tokenTtl);
            Reply reply = Reply::json(QJsonDocument(
                QJsonObject{{QStringLiteral("jwt"), jwt}, {QStringLiteral("expires_in"), tokenTtl}}));
            reply.delayMs = 30;
            reply.cutOff = tokenCutOff;
            return reply;
        });
        backend.onHandler("DELETE", QStringLiteral("/v1/session"), [this](const RecordedRequest& r) {
            endedSessions.insert(QString::fromUtf8(r.header("Authorization").mid(7)));
            return Reply::json(QByteArray("{}"));
        });
        backend.on("GET", QStringLiteral("/v1/session"),
                   Reply::json(QJsonDocument(QJsonObject{
                       {QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), kSessionId},
                                                               {QStringLiteral("user"), userJson()}}}})));
    }

    void issue(const QString& jwt, const QString& user, int ttl) {
        expiresAt.insert(jwt, FrozenClocks::worldNow().addSecs(ttl));
        tokenUser.insert(jwt, user);
    }

    static QJsonObject userJson() {
        return QJsonObject{{QStringLiteral("id"), kUserId},
                           {QStringLiteral("first_name"), QStringLiteral("Ada")},
                           {QStringLiteral("last_name"), QStringLiteral("Byron")},
                           {QStringLiteral("primary_email_address"), QStringLiteral("ada@example.edu")}};
    }
    QJsonObject sessionJson() {
        issue(QStringLiteral("jwt-1"), kUserId, firstTokenTtl);
        return QJsonObject{
            {QStringLiteral("id"), kSessionId},
            {QStringLiteral("secret"), kSecret},
            {QStringLiteral("user"), userJson()},
            {QStringLiteral("token"), QJsonObject{{QStringLiteral("jwt"), QStringLiteral("jwt-1")},
                                                  {QStringLiteral("expires_in"), firstTokenTtl}}}};
    }
    QJsonObject secondSessionJson() {
        issue(QStringLiteral("bea-jwt-1"), kSecondUserId, firstTokenTtl);
        return QJsonObject{
            {QStringLiteral("id"), kSecondSessionId},
            {QStringLiteral("secret"), kSecondSecret},
            {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), kSecondUserId},
                                                 {QStringLiteral("first_name"), QStringLiteral("Bea")},
                                                 {QStringLiteral("primary_email_address"), kSecondEmail}}},
            {QStringLiteral("token"), QJsonObject{{QStringLiteral("jwt"), QStringLiteral("bea-jwt-1")},
                                                  {QStringLiteral("expires_in"), firstTokenTtl}}}};
    }

    // The user whose token the request carries, or nothing.
    static QString bearerOf(const RecordedRequest& r) {
        const QByteArray auth = r.header("Authorization");
        return auth.startsWith("Bearer ") ? QString::fromUtf8(auth.mid(7)) : QString();
    }
    QString userOf(const RecordedRequest& r) const { return tokenUser.value(bearerOf(r)); }

    // Whether the backend takes the request's bearer token: one the service issued, not refused,
    // not expired.
    bool accepts(const RecordedRequest& r) const {
        const QByteArray auth = r.header("Authorization");
        if (!auth.startsWith("Bearer "))
            return false;
        const QString token = QString::fromUtf8(auth.mid(7));
        return expiresAt.contains(token) && !refused.contains(token) &&
               FrozenClocks::worldNow() < expiresAt.value(token);
    }
    // A backend route that answers `body` to a token it takes and 401 to any other, as the backend
    // does.
    void serveBackend(const QByteArray& method, const QString& path,
                      QByteArray body = QByteArray(R"({"courses":[],"documents":[]})")) {
        backend.onHandler(method, path, [this, body](const RecordedRequest& r) {
            return accepts(r)
                       ? Reply::json(body)
                       : Reply::json(QByteArray(R"({"detail":"Token is invalid or has expired"})"), 401);
        });
    }

    QString key() const { return kv::auth::protocol::publishableKeyFor(backend.baseUrl()); }

    std::unique_ptr<kv::auth::AuthClient>
    makeClient(std::unique_ptr<kv::auth::SecretStore> store = nullptr) const {
        if (!store)
            store = std::make_unique<kv::auth::MemorySecretStore>();
        return std::make_unique<kv::auth::AuthClient>(key(), kv::auth::AuthOptions{}, std::move(store));
    }
};

} // namespace kvtest
