#pragma once
// The one gateway to local notifications: study reminders, focus-timer alerts, permission,
// registration for remote notifications, and what happens when the user opens a notification
// (its deep link becomes pending and PushKit::didTapStudyReminder is posted).
//
// Used through shared() on the GUI thread. Scheduling and cancelling of one kind of notification
// run one after another in the order they were called, so overlapping calls never leave two
// alerts (or an old list of reminders) pending.
#include "Platform/Notifications/NotificationScheduler.h"
#include "Platform/Push/RemotePushProvider.h"
#include "PushKit/SerialQueue.h"
#include "PushKit/StudyReminderPreferences.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace PushKit {

class NotificationManager : public QObject, public kv::NotificationSchedulerDelegate {
    Q_OBJECT
public:
    static inline const QString studyReminderIdentifierPrefix = QStringLiteral("study-reminder-");
    static inline const QString pomodoroIdentifierPrefix = QStringLiteral("pomodoro-");
    static inline const QString deepLinkKey = QStringLiteral("deepLink");
    static inline const QString quizAutoStartDeepLink = QStringLiteral("quiz-auto-start");

    // The manager over the process-wide scheduler and push provider; made once, on first use
    // (from any thread), kept for the process.
    static NotificationManager& shared();
    // Makes shared() answer `manager` (nullptr restores the real one). For tests.
    static void setSharedForTesting(NotificationManager* manager);

    // `application` defaults to the process-wide push provider.
    explicit NotificationManager(kv::NotificationScheduler* center, kv::RemotePushProvider* application = nullptr,
                                 QObject* parent = nullptr);
    ~NotificationManager() override;

    kv::NotificationScheduler* center() const { return m_center.data(); }

    // Makes this manager the scheduler's delegate (how notifications show while the app runs,
    // and what opening one does).
    void installAsDelegate();

    QCoro::Task<kv::AuthorizationStatus> authorizationStatus();
    // Asks for alerts, sounds and badges. False when refused; throws kv::NotificationError when
    // asking itself fails.
    QCoro::Task<bool> requestAuthorization();
    // Registers with the push service when notifications are allowed (authorised, provisional or
    // ephemeral); never asks the user. The token arrives through RemotePushAppDelegate.
    QCoro::Task<> registerForRemoteNotificationsIfAuthorized();

    // The deep link of the most recently opened notification; consumers clear it once acted on.
    std::optional<QString> pendingDeepLink() const { return m_pendingDeepLink; }
    void setPendingDeepLink(std::optional<QString> deepLink);

    // Replaces the pending study reminders by one daily reminder per time ("study-reminder-HH-MM",
    // added in list order; equal times give one reminder). Stops at the first refused request and
    // throws its kv::NotificationError; the reminders added before it stay.
    QCoro::Task<> scheduleStudyReminders(QList<StudyReminderPreferences::Time> times);
    // Removes every pending study reminder; other notifications stay.
    QCoro::Task<> cancelStudyReminders();
    QCoro::Task<QStringList> pendingStudyReminderIdentifiers();

    // Replaces any pending focus-timer alert by one at `endDate` (nothing when it is not in the
    // future). Throws kv::NotificationError when the alert is refused, and when notifications are
    // not allowed (not yet decided, or denied): the alert would never be shown.
    QCoro::Task<> schedulePomodoroEnd(QDateTime endDate, QString title, QString body);
    // Removes every pending focus-timer alert; study reminders stay.
    QCoro::Task<> cancelPomodoroAlerts();

    // The deep link in a notification's user info: the "deepLink" entry when it is text.
    static std::optional<QString> deepLink(const QVariantMap& userInfo);

    // kv::NotificationSchedulerDelegate
    kv::PresentationOptions willPresent(const kv::NotificationRequest& request) override;
    void didReceive(const kv::NotificationResponse& response) override;

Q_SIGNALS:
    void pendingDeepLinkChanged();

private:
    QCoro::Task<> cancelPending(QString prefix);

    QPointer<kv::NotificationScheduler> m_center;
    QPointer<kv::RemotePushProvider> m_application;
    std::optional<QString> m_pendingDeepLink;
    SerialQueue m_reminderQueue;
    SerialQueue m_pomodoroQueue;
};

} // namespace PushKit
