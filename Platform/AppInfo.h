#pragma once
// The application's property list: values compiled into the app's resources at build time
// (API_BASE_URL, AUTH_CLIENT_KEY, the bundle identifier and the version).
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kv {

class AppInfo {
public:
    // The value under `key`, or an invalid QVariant when absent.
    static QVariant value(const QString& key);
    static QString bundleIdentifier();
    static QString shortVersion();
    static QString buildVersion();

    // Tests replace the compiled values (an empty map restores them).
    static void setValuesForTesting(const QVariantMap& values);
};

} // namespace kv
