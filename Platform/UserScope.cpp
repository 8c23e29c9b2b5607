/*
 * Keeps the process-wide source of the signed-in id and builds per-user settings keys from it;
 * adoptUnscoped moves older plain-key values into one user's group.
 */
#include "Platform/UserScope.h"

#include <QSettings>
#include <QUrl>

namespace kv {
namespace {
UserScope::Source& userSource() {
    static UserScope::Source s;
    return s;
}
} // namespace

void UserScope::setSource(Source s) {
    userSource() = std::move(s);
}

std::optional<QString> UserScope::userId() {
    if (!userSource())
        return std::nullopt;
    std::optional<QString> id = userSource()();
    // An empty id is reported as nobody, which matches key(), since key() also treats an empty id
    // as no user.
    if (id && id->isEmpty())
        return std::nullopt;
    return id;
}

QString UserScope::key(const QString& key, const std::optional<QString>& userId) {
    if (!userId || userId->isEmpty())
        return key;
    // Only letters, digits, "-", "_", "." and "~" stay as they are: "/" and "\" can't split the id.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(*userId));
    return QStringLiteral("users/") + id + u'/' + key;
}

void UserScope::adoptUnscoped(QSettings& settings, const QStringList& keys, const QString& userId) {
    if (userId.isEmpty())
        return;
    bool moved = false;
    for (const QString& plain : keys) {
        if (!settings.contains(plain))
            continue;
        const QString scoped = key(plain, userId);
        // A value the student already has wins; the plain value is removed either way, so a second
        // call finds nothing to move.
        if (!settings.contains(scoped))
            settings.setValue(scoped, settings.value(plain));
        settings.remove(plain);
        moved = true;
    }
    if (moved)
        settings.sync();
}

} // namespace kv
