/*
 * Routes every notification call through one scheduler and one push provider, both held as
 * QPointers, so methods check the scheduler again after awaiting. Reminder and focus-timer changes
 * each take a turn on their own serial queue, cancel the pending requests under their prefix, then
 * add new ones, so neither kind disturbs the other. When a notification is opened, the delegate
 * callback queues its deep link onto this object's thread, where the link becomes pending and is
 * posted to observers.
 */
#include "PushKit/NotificationManager.h"

#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "PushKit/PushKit.h"

#include <QCoreApplication>
#include <QMutex>
#include <QUuid>

namespace PushKit {
namespace {
QMutex overrideMutex;
// Held as a QPointer, so a test manager that has been destroyed is no longer returned and shared()
// falls back to the real one.
QPointer<NotificationManager> overrideManager;

bool allowsDelivery(kv::AuthorizationStatus status) {
    return status == kv::AuthorizationStatus::Authorized || status == kv::AuthorizationStatus::Provisional ||
           status == kv::AuthorizationStatus::Ephemeral;
}

QStringList identifiersWithPrefix(const QList<kv::NotificationRequest>& requests, const QString& prefix) {
    QStringList ids;
    for (const auto& r : requests)
        if (r.identifier.startsWith(prefix, Qt::CaseSensitive)) ids.append(r.identifier);
    return ids;
}
} // namespace

NotificationManager& NotificationManager::shared() {
    {
        QMutexLocker lock(&overrideMutex);
        if (overrideManager) return *overrideManager;
    }
    // Moved to the application's thread, so the queued deep-link work in didReceive runs there
    // even when first use happened on a worker.
    static NotificationManager* const manager = [] {
        auto* m = new NotificationManager(kv::NotificationScheduler::current(), kv::RemotePushProvider::current());
        if (auto* app = QCoreApplication::instance()) m->moveToThread(app->thread());
        return m;
    }();
    return *manager;
}

void NotificationManager::setSharedForTesting(NotificationManager* manager) {
    QMutexLocker lock(&overrideMutex);
    overrideManager = manager;
}

NotificationManager::NotificationManager(kv::NotificationScheduler* center, kv::RemotePushProvider* application,
                                         QObject* parent)
    : QObject(parent), m_center(center), m_application(application ? application : kv::RemotePushProvider::current()) {}

NotificationManager::~NotificationManager() {
    // Clears the delegate only while it is still this manager, so a delegate installed since then
    // is left in place.
    if (m_center && m_center->delegate() == this) m_center->setDelegate(nullptr);
}

void NotificationManager::installAsDelegate() {
    if (m_center) m_center->setDelegate(this);
}

QCoro::Task<kv::AuthorizationStatus> NotificationManager::authorizationStatus() {
    if (!m_center) co_return kv::AuthorizationStatus::NotDetermined;
    co_return co_await m_center->authorizationStatus();
}

QCoro::Task<bool> NotificationManager::requestAuthorization() {
    if (!m_center) co_return false;
    co_return co_await m_center->requestAuthorization(kv::AuthorizationOption::Alert | kv::AuthorizationOption::Sound |
                                                      kv::AuthorizationOption::Badge);
}

QCoro::Task<> NotificationManager::registerForRemoteNotificationsIfAuthorized() {
    const auto status = co_await authorizationStatus();
    switch (status) {
    case kv::AuthorizationStatus::Authorized:
    case kv::AuthorizationStatus::Provisional:
    case kv::AuthorizationStatus::Ephemeral:
        if (m_application) m_application->registerForRemoteNotifications();
        break;
    case kv::AuthorizationStatus::NotDetermined:
    case kv::AuthorizationStatus::Denied:
        break;
    }
}

void NotificationManager::setPendingDeepLink(std::optional<QString> deepLink) {
    // Setting the same link again emits nothing, so listeners react only to a real change.
    if (m_pendingDeepLink == deepLink) return;
    m_pendingDeepLink = std::move(deepLink);
    Q_EMIT pendingDeepLinkChanged();
}

// Study reminders

QCoro::Task<> NotificationManager::cancelPending(QString prefix) {
    if (!m_center) co_return;
    const auto pending = co_await m_center->pendingRequests();
    // Prefix matching is case-sensitive: "pomodoro-ABC" matches the prefix "pomodoro-", but
    // "Pomodoro-ABC" does not.
    const QStringList ids = identifiersWithPrefix(pending, prefix);
    // m_center is tested again because the scheduler may have been destroyed while pendingRequests
    // was awaited.
    if (!ids.isEmpty() && m_center) m_center->removePendingRequests(ids);
}

QCoro::Task<> NotificationManager::scheduleStudyReminders(QList<StudyReminderPreferences::Time> times) {
    // The turn lives until the coroutine ends, so calls on the reminder queue run in the order
    // they were made.
    const auto turn = co_await m_reminderQueue.acquire();
    co_await cancelPending(studyReminderIdentifierPrefix);
    for (const auto& time : times) {
        if (!m_center) co_return;
        kv::NotificationRequest request;
        // Equal times give equal identifiers: two 08:30 entries both become
        // "study-reminder-08-30", so only one reminder stays.
        request.identifier = studyReminderIdentifierPrefix + time.identifierSuffix();
        request.content.title = tr("Time to study");
        request.content.body = tr("Take a quick quiz from your library.");
        request.content.playsDefaultSound = true;
        request.content.userInfo = {{deepLinkKey, quizAutoStartDeepLink}};
        request.trigger = kv::CalendarTrigger{time.dateComponents(), true};
        co_await m_center->add(std::move(request)); // a refusal ends the loop and reaches the caller
    }
}

QCoro::Task<> NotificationManager::cancelStudyReminders() {
    const auto turn = co_await m_reminderQueue.acquire();
    co_await cancelPending(studyReminderIdentifierPrefix);
}

QCoro::Task<QStringList> NotificationManager::pendingStudyReminderIdentifiers() {
    if (!m_center) co_return QStringList{};
    co_return identifiersWithPrefix(co_await m_center->pendingRequests(), studyReminderIdentifierPrefix);
}

// Focus-timer alerts

QCoro::Task<> NotificationManager::schedulePomodoroEnd(QDateTime endDate, QString title, QString body) {
    const auto turn = co_await m_pomodoroQueue.acquire();
    co_await cancelPending(pomodoroIdentifierPrefix);
    // Measured after cancelling, with fractions of a second.
    const double seconds = static_cast<double>(kv::Clock::now().msecsTo(endDate)) / 1000.0;
    if (!endDate.isValid() || seconds <= 0 || !m_center) co_return;
    // The desktop scheduler would take the request and drop it when it comes due; refusing here
    // lets the timer tell the student. Never asks: the timer has no permission prompt of its own.
    const kv::AuthorizationStatus status = co_await m_center->authorizationStatus();
    if (!allowsDelivery(status))
        throw kv::NotificationError(tr("Notifications aren't allowed for Kestrovanthel."));
    if (!m_center) co_return;
    kv::NotificationRequest request;
    // A fresh UUID per alert keeps every focus-timer identifier distinct, while the shared prefix
    // lets cancelPending find them all.
    request.identifier = pomodoroIdentifierPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.content.title = title;
    request.content.body = body;
    request.content.playsDefaultSound = true;
    request.trigger = kv::TimeIntervalTrigger{seconds, false};
    co_await m_center->add(std::move(request));
}

QCoro::Task<> NotificationManager::cancelPomodoroAlerts() {
    const auto turn = co_await m_pomodoroQueue.acquire();
    co_await cancelPending(pomodoroIdentifierPrefix);
}

// Delegate

std::optional<QString> NotificationManager::deepLink(const QVariantMap& userInfo) {
    const auto it = userInfo.constFind(deepLinkKey);
    // A missing entry, or a value that is not a string (a number, say), gives no link.
    if (it == userInfo.cend() || it->typeId() != QMetaType::QString) return std::nullopt;
    return it->toString();
}

kv::PresentationOptions NotificationManager::willPresent(const kv::NotificationRequest&) {
    // A notification that arrives while the app runs shows as a banner, in the list and with
    // sound, but sets no badge.
    return kv::PresentationOption::Banner | kv::PresentationOption::List | kv::PresentationOption::Sound;
}

void NotificationManager::didReceive(const kv::NotificationResponse& response) {
    const std::optional<QString> link = deepLink(response.request.content.userInfo);
    // On the GUI thread, after the scheduler's own handling has returned.
    QMetaObject::invokeMethod(
        this,
        [this, link] {
            setPendingDeepLink(link);
            QVariantMap info;
            if (link) info.insert(QString::fromLatin1(kObjectKey), *link);
            // Posted even without a link (with an empty info map), so observers hear of every
            // opened notification.
            kv::NotificationCenter::instance().post(QString::fromLatin1(didTapStudyReminder), info);
        },
        Qt::QueuedConnection);
}

} // namespace PushKit
