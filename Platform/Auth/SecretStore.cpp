/*
 * Implements three secret stores behind one coroutine interface: an in-memory map, a
 * system-keychain store over QtKeychain, and a wrapper that falls back to memory. The keychain
 * store runs each job through runJob, then reads the job's error to return a value, return "not
 * found" or throw SecretStoreUnavailable. The wrapper uses the keychain until it throws that
 * exception, then keeps values in memory for the rest of its life. makeSystemSecretStore nests the
 * keychain store inside that wrapper.
 */
#include "Platform/Auth/SecretStore.h"

#include "Platform/Async.h"

#include <QLoggingCategory>
#include <QPointer>
#include <qt6keychain/keychain.h>

Q_LOGGING_CATEGORY(lcSecretStore, "com.kestrovanthel.app.Keychain")

namespace kv::auth {

// ---------------------------------------------------------------------------------------------

QCoro::Task<std::optional<QByteArray>> MemorySecretStore::read(QString key) {
    // A missing key gives nullopt, which is distinct from an empty stored value.
    auto it = m_values.constFind(key);
    if (it == m_values.cend())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecretStore::write(QString key, QByteArray value) {
    // Inserting an existing key replaces its value.
    m_values.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
    m_values.remove(key);
    co_return;
}

// ---------------------------------------------------------------------------------------------

namespace {

bool backendUnusable(QKeychain::Error e) {
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
           e == QKeychain::AccessDenied || e == QKeychain::AccessDeniedByUser || e == QKeychain::OtherError ||
           e == QKeychain::CouldNotDeleteEntry;
}

// Runs a keychain job to its end. The job deletes itself afterwards.
QCoro::Task<> runJob(QKeychain::Job* job) {
    // With auto-delete off, the job outlives its finished signal, so the caller can still read its
    // error and data; the caller's owner disposes of it afterwards.
    job->setAutoDelete(false);
    QPointer<QKeychain::Job> guard(job);
    bool done = false;
    // The connection is made before start() so that a job finishing inside start() is still seen;
    // waiting for the signal after that would never resume.
    QObject::connect(job, &QKeychain::Job::finished, job, [&done] { done = true; });
    job->start();
    if (!done)
        co_await kv::nextSignal(job, &QKeychain::Job::finished);
    // When the job was destroyed during the wait, this throws instead of letting the caller touch
    // a dangling pointer.
    if (!guard)
        throw SecretStoreUnavailable("the secret store job vanished");
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(m_service);
    // The owner schedules deleteLater on every exit, including the throws from runJob and below.
    std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job*)> owner(
        job, [](QKeychain::Job* j) { j->deleteLater(); });
    job->setKey(key);
    job->setInsecureFallback(false); // never a plain settings file
    co_await runJob(job);
    // EntryNotFound means nothing is stored; any other error throws SecretStoreUnavailable, which
    // makes FallbackSecretStore switch to memory.
    if (job->error() == QKeychain::NoError)
        co_return job->binaryData();
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    throw SecretStoreUnavailable(job->errorString().toStdString());
}

QCoro::Task<> KeychainSecretStore::write(QString key, QByteArray value) {
    auto* job = new QKeychain::WritePasswordJob(m_service);
    std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job*)> owner(
        job, [](QKeychain::Job* j) { j->deleteLater(); });
    job->setKey(key);
    job->setInsecureFallback(false); // never a plain settings file
    job->setBinaryData(value);
    co_await runJob(job);
    if (job->error() != QKeychain::NoError)
        throw SecretStoreUnavailable(job->errorString().toStdString());
}

QCoro::Task<> KeychainSecretStore::remove(QString key) {
    auto* job = new QKeychain::DeletePasswordJob(m_service);
    std::unique_ptr<QKeychain::Job, void (*)(QKeychain::Job*)> owner(
        job, [](QKeychain::Job* j) { j->deleteLater(); });
    job->setKey(key);
    job->setInsecureFallback(false); // never a plain settings file
    co_await runJob(job);
    // Removing a key that is not stored counts as success.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return;
    // An error outside backendUnusable's list returns without throwing, so the removal is treated
    // as done.
    if (backendUnusable(job->error()))
        throw SecretStoreUnavailable(job->errorString().toStdString());
}

// ---------------------------------------------------------------------------------------------

FallbackSecretStore::FallbackSecretStore(std::unique_ptr<SecretStore> primary)
    : m_primary(std::move(primary)) {}

// Only the first failure logs and drops the keychain; later calls see no primary and return.
// Nothing held in the keychain is copied into memory, so later reads see only what was written
// after the switch.
void FallbackSecretStore::switchToMemory(const char* why) {
    if (!m_primary)
        return;
    m_primary.reset();
    qCWarning(lcSecretStore).noquote()
        << QStringLiteral("No system secret store is reachable (%1); the session is kept in memory only and "
                          "ends when the app quits.")
               .arg(QString::fromUtf8(why));
}

QCoro::Task<std::optional<QByteArray>> FallbackSecretStore::read(QString key) {
    if (m_primary) {
        try {
            // Only SecretStoreUnavailable is caught; any other exception propagates and keeps the
            // keychain in use. After a failure, the read falls through to memory, which starts out
            // empty.
            co_return co_await m_primary->read(key);
        } catch (const SecretStoreUnavailable& e) {
            switchToMemory(e.what());
        }
    }
    co_return co_await m_memory.read(key);
}

QCoro::Task<> FallbackSecretStore::write(QString key, QByteArray value) {
    if (m_primary) {
        try {
            co_await m_primary->write(key, value);
            co_return;
        } catch (const SecretStoreUnavailable& e) {
            switchToMemory(e.what());
        }
    }
    // Reached once the keychain is gone, including when it just failed on this same write.
    co_await m_memory.write(key, value);
}

QCoro::Task<> FallbackSecretStore::remove(QString key) {
    if (m_primary) {
        try {
            // With no early return, the memory copy is removed as well, even after a successful
            // keychain removal.
            co_await m_primary->remove(key);
        } catch (const SecretStoreUnavailable& e) {
            switchToMemory(e.what());
        }
    }
    co_await m_memory.remove(key);
}

// Callers get the keychain with the memory fallback already in place.
std::unique_ptr<SecretStore> makeSystemSecretStore(const QString& service) {
    return std::make_unique<FallbackSecretStore>(std::make_unique<KeychainSecretStore>(service));
}

} // namespace kv::auth
