// NotificationManager over a recording scheduler: study reminders, focus-timer alerts, opening
// notifications, permission and remote registration.
#include "AwaitTask.h"
#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Notifications/LocalNotificationScheduler.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "PushKit/PushKit.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

using namespace PushKit;
using Time = StudyReminderPreferences::Time;

// Lets QList<Time> be a QTest data column.
Q_DECLARE_METATYPE(QList<Time>)

namespace {

// Counts registration requests instead of contacting any push service.
class RecordingPushProvider : public kv::RemotePushProvider {
public:
    int registrations = 0;
    void registerForRemoteNotifications() override { ++registrations; }
};

// A 60 s non-repeating request with a fixed title, used to seed pending lists and to simulate
// opened notifications.
kv::NotificationRequest request(const QString& id, QVariantMap userInfo = {}) {
    kv::NotificationRequest r;
    r.identifier = id;
    r.content.title = QStringLiteral("Title");
    r.content.userInfo = std::move(userInfo);
    r.trigger = kv::TimeIntervalTrigger{60, false};
    return r;
}

// Always available. click(index) emits activated with the "default" action for the index-th shown
// notification.
class ClickablePresenter : public kv::NotificationPresenter {
public:
    QList<std::pair<quint64, kv::NotificationContent>> shown;
    bool isAvailable() const override { return true; }
    void show(quint64 key, const kv::NotificationContent& content, kv::PresentationOptions) override {
        shown.append({key, content});
    }
    void click(int index) { Q_EMIT activated(shown.at(index).first, QStringLiteral("default")); }
};

// A focus-timer identifier; every study reminder operation must leave it in place.
const QString kPomodoro = QStringLiteral("pomodoro-6F1A2B3C-0000-4000-8000-00000000ABCD");

// Records the tapped-notification posts and the deep link pending when each arrived.
struct TapRecorder {
    // object is the post's object value, or none if the post has no object. pendingAtPost is the
    // manager's deep link read inside the observer, which shows whether the link was set before
    // observers ran.
    struct Post {
        std::optional<QString> object;
        std::optional<QString> pendingAtPost;
    };
    // Passed to observe as the receiver context of this recorder's observation.
    QObject context;
    QList<Post> posts;
    explicit TapRecorder(NotificationManager& manager) {
        kv::NotificationCenter::instance().observe(QString::fromLatin1(didTapStudyReminder), &context,
                                                   [this, &manager](const QVariantMap& info) {
                                                       // An invalid value means the post carried no object;
                                                       // this is recorded as nullopt, not as an empty
                                                       // string.
                                                       const QVariant o = info.value(QString::fromLatin1(kObjectKey));
                                                       posts.append({o.isValid() ? std::optional(o.toString()) : std::nullopt,
                                                                     manager.pendingDeepLink()});
                                                   });
    }
};

} // namespace

class TestNotificationManager : public QObject {
    Q_OBJECT

    std::unique_ptr<kv::RecordingNotificationScheduler> center;
    // Counts remote registrations so the tests can check when the manager asks for them.
    std::unique_ptr<RecordingPushProvider> push;
    std::unique_ptr<NotificationManager> manager;

private Q_SLOTS:
    // installAsDelegate makes the manager the center's delegate; the last test checks this slot.
    void init() {
        center = std::make_unique<kv::RecordingNotificationScheduler>();
        push = std::make_unique<RecordingPushProvider>();
        manager = std::make_unique<NotificationManager>(center.get(), push.get());
        manager->installAsDelegate();
    }
    // The manager goes first, so it leaves the center's delegate slot while the center still
    // exists.
    void cleanup() {
        manager.reset();
        push.reset();
        center.reset();
        kv::Clock::setForTesting({});
    }

    void scheduleStudyReminders_data() {
        QTest::addColumn<QList<Time>>("times");
        QTest::addColumn<QStringList>("pending");
        // Equal times map to the same identifier, so only one reminder is pending.
        QTest::newRow("equal times give one reminder")
            << QList<Time>{Time(9, 0), Time(9, 0)} << QStringList{"study-reminder-09-00"};
        QTest::newRow("list order, no sorting")
            << QList<Time>{Time(20, 30), Time(7, 5)} << QStringList{"study-reminder-20-30", "study-reminder-07-05"};
        QTest::newRow("empty list removes all") << QList<Time>{} << QStringList{};
        // unchecked skips range checks, yet the identifier is still formatted from the raw 25 and
        // 0.
        QTest::newRow("stored out-of-range time keeps its identifier")
            << QList<Time>{Time::unchecked(25, 0)} << QStringList{"study-reminder-25-00"};
    }
    void scheduleStudyReminders() {
        QFETCH(QList<Time>, times);
        QFETCH(QStringList, pending);
        // The old 06:15 reminder must be removed; the focus alert seeded after it must stay.
        center->seedPending(request(QStringLiteral("study-reminder-06-15")));
        center->seedPending(request(kPomodoro));

        pushtest::await(manager->scheduleStudyReminders(times));

        // The focus alert stays first, because the old reminder is removed and the new ones are
        // added after it.
        QStringList expected{kPomodoro};
        expected += pending;
        QCOMPARE(center->pendingIdentifiers(), expected);
        for (const auto& r : center->pending()) {
            if (!r.identifier.startsWith(QLatin1String("study-reminder-"))) continue;
            QCOMPARE(r.content.title, QStringLiteral("Time to study"));
            QCOMPARE(r.content.body, QStringLiteral("Take a quick quiz from your library."));
            QVERIFY(r.content.playsDefaultSound);
            QCOMPARE(r.content.userInfo, (QVariantMap{{"deepLink", "quiz-auto-start"}}));
            const auto* trigger = std::get_if<kv::CalendarTrigger>(&r.trigger);
            QVERIFY(trigger);
            QVERIFY(trigger->repeats);
            // "study-reminder-" is 15 characters, so mid(15) of "study-reminder-09-00" gives
            // "09-00". This must match the trigger's hour and minute printed as %02d-%02d.
            const QString suffix = r.identifier.mid(15);
            QCOMPARE(QString::asprintf("%02d-%02d", *trigger->components.hour, *trigger->components.minute), suffix);
        }
        // Cancel first (one removal of the old reminder only), then add in list order.
        QCOMPARE(center->calls.first(), QStringLiteral("pending"));
        // One listing, one removal of the 06:15 reminder, then one add per list entry. The two
        // 09:00 entries give two adds of the same identifier, which leave one pending.
        QCOMPARE(center->calls.at(1), QStringLiteral("remove:study-reminder-06-15"));
        QCOMPARE(center->calls.size(), 2 + times.size());
    }

    void scheduleStopsAtFirstError() {
        // Refuses only the 10:00 reminder, so the run fails in the middle of the list.
        center->addError = [](const kv::NotificationRequest& r) -> std::optional<QString> {
            if (r.identifier == QLatin1String("study-reminder-10-00")) return QStringLiteral("refused");
            return std::nullopt;
        };
        try {
            pushtest::await(manager->scheduleStudyReminders({Time(8, 0), Time(10, 0), Time(12, 0)}));
            // Reached only if the awaited task returned without throwing.
            QFAIL("the refusal did not reach the caller");
        } catch (const kv::NotificationError& e) {
            QCOMPARE(e.description(), QStringLiteral("refused"));
        }
        QCOMPARE(center->pendingIdentifiers(), QStringList{"study-reminder-08-00"});
        // No removal, since nothing was pending; 12:00 is never tried once 10:00 fails.
        QCOMPARE(center->calls, (QStringList{"pending", "add:study-reminder-08-00", "add:study-reminder-10-00"}));
        // The queue was released: the next call goes ahead.
        center->addError = {};
        // Completes, which shows the failed run did not leave the manager's queue blocked. Its
        // cancel step removes the 08:00 reminder.
        pushtest::await(manager->scheduleStudyReminders({Time(12, 0)}));
        QCOMPARE(center->pendingIdentifiers(), QStringList{"study-reminder-12-00"});
    }

    void cancelStudyRemindersLeavesFocusAlerts() {
        center->seedPending(request(kPomodoro));
        pushtest::await(manager->cancelStudyReminders());
        // Only the focus alert is pending, so there is a listing and no removal.
        QCOMPARE(center->calls, QStringList{"pending"}); // nothing to remove: no removal call

        center->seedPending(request(QStringLiteral("study-reminder-09-00")));
        center->seedPending(request(QStringLiteral("Study-reminder-10-00"))); // case matters
        pushtest::await(manager->cancelStudyReminders());
        // Removal matches the lowercase prefix exactly, so the capitalised identifier stays.
        QCOMPARE(center->pendingIdentifiers(), (QStringList{kPomodoro, "Study-reminder-10-00"}));
        QCOMPARE(pushtest::await(manager->pendingStudyReminderIdentifiers()), QStringList{});
    }

    // Without the manager's queue, both runs would list before either removed or added.
    void overlappingSchedulesLeaveTheLatestOnly() {
        // Authorized, so the focus-timer schedules are not stopped by permission.
        center->status = kv::AuthorizationStatus::Authorized;
        // Every center call takes 5 ms, so unqueued runs would interleave their listing, removal
        // and add steps.
        center->latency = std::chrono::milliseconds(5);
        const auto now = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        kv::Clock::setForTesting([now] { return now; });
        // All four tasks start before any is awaited.
        auto a = manager->scheduleStudyReminders({Time(9, 0), Time(18, 0)});
        auto b = manager->scheduleStudyReminders({Time(7, 30)});
        auto c = manager->schedulePomodoroEnd(now.addSecs(300), QStringLiteral("Break"), QStringLiteral("A"));
        auto d = manager->schedulePomodoroEnd(now.addSecs(600), QStringLiteral("Focus"), QStringLiteral("B"));
        pushtest::await(std::move(a));
        pushtest::await(std::move(b));
        pushtest::await(std::move(c));
        pushtest::await(std::move(d));
        QStringList reminders, alertTitles;
        for (const auto& r : center->pending()) {
            if (r.identifier.startsWith(QLatin1String("pomodoro-")))
                alertTitles.append(r.content.title);
            else
                reminders.append(r.identifier);
        }
        // Only the last reminder list and the last focus alert remain pending.
        QCOMPARE(reminders, QStringList{"study-reminder-07-30"});
        QCOMPARE(alertTitles, QStringList{"Focus"});
    }

    void schedulePomodoroEnd() {
        center->status = kv::AuthorizationStatus::Authorized;
        const auto now = QDateTime(QDate(2026, 3, 2), QTime(10, 0));
        kv::Clock::setForTesting([now] { return now; });
        center->seedPending(request(QStringLiteral("study-reminder-09-00")));

        // The end is 25 × 60 = 1500 s after the fixed now, which becomes a 1500 s non-repeating
        // interval.
        pushtest::await(manager->schedulePomodoroEnd(now.addSecs(25 * 60), QStringLiteral("Focus done"), QStringLiteral("Take a break")));
        auto alerts = center->pending();
        QCOMPARE(alerts.size(), 2);
        // The seeded reminder was pending first, so the new alert is last.
        const auto first = alerts.last();
        // The identifier is "pomodoro-" followed by an uppercase UUID in 8-4-4-4-12 hex groups.
        QVERIFY2(QRegularExpression(QStringLiteral("^pomodoro-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                     .match(first.identifier).hasMatch(),
                 qPrintable(first.identifier));
        QCOMPARE(first.content.title, QStringLiteral("Focus done"));
        QCOMPARE(first.content.body, QStringLiteral("Take a break"));
        QVERIFY(first.content.userInfo.isEmpty());
        // Focus alerts carry no userInfo, so opening one sets no deep link.
        QCOMPARE(std::get<kv::TimeIntervalTrigger>(first.trigger), (kv::TimeIntervalTrigger{1500, false}));

        // Again: only the new alert is pending, with a new identifier.
        pushtest::await(manager->schedulePomodoroEnd(now.addMSecs(500), QStringLiteral("T"), QStringLiteral("B")));
        alerts = center->pending();
        QCOMPARE(alerts.size(), 2);
        QVERIFY(alerts.last().identifier != first.identifier);
        // An end 500 ms ahead gives an interval of 0.5 s: fractions of a second are kept.
        QCOMPARE(std::get<kv::TimeIntervalTrigger>(alerts.last().trigger).seconds, 0.5);

        // An end that is not in the future removes the alert and adds nothing.
        center->calls.clear();
        // An end equal to now is not in the future, so the old alert is removed and nothing is
        // added.
        pushtest::await(manager->schedulePomodoroEnd(now, QStringLiteral("T"), QStringLiteral("B")));
        QCOMPARE(center->pendingIdentifiers(), QStringList{"study-reminder-09-00"});
        QCOMPARE(center->calls, (QStringList{"pending", "remove:" + alerts.last().identifier}));

        center->calls.clear();
        pushtest::await(manager->cancelPomodoroAlerts());
        // No alert is pending now, so cancelling only lists.
        QCOMPARE(center->calls, QStringList{"pending"});
    }

    void openingANotification_data() {
        QTest::addColumn<QVariantMap>("userInfo");
        // An invalid QVariant in this column means no link is expected.
        QTest::addColumn<QVariant>("deepLink"); // invalid: none
        QTest::newRow("study reminder") << QVariantMap{{"deepLink", "quiz-auto-start"}} << QVariant("quiz-auto-start");
        QTest::newRow("remote quiz link") << QVariantMap{{"deepLink", "quiz"}, {"x", 1}} << QVariant("quiz");
        QTest::newRow("focus alert: no user info") << QVariantMap{} << QVariant();
        // Only a string counts as a link; a number or a map does not.
        QTest::newRow("number is no link") << QVariantMap{{"deepLink", 7}} << QVariant();
        QTest::newRow("map is no link") << QVariantMap{{"deepLink", QVariantMap{{"a", "b"}}}} << QVariant();
    }
    void openingANotification() {
        QFETCH(QVariantMap, userInfo);
        QFETCH(QVariant, deepLink);
        TapRecorder taps(*manager);
        // Set first so the test can check that opening replaces it, or clears it when the userInfo
        // has no string link.
        manager->setPendingDeepLink(QStringLiteral("earlier"));

        // Simulates the user opening a notification.
        center->open(request(QStringLiteral("any"), userInfo));
        QTRY_COMPARE_WITH_TIMEOUT(taps.posts.size(), 1, 20000);

        const std::optional<QString> expected = deepLink.isValid() ? std::optional(deepLink.toString()) : std::nullopt;
        // Where no link is expected, "earlier" has been cleared to nullopt.
        QCOMPARE(manager->pendingDeepLink(), expected);
        QCOMPARE(taps.posts.first().object, expected);
        QCOMPARE(taps.posts.first().pendingAtPost, expected); // in place before observers run
    }

    void openingTwiceLeavesTheSecondLink() {
        TapRecorder taps(*manager);
        center->open(request(QStringLiteral("a"), {{"deepLink", "quiz"}}));
        // The second open uses another action, and its link still replaces the first one.
        center->open(request(QStringLiteral("b"), {{"deepLink", "quiz-auto-start"}}), QStringLiteral("other-action"));
        QTRY_COMPARE_WITH_TIMEOUT(taps.posts.size(), 2, 20000);
        QCOMPARE(manager->pendingDeepLink(), std::optional<QString>("quiz-auto-start"));
    }

    void presentsEveryNotificationWithoutTouchingTheLink() {
        manager->setPendingDeepLink(QStringLiteral("quiz"));
        for (const auto& r : {request(QStringLiteral("study-reminder-09-00"), {{"deepLink", "quiz-auto-start"}}),
                              request(kPomodoro), request(QStringLiteral("remote"), {{"deepLink", "x"}})})
            QCOMPARE(center->present(r).toInt(), 26);
        // Presenting leaves the pending link alone; only opening changes it.
        QCOMPARE(manager->pendingDeepLink(), std::optional<QString>("quiz"));
    }

    void registerForRemoteNotificationsIfAuthorized_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("registrations");
        QTest::newRow("not determined") << 0 << 0;
        QTest::newRow("denied") << 1 << 0;
        QTest::newRow("authorized") << 2 << 1;
        QTest::newRow("provisional") << 3 << 1;
        QTest::newRow("ephemeral") << 4 << 1;
    }
    void registerForRemoteNotificationsIfAuthorized() {
        QFETCH(int, status);
        QFETCH(int, registrations);
        // Each row's int is cast to AuthorizationStatus; the row name gives the status it stands
        // for.
        center->status = static_cast<kv::AuthorizationStatus>(status);
        pushtest::await(manager->registerForRemoteNotificationsIfAuthorized());
        QCOMPARE(push->registrations, registrations);
        // The status is only read, and the user is never asked.
        QCOMPARE(center->calls, QStringList{"status"}); // never asks the user
    }

    void requestAuthorization() {
        QVERIFY(pushtest::await(manager->requestAuthorization()));
        // A single authorize call is recorded, with the value 7, and no status check comes before
        // it.
        QCOMPARE(center->calls, QStringList{"authorize:7"});

        center->status = kv::AuthorizationStatus::NotDetermined;
        // The user refuses: the task returns false instead of throwing.
        center->grantsAuthorization = false;
        QVERIFY(!pushtest::await(manager->requestAuthorization()));

        center->authorizationError = QStringLiteral("no service");
        // A service error surfaces as NotificationError, unlike a refusal.
        QVERIFY_THROWS_EXCEPTION(kv::NotificationError, pushtest::await(manager->requestAuthorization()));
    }

    // Through the real scheduler: a daily reminder fires at its time, and opening it leaves the
    // quiz deep link pending for the shell; a stored time out of range stays pending, silent.
    void reminderFiresAndOpensTheQuiz() {
        QTemporaryDir dir;
        QDateTime now(QDate(2026, 3, 2), QTime(8, 30));
        // Captures the local now by reference; each step of the loop below moves the real
        // scheduler's clock.
        kv::Clock::setForTesting([&now] { return now; });
        auto* presenter = new ClickablePresenter;
        // The real scheduler stores its requests in the temporary directory and shows them through
        // the ClickablePresenter.
        kv::LocalNotificationScheduler local(dir.filePath(QStringLiteral("n.json")), presenter);
        NotificationManager real(&local, push.get());
        real.installAsDelegate();
        // The presenter is available, so the real scheduler grants authorization.
        QVERIFY(pushtest::await(real.requestAuthorization()));
        pushtest::await(real.scheduleStudyReminders({Time(9, 0), Time::unchecked(25, 0)}));
        QCOMPARE(pushtest::await(real.pendingStudyReminderIdentifiers()),
                 (QStringList{"study-reminder-09-00", "study-reminder-25-00"}));

        // 50 steps of 30 minutes make 25 hours, from 08:30 to 09:30 the next day, passing 09:00
        // twice.
        for (int step = 1; step <= 50; ++step) { // to 09:30 the next day, half an hour at a time
            now = now.addSecs(1800);
            local.checkDue();
        }
        QCOMPARE(presenter->shown.size(), 2); // 09:00 on both days, never "25:00"
        QCOMPARE(presenter->shown.first().second.title, QStringLiteral("Time to study"));
        // Both reminders stay pending: the daily one repeats, and the out-of-range one never
        // fires.
        QCOMPARE(local.pending().size(), 2);

        TapRecorder taps(real);
        // Clicks the second show, the next day's 09:00, whose key is still open.
        presenter->click(1);
        QTRY_COMPARE_WITH_TIMEOUT(taps.posts.size(), 1, 20000);
        QCOMPARE(taps.posts.first().object, std::optional<QString>("quiz-auto-start"));
        QCOMPARE(real.pendingDeepLink(), std::optional<QString>("quiz-auto-start"));
    }

    // Two pool threads call shared() at the same time; both must get one instance, built on the
    // current scheduler and living on the main thread.
    void sharedIsMadeOnce() {
        kv::RecordingNotificationScheduler processCenter;
        kv::NotificationScheduler::setCurrentForTesting(&processCenter);
        QThreadPool pool;
        pool.setMaxThreadCount(2);
        auto a = QtConcurrent::run(&pool, [] { return &NotificationManager::shared(); });
        auto b = QtConcurrent::run(&pool, [] { return &NotificationManager::shared(); });
        QCOMPARE(a.result(), b.result());
        QCOMPARE(a.result(), &NotificationManager::shared());
        QCOMPARE(a.result()->center(), &processCenter);
        QCOMPARE(a.result()->thread(), QCoreApplication::instance()->thread());
        // Removes the scheduler set for this test before it goes out of scope.
        kv::NotificationScheduler::setCurrentForTesting(nullptr);

        // An injected manager overrides the instance shared() returns, until cleared with nullptr.
        NotificationManager::setSharedForTesting(manager.get());
        QCOMPARE(&NotificationManager::shared(), manager.get());
        NotificationManager::setSharedForTesting(nullptr);
    }

    void destroyedManagerLeavesTheDelegateSlot() {
        QCOMPARE(center->delegate(), manager.get());
        manager.reset();
        // Destroying the manager clears the delegate slot it took in init.
        QCOMPARE(center->delegate(), nullptr);
        // With no delegate set, opening a notification has nothing to call.
        center->open(request(QStringLiteral("x"))); // no dangling delegate
    }
};

QTEST_GUILESS_MAIN(TestNotificationManager)
#include "tst_notificationmanager.moc"
