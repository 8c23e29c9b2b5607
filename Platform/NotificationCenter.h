#pragma once
// The process-wide in-process notification centre: named notifications with an optional
// user-info map, always delivered on the GUI thread.
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kv {

class NotificationCenter : public QObject {
    Q_OBJECT
public:
    static NotificationCenter& instance();

    // Posts `name`; observers run on the GUI thread (synchronously when posted from it).
    void post(const QString& name, const QVariantMap& userInfo = {});

    // Calls `fn(userInfo)` for every post of `name` while `context` lives.
    template <typename Fn>
    QMetaObject::Connection observe(const QString& name, const QObject* context, Fn fn) {
        return connect(this, &NotificationCenter::posted, context,
                       [name, fn = std::move(fn)](const QString& n, const QVariantMap& info) {
                           if (n == name) fn(info);
                       });
    }

Q_SIGNALS:
    void posted(const QString& name, const QVariantMap& userInfo);

private:
    NotificationCenter() = default;
};

} // namespace kv
