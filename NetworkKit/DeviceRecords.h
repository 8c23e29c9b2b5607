#pragma once
// Registering the device's push token with the backend so it can send remote notifications.
// No endpoint group: POST kDeviceRegistrationPath through APIClient::post.
#include "NetworkKit/APIClient.h"

#include <QString>

#include <optional>

namespace NetworkKit {

inline constexpr auto kDeviceRegistrationPath = "/api/mobile/devices/register";

struct DeviceRegistrationRequest {
    QString deviceToken; // every token byte as two lower-case hex digits, no separators
    QString platform;    // the push service the token belongs to: "ios"
    std::optional<QString> appVersion;

    // A registration for `deviceToken` on the "ios" push service with the app's short version
    // (left out when the app has none).
    static DeviceRegistrationRequest forToken(const QString& deviceToken);
};
BOOST_DESCRIBE_STRUCT(DeviceRegistrationRequest, (), (deviceToken, platform, appVersion))

struct DeviceRegistrationResponse {
    bool success = false;
    QString message;
    bool operator==(const DeviceRegistrationResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(DeviceRegistrationResponse, (), (success, message))

} // namespace NetworkKit
