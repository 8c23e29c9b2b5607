/*
 * Turns each token notification into one detached registration task. The constructor observes the
 * notification for this object's lifetime, checks that the payload is text, counts the start and
 * launches runDetached, which swallows any failure. backendRegistration builds the default
 * Register, which posts the token with a fresh client from makeClient.
 */
#include "PushKit/DeviceTokenRegistrar.h"

#include "NetworkKit/DeviceRecords.h"
#include "Platform/NotificationCenter.h"
#include "PushKit/PushKit.h"

namespace PushKit {
namespace {

QCoro::Task<> registerWithBackend(NetworkKit::APIClient client, QString deviceToken) {
    co_await client.post<NetworkKit::DeviceRegistrationResponse>(
        QString::fromLatin1(NetworkKit::kDeviceRegistrationPath),
        NetworkKit::DeviceRegistrationRequest::forToken(deviceToken));
}

// Runs on its own; nothing waits for it and every failure ends here.
QCoro::Task<> runDetached(DeviceTokenRegistrar::Register registerToken, QString deviceToken) {
    try {
        // Catching everything here keeps a failed post from escaping a task that nobody awaits.
        co_await registerToken(deviceToken);
    } catch (...) {
    }
}

} // namespace

DeviceTokenRegistrar::DeviceTokenRegistrar(Register registerToken, QObject* parent)
    : QObject(parent), m_register(std::move(registerToken)) {
    kv::NotificationCenter::instance().observe(
        QString::fromLatin1(didRegisterRemotePushToken), this, [this](const QVariantMap& info) {
            const QVariant object = info.value(QString::fromLatin1(kObjectKey));
            // A payload that is not a string, or a missing Register, is ignored and not counted.
            if (object.typeId() != QMetaType::QString || !m_register) return;
            ++m_started;
            runDetached(m_register, object.toString()); // the task runs to its end on its own
        });
}

DeviceTokenRegistrar::Register DeviceTokenRegistrar::backendRegistration(std::function<NetworkKit::APIClient()> makeClient) {
    return [makeClient = std::move(makeClient)](QString deviceToken) {
        return registerWithBackend(makeClient(), std::move(deviceToken));
    };
}

} // namespace PushKit
