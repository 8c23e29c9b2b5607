// The focus timer card and the Daily Study page that holds it: what the card shows for each stored
// situation, its countdown, and opening the timer screen in the Study stack and coming back.
#include "App/Core/SessionScope.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Planning/FocusTimerCard.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/NavigationStack.h"
#include "PomodoroRig.h"
#include "TimeZoneScope.h"

#include "DesignKit/Gallery.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

// Each test gets a fresh PomodoroRig from init and loses it in cleanup, so settings, the clock and
// seeded states never carry over from one test or data row to the next.
class FocusTimerCardTest : public QObject {
    Q_OBJECT
    std::unique_ptr<PomodoroRig> rig;
    // Held for the whole run, so every day stamp and clock reading in these tests is taken in UTC.
    std::unique_ptr<TimeZoneScope> tz;

private slots:
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
        DesignKit::installDesktopHabits(); // Return presses the focused button
        tz = std::make_unique<TimeZoneScope>("UTC");
    }
    void init() { rig = std::make_unique<PomodoroRig>(); }
    void cleanup() { rig.reset(); }

    // Each row pairs a stored state with what the card must show. The success column picks the
    // tint. Every row whose stored phase is a short or long break expects the success colour,
    // paused or not. The focus, idle and unreadable rows expect the brand colour.
    void situations_data() {
        QTest::addColumn<QByteArray>("stored"); // endsAt/pausedRemaining relative to now are filled in below
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("success");
        // An empty stored value means the state key is never written, so the card sees no saved
        // timer at all.
        QTest::newRow("idle") << QByteArray() << "timer"
                              << "Focus timer"
                              << "25 min focus · 5 min break"
                              << ""
                              << "Focus timer, not running" << false;
        QTest::newRow("running focus")
            << QByteArray(R"({"phase":"work","completedWorkIntervals":0,"endsAt":+90})")
            << "timer.circle.fill"
            << "Focus"
            << "Click to open"
            << "01:30"
            << "Focus, 01:30 remaining" << false;
        QTest::newRow("running short break")
            << QByteArray(R"({"phase":"shortBreak","completedWorkIntervals":1,"endsAt":+299})")
            << "timer.circle.fill"
            << "Short break"
            << "Click to open"
            << "04:59"
            << "Short break, 04:59 remaining" << true;
        // There is no endsAt here, so the rewrite in situations() leaves these bytes as they are.
        // A paused state shows no clock and the not-running label, with only the phase title and
        // its paused suffix.
        QTest::newRow("paused short break")
            << QByteArray(R"({"phase":"shortBreak","completedWorkIntervals":1,"pausedRemaining":200})")
            << "timer"
            << "Short break — paused"
            << "Click to open"
            << ""
            << "Focus timer, not running" << true;
        QTest::newRow("neither time")
            << QByteArray(R"({"phase":"longBreak","completedWorkIntervals":4})") << "timer"
            << "Long break"
            << "Click to open"
            << ""
            << "Focus timer, not running" << true;
        QTest::newRow("ended while away")
            << QByteArray(R"({"phase":"longBreak","completedWorkIntervals":4,"endsAt":-30})")
            << "timer.circle.fill"
            << "Long break"
            << "Click to open"
            << "00:00"
            << "Long break, 00:00 remaining" << true;
        // 5400 s is an hour and a half, so the clock gains an hour field: 1:30:00 rather than
        // minutes and seconds.
        QTest::newRow("over an hour")
            << QByteArray(R"({"phase":"work","completedWorkIntervals":0,"endsAt":+5400})")
            << "timer.circle.fill"
            << "Focus"
            << "Click to open"
            << "1:30:00"
            << "Focus, 1:30:00 remaining" << false;
        // The phase is spelled with a capital W, so the card falls back to the idle face, exactly
        // as if nothing were stored.
        QTest::newRow("unreadable") << QByteArray(R"({"phase":"Work","completedWorkIntervals":0})") << "timer"
                                    << "Focus timer"
                                    << "25 min focus · 5 min break"
                                    << ""
                                    << "Focus timer, not running" << false;
    }
    void situations() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, icon);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, clock);
        QFETCH(QString, label);
        QFETCH(bool, success);
        if (!stored.isEmpty()) {
            // "endsAt":+N means N seconds from now.
            const qint64 base = rig->now.toSecsSinceEpoch() - PomodoroState::referenceEpochSeconds;
            // base is now, counted in the store's own epoch, so base + offset is an end time that
            // many seconds from now.
            const int at = stored.indexOf("\"endsAt\":");
            if (at >= 0) {
                // The key text "endsAt": is 9 characters, so start lands on the sign of the
                // number, and the scan stops at the next comma or closing brace. For "+90" the
                // offset parses as 90 and the bytes become base + 90. A value of "-30" gives an
                // end 30 seconds in the past, which the ended-while-away row expects to read
                // 00:00.
                const int start = at + 9;
                int end = start;
                while (end < stored.size() && stored[end] != '}' && stored[end] != ',')
                    ++end;
                const qint64 offset = stored.mid(start, end - start).toLongLong();
                // The rewritten bytes stay in stored, so the last check compares against what was
                // actually written rather than the row's template.
                stored.replace(start, end - start, QByteArray::number(base + offset));
            }
            rig->settings->setValue(PomodoroStore::stateKey, stored);
        }
        // Today's completed count is set to 3, stamped with today's day, so the check below can
        // tell whether the card leaks that count into its text.
        rig->settings->setValue(PomodoroStore::countKey, 3);
        rig->settings->setValue(PomodoroStore::dayKey, PomodoroStore::dayStamp(rig->now));
        FocusTimerCard card(SessionScope::make(), nullptr, rig->settings.get());
        // Sized 460 wide at its own preferred height before it is shown, so the card lays out
        // before its texts are read.
        card.resize(460, card.sizeHint().height());
        card.show();
        QCOMPARE(card.iconName(), icon);
        QCOMPARE(card.titleText(), title);
        QCOMPARE(card.subtitleText(), subtitle);
        QCOMPARE(card.clockText(), clock);
        QCOMPARE(card.accessibleName(), label);
        QCOMPARE(card.accessibleDescription(), QStringLiteral("Opens the focus timer."));
        QCOMPARE(card.tint(), success ? DesignKit::Color::success.resolve(false)
                                      : DesignKit::Color::brandPrimary.resolve(false));
        QCOMPARE(card.tickTimer()->isActive(), !clock.isEmpty()); // ticks only while running
        // The card never shows today's count and never writes.
        QVERIFY(!card.titleText().contains(u'3') && !card.subtitleText().contains(u'3'));
        // For the idle row nothing was written, and an unset key reads back as an empty byte
        // array, which matches the empty stored value.
        QCOMPARE(rig->settings->value(PomodoroStore::stateKey).toByteArray(), stored);
    }

    void countsDownWhileRunning() {
        // Apart from its end time, this is a default state; the label check below shows it running
        // as a focus interval.
        PomodoroState s;
        s.endsAt = rig->now.addSecs(90);
        rig->seed(s, 0);
        FocusTimerCard card(SessionScope::make(), nullptr, rig->settings.get());
        card.show();
        QCOMPARE(card.clockText(), QStringLiteral("01:30"));
        // Time moves only through rig->advance and a manual handleTick, so each step is exact: one
        // second takes 01:30 to 01:29.
        rig->advance(1);
        card.handleTick(rig->now);
        QCOMPARE(card.clockText(), QStringLiteral("01:29"));
        QCOMPARE(card.accessibleName(), QStringLiteral("Focus, 01:29 remaining"));
        // 200 more seconds puts the clock 111 s past the end. The card holds at 00:00 and keeps
        // the running icon, and the stored state compares unchanged, so the card wrote nothing.
        rig->advance(200);
        card.handleTick(rig->now);
        QCOMPARE(card.clockText(), QStringLiteral("00:00")); // the card never completes an interval
        QCOMPARE(card.iconName(), QStringLiteral("timer.circle.fill"));
        QCOMPARE(rig->store().load(rig->now).state, s);
        // Hiding the card must stop its tick timer.
        card.hide();
        QVERIFY(!card.tickTimer()->isActive());

        // A paused state ignores ticks.
        PomodoroState paused;
        // The same card is shown again over a newly seeded paused state. A tick five seconds later
        // must leave the card's now() where it was.
        paused.pausedRemaining = 100;
        rig->seed(paused, 0);
        card.show();
        const QDateTime before = card.now();
        rig->advance(5);
        card.handleTick(rig->now);
        QCOMPARE(card.now(), before);
    }

    void opensTheTimerAndShowsWhatItStored() {
        // The Daily Study page is the stack's root, so clicking its card pushes the timer view on
        // top at depth 2.
        DesignKit::NavigationStack stack(
            new DailyStudyView(SessionScope::make(), nullptr, rig->settings.get()));
        stack.resize(900, 640);
        stack.show();
        auto* daily = qobject_cast<DailyStudyView*>(stack.root());
        QVERIFY(daily);
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("Daily Study"));
        // The page places its account item and a listen button in the stack's toolbar slot.
        QVERIFY(stack.toolbarSlot()->findChild<QWidget*>(QStringLiteral("accountToolbarItem")));
        QVERIFY(stack.toolbarSlot()->findChild<QToolButton*>(QStringLiteral("listenButton")));
        FocusTimerCard* card = daily->focusTimerCard();
        QCOMPARE(card->titleText(), QStringLiteral("Focus timer"));

        QTest::mouseClick(card, Qt::LeftButton);
        QCOMPARE(stack.depth(), 2);
        auto* timer = qobject_cast<PomodoroTimerView*>(stack.top());
        QVERIFY(timer);
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("Focus"));
        // The timer view's own tick timer is stopped, so the only time that passes is the 30 s
        // from rig->advance and the manual tick. 25 minutes less 30 s is the 24:30 the card must
        // show after the pop.
        timer->tickTimer()->stop();
        timer->startFocus();
        rig->advance(30);
        timer->handleTick(rig->now);

        QVERIFY(stack.pop());
        // The pop slides the page back, and the card becomes visible only once that has happened;
        // the long timeout leaves room for the slide.
        QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 20000);
        QCOMPARE(card->titleText(), QStringLiteral("Focus"));
        QCOMPARE(card->clockText(), QStringLiteral("24:30"));
        // Back on the page over a running interval, the card's tick timer runs again.
        QVERIFY(card->tickTimer()->isActive());

        // The keyboard opens it too, once the page has slid back (a slide takes no input).
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isAnimating(), 20000);
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Space);
        QCOMPARE(stack.depth(), 2);
    }

    // Reset goes away with the interval (and Skip with it): the focus goes to its neighbour,
    // "Start focus", whether Reset was clicked or pressed from the keyboard, so that Return starts
    // the next interval at once.
    void afterResetTheFocusIsOnStartFocus_data() {
        // The same reset is done three ways; Space and Return both reach the focused Reset button
        // from the keyboard.
        QTest::addColumn<QString>("how");
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("Space") << "space";
        QTest::newRow("Return") << "return";
    }
    void afterResetTheFocusIsOnStartFocus() {
        QFETCH(QString, how);
        DesignKit::NavigationStack stack(
            new DailyStudyView(SessionScope::make(), nullptr, rig->settings.get()));
        stack.resize(900, 640);
        stack.show();
        // The window must be active for key clicks sent to its handle to reach the focused widget.
        QApplication::setActiveWindow(&stack);
        QVERIFY(QTest::qWaitForWindowActive(&stack));
        QWindow* window = stack.windowHandle();
        auto* daily = qobject_cast<DailyStudyView*>(stack.root());
        QVERIFY(daily);
        // Focus is given with the tab reason, as a keyboard user would give it; Space on the
        // window then opens the timer.
        daily->focusTimerCard()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Space);
        auto* timer = qobject_cast<PomodoroTimerView*>(stack.top());
        QVERIFY(timer);
        // The slide takes no input, so the test waits it out before pressing anything in the timer
        // view.
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isAnimating(), 20000);
        // Stopped so no real time passes between starting the interval and resetting it.
        timer->tickTimer()->stop();
        timer->startFocus();
        QVERIFY(timer->resetButton()->isVisible());

        if (how == u"mouse") {
            QTest::mouseClick(timer->resetButton(), Qt::LeftButton);
        } else {
            timer->resetButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(window, how == u"space" ? Qt::Key_Space : Qt::Key_Return);
        }
        // After the reset there is no state at all, and the reset button hides with it.
        QVERIFY(!timer->state());
        QVERIFY(!timer->resetButton()->isVisible());
        QCOMPARE(QApplication::focusWidget(), timer->primaryButton());
        // Return on the window goes to the focused primary button, which starts a new interval;
        // its text becomes Pause.
        QTest::keyClick(window, Qt::Key_Return);
        QVERIFY(timer->state());
        QCOMPARE(timer->primaryButton()->text(), QStringLiteral("Pause"));
    }

    void gallery() {
        // make returns a factory that captures the state by value. Just before building each card,
        // it seeds that state with a count of 0, or removes the key, so every picture shows its
        // own situation.
        auto make = [this](std::optional<PomodoroState> state) {
            return [this, state]() -> QWidget* {
                if (state)
                    rig->seed(*state, 0);
                else
                    rig->settings->remove(PomodoroStore::stateKey);
                return new FocusTimerCard(SessionScope::make(), nullptr, rig->settings.get());
            };
        };
        gallery::render(QStringLiteral("focus-timer-card-idle"), make(std::nullopt));
        PomodoroState run;
        run.phase = PomodoroPhase::longBreak;
        run.endsAt = rig->now.addSecs(754);
        gallery::render(QStringLiteral("focus-timer-card-running-break"), make(run));
        PomodoroState paused;
        paused.pausedRemaining = 60;
        gallery::render(QStringLiteral("focus-timer-card-paused"), make(paused));
        // Cleared so the Daily Study picture shows the card idle.
        rig->settings->remove(PomodoroStore::stateKey);
        gallery::render(
            QStringLiteral("daily-study"),
            [this]() -> QWidget* {
                auto* stack = new DesignKit::NavigationStack(
                    new DailyStudyView(SessionScope::make(), nullptr, rig->settings.get()));
                // A minimum size keeps the page at 860 by 420 or larger in the picture.
                stack->setMinimumSize(860, 420);
                return stack;
            },
            900);
    }
};

QTEST_MAIN(FocusTimerCardTest)
#include "tst_focustimercard.moc"
