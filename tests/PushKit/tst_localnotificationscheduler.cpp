// Our local scheduler: triggers fire by the injected clock, requests persist across restarts,
// fired ones are shown through the presenter, and a click reaches the delegate.
#include "AwaitTask.h"
#include "Platform/Clock.h"
#include "Platform/Notifications/LocalNotificationScheduler.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kv;

namespace {

// Stands in for the on-screen presenter. It records each show with its key, and click and close
// emit activated and closed with the key of the index-th shown entry, as a user would.
class RecordingPresenter : public NotificationPresenter {
public:
    // Read by isAvailable; requestAuthorization switches it off to make authorization fail.
    bool available = true;
    QList<std::pair<quint64, NotificationContent>> shown;
    bool isAvailable() const override { return available; }
    void show(quint64 key, const NotificationContent& content, PresentationOptions) override {
        shown.append({key, content});
    }
    void click(int index, const QString& action = QStringLiteral("default")) { Q_EMIT activated(shown.at(index).first, action); }
    void close(int index) { Q_EMIT closed(shown.at(index).first); }
};

class RecordingDelegate : public NotificationSchedulerDelegate {
public:
    // Returned from willPresent. One test narrows it to Sound only, to check that no banner is
    // shown.
    PresentationOptions options = PresentationOption::Banner | PresentationOption::List | PresentationOption::Sound;
    QStringList presented;
    QList<NotificationResponse> received;
    PresentationOptions willPresent(const NotificationRequest& r) override {
        presented.append(r.identifier);
        return options;
    }
    void didReceive(const NotificationResponse& r) override { received.append(r); }
};

// A repeating calendar trigger at hour:minute, carrying the quiz deep link in userInfo.
NotificationRequest daily(const QString& id, int hour, int minute) {
    return {id, {QStringLiteral("Time to study"), QStringLiteral("Body"), true, {{"deepLink", "quiz-auto-start"}}},
            CalendarTrigger{{hour, minute}, true}};
}
// A non-repeating interval trigger that fires seconds after it is added, with empty userInfo.
NotificationRequest once(const QString& id, double seconds) {
    return {id, {QStringLiteral("Focus done"), QStringLiteral("Break"), true, {}}, TimeIntervalTrigger{seconds, false}};
}

} // namespace

class TestLocalNotificationScheduler : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The clock value the scheduler sees, through the hook installed in init.
    QDateTime now;
    // Replaced by each start; the test keeps this pointer to inspect shows and simulate clicks.
    RecordingPresenter* presenter = nullptr;
    RecordingDelegate delegate;
    // Held by pointer so restart can destroy it and build a new one on the same file, as an app
    // restart would.
    std::unique_ptr<LocalNotificationScheduler> scheduler;

    QString file() const { return dir.filePath(QStringLiteral("notifications.json")); }
    // The new scheduler loads whatever the previous one stored in file().
    void start() {
        presenter = new RecordingPresenter;
        scheduler = std::make_unique<LocalNotificationScheduler>(file(), presenter);
        scheduler->setDelegate(&delegate);
    }
    // The old scheduler is destroyed before the new one is built, so the file has been left by the
    // old one before the new one reads it.
    void restart() {
        scheduler.reset();
        start();
    }
    // Moves the clock, then runs the due check at once, with no timer involved.
    void advanceTo(const QDateTime& t) {
        now = t;
        scheduler->checkDue();
    }

private Q_SLOTS:
    void init() {
        QFile::remove(file());
        // Clears the presented and received lists and restores the default options left by the
        // previous test.
        delegate = RecordingDelegate{};
        now = QDateTime(QDate(2026, 3, 2), QTime(8, 0));
        // The lambda captures this and reads now on every call.
        Clock::setForTesting([this] { return now; });
        start();
        scheduler->setAuthorizationStatus(AuthorizationStatus::Authorized);
    }
    void cleanup() {
        // The scheduler goes before the clock hook is cleared, so it never reads the real clock in
        // its last moments.
        scheduler.reset();
        Clock::setForTesting({});
    }

    void oneShotFiresAtItsTime() {
        QSignalSpy fired(scheduler.get(), &LocalNotificationScheduler::fired);
        scheduler->addRequest(once(QStringLiteral("pomodoro-A"), 1500));
        // Interval triggers count from the moment the request is added: 08:00 plus 1500 s is
        // 08:25.
        QCOMPARE(scheduler->nextFireDate(QStringLiteral("pomodoro-A")), std::optional(now.addSecs(1500)));

        advanceTo(now.addSecs(1499));
        QCOMPARE(fired.count(), 0);
        // now is already 1499 s in, so one more second reaches exactly 1500 and it fires.
        advanceTo(now.addSecs(1));
        QCOMPARE(fired.count(), 1);
        QCOMPARE(presenter->shown.size(), 1);
        QCOMPARE(presenter->shown.first().second.title, QStringLiteral("Focus done"));
        QVERIFY(scheduler->pending().isEmpty()); // a one-shot leaves the pending list
        // An hour later nothing fires again, since the one-shot was removed.
        advanceTo(now.addSecs(3600));
        QCOMPARE(fired.count(), 1);
    }

    void oneShotFiresFromTheTimer() {
        // The clock runs here: the scheduler's own timer must fire the alert.
        Clock::setForTesting({});
        QSignalSpy fired(scheduler.get(), &LocalNotificationScheduler::fired);
        scheduler->addRequest(once(QStringLiteral("pomodoro-B"), 0.2));
        QVERIFY(fired.wait(20000));
        QCOMPARE(presenter->shown.size(), 1);
    }

    void dailyReminderFiresEveryDay() {
        scheduler->addRequest(daily(QStringLiteral("study-reminder-09-00"), 9, 0));
        const QDateTime nine(QDate(2026, 3, 2), QTime(9, 0));
        // Added at 08:00, so the first 09:00 is the same day.
        QCOMPARE(scheduler->nextFireDate(QStringLiteral("study-reminder-09-00")), std::optional(nine));
        advanceTo(nine.addSecs(-1));
        QVERIFY(presenter->shown.isEmpty());
        advanceTo(nine);
        QCOMPARE(presenter->shown.size(), 1);
        scheduler->checkDue(); // same moment again: not twice
        QCOMPARE(presenter->shown.size(), 1);
        // After firing, the next date moves forward one day.
        QCOMPARE(scheduler->nextFireDate(QStringLiteral("study-reminder-09-00")), std::optional(nine.addDays(1)));
        // Thirty seconds late still fires the due occurrence, once.
        advanceTo(nine.addDays(1).addSecs(30));
        QCOMPARE(presenter->shown.size(), 2);
        QCOMPARE(scheduler->pending().size(), 1);
    }

    // Hours and minutes outside a clock day, including a very large hour.
    void outOfRangeTimeNeverFires_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("hour 25") << 25 << 0;
        QTest::newRow("minute 60") << 9 << 60;
        QTest::newRow("negative") << -1 << 30;
        QTest::newRow("huge") << 2'000'000'000 << 0;
    }
    void outOfRangeTimeNeverFires() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        scheduler->addRequest(daily(QStringLiteral("study-reminder-x"), hour, minute));
        // Kept in pending even though it can never fire.
        QCOMPARE(scheduler->pending().size(), 1); // kept, as the platform would keep it
        QCOMPARE(scheduler->nextFireDate(QStringLiteral("study-reminder-x")), std::nullopt);
        // Three steps of 8 hours cover a full day, 08:00 to 08:00, and nothing fires.
        for (int day = 0; day < 3; ++day) advanceTo(now.addSecs(8 * 3600));
        QVERIFY(presenter->shown.isEmpty());
        // The request is stored and reloaded, and after reload it still has no fire date.
        restart();
        QCOMPARE(scheduler->nextFireDate(QStringLiteral("study-reminder-x")), std::nullopt);
    }

    void requestsSurviveARestart() {
        scheduler->addRequest(daily(QStringLiteral("study-reminder-20-30"), 20, 30));
        scheduler->addRequest(once(QStringLiteral("pomodoro-C"), 600));
        // Adding under an existing identifier replaces it, so pending holds 2 requests, not 3.
        scheduler->addRequest(once(QStringLiteral("pomodoro-C"), 900)); // same id: replaced
        const auto before = scheduler->pending();
        QCOMPARE(before.size(), 2);

        restart();
        // The authorization status is stored with the requests and comes back after the restart.
        QCOMPARE(scheduler->status(), AuthorizationStatus::Authorized);
        QCOMPARE(scheduler->pending(), before);
        // The clock has not moved and the 900 s request replaced the 600 s one, so it fires at
        // 08:15.
        QCOMPARE(scheduler->nextFireDate(QStringLiteral("pomodoro-C")), std::optional(now.addSecs(900)));

        // An alert that came due while the app was closed is shown when it starts again.
        scheduler.reset();
        // 09:00 is past pomodoro-C's 08:15 while no scheduler runs; the new one must show it when
        // it starts.
        now = now.addSecs(3600);
        start();
        // Polled, so the catch-up may happen either inside construction or later from the event
        // loop.
        QTRY_COMPARE_WITH_TIMEOUT(presenter->shown.size(), 1, 20000);
        QCOMPARE(presenter->shown.first().second.title, QStringLiteral("Focus done"));
        // The one-shot is gone; the daily 20:30 reminder remains.
        QCOMPARE(scheduler->pending().size(), 1);
    }

    void unreadableStorageStartsEmpty() {
        scheduler.reset();
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Three stored entries: one with an empty identifier, one whose calendar hour is not a
        // number, and one valid interval request. Only the last may be loaded.
        f.write(R"({"authorization":2,"pending":[{"request":{"identifier":""}},{"request":{"identifier":"ok","trigger":{"kind":"calendar","hour":"x"}}},{"request":{"identifier":"good","trigger":{"kind":"interval","seconds":60}}}]})");
        f.close();
        start();
        QCOMPARE(scheduler->pending().size(), 1);
        QCOMPARE(scheduler->pending().first().identifier, QStringLiteral("good"));

        scheduler.reset();
        // Truncate removes the previous JSON, so only the garbage text remains.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("not json at all");
        f.close();
        start();
        QVERIFY(scheduler->pending().isEmpty());
        // A file that cannot be parsed gives no requests and no stored status either.
        QCOMPARE(scheduler->status(), AuthorizationStatus::NotDetermined);
    }

    // Intervals that must be refused: zero, negative, NaN, and a repeating interval below 60
    // seconds.
    void refusesBadIntervals_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("repeats");
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("negative") << -5.0 << false;
        QTest::newRow("not a number") << std::nan("") << false;
        QTest::newRow("repeating under a minute") << 30.0 << true;
    }
    void refusesBadIntervals() {
        QFETCH(double, seconds);
        QFETCH(bool, repeats);
        NotificationRequest r = once(QStringLiteral("x"), seconds);
        // The trigger is replaced so the repeats flag from the row applies; once always builds a
        // non-repeating one.
        r.trigger = TimeIntervalTrigger{seconds, repeats};
        QVERIFY_THROWS_EXCEPTION(NotificationError, scheduler->addRequest(r));
        // Nothing is stored when addRequest throws.
        QVERIFY(scheduler->pending().isEmpty());
    }

    void clickReachesTheDelegate() {
        scheduler->addRequest(daily(QStringLiteral("study-reminder-09-00"), 9, 0));
        advanceTo(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        // willPresent is asked once, at the moment the reminder fires.
        QCOMPARE(delegate.presented, QStringList{"study-reminder-09-00"});
        presenter->click(0);
        QCOMPARE(delegate.received.size(), 1);
        QCOMPARE(delegate.received.first().request.identifier, QStringLiteral("study-reminder-09-00"));
        // The response carries the whole original request, so userInfo, and with it the deep link,
        // reaches the delegate.
        QCOMPARE(delegate.received.first().request.content.userInfo.value("deepLink"), QVariant("quiz-auto-start"));
        QCOMPARE(delegate.received.first().actionIdentifier, QStringLiteral("default"));
        presenter->close(0);
        // After close, the same key no longer maps to a request, so a click on it gives no
        // response.
        presenter->click(0); // gone: nothing more
        QCOMPARE(delegate.received.size(), 1);
    }

    void nothingShownWithoutPermissionOrPresentation() {
        QSignalSpy fired(scheduler.get(), &LocalNotificationScheduler::fired);
        scheduler->setAuthorizationStatus(AuthorizationStatus::Denied);
        scheduler->addRequest(once(QStringLiteral("a"), 1));
        advanceTo(now.addSecs(1));
        // With Denied, the request still fires and leaves pending; the second argument of fired
        // records that it was not shown.
        QCOMPARE(fired.count(), 1);
        QCOMPARE(fired.first().at(1).toBool(), false);
        // Without permission the delegate is not even asked.
        QVERIFY(delegate.presented.isEmpty());

        scheduler->setAuthorizationStatus(AuthorizationStatus::Authorized);
        delegate.options = PresentationOption::Sound; // the delegate asks for no banner
        scheduler->addRequest(once(QStringLiteral("b"), 1));
        // now already moved by 1 s; b's 1 s interval counts from the new now, so this second step
        // fires it.
        advanceTo(now.addSecs(1));
        QCOMPARE(delegate.presented, QStringList{"b"});
        // The delegate asked only for sound, so the presenter shows nothing.
        QVERIFY(presenter->shown.isEmpty());
    }

    void requestAuthorization() {
        scheduler->setAuthorizationStatus(AuthorizationStatus::NotDetermined);
        presenter->available = false;
        // An unavailable presenter makes authorization fail with an error, and the status stays as
        // it was.
        QVERIFY_THROWS_EXCEPTION(NotificationError, pushtest::await(scheduler->requestAuthorization({})));
        QCOMPARE(scheduler->status(), AuthorizationStatus::NotDetermined);

        presenter->available = true;
        QVERIFY(pushtest::await(scheduler->requestAuthorization({})));
        QCOMPARE(pushtest::await(scheduler->authorizationStatus()), AuthorizationStatus::Authorized);

        // Once Denied, a new request returns false without asking again, and the Denied status is
        // stored across restarts.
        scheduler->setAuthorizationStatus(AuthorizationStatus::Denied); // the user's choice stands
        QVERIFY(!pushtest::await(scheduler->requestAuthorization({})));
        restart();
        QCOMPARE(scheduler->status(), AuthorizationStatus::Denied);
    }
};

QTEST_GUILESS_MAIN(TestLocalNotificationScheduler)
#include "tst_localnotificationscheduler.moc"
