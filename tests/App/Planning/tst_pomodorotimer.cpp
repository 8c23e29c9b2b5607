// The focus timer screen offscreen, with a settable clock, a recording notification scheduler, the
// fake backend and a test user: what it shows, Start/Pause/Resume/Skip/Reset, the tick, catching
// up after the screen was away, alerts and study sessions, and their failures.
#include "App/Core/SessionScope.h"
#include "App/Planning/PomodoroDial.h"
#include "Platform/Notifications/LocalNotificationScheduler.h"
#include "PomodoroRig.h"
#include "TimeZoneScope.h"
#include "support/WindowInput.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/Gallery.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleHints>
#include <QtTest>

#include <cmath>

namespace {

// Returns the text of the QLabel found under root by object name, searching all descendants; the
// tests read the "title" and "subtitle" labels this way rather than through view accessors.
QString text(const QWidget& root, const char* name) {
    return root.findChild<QLabel*>(QLatin1String(name))->text();
}

// Builds a state that counts down to endsAt, with `count` focus intervals already completed in the
// current cycle and an optional study session id. pausedRemaining is never set here, so the view
// treats the result as running; fields not set keep PomodoroState's defaults.
PomodoroState running(PomodoroPhase phase, const QDateTime& endsAt, qint64 count = 0,
                      std::optional<QString> session = std::nullopt) {
    PomodoroState s;
    s.phase = phase;
    s.endsAt = endsAt;
    s.completedWorkIntervals = count;
    s.studySessionId = std::move(session);
    return s;
}

// The screen shown in a window, its tick stopped so that only the test moves time.
struct Shown {
    // Owns the view, so the window closes and the view is destroyed when a Shown goes out of scope
    // at the end of a test or data row.
    std::unique_ptr<PomodoroTimerView> view;
    explicit Shown(QSettings* settings)
        : view(std::make_unique<PomodoroTimerView>(SessionScope::make(), nullptr, settings)) {
        view->resize(520, 620);
        view->show();
        // Stopped only after show(), so that tests move time solely by advancing the rig's clock
        // and calling handleTick with it.
        view->tickTimer()->stop();
    }
    // Lets tests write v->member for the view's API while v.view is passed where the widget object
    // itself is needed.
    PomodoroTimerView* operator->() const { return view.get(); }
};

} // namespace

// Each test gets a fresh PomodoroRig from init() and drops it in cleanup(), so stored settings,
// recorded alerts and backend requests start new for every test and data row. The UTC scope is
// created once in initTestCase and kept for the whole run.
class PomodoroTimerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<PomodoroRig> rig;
    // Held for the whole run so that "today" and the stored day key are computed in UTC, which the
    // midnight test relies on.
    std::unique_ptr<TimeZoneScope> tz;

private slots:
    void initTestCase() {
        // A fixed style and palette keep widget sizes and colours independent of the desktop,
        // which the geometry and phase tint checks depend on.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
        tz = std::make_unique<TimeZoneScope>("UTC");
    }
    // A new rig per test: its clock, settings, fake backend, notification centre and signed-in
    // user are all reset here.
    void init() { rig = std::make_unique<PomodoroRig>(); }
    void cleanup() { rig.reset(); }

    // With nothing stored the view is idle: the 25-minute focus length shows as 25:00, progress is
    // 0, and only the primary button is visible.
    void idleLook() {
        Shown v(rig->settings.get());
        QCOMPARE(text(*v.view, "title"), QStringLiteral("Focus"));
        QVERIFY(DesignKit::Accessibility::isHeading(v->findChild<QLabel*>("title")));
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("25 min focus · 5 min break"));
        QCOMPARE(v->clockText(), QStringLiteral("25:00"));
        QCOMPARE(v->findChild<PomodoroDial*>()->accessibleName(), QStringLiteral("25:00 remaining"));
        QCOMPARE(v->progress(), 0.0);
        QCOMPARE(v->primaryButton()->text(), QStringLiteral("Start focus"));
        QCOMPARE(v->primaryButton()->accessibleDescription(),
                 QStringLiteral("Starts a 25 minute focus interval."));
        QVERIFY(v->primaryButton()->isVisible());
        QVERIFY(!v->skipButton()->isVisible());
        QVERIFY(!v->resetButton()->isVisible());
        QVERIFY(!v->noteLabel()->isVisible());
        QCOMPARE(v->phaseTint(), DesignKit::Color::brandPrimary.resolve(false));
        // The tick runs only while the screen is shown.
        Shown ticking(rig->settings.get());
        ticking->tickTimer()->start();
        QCOMPARE(ticking->tickTimer()->timerType(), Qt::PreciseTimer);
        QCOMPARE(ticking->tickTimer()->interval(), 1000);
        ticking->hide();
        QVERIFY(!ticking->tickTimer()->isActive());
    }

    void startFocusStoresAlertsAndOpensASession() {
        Shown v(rig->settings.get());
        QTest::mouseClick(v->primaryButton(), Qt::LeftButton);
        const QJsonObject stored = rig->storedJson();
        QCOMPARE(stored.value("phase").toString(), QStringLiteral("work"));
        // endsAt is stored as seconds relative to PomodoroState::referenceEpochSeconds, not as
        // Unix seconds; 1500 s is the 25-minute focus length, so endsAt = now − reference + 1500.
        QCOMPARE(qint64(stored.value("endsAt").toDouble()),
                 rig->now.toSecsSinceEpoch() - PomodoroState::referenceEpochSeconds + 1500);
        // A running state stores endsAt and no pausedRemaining; pauseAndResume checks the opposite
        // for a paused one.
        QVERIFY(!stored.contains("pausedRemaining"));
        QCOMPARE(v->primaryButton()->text(), QStringLiteral("Pause"));
        QVERIFY(v->skipButton()->isVisible() && v->resetButton()->isVisible());
        QCOMPARE(v->resetButton()->accessibleDescription(),
                 QStringLiteral("Ends the session. Completed focus intervals are kept."));
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("0 completed today · 0/4 to a long break"));

        // Scheduling the alert happens asynchronously, hence the polling wait with a long timeout
        // instead of an immediate check.
        QTRY_COMPARE_WITH_TIMEOUT(rig->pendingAlerts().size(), 1, 20000);
        const kv::NotificationRequest alert = rig->pendingAlerts().first();
        QVERIFY(alert.identifier.startsWith(QStringLiteral("pomodoro-")));
        QCOMPARE(alert.content.title, QStringLiteral("Focus interval done"));
        QCOMPARE(alert.content.body, QStringLiteral("Time for a break."));
        // Scheduled at the very start, so the trigger is the whole 1500 s interval.
        QCOMPARE(std::get<kv::TimeIntervalTrigger>(alert.trigger).seconds, 1500.0);

        // The fake backend answers the start request with the id "s1" by default; the id must
        // reach both the stored JSON and the view's own state.
        QTRY_COMPARE_WITH_TIMEOUT(rig->storedJson().value("studySessionId").toString(), QStringLiteral("s1"),
                                  20000);
        const auto starts = rig->backend->requestsTo(kStartPath);
        QCOMPARE(starts.size(), 1);
        // The start request carries only the user id and the verification method; no time values
        // are sent when a session opens.
        QCOMPARE(starts.first().json().object(),
                 QJsonObject({{"user_id", "user_1"}, {"verification_method", "built_in_timer"}}));
        QCOMPARE(v->state()->studySessionId, QStringLiteral("s1"));
        QCOMPARE(rig->pendingAlerts().size(), 1); // the id arriving schedules nothing new

        // The clock counts down with the tick and the ring fills clockwise.
        rig->advance(1);
        v->handleTick(rig->now);
        QCOMPARE(v->clockText(), QStringLiteral("24:59"));
        QCOMPARE(v->findChild<PomodoroDial*>()->accessibleName(), QStringLiteral("24:59 remaining"));
        // One second of a 1500 s interval gives progress 1/1500 ≈ 0.00067, which lies strictly
        // inside (0, 0.001).
        QVERIFY(v->progress() > 0 && v->progress() < 0.001);
    }

    void fourthFocusIntervalLeadsToALongBreak() {
        // Seeded with 3 of 4 intervals done in the cycle, 2 completed today and 10 s left.
        // Advancing 10.5 s passes endsAt, so the fourth interval completes: today goes 2 → 3, the
        // cycle counter wraps to 0/4, and a 900 s (15:00) long break follows.
        rig->seed(running(PomodoroPhase::work, rig->now.addSecs(10), 3, QStringLiteral("s1")), 2);
        Shown v(rig->settings.get());
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("2 completed today · 3/4 to a long break"));
        rig->advance(10.5);
        v->handleTick(rig->now);
        QCOMPARE(text(*v.view, "title"), QStringLiteral("Long break"));
        QCOMPARE(v->clockText(), QStringLiteral("15:00"));
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("3 completed today · 0/4 to a long break"));
        QCOMPARE(v->phaseTint(), DesignKit::Color::success.resolve(false));
        QCOMPARE(v->state()->endsAt, rig->now.addSecs(900));
        // Completing the interval ends the study session, so its id is cleared from the new break
        // state.
        QVERIFY(!v->state()->studySessionId);
        QCOMPARE(rig->store().load(rig->now).completedToday, 3);
        QTRY_COMPARE_WITH_TIMEOUT(rig->pendingAlerts().size(), 1, 20000);
        QCOMPARE(rig->pendingAlerts().first().content.title, QStringLiteral("Break's over"));
        QCOMPARE(rig->pendingAlerts().first().content.body,
                 QStringLiteral("Ready for another focus interval?"));
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend->requestsTo(kEndPath).size(), 1, 20000);
        // An interval that ran to its end reports its full 1500 s as active time.
        QCOMPARE(rig->backend->requestsTo(kEndPath).first().json().object(),
                 QJsonObject({{"user_id", "user_1"}, {"session_id", "s1"}, {"active_seconds", 1500}}));

        // The end of a break starts the next focus interval and counts nothing.
        rig->advance(900);
        // The break's 900 s have run out: the view moves straight to a new 25:00 focus interval,
        // and ending a break adds nothing to today's count.
        v->handleTick(rig->now);
        QCOMPARE(text(*v.view, "title"), QStringLiteral("Focus"));
        QCOMPARE(v->completedToday(), 3);
        QCOMPARE(v->clockText(), QStringLiteral("25:00"));
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void pauseAndResume() {
        Shown v(rig->settings.get());
        v->startFocus();
        // Leaves 754.2 s of the interval. The clock shows 12:35 because 754.2 s is 12 min 34.2 s,
        // and the display rounds the remainder up, just as 1499 s showed as 24:59.
        rig->advance(1500 - 754.2);
        v->handleTick(rig->now);
        // Flushes pending layout requests so button geometry reflects the current button set
        // before it is measured.
        const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
        settle();
        // Maps each button's origin into view coordinates, so a shift anywhere in the parent
        // layouts shows up in the comparison, not just a shift within the row.
        const auto place = [&](QWidget* b) { return QRect(b->mapTo(v.view.get(), QPoint()), b->size()); };
        const QList<QRect> pausing{place(v->primaryButton()), place(v->skipButton()), place(v->resetButton())};
        QTest::mouseClick(v->primaryButton(), Qt::LeftButton);
        QCOMPARE(v->primaryButton()->text(), QStringLiteral("Resume"));
        settle(); // the buttons stay where the pointer is
        QCOMPARE((QList<QRect>{place(v->primaryButton()), place(v->skipButton()), place(v->resetButton())}),
                 pausing);
        QCOMPARE(v->clockText(), QStringLiteral("12:35"));
        // pausedRemaining is stored as fractional seconds; it is compared with a tolerance because
        // it comes back from JSON as a double.
        QVERIFY(std::abs(rig->storedJson().value("pausedRemaining").toDouble() - 754.2) < 1e-6);
        QVERIFY(!rig->storedJson().contains("endsAt"));
        // Waits until the scheduler has been asked for its pending requests, then until the alert
        // is gone: pausing withdraws the scheduled alert.
        QTRY_VERIFY_WITH_TIMEOUT(rig->center->calls.contains(QStringLiteral("pending")), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rig->pendingAlerts().size(), 0, 20000);
        // Paused: ticks move nothing.
        rig->advance(600);
        v->handleTick(rig->now);
        QCOMPARE(v->clockText(), QStringLiteral("12:35"));
        QTest::mouseClick(v->primaryButton(), Qt::LeftButton);
        // Resuming sets endsAt to now plus the stored 754.2 s (754200 ms), so the 600 s spent
        // paused do not count against the interval.
        QCOMPARE(v->state()->endsAt, rig->now.addMSecs(754200));
        QTRY_COMPARE_WITH_TIMEOUT(rig->pendingAlerts().size(), 1, 20000);
        // The new alert fires after exactly the remaining 754.2 s, fractional part included.
        QCOMPARE(std::get<kv::TimeIntervalTrigger>(rig->pendingAlerts().first().trigger).seconds, 754.2);
    }

    // The buttons that take the place of "Start focus" (and "Pause" turning into "Resume") ignore
    // the second click of the double-click that put them there; a click of their own, or Space,
    // acts at once. Clicks go through the window, as a person's do.
    void aDoubleClickOnTheTimerActsOnce_data() {
        QTest::addColumn<bool>("runningBefore");
        QTest::addColumn<QString>("under");  // the button that comes to lie under the pointer
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("skipped");   // the interval ended (a short break now)
        QTest::addColumn<bool>("paused");
        QTest::addColumn<int>("interval"); // the double-click interval
        // Across the rows, a second click is treated as the second half of a double-click only
        // when it comes within the double-click interval and near the first click. Moving 20 px
        // away makes it a click of its own even 300 ms or 800 ms later, while 0 px away at 800 ms
        // inside a 1000 ms interval is still swallowed.
        QTest::newRow("Start focus double-clicked, Skip appears") << false << "skip" << "double-click" << false << false << 400;
        QTest::newRow("Start focus double-clicked, Pause appears") << false << "primary" << "double-click" << false << false << 400;
        // Seeded as running, so the first click pauses; the swallowed second click leaves the
        // timer paused instead of resuming it.
        QTest::newRow("Pause double-clicked, Resume appears") << true << "primary" << "double-click" << false << true << 400;
        QTest::newRow("Start focus, then a click of its own on Skip") << false << "skip" << "click, click" << true << false << 400;
        QTest::newRow("Start focus, then Space on Skip at once") << false << "skip" << "click, Space" << true << false << 400;
        QTest::newRow("Start focus, then Skip 300 ms later, off the first click")
            << false << "skip" << "click, click 20 px off 300 ms later" << true << false << 400;
        QTest::newRow("Pause, then Resume 300 ms later, off the first click")
            << true << "primary" << "click, click 20 px off 300 ms later" << false << false << 400;
        QTest::newRow("1 s double-click interval, Skip 800 ms later, off the first click")
            << false << "skip" << "click, click 20 px off 800 ms later" << true << false << 1000;
        QTest::newRow("1 s double-click interval, Start focus double-clicked 800 ms apart")
            << false << "skip" << "click, click 0 px off 800 ms later" << false << false << 1000;
    }
    void aDoubleClickOnTheTimerActsOnce() {
        QFETCH(bool, runningBefore);
        QFETCH(QString, under);
        QFETCH(QString, input);
        QFETCH(bool, skipped);
        QFETCH(bool, paused);
        QFETCH(int, interval);
        QStyleHints* hints = QGuiApplication::styleHints();
        // Puts the interval back to 400 ms, the value most rows use, on every way out of the test,
        // early returns and failed checks included.
        const auto restore = qScopeGuard([hints] { hints->setMouseDoubleClickInterval(400); });
        hints->setMouseDoubleClickInterval(interval);
        if (runningBefore)
            rig->seed(running(PomodoroPhase::work, rig->now.addSecs(1200), 0, QStringLiteral("s1")), 0);
        Shown v(rig->settings.get());
        // Input is delivered through the window handle, which needs a real, exposed native window.
        QVERIFY(QTest::qWaitForWindowExposed(v.view.get()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWindow* window = v->windowHandle();
        // Three equal buttons share the row once the timer runs: the pointer rests on the middle
        // third ("Skip") or the first ("Pause"), both on "Start focus" before.
        const auto* row = v->findChild<QWidget*>(QStringLiteral("timerButtons"));
        // For a 480 px row, third = (480 − 24) / 3 = 152, so "primary" aims at x 76 and "skip" at
        // the row centre, x 240.
        const int third = (row->width() - 24) / 3;
        const QPoint at = row->mapTo(v.view.get(), QPoint(under == "skip" ? row->width() / 2 : third / 2,
                                                           row->height() / 2));
        QPushButton* target = under == "skip" ? v->skipButton() : v->primaryButton();

        // QVERIFY failures inside a helper only return from the helper, so the test checks
        // currentTestFailed() itself and stops here instead of running on with a half-done input
        // sequence.
        kvtest::clickThenSecondAction(window, at, input, target);
        if (QTest::currentTestFailed())
            return;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Confirms the swapped-in button really lies under the pointer, so the outcome comes from
        // the click-timing rule and not from a missed click.
        QCOMPARE(v.view->childAt(at), target); // the second click did land on it
        QVERIFY(v->state());
        // "skipped" means the focus interval ended early, which from a count of 0 leads to a short
        // break; otherwise the phase is still work.
        QCOMPARE(v->state()->phase, skipped ? PomodoroPhase::shortBreak : PomodoroPhase::work);
        QCOMPARE(v->state()->isPaused(), paused);
    }

    void skipEndsTheSessionWithTheTimeSpent() {
        // 1200 s left of 1500 means 300 s were spent, which is the active_seconds the end request
        // must carry.
        rig->seed(running(PomodoroPhase::work, rig->now.addSecs(1200), 0, QStringLiteral("s1")), 1);
        Shown v(rig->settings.get());
        QTest::mouseClick(v->skipButton(), Qt::LeftButton);
        QCOMPARE(text(*v.view, "title"), QStringLiteral("Short break"));
        // Skipping does not count as completing: today stays at 1 and the cycle counter stays at
        // 0/4.
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("1 completed today · 0/4 to a long break"));
        QCOMPARE(v->state()->endsAt, rig->now.addSecs(300));
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend->requestsTo(kEndPath).size(), 1, 20000);
        QCOMPARE(rig->backend->requestsTo(kEndPath).first().json().object(),
                 QJsonObject({{"user_id", "user_1"}, {"session_id", "s1"}, {"active_seconds", 300}}));

        // Skipping the 4th focus interval still leads to a long break.
        rig->seed(running(PomodoroPhase::work, rig->now.addSecs(600), 3), 1);
        // The state is reseeded underneath the view, so load() is called to make the view read it
        // again before skipping.
        v->load();
        v->skip();
        QCOMPARE(v->state()->phase, PomodoroPhase::longBreak);
        // With 3 intervals already in the cycle, skipping still selects the long break, but the
        // counter stays at 3/4 because a skipped interval is not counted.
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("1 completed today · 3/4 to a long break"));
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void resetGoesIdleAndKeepsTheCount() {
        // 1200 s left of 1500 gives 300 active seconds in the end request; today's count of 4 must
        // survive the reset.
        rig->seed(running(PomodoroPhase::work, rig->now.addSecs(1200), 2, QStringLiteral("s1")), 4);
        Shown v(rig->settings.get());
        QTRY_COMPARE_WITH_TIMEOUT(rig->pendingAlerts().size(), 0, 20000); // nothing was scheduled yet
        // A pending alert the view never scheduled but carrying the "pomodoro-" prefix; the test
        // expects reset to remove it as well.
        rig->center->seedPending({QStringLiteral("pomodoro-OLD"), {}, kv::TimeIntervalTrigger{60, false}});
        QTest::mouseClick(v->resetButton(), Qt::LeftButton);
        QCOMPARE(v->primaryButton()->text(), QStringLiteral("Start focus"));
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("25 min focus · 5 min break"));
        // Reset removes the stored timer state entirely but leaves today's count stored under its
        // own key.
        QVERIFY(!rig->settings->contains(PomodoroStore::stateKey));
        QCOMPARE(rig->settings->value(PomodoroStore::countKey).toInt(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(rig->pendingAlerts().size(), 0, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend->requestsTo(kEndPath).size(), 1, 20000);
        QCOMPARE(rig->backend->requestsTo(kEndPath).first().json().object().value("active_seconds").toInt(),
                 300);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void catchesUpWithAnIntervalThatEndedMeanwhile_data() {
        QTest::addColumn<bool>("viaScene");
        QTest::newRow("shown again") << false;
        QTest::newRow("app back in front") << true;
    }
    void catchesUpWithAnIntervalThatEndedMeanwhile() {
        QFETCH(bool, viaScene);
        // "Shown again" seeds an interval that ended 40 min ago, so showing the view catches up at
        // once. "App back in front" ends 60 s ahead and then moves the clock 41 min, so only the
        // activation signal below triggers the catch-up.
        rig->seed(
            running(PomodoroPhase::work, rig->now.addSecs(viaScene ? 60 : -40 * 60), 0, QStringLiteral("s1")),
            1);
        Shown v(rig->settings.get());
        if (viaScene) {
            QCOMPARE(text(*v.view, "title"), QStringLiteral("Focus"));
            rig->advance(41 * 60);
            Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive); // not a change to active
            QCOMPARE(text(*v.view, "title"), QStringLiteral("Focus"));
            Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        }
        QCOMPARE(text(*v.view, "title"), QStringLiteral("Short break"));
        QCOMPARE(v->clockText(), QStringLiteral("05:00"));
        // After catching up, the next phase waits paused at its full length, so the break does not
        // silently run down while nobody is looking.
        QCOMPARE(v->primaryButton()->text(), QStringLiteral("Resume"));
        QCOMPARE(v->completedToday(), 2);
        QCOMPARE(v->state()->completedWorkIntervals, 1);
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("2 completed today · 1/4 to a long break"));
        // The paused break keeps all 300 s; this is also why no alert is pending afterwards.
        QCOMPARE(rig->storedJson().value("pausedRemaining").toDouble(), 300.0);
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend->requestsTo(kEndPath).size(), 1, 20000);
        // Active time is capped at the interval's 1500 s, even though far more time passed before
        // the view noticed.
        QCOMPARE(rig->backend->requestsTo(kEndPath).first().json().object().value("active_seconds").toInt(),
                 1500);
        QTRY_COMPARE_WITH_TIMEOUT(rig->pendingAlerts().size(), 0, 20000);
        // Only the one interval is completed, however long it was away.
        v->reconcile();
        QCOMPARE(v->completedToday(), 2);
    }

    // A state with neither endsAt nor pausedRemaining has no time left, so it completes
    // immediately: the short break ends and a paused 25:00 focus interval follows. Ending a break
    // counts nothing, so today stays at 0.
    void storedStateWithoutTimesCompletesAtOnce() {
        rig->settings->setValue(PomodoroStore::stateKey,
                                QByteArray(R"({"phase":"shortBreak","completedWorkIntervals":1})"));
        Shown v(rig->settings.get());
        QCOMPARE(text(*v.view, "title"), QStringLiteral("Focus"));
        QCOMPARE(v->clockText(), QStringLiteral("25:00"));
        QCOMPARE(v->primaryButton()->text(), QStringLiteral("Resume"));
        QCOMPARE(v->completedToday(), 0);
    }

    // An endsAt of 1e300 cannot be turned into a time, so the stored state is dropped and the idle
    // timer shown, with no note.
    void brokenStoredStateShowsTheIdleTimer() {
        rig->settings->setValue(PomodoroStore::stateKey,
                                QByteArray(R"({"phase":"work","completedWorkIntervals":0,"endsAt":1e300})"));
        Shown v(rig->settings.get());
        QCOMPARE(v->primaryButton()->text(), QStringLiteral("Start focus"));
        QVERIFY(!v->noteLabel()->isVisible());
    }

    void sessionIdArrivingAfterSkipIsDropped_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("skip") << "skip";
        QTest::newRow("reset") << "reset";
        QTest::newRow("completion") << "complete";
    }
    void sessionIdArrivingAfterSkipIsDropped() {
        QFETCH(QString, action);
        // The start request is answered with the id "late"; the action below runs before the view
        // has handled that answer.
        rig->backend->on("POST", kStartPath, kvtest::Reply{200, R"({"session_id":"late"})", {}, 300});
        Shown v(rig->settings.get());
        v->startFocus();
        if (action == QLatin1String("skip")) {
            v->skip();
        } else if (action == QLatin1String("reset")) {
            v->reset();
        } else {
            rig->advance(1500);
            v->handleTick(rig->now);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend->requestsTo(kStartPath).size(), 1, 20000);
        // Gives the answer time to arrive after the action. The view must then neither store the
        // id nor keep it in its state.
        QTest::qWait(600);
        QVERIFY(!rig->storedJson().contains("studySessionId"));
        QVERIFY(!v->state() || !v->state()->studySessionId);
        // The session id was not known when the interval ended, and the late id must not trigger
        // an end request afterwards either.
        QCOMPARE(rig->backend->requestsTo(kEndPath).size(), 0);
    }

    void failedSessionStartLeavesNoId_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Covered failures: an error status, an auth refusal, a body without session_id, and an
        // empty id; each must leave the state without a session id.
        QTest::newRow("server error") << 500 << QByteArray(R"({"detail":"boom"})");
        QTest::newRow("unauthorized") << 401 << QByteArray(R"({"detail":"no"})");
        QTest::newRow("undecodable") << 200 << QByteArray(R"({"id":"s1"})");
        QTest::newRow("empty id") << 200 << QByteArray(R"({"session_id":""})");
    }
    void failedSessionStartLeavesNoId() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        rig->backend->on("POST", kStartPath, kvtest::Reply::json(body, status));
        Shown v(rig->settings.get());
        v->startFocus();
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend->requestsTo(kStartPath).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // the answer is read
        QVERIFY(!v->state()->studySessionId);
        QVERIFY(!rig->storedJson().contains("studySessionId"));
        // The note is only for refused alerts; a failed session start shows nothing to the user.
        QVERIFY(!v->noteLabel()->isVisible());
        // Skip then sends no end request.
        v->skip();
        // Gives any end request time to be sent before checking that none was.
        PomodoroRig::settle(200);
        QCOMPARE(rig->backend->requestsTo(kEndPath).size(), 0);
    }

    void noSignedInUserSendsNothing() {
        // With no signed-in user the timer still works locally: the alert is scheduled and the
        // completed interval is counted, but no request of any kind reaches the backend.
        rig->user.reset();
        Shown v(rig->settings.get());
        v->startFocus();
        QTRY_COMPARE_WITH_TIMEOUT(rig->pendingAlerts().size(), 1, 20000);
        rig->advance(1500);
        v->handleTick(rig->now);
        QCOMPARE(v->completedToday(), 1);
        PomodoroRig::settle(200);
        QVERIFY(rig->backend->requests().isEmpty());
    }

    void refusedAlertShowsTheNoteUntilOneSucceeds() {
        // Every add request now fails with this message; the view shows its own fixed note text,
        // not the scheduler's message.
        rig->center->addError = [](const kv::NotificationRequest&) {
            return std::optional<QString>(QStringLiteral("Notifications are not allowed"));
        };
        Shown v(rig->settings.get());
        v->startFocus();
        QTRY_VERIFY_WITH_TIMEOUT(v->noteLabel()->isVisible(), 20000);
        QCOMPARE(v->noteLabel()->text(),
                 QStringLiteral(
                     "Notifications are off, so we can't tell you when an interval ends while you're in "
                     "another app. The timer still runs."));
        // Plain text, so the note is never interpreted as rich text.
        QCOMPARE(v->noteLabel()->textFormat(), Qt::PlainText);
        // The note has the height of its lines at its width, in a window wider than the note.
        v->resize(760, 620);
        QLabel* note = v->noteLabel();
        // In a 760 px window the note is held to 400 px wide. Its height must then equal
        // heightForWidth(400), which is more than one line, so the wrapped text is not clipped.
        QTRY_COMPARE_WITH_TIMEOUT(note->width(), 400, 20000);
        QVERIFY(note->heightForWidth(400) > QFontMetrics(note->font()).lineSpacing());
        QTRY_COMPARE_WITH_TIMEOUT(note->height(), note->heightForWidth(400), 20000);
        rig->advance(5);
        v->handleTick(rig->now);
        QCOMPARE(v->clockText(), QStringLiteral("24:55"));
        rig->center->addError = {};
        // Alerts are allowed again, but pausing only withdraws the alert, so the note stays; the
        // following resume schedules one successfully and that hides it.
        v->togglePause();
        PomodoroRig::settle();
        QVERIFY(v->noteLabel()->isVisible()); // pausing schedules nothing
        v->togglePause();
        QTRY_VERIFY_WITH_TIMEOUT(!v->noteLabel()->isVisible(), 20000);
        QCOMPARE(rig->pendingAlerts().size(), 1);
    }

    // The desktop's own scheduler, never asked for permission by the timer: unless notifications
    // are allowed the alert is refused up front (it would be dropped when due), and the note says so.
    void theDesktopSchedulerRefusesAnAlertItCannotShow_data() {
        QTest::addColumn<int>("statusValue");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("not determined") << int(kv::AuthorizationStatus::NotDetermined) << false;
        QTest::newRow("denied") << int(kv::AuthorizationStatus::Denied) << false;
        QTest::newRow("authorized") << int(kv::AuthorizationStatus::Authorized) << true;
    }
    void theDesktopSchedulerRefusesAnAlertItCannotShow() {
        QFETCH(int, statusValue);
        QFETCH(bool, allowed);
        const auto status = kv::AuthorizationStatus(statusValue);
        // A real desktop scheduler writing to a file in the rig's directory, installed as the
        // shared manager in place of the rig's recording one.
        kv::LocalNotificationScheduler desktop(rig->dir.filePath(QStringLiteral("notifications.json")), nullptr);
        desktop.setAuthorizationStatus(status);
        PushKit::NotificationManager manager(&desktop);
        PushKit::NotificationManager::setSharedForTesting(&manager);
        Shown v(rig->settings.get());
        v->startFocus();
        PomodoroRig::settle(200);
        // Only "authorized" lets the alert through. Otherwise the add is refused, nothing is
        // pending and the note appears.
        QCOMPARE(v->noteLabel()->isVisible(), !allowed);
        QCOMPARE(desktop.pending().size(), allowed ? 1 : 0);
        QCOMPARE(desktop.status(), status); // the timer never asks
        // The view is destroyed while this manager is still the shared one; only then is the rig's
        // manager restored, before desktop and manager, which are locals, go away.
        v.view.reset();
        PushKit::NotificationManager::setSharedForTesting(rig->notifications.get());
    }

    void progressStaysWithinTheRing_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("paused above the length") << true;
        QTest::newRow("clock set back") << false;
    }
    void progressStaysWithinTheRing() {
        QFETCH(bool, paused);
        // 2000 s left is more than a focus interval's length, either as a paused remainder or as
        // an endsAt that lies 2000 s ahead.
        PomodoroState s;
        if (paused)
            s.pausedRemaining = 2000;
        else
            s.endsAt = rig->now.addSecs(2000);
        rig->seed(s, 0);
        Shown v(rig->settings.get());
        // 1 − 2000/1500 would be negative, so progress is held at 0 both in the view and in the
        // dial, while the clock shows the real 2000 s as 33:20.
        QCOMPARE(v->progress(), 0.0);
        QCOMPARE(v->findChild<PomodoroDial*>()->progress(), 0.0);
        QCOMPARE(v->clockText(), QStringLiteral("33:20")); // the real time left
    }

    void countAcrossMidnightStartsTheNewDayAtZero() {
        // Starts 30 s before midnight with 5 completed today and 60 s left, so the interval ends
        // on the next day.
        rig->now = QDateTime(QDate(2026, 12, 10), QTime(23, 59, 30), Qt::UTC);
        rig->seed(running(PomodoroPhase::work, rig->now.addSecs(60)), 5);
        Shown v(rig->settings.get());
        QCOMPARE(v->completedToday(), 5);
        rig->now = QDateTime(QDate(2026, 12, 11), QTime(0, 0, 40), Qt::UTC);
        v->handleTick(rig->now);
        // The interval completes after midnight, so it counts toward the new day: 0 + 1 = 1, not
        // 6. The stored day key moves to the new date in ISO form.
        QCOMPARE(v->completedToday(), 1);
        QCOMPARE(text(*v.view, "subtitle"), QStringLiteral("1 completed today · 1/4 to a long break"));
        QCOMPARE(rig->settings->value(PomodoroStore::countKey).toInt(), 1);
        QCOMPARE(rig->settings->value(PomodoroStore::dayKey).toString(), QStringLiteral("2026-12-11"));
    }

    void activeSeconds_data() {
        QTest::addColumn<PomodoroPhase>("phase");
        QTest::addColumn<double>("left");
        QTest::addColumn<qint64>("seconds");
        // Active seconds are 1500 − left, rounded down and limited to 0..1500; breaks always give
        // 0. For example 1492.1 s left gives 7.9 s spent, reported as 7, and 1800 s left gives
        // −300, reported as 0.
        QTest::newRow("20:00 left") << PomodoroPhase::work << 1200.0 << qint64(300);
        QTest::newRow("24:59.5 left") << PomodoroPhase::work << 1499.5 << qint64(0);
        QTest::newRow("7.9 s spent") << PomodoroPhase::work << 1492.1 << qint64(7);
        QTest::newRow("over") << PomodoroPhase::work << 0.0 << qint64(1500);
        QTest::newRow("more left than the length") << PomodoroPhase::work << 1800.0 << qint64(0);
        QTest::newRow("break") << PomodoroPhase::shortBreak << 100.0 << qint64(0);
    }
    void activeSeconds() {
        QFETCH(PomodoroPhase, phase);
        QFETCH(double, left);
        QFETCH(qint64, seconds);
        PomodoroState paused;
        paused.phase = phase;
        paused.pausedRemaining = left;
        // A paused state and a running state with the same time left must report the same value,
        // whether the time is read from pausedRemaining or from endsAt − now.
        QCOMPARE(PomodoroTimerView::activeSeconds(paused, rig->now), seconds);
        PomodoroState runningState = running(phase, rig->now.addMSecs(qint64(left * 1000)));
        QCOMPARE(PomodoroTimerView::activeSeconds(runningState, rig->now), seconds);
    }

    void gallery() {
        // Returns a factory, so gallery::render builds each view itself, with setUp applied before
        // the widget is returned.
        auto make = [this](std::function<void(PomodoroTimerView*)> setUp) {
            return [this, setUp]() -> QWidget* {
                auto* v = new PomodoroTimerView(SessionScope::make(), nullptr, rig->settings.get());
                v->setMinimumSize(480, 560);
                if (setUp)
                    setUp(v);
                return v;
            };
        };
        // No stored state, so the first image shows the idle timer.
        rig->settings->remove(PomodoroStore::stateKey);
        gallery::render(QStringLiteral("pomodoro-idle"), make({}), 540);
        // 1500 − 400 = 1100 s left, shown as 18:20, with 1 interval in the cycle and 2 completed
        // today.
        rig->seed(running(PomodoroPhase::work, rig->now.addSecs(1500 - 400), 1), 2);
        gallery::render(QStringLiteral("pomodoro-running"), make({}), 540,
                        [](QWidget* w) { static_cast<PomodoroTimerView*>(w)->tickTimer()->stop(); });
        PomodoroState longBreak;
        longBreak.phase = PomodoroPhase::longBreak;
        longBreak.pausedRemaining = 512;
        longBreak.completedWorkIntervals = 4;
        // Every alert is refused, so resuming below shows the note.
        rig->center->addError = [](const kv::NotificationRequest&) {
            return std::optional<QString>(QStringLiteral("off"));
        };
        // A long break resumed, then paused again, with alerts refused.
        gallery::render(
            QStringLiteral("pomodoro-paused-note"),
            [&]() -> QWidget* {
                // Seeded inside the factory, so every view built for this image reads the paused
                // long break with 512 s left.
                rig->seed(longBreak, 4);
                return make({})();
            },
            540,
            [](QWidget* w) {
                auto* v = static_cast<PomodoroTimerView*>(w);
                v->tickTimer()->stop();
                // Resuming tries to schedule an alert and the refusal shows the note; pausing
                // again schedules nothing, so the note stays in the image.
                v->togglePause();
                QTRY_VERIFY_WITH_TIMEOUT(v->noteLabel()->isVisible(), 20000);
                v->togglePause();
            });
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need and runs every private slot as a
// test.
QTEST_MAIN(PomodoroTimerTest)
#include "tst_pomodorotimer.moc"
