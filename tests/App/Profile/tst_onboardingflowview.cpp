// The questionnaire's screen and its step views offscreen: what each step shows, the buttons'
// states, the final save and onFinish (once, also for a quick second press), reduced motion, the
// ready card's example and summary, and a gallery of every step.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Profile/InterestChipsStep.h"
#include "App/Profile/OnGradientButtonStyle.h"
#include "App/Profile/OnboardingFlowModel.h"
#include "App/Profile/OnboardingFlowView.h"
#include "App/Profile/OptionRowsStep.h"
#include "App/Profile/ReadyStep.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Tokens.h"
#include "support/FakeBackend.h"
#include "support/PaintedPixels.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace std::chrono_literals;
using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// Keeps the updates in call order. A nonzero saveTime makes each save sleep after recording, which
// keeps a final save in progress while the test looks at the view.
struct SaveLog {
    QList<NetworkKit::UserProfileUpdateDTO> saves;
    std::chrono::milliseconds saveTime{0};
};

// Takes the log by value, so the log outlives the view while the coroutine sleeps. The caller's
// lambda drops the stop token, so a save that has started always completes.
QCoro::Task<> record(std::shared_ptr<SaveLog> log, NetworkKit::UserProfileUpdateDTO update) {
    log->saves << update;
    if (log->saveTime > 0ms)
        co_await kv::sleepFor(log->saveTime);
}

// A view whose model saves into `log`, with short delays. The log is shared with the save, which
// may still run after the test's view is gone.
std::unique_ptr<OnboardingFlowView> makeView(const std::shared_ptr<SaveLog>& log,
                                             QList<bool>* finished = nullptr) {
    // When a list is passed, onFinish appends its hasInterests argument to it. Only the pointer is
    // captured, so the list must outlive any finish the view runs.
    auto view = std::make_unique<OnboardingFlowView>(SessionScope::make(), [finished](bool hasInterests) {
        if (finished)
            *finished << hasInterests;
    });
    // Only the debounce is shortened. The advance delay stays at the model's default, which the
    // reduced-motion setting can change.
    view->model()->setSaveDebounce(20ms);
    view->model()->setSave([log](NetworkKit::UserProfileUpdateDTO update, std::stop_token) {
        return record(log, std::move(update));
    });
    // Gives every test the same window size, so layout and painting checks see the same geometry.
    view->resize(720, 860);
    return view;
}

// Flattens summary rows into "label: value" strings, so a whole summary can be checked with one
// QCOMPARE.
QStringList values(const QList<ReadyStep::SummaryRow>& rows) {
    QStringList out;
    for (const auto& r : rows)
        out << r.label + QStringLiteral(": ") + r.value;
    return out;
}

// Pairs are written as (category, item), while toggleInterest takes the item first. Pairs are
// applied in the order listed, so repeating a pair would toggle it back off.
OnboardingAnswers answers(std::initializer_list<std::pair<const char*, const char*>> picks) {
    OnboardingAnswers a;
    for (const auto& [category, item] : picks)
        a.toggleInterest(QString::fromUtf8(item), QString::fromUtf8(category));
    return a;
}

} // namespace

// Registers OnboardingAnswers so readyExample_data can use it as a QTest data column.
Q_DECLARE_METATYPE(OnboardingAnswers)

class OnboardingFlowViewTest : public QObject {
    Q_OBJECT

private slots:
    // Uses a fixed style, the light palette and desktop habits so rendering is the same on every
    // run. Reduced motion is forced off, so the advance delay keeps its default unless a test
    // switches it on.
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        DesignKit::installDesktopHabits();
        QApplication::setPalette(DesignKit::appPalette(false));
        DesignKit::ReducedMotion::instance().setOverrideForTesting(false);
    }
    void cleanupTestCase() { DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt); }

    void firstStepAndSkip() {
        auto log = std::make_shared<SaveLog>();
        auto view = makeView(log);
        view->show();
        QCOMPARE(view->titleLabel()->text(), QStringLiteral("What are you into?"));
        QCOMPARE(view->progressLabel()->text(), QStringLiteral("Question 1 of 5"));
        QCOMPARE(view->progressBar()->reached(), (QList<bool>{true, false, false, false, false}));
        QVERIFY(view->backButton()->isHidden());
        QVERIFY(view->skipButton()->isVisible());
        QCOMPARE(view->hintLabel()->text(),
                 QStringLiteral("Optional — but this is the one that changes the most"));
        QCOMPARE(view->primaryButton()->text(), QStringLiteral("Continue"));
        QVERIFY(view->primaryButton()->isEnabled());
        // A title that fits keeps the full large-title size once laid out.
        QTRY_COMPARE_WITH_TIMEOUT(view->titleLabel()->font().pointSizeF(), DesignKit::AppFont::largeTitle().pointSizeF(), 20000);
        QVERIFY(view->stepContent()->findChild<InterestChipsStep*>());

        // Skip jumps from the first question straight to ready, even though no question has been
        // answered.
        QTest::mouseClick(view->skipButton(), Qt::LeftButton);
        QCOMPARE(view->model()->step(), OnboardingStep::ready);
        QCOMPARE(view->progressLabel()->text(), QStringLiteral("All set"));
        QCOMPARE(view->progressBar()->reached(), QList<bool>(5, true));
        QVERIFY(view->backButton()->isVisible());
        QVERIFY(view->skipButton()->isHidden());
        QCOMPARE(view->primaryButton()->text(), QStringLiteral("Start studying"));
        QCOMPARE(view->hintLabel()->text(), QStringLiteral("Everything here is editable in Settings"));
        QVERIFY(view->stepContent()->findChild<ReadyStep*>());
        // The card keeps its own dark text, not the backdrop's white.
        QCoreApplication::processEvents();
        const QLabel* body = view->stepContent()->findChild<QLabel*>(QStringLiteral("exampleBody"));
        QCOMPARE(body->palette().color(QPalette::WindowText),
                 DesignKit::appPalette(false).color(QPalette::Text));
        // Back from ready lands on style, the fifth question, so all five progress segments stay
        // reached.
        QTest::mouseClick(view->backButton(), Qt::LeftButton);
        QCOMPARE(view->model()->step(), OnboardingStep::style);
        QCOMPARE(view->progressBar()->reached(), QList<bool>(5, true));
    }

    // "Continue" from the keyboard: the next step starts on its first answer, not on the button
    // (which the new step disables until something is picked).
    void continueFocusesTheNextStepsFirstAnswer_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("next");
        QTest::newRow("interests → level") << int(OnboardingStep::interests) << int(OnboardingStep::level);
        QTest::newRow("goals → time") << int(OnboardingStep::goals) << int(OnboardingStep::time);
    }
    // The step's primary button gets keyboard-style focus and Return is pressed on the window. The
    // new step should then move focus to its first option row. QTRY allows for focus arriving
    // after the event loop runs.
    void continueFocusesTheNextStepsFirstAnswer() {
        QFETCH(int, step);
        QFETCH(int, next);
        auto log = std::make_shared<SaveLog>();
        auto view = makeView(log);
        view->show();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->model()->go(OnboardingStep(step));
        QVERIFY(view->primaryButton()->isEnabled());
        // Tab focus reason stands in for reaching the button by keyboard navigation.
        view->primaryButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->windowHandle(), Qt::Key_Return);
        QCOMPARE(view->model()->step(), OnboardingStep(next));
        auto* rows = view->stepContent()->findChild<OptionRowsStep*>();
        QVERIFY(rows);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(rows->rows().first()), 20000);
    }

    void singleChoiceStepsNeedAPick_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("next");
        QTest::newRow("level") << int(OnboardingStep::level) << "Graduate" << int(OnboardingStep::goals);
        QTest::newRow("time") << int(OnboardingStep::time) << "deep" << int(OnboardingStep::style);
    }
    // On level and time the primary button starts disabled, with the style's disabled opacity of
    // 0.5, and four rows are shown. A click selects its row and enables the button at once, but
    // the step changes only after the pause.
    void singleChoiceStepsNeedAPick() {
        QFETCH(int, step);
        QFETCH(QString, value);
        QFETCH(int, next);
        auto log = std::make_shared<SaveLog>();
        auto view = makeView(log);
        // 40ms leaves a window in which the step can be checked before the automatic move.
        view->model()->setAdvanceDelay(40ms);
        view->show();
        view->model()->go(OnboardingStep(step));
        QCOMPARE(view->hintLabel()->text(), QStringLiteral("Click one — we move on for you"));
        QVERIFY(!view->primaryButton()->isEnabled());
        QCOMPARE(OnGradientButtonStyle::opacity(view->primaryButton()), 0.5);
        auto* rows = view->stepContent()->findChild<OptionRowsStep*>();
        QVERIFY(rows);
        QCOMPARE(rows->rows().size(), 4);
        QTest::mouseClick(rows->row(value), Qt::LeftButton);
        QVERIFY(rows->row(value)->isSelected());
        QVERIFY(view->primaryButton()->isEnabled());
        QCOMPARE(view->model()->step(), OnboardingStep(step)); // after the pause
        QTRY_COMPARE_WITH_TIMEOUT(view->model()->step(), OnboardingStep(next), 20000);
    }

    // The goals hint depends only on whether anything is picked, and it returns to "Pick at least
    // one" once both picks are undone. The 60ms wait, longer than the 20ms debounce, shows that
    // picks here never move the step.
    void goalsHintFollowsThePicks() {
        auto log = std::make_shared<SaveLog>();
        auto view = makeView(log);
        view->show();
        view->model()->go(OnboardingStep::goals);
        QVERIFY(view->primaryButton()->isEnabled());
        QCOMPARE(view->hintLabel()->text(), QStringLiteral("Pick at least one"));
        auto* rows = view->stepContent()->findChild<OptionRowsStep*>();
        QTest::mouseClick(rows->row(QStringLiteral("Pass exams")), Qt::LeftButton);
        QCOMPARE(view->hintLabel()->text(), QStringLiteral("Pick as many as you like"));
        QTest::mouseClick(rows->row(QStringLiteral("Improve grades")), Qt::LeftButton);
        QVERIFY(rows->row(QStringLiteral("Pass exams"))->isSelected());
        QVERIFY(rows->row(QStringLiteral("Improve grades"))->isSelected());
        QTest::mouseClick(rows->row(QStringLiteral("Pass exams")), Qt::LeftButton);
        QTest::mouseClick(rows->row(QStringLiteral("Improve grades")), Qt::LeftButton);
        QCOMPARE(view->hintLabel()->text(), QStringLiteral("Pick at least one"));
        QTest::qWait(60);
        QCOMPARE(view->model()->step(), OnboardingStep::goals);
    }

    // When a set is given, the set alone decides, even if it is empty. The single value counts
    // only when the set is nullopt. Thus "Graduate" with an empty set is unselected, and without a
    // set it is selected.
    void rowSelectionRule() {
        const std::optional<QString> graduate = QStringLiteral("Graduate");
        QVERIFY(!OptionRowsStep::isSelected("Graduate", graduate, QSet<QString>{}));
        QVERIFY(OptionRowsStep::isSelected("Graduate", graduate, std::nullopt));
        QVERIFY(!OptionRowsStep::isSelected("Graduate", std::nullopt, std::nullopt));
        QVERIFY(OptionRowsStep::isSelected("Pass exams", std::nullopt, QSet<QString>{"Pass exams"}));

        // On the time step the marked row follows the stored hours.
        auto log = std::make_shared<SaveLog>();
        auto view = makeView(log);
        // Band 1 is expected to show as the "steady" row, labelled "3 to 8 hours".
        view->model()->setHours(OnboardingHoursBand::all().at(1), false);
        view->model()->go(OnboardingStep::time);
        auto* rows = view->stepContent()->findChild<OptionRowsStep*>();
        QVERIFY(rows->row(QStringLiteral("steady"))->isSelected());
        QCOMPARE(rows->row(QStringLiteral("steady"))->option().label, QStringLiteral("3 to 8 hours"));
        for (const QString id : {"light", "deep", "full"})
            QVERIFY(!rows->row(id)->isSelected());
    }

    // A picked row is a white card: its texts must paint dark on it, whatever colour the backdrop
    // hands to the labels inside a button.
    void pickedRowPaintsItsTextsDark_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("value");
        QTest::newRow("level") << int(OnboardingStep::level) << QStringLiteral("Graduate");
        QTest::newRow("goals") << int(OnboardingStep::goals) << QStringLiteral("Pass exams");
        QTest::newRow("time") << int(OnboardingStep::time) << QStringLiteral("steady");
        QTest::newRow("style") << int(OnboardingStep::style) << QStringLiteral("visual");
    }
    // All four answers are stored without moving, so the picked row exists on whichever step is
    // opened. The title and detail labels are found by matching the option's texts. The detail is
    // only checked when the option has a non-empty one.
    void pickedRowPaintsItsTextsDark() {
        QFETCH(int, step);
        QFETCH(QString, value);
        auto log = std::make_shared<SaveLog>();
        auto view = makeView(log);
        OnboardingFlowModel* m = view->model();
        m->setLevel(QStringLiteral("Graduate"), false);
        m->toggleGoal(QStringLiteral("Pass exams"), false);
        m->setHours(OnboardingHoursBand::all().at(1), false);
        m->setStyle(QStringLiteral("visual"), false);
        m->go(OnboardingStep(step));
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        OptionRow* row = view->stepContent()->findChild<OptionRowsStep*>()->row(value);
        QVERIFY(row->isSelected());
        const QList<QLabel*> texts = row->findChildren<QLabel*>();
        QLabel* title = nullptr;
        QLabel* detail = nullptr;
        for (QLabel* l : texts) {
            if (l->text() == row->option().label)
                title = l;
            else if (l->text() == row->option().detail && !l->text().isEmpty())
                detail = l;
        }
        QVERIFY(title);
        // More than ten painted pixels near the given dark colour counts as readable dark text.
        QVERIFY2(kvtest::paintedPixelsNear(title, QColor(0x1c, 0x1c, 0x1e)) > 10, "the picked title is unreadable");
        if (detail)
            QVERIFY(kvtest::paintedPixelsNear(detail, DesignKit::Color::textMuted.resolve(false)) > 10);
        // An unpicked row keeps white texts on the backdrop.
        for (OptionRow* other : view->stepContent()->findChildren<OptionRow*>())
            if (!other->isSelected()) {
                for (QLabel* l : other->findChildren<QLabel*>())
                    if (l->text() == other->option().label)
                        QVERIFY(kvtest::paintedPixelsNear(l, Qt::white, Qt::black, 8) > 10);
                break;
            }
    }

    // "Formula 1" appears under both Sports and Pop Culture, and each category has its own chip. A
    // click selects only the Sports chip, stores the item under "Sports", stays on interests, and
    // produces one debounced save. A second click removes the only interest.
    void chipsBelongToTheirCategory() {
        auto log = std::make_shared<SaveLog>();
        auto view = makeView(log);
        view->show();
        auto* chips = view->stepContent()->findChild<InterestChipsStep*>();
        OnboardingChip* sports = chips->chip(QStringLiteral("Sports"), QStringLiteral("Formula 1"));
        OnboardingChip* pop = chips->chip(QStringLiteral("Pop Culture"), QStringLiteral("Formula 1"));
        QVERIFY(sports && pop);
        QTest::mouseClick(sports, Qt::LeftButton);
        QVERIFY(sports->isSelected());
        QVERIFY(!pop->isSelected());
        QCOMPARE(view->model()->answers().interests.value(QStringLiteral("Sports")),
                 QList<QString>{"Formula 1"});
        QCOMPARE(view->model()->step(), OnboardingStep::interests);
        QTRY_COMPARE_WITH_TIMEOUT(log->saves.size(), 1, 20000);
        QTest::mouseClick(sports, Qt::LeftButton);
        QVERIFY(!sports->isSelected());
        QVERIFY(!view->model()->answers().hasInterests());
        // Upper-case headers, one per category.
        QVERIFY(view->stepContent()->findChildren<QLabel*>().size() > 8);
        bool sawHeader = false;
        for (QLabel* l : view->stepContent()->findChildren<QLabel*>())
            sawHeader |= l->text() == QStringLiteral("CARTOONS & ANIME");
        QVERIFY(sawHeader);
    }

    void startStudyingSavesThenFinishes_data() {
        QTest::addColumn<bool>("pickInterest");
        QTest::newRow("with an interest") << true;
        QTest::newRow("without interests") << false;
    }
    // The 80ms save lets the test observe the in-flight state right after the press. During it the
    // model is finishing, the button is disabled, and onFinish has not been called yet. Afterwards
    // onFinish has run once with whether interests were picked, and the button is enabled again.
    void startStudyingSavesThenFinishes() {
        QFETCH(bool, pickInterest);
        auto log = std::make_shared<SaveLog>();
        log->saveTime = 80ms;
        QList<bool> finished;
        auto view = makeView(log, &finished);
        view->show();
        if (pickInterest)
            view->model()->toggleInterest(QStringLiteral("Cooking"), QStringLiteral("Hobbies"));
        // Skipping happens inside the 20ms debounce, so the interest's save is still waiting when
        // the final save starts.
        view->skip();
        QTest::mouseClick(view->primaryButton(), Qt::LeftButton);
        QVERIFY(view->model()->isFinishing());
        QVERIFY(!view->primaryButton()->isEnabled());
        QVERIFY(finished.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QCOMPARE(finished.first(), pickInterest);
        QVERIFY(view->primaryButton()->isEnabled());
        QCOMPARE(log->saves.size(), 1); // the waiting intermediate save was dropped
        QCOMPARE(log->saves.last().hasCompletedOnboarding, true);
    }

    // Two quick presses: the second finds the final save under way and does nothing.
    void doublePressFinishesOnce() {
        auto log = std::make_shared<SaveLog>();
        log->saveTime = 60ms;
        QList<bool> finished;
        auto view = makeView(log, &finished);
        view->show();
        view->skip();
        // Two direct calls and a Return key all happen within the same turn of the event loop. The
        // 60ms save keeps the first finish running while the others arrive, and no interests were
        // picked, hence false.
        view->primaryAction();
        view->primaryAction();
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(finished, QList<bool>{false}, 20000);
        QTest::qWait(200); // time for a second save to finish, were there one
        QCOMPARE(finished, QList<bool>{false});
        QCOMPARE(log->saves.size(), 1);
    }

    // A failing backend: the final save fails silently and onFinish still follows.
    void failedFinalSaveStillFinishes() {
        // This class has no per-test setup, so the test builds its own backend that answers the
        // PUT with 400.
        FakeBackend backend;
        backend.on("PUT", QStringLiteral("/api/user/profile"), Reply::json(R"({"detail":"nope"})", 400));
        const QUrl base = backend.baseUrl();
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        QList<bool> finished;
        OnboardingFlowView view(SessionScope::make(), [&finished](bool has) { finished << has; });
        // The factory is only in place while the view is built, yet the one request counted below
        // shows the final save still reaches this backend.
        setClientFactoryForTesting({});
        view.show();
        view.skip();
        view.primaryAction();
        QTRY_COMPARE_WITH_TIMEOUT(finished, QList<bool>{false}, 20000);
        // Skip leaves no answer to save, so the only PUT is the final one.
        QCOMPARE(backend.requestsTo(QStringLiteral("/api/user/profile")).size(), 1);
        QVERIFY(!view.model()->isFinishing());
    }

    // Switching reduced motion on makes the advance delay zero and switching it off restores
    // 300ms, even on a view that is already shown. A click on level then moves at once. The
    // override is set back to false at the end to match initTestCase.
    void reducedMotionSetsThePause() {
        auto log = std::make_shared<SaveLog>();
        auto view = makeView(log);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        view->show();
        QCOMPARE(view->model()->advanceDelay(), 0ms);
        view->model()->go(OnboardingStep::level);
        QTest::mouseClick(view->stepContent()->findChild<OptionRowsStep*>()->row("Graduate"), Qt::LeftButton);
        QCOMPARE(view->model()->step(), OnboardingStep::goals); // no pause
        DesignKit::ReducedMotion::instance().setOverrideForTesting(false);
        QCOMPARE(view->model()->advanceDelay(), 300ms);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        QCOMPARE(view->model()->advanceDelay(), 0ms);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(false);
    }

    // The style gives the button at least 50 pixels of height. It reports opacity 1.0 at rest and
    // 0.85 while pressed, and disabling it gives 0.5 even though it is still down, so disabled
    // wins over pressed.
    void disabledButtonDoesNotDimFurther() {
        QPushButton button(QStringLiteral("Continue"));
        OnGradientButtonStyle{}.apply(&button);
        QVERIFY(button.minimumHeight() >= 50);
        QCOMPARE(OnGradientButtonStyle::opacity(&button), 1.0);
        button.setDown(true);
        QCOMPARE(OnGradientButtonStyle::opacity(&button), 0.85);
        button.setEnabled(false);
        QCOMPARE(OnGradientButtonStyle::opacity(&button), 0.5);
    }

    // With two categories, the example comes from Hobbies, as the row name says, rather than
    // Sports. An item that has no example falls back to a "Built around" text, and empty answers
    // give the plain explanation.
    void readyExample_data() {
        QTest::addColumn<OnboardingAnswers>("answers");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("Hobbies sorts before Sports")
            << answers({{"Sports", "Basketball"}, {"Hobbies", "Cooking"}})
            << "Osmosis, explained through Cooking"
            << "A cell membrane works like a sieve over a stockpot — the broth passes, the bones stay "
               "behind.";
        QTest::newRow("basketball")
            << answers({{"Sports", "Basketball"}}) << "Osmosis, explained through Basketball"
            << "A cell membrane runs like a full-court press — it decides who gets through "
               "and who gets turned away at the line.";
        QTest::newRow("no example for Tokyo") << answers({{"Places", "Tokyo"}}) << "Built around Tokyo"
                                              << "We'll explain new ideas through Tokyo and the rest of what "
                                                 "you picked, using your own material.";
        QTest::newRow("nothing")
            << OnboardingAnswers{} << "Osmosis, explained plainly"
            << "A cell membrane lets water through but holds larger molecules back, so water "
               "moves toward the saltier side.";
    }
    // Checks both the static example and the card built from it: the title is shown upper-cased,
    // and the divider exists only when interests were picked.
    void readyExample() {
        QFETCH(OnboardingAnswers, answers);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QCOMPARE(ReadyStep::example(answers), (ReadyStep::Example{title, body}));
        ReadyStep card(answers);
        QCOMPARE(card.findChild<QLabel*>("exampleTitle")->text(), title.toUpper());
        QCOMPARE(card.findChild<QLabel*>("exampleBody")->text(), body);
        QCOMPARE(card.findChild<QWidget*>("divider") != nullptr, answers.hasInterests());
    }

    void theSecondTvShowHasAnExample() {
        const auto example = ReadyStep::example(answers({{"TV Shows", "The Office"}}));
        QCOMPARE(example.title, QStringLiteral("Osmosis, explained through The Office"));
        QVERIFY(example.body.contains(QStringLiteral("receptionist")));
    }

    // The expected summary lists Cooking, Dune, Tokyo and Paris, with the Sports picks absent. It
    // shows "Professional" as "Out of school", the two goals as phrases in reverse order, and 20
    // hours as "15 hours or more". An unknown level is shown as it is, 3 hours falls in "3 to 8
    // hours", empty answers give no rows, and the card builds one "summary:" widget per row.
    void readySummary() {
        OnboardingAnswers a = answers({{"Sports", "Basketball"},
                                       {"Sports", "Soccer"},
                                       {"Hobbies", "Cooking"},
                                       {"Places", "Tokyo"},
                                       {"Places", "Paris"},
                                       {"Movies", "Dune"}});
        a.level = QStringLiteral("Professional");
        a.goals = {QStringLiteral("Pass exams"), QStringLiteral("Improve grades")};
        a.hours = 20;
        a.style = QStringLiteral("auditory");
        QCOMPARE(values(ReadyStep::summaryRows(a)),
                 (QStringList{"Built around: Cooking · Dune · Tokyo · Paris", "Level: Out of school",
                              "Working toward: Raising my GPA · Passing a specific exam",
                              "Each week: 15 hours or more", "Learns by: Hearing it explained"}));
        OnboardingAnswers odd;
        odd.level = QStringLiteral("Sabbatical");
        odd.hours = 3;
        QCOMPARE(values(ReadyStep::summaryRows(odd)),
                 (QStringList{"Level: Sabbatical", "Each week: 3 to 8 hours"}));
        QVERIFY(ReadyStep::summaryRows(OnboardingAnswers{}).isEmpty());
        ReadyStep card(a);
        QCOMPARE(card.findChildren<QWidget*>(QRegularExpression("^summary:")).size(), 5);
    }

    // Renders every step with a full set of answers. Level and time are left unanswered when their
    // own step is rendered, so those images show no pick. Each render is expected to return two
    // images.
    void gallery() {
        auto log = std::make_shared<SaveLog>();
        const QList<std::pair<OnboardingStep, QString>> steps{
            {OnboardingStep::interests, "interests"}, {OnboardingStep::level, "level"},
            {OnboardingStep::goals, "goals"},         {OnboardingStep::time, "time"},
            {OnboardingStep::style, "style"},         {OnboardingStep::ready, "ready"}};
        for (const auto& [step, name] : steps) {
            const auto images = gallery::render(
                QStringLiteral("onboarding-") + name,
                [log, step = step] {
                    auto* view = new OnboardingFlowView(SessionScope::make(), {});
                    view->model()->setSave([log](NetworkKit::UserProfileUpdateDTO u, std::stop_token) {
                        return record(log, std::move(u));
                    });
                    OnboardingFlowModel* m = view->model();
                    m->toggleInterest(QStringLiteral("Cooking"), QStringLiteral("Hobbies"), false);
                    m->toggleInterest(QStringLiteral("Formula 1"), QStringLiteral("Sports"), false);
                    // The level step is rendered with no level picked.
                    if (step != OnboardingStep::level)
                        m->setLevel(QStringLiteral("Graduate"), false);
                    m->toggleGoal(QStringLiteral("Pass exams"), false);
                    m->toggleGoal(QStringLiteral("Improve grades"), false);
                    if (step != OnboardingStep::time)
                        m->setHours(OnboardingHoursBand::all().at(2), false);
                    m->setStyle(QStringLiteral("visual"), false);
                    m->go(step);
                    view->setFixedHeight(820);
                    return view;
                },
                640);
            QCOMPARE(images.size(), 2);
        }
    }
};

QTEST_MAIN(OnboardingFlowViewTest)
#include "tst_onboardingflowview.moc"
