/*
 * current() answers the test override while one is set and still alive. Otherwise it returns a
 * desktop provider built once and moved to the application's thread. That provider answers every
 * registration with a queued failure.
 */
#include "Platform/Push/RemotePushProvider.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

namespace kv {
namespace {
QMutex pushOverrideMutex;
// A QPointer, so an override that has been destroyed reads as null and current() falls back to the
// real provider.
QPointer<RemotePushProvider> overrideProvider;
} // namespace

RemotePushProvider* RemotePushProvider::current() {
    {
        QMutexLocker lock(&pushOverrideMutex);
        if (overrideProvider) return overrideProvider.data();
    }
    // Built on the first call made without an override; it is moved only if an application object
    // exists.
    static RemotePushProvider* const provider = [] {
        auto* p = new DesktopRemotePushProvider;
        if (auto* app = QCoreApplication::instance()) p->moveToThread(app->thread());
        return p;
    }();
    return provider;
}

void RemotePushProvider::setCurrentForTesting(RemotePushProvider* provider) {
    QMutexLocker lock(&pushOverrideMutex);
    overrideProvider = provider;
}

void DesktopRemotePushProvider::registerForRemoteNotifications() {
    // Queued, so the failure arrives after registerForRemoteNotifications() returns and after the
    // caller has had a chance to connect.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Q_EMIT registrationFailed(
                QCoreApplication::translate("kv::RemotePush", "Remote notifications aren't available on this system."));
        },
        Qt::QueuedConnection);
}

} // namespace kv
