/*
 * Posts go through one lazily created instance that is never deleted and lives on the
 * application's thread. post() emits directly when called there and queues the emission onto that
 * thread otherwise.
 */
#include "Platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

namespace kv {

NotificationCenter& NotificationCenter::instance() {
    static auto* center = [] {
        auto* c = new NotificationCenter;
        // Without an application object the centre stays on the thread that first called
        // instance().
        if (auto* app = QCoreApplication::instance()) c->moveToThread(app->thread());
        return c;
    }();
    return *center;
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    if (QThread::currentThread() == thread()) {
        Q_EMIT posted(name, userInfo);
        return;
    }
    // name and userInfo are captured by value, so the queued call does not depend on the caller's
    // arguments.
    QMetaObject::invokeMethod(this, [this, name, userInfo] { Q_EMIT posted(name, userInfo); },
                              Qt::QueuedConnection);
}

} // namespace kv
