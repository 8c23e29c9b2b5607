/*
 * Supplies the object that SettingsAccount::shared() returns. A live test override wins; otherwise
 * a single adapter over AuthKit's client is created once and parented to the application. The
 * adapter forwards the client's changed signal. It also re-checks which client to watch each time
 * user() is read, so a client that AuthKit replaces later is picked up.
 */
#include "App/Profile/SettingsAccount.h"

#include "AuthKit/AuthKit.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

class ClientSettingsAccount : public SettingsAccount {
public:
    using SettingsAccount::SettingsAccount;

    // The adapter reconnects only when AuthKit returns a different client, and it drops the old
    // connection first so changed() is not forwarded twice. When there is no client, nothing is
    // connected.
    void watch() {
        kv::auth::AuthClient* client = AuthKit::client();
        if (client == m_watched)
            return;
        if (m_watched)
            disconnect(m_watched, nullptr, this, nullptr);
        m_watched = client;
        if (client)
            connect(client, &kv::auth::AuthClient::changed, this, &SettingsAccount::changed);
    }

    std::optional<kv::auth::User> user() const override {
        // The const_cast lets a const read also rewire the watched client.
        const_cast<ClientSettingsAccount*>(this)->watch();
        if (kv::auth::AuthClient* client = AuthKit::client())
            return client->user();
        return std::nullopt;
    }
    QCoro::Task<> deleteUser() override {
        QPointer<kv::auth::AuthClient> client = AuthKit::client();
        // With no client, the call throws the notConfigured AuthError that deleteUser() callers
        // catch as a failure.
        if (!client)
            throw kv::auth::AuthError(kv::auth::AuthError::Code::notConfigured,
                                      QStringLiteral("Sign-in isn't set up."));
        co_await client->deleteUser();
    }
    QCoro::Task<> signOut() override { co_await AuthKit::signOut(); }

private:
    QPointer<kv::auth::AuthClient> m_watched;
};

// A QPointer makes a destroyed test fake read as null, so shared() falls back to the real account.
QPointer<SettingsAccount>& sharedOverride() {
    static QPointer<SettingsAccount> account;
    return account;
}

} // namespace

SettingsAccount* SettingsAccount::shared() {
    if (sharedOverride())
        return sharedOverride().data();
    // The lambda runs once, on the first call without an override, and the adapter lives as long
    // as the application object.
    static auto* const account = [] {
        auto* a = new ClientSettingsAccount(QCoreApplication::instance());
        a->watch();
        return a;
    }();
    return account;
}

void SettingsAccount::setSharedForTesting(SettingsAccount* account) {
    sharedOverride() = account;
}
