#pragma once
// Where a signed-in student's own local values live in the app's settings.
//
// Values that belong to one student (the focus timer and its daily count, the calendar-link flag,
// interest picks, whether onboarding is done) are kept under that student's id, so a second
// account on the same computer never sees or acts on them and finds them again when it signs back
// in. Device preferences (appearance, playback speed, reminders, update checks) keep their plain
// keys and are shared by every account.
//
// The sign-in wrapper tells the scope who is signed in; every per-user store asks key() for the
// key to read or write at that moment.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSettings;

namespace kv {

class UserScope {
public:
    // Who is signed in right now; nullopt when nobody is. Empty ids count as nobody.
    using Source = std::function<std::optional<QString>()>;

    // Installed by the sign-in wrapper (and tests); an empty function means nobody is signed in.
    static void setSource(Source source);
    static std::optional<QString> userId();

    // The settings key of `key` for `userId`: "users/<id>/<key>", the id percent-encoded so that no
    // id can reach another group. Without a user, `key` itself.
    static QString key(const QString& key, const std::optional<QString>& userId);
    // The same for whoever is signed in now.
    static QString key(const QString& key) { return UserScope::key(key, userId()); }

    // Moves values still kept under the plain `keys` (by an app that stored them per computer)
    // to `userId`, unless that student has a value of their own; the plain keys are removed.
    static void adoptUnscoped(QSettings& settings, const QStringList& keys, const QString& userId);
};

} // namespace kv
