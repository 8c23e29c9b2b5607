#pragma once
// Where the sign-in client keeps its session between runs: the system secret store (through
// QtKeychain: Secret Service or KWallet on Linux, the keychain on macOS). Never QSettings or a
// plain file. When no secret store is reachable the session is kept in memory only, and the log
// says so once.
#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kv::auth {

class SecretStore {
public:
    virtual ~SecretStore() = default;
    // nullopt when nothing is stored under `key`.
    virtual QCoro::Task<std::optional<QByteArray>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QByteArray value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Thrown by a store whose backend cannot be used at all (no secret service, access refused).
class SecretStoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps secrets in this process only (tests, and the fallback below).
class MemorySecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

    // What is stored (tests look at it).
    QHash<QString, QByteArray> contents() const { return m_values; }

private:
    QHash<QString, QByteArray> m_values;
};

// The system secret store through QtKeychain; throws SecretStoreUnavailable when it cannot be used.
class KeychainSecretStore : public SecretStore {
public:
    explicit KeychainSecretStore(QString service);
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

// Uses `primary` until it reports itself unavailable, then keeps everything in memory for the rest
// of the run (logging that once). Whatever was written before the switch is carried over.
class FallbackSecretStore : public SecretStore {
public:
    explicit FallbackSecretStore(std::unique_ptr<SecretStore> primary);
    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<> write(QString key, QByteArray value) override;
    QCoro::Task<> remove(QString key) override;

    bool isMemoryOnly() const { return !m_primary; }

private:
    void switchToMemory(const char* why);
    std::unique_ptr<SecretStore> m_primary;
    MemorySecretStore m_memory;
};

// The store the app uses: the system secret store under `service`, falling back to memory.
std::unique_ptr<SecretStore> makeSystemSecretStore(const QString& service);

} // namespace kv::auth
