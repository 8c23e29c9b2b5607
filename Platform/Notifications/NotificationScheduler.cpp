/*
 * Hands out the process-wide notification scheduler, built on the first call, unless a test has
 * installed an override; the override is checked first, under a mutex.
 */
#include "Platform/Notifications/NotificationScheduler.h"

#include "Platform/Notifications/LocalNotificationScheduler.h"
#ifdef Q_OS_LINUX
#include "Platform/Notifications/linux/DBusNotificationPresenter.h"
#endif

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>

namespace kv {
namespace {
QMutex overrideMutex;
// This is a QPointer, so a deleted override reads as null and current() falls back to the real
// scheduler.
QPointer<NotificationScheduler> overrideScheduler;

NotificationScheduler* makeProcessScheduler() {
#ifdef Q_OS_LINUX
    auto* presenter = new DBusNotificationPresenter;
#else
    auto* presenter = new NullNotificationPresenter;
#endif
    auto* scheduler = new LocalNotificationScheduler(LocalNotificationScheduler::defaultStorageFile(), presenter);
    // Whichever thread first calls current() creates the scheduler. It is then moved to the
    // application's thread, or stays where it is if no application exists yet.
    if (auto* app = QCoreApplication::instance()) scheduler->moveToThread(app->thread());
    return scheduler;
}
} // namespace

NotificationScheduler* NotificationScheduler::current() {
    {
        QMutexLocker lock(&overrideMutex);
        if (overrideScheduler) return overrideScheduler.data();
    }
    static NotificationScheduler* const scheduler = makeProcessScheduler();
    return scheduler;
}

void NotificationScheduler::setCurrentForTesting(NotificationScheduler* scheduler) {
    QMutexLocker lock(&overrideMutex);
    overrideScheduler = scheduler;
}

} // namespace kv
