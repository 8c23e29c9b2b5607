/*
 * Serves application properties from a JSON resource parsed once on first use, or from a test map
 * while one is set; one mutex guards the test map for every read and replacement.
 */
#include "Platform/AppInfo.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace kv {
namespace {
QMutex mutex;
std::optional<QVariantMap> overrideValues;

const QVariantMap& compiledValues() {
    static const QVariantMap values = [] {
        QFile f(QStringLiteral(":/kestrovanthel/appinfo.json"));
        // A missing resource, like malformed JSON, leaves the map empty, so every key reads as
        // invalid.
        if (!f.open(QIODevice::ReadOnly)) return QVariantMap{};
        return QJsonDocument::fromJson(f.readAll()).object().toVariantMap();
    }();
    return values;
}
} // namespace

QVariant AppInfo::value(const QString& key) {
    QMutexLocker lock(&mutex);
    // While an override is set, keys it lacks read as invalid rather than falling back to the
    // compiled values.
    if (overrideValues) return overrideValues->value(key);
    return compiledValues().value(key);
}

QString AppInfo::bundleIdentifier() {
    const QString id = value(QStringLiteral("CFBundleIdentifier")).toString();
    return id.isEmpty() ? QStringLiteral("com.kestrovanthel.app") : id;
}
QString AppInfo::shortVersion() { return value(QStringLiteral("CFBundleShortVersionString")).toString(); }
QString AppInfo::buildVersion() { return value(QStringLiteral("CFBundleVersion")).toString(); }

void AppInfo::setValuesForTesting(const QVariantMap& values) {
    QMutexLocker lock(&mutex);
    if (values.isEmpty())
        overrideValues.reset();
    else
        overrideValues = values;
}

} // namespace kv
