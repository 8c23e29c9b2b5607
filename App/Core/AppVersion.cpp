#include "App/Core/AppVersion.h"

#include "Platform/AppInfo.h"

QString appVersionString() {
    const QVariant value = kv::AppInfo::value(QStringLiteral("CFBundleShortVersionString"));
    if (value.typeId() != QMetaType::QString)
        return QStringLiteral("0");
    return value.toString();
}
