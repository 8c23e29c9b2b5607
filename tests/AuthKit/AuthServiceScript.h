#pragma once
// A scripted sign-in service on the fake backend: the protocol's standard answers for one user,
// with knobs for what a test wants to break. Secrets are fixed texts so tests can look for leaks.
#include "Platform/Auth/AuthClient.h"
#include "Platform/Auth/AuthProtocol.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/Clock.h"
#include "support/FakeBackend.h"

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

struct AuthServiceScript {
    FakeBackend& backend;
    int tokenTtl = 60; // seconds, for tokens handed out by the token endpoint
    int firstTokenTtl = 60;
    int issued = 0;           // tokens issued by the token endpoint
    int tokenStatus = 200;    // status the token endpoint answers with
    bool tokenCutOff = false; // the token endpoint's answer breaks off mid-body
    // Every token handed out (the sign-in's and the token endpoint's) with the time it stops
    // working, counted from when the service issued it on the app's monotonic clock: the service
    // keeps its own time, which setting the computer's clock does not move.
    QHash<QString, std::chrono::nanoseconds> expiresAt;
    QSet<QString> refused; // tokens the backend refuses although they have not expired

    explicit AuthServiceScript(FakeBackend& b) : backend(b) {
        backend.onHandler("POST", QStringLiteral("/v1/sign_ins"), [this](const RecordedRequest&) {
            return Reply::json(QJsonDocument(
                QJsonObject{{QStringLiteral("sign_in"),
                             QJsonObject{{QStringLiteral("id"), QStringLiteral("sia_1")},
                                         {QStringLiteral("status"), QStringLiteral("complete")}}},
                            {QStringLiteral("session"), sessionJson()}}));
        });
        backend.onHandler("POST", QStringLiteral("/v1/session/tokens"), [this](const RecordedRequest& r) {
            if (r.header("Authorization") != "Bearer " + kSecret.toUtf8())
                return Reply::json(
                    QByteArray(R"({"errors":[{"code":"session_ended","message":"Session ended."}]})"), 401);
            if (tokenStatus != 200)
                return Reply::json(
                    QByteArray(R"({"errors":[{"code":"internal","message":"Token service is down."}]})"),
                    tokenStatus);
            ++issued;
            const QString jwt = QStringLiteral("jwt-%1").arg(issued + 1);
            expiresAt.insert(jwt, kv::MonotonicClock::now() + std::chrono::seconds(tokenTtl));
            Reply reply = Reply::json(QJsonDocument(
                QJsonObject{{QStringLiteral("jwt"), jwt}, {QStringLiteral("expires_in"), tokenTtl}}));
            reply.delayMs = 30;
            reply.cutOff = tokenCutOff;
            return reply;
        });
        backend.on("DELETE", QStringLiteral("/v1/session"), Reply::json(QByteArray("{}")));
        backend.on("GET", QStringLiteral("/v1/session"),
                   Reply::json(QJsonDocument(QJsonObject{
                       {QStringLiteral("session"), QJsonObject{{QStringLiteral("id"), kSessionId},
                                                               {QStringLiteral("user"), userJson()}}}})));
    }

    static QJsonObject userJson() {
        return QJsonObject{{QStringLiteral("id"), kUserId},
                           {QStringLiteral("first_name"), QStringLiteral("Ada")},
                           {QStringLiteral("last_name"), QStringLiteral("Byron")},
                           {QStringLiteral("primary_email_address"), QStringLiteral("ada@example.edu")}};
    }
    QJsonObject sessionJson() {
        expiresAt.insert(QStringLiteral("jwt-1"), kv::MonotonicClock::now() + std::chrono::seconds(firstTokenTtl));
        return QJsonObject{
            {QStringLiteral("id"), kSessionId},
            {QStringLiteral("secret"), kSecret},
            {QStringLiteral("user"), userJson()},
            {QStringLiteral("token"), QJsonObject{{QStringLiteral("jwt"), QStringLiteral("jwt-1")},
                                                  {QStringLiteral("expires_in"), firstTokenTtl}}}};
    }

    // Whether the backend takes the request's bearer token: one the service issued, not refused,
    // not expired.
    bool accepts(const RecordedRequest& r) const {
        const QByteArray auth = r.header("Authorization");
        if (!auth.startsWith("Bearer "))
            return false;
        const QString token = QString::fromUtf8(auth.mid(7));
        return expiresAt.contains(token) && !refused.contains(token) &&
               kv::MonotonicClock::now() < expiresAt.value(token);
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
