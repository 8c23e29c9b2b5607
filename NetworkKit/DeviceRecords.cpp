#include "NetworkKit/DeviceRecords.h"

#include "Platform/AppInfo.h"

namespace NetworkKit {

DeviceRegistrationRequest DeviceRegistrationRequest::forToken(const QString& deviceToken) {
    DeviceRegistrationRequest r;
    r.deviceToken = deviceToken;
    r.platform = QStringLiteral("ios");
    // Only a text value counts as the version; anything else leaves the key out.
    const QVariant version = kv::AppInfo::value(QStringLiteral("CFBundleShortVersionString"));
    if (version.typeId() == QMetaType::QString) r.appVersion = version.toString();
    return r;
}

} // namespace NetworkKit
