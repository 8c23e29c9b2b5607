#pragma once
// Registers every device token the push service hands over with the backend: while it exists,
// each PushKit::didRegisterRemotePushToken whose object is text starts its own registration
// (not coalesced, not retried; failures are dropped, the next token tries again).
#include "NetworkKit/APIClient.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

namespace PushKit {

class DeviceTokenRegistrar : public QObject {
    Q_OBJECT
public:
    using Register = std::function<QCoro::Task<>(QString deviceToken)>;

    explicit DeviceTokenRegistrar(Register registerToken, QObject* parent = nullptr);

    // Registration through POST /api/mobile/devices/register with a fresh client per token.
    static Register backendRegistration(std::function<NetworkKit::APIClient()> makeClient);

    int startedRegistrations() const { return m_started; }

private:
    Register m_register;
    int m_started = 0;
};

} // namespace PushKit
