// The runner and the flow around it, offscreen: answering and moving between questions, the
// answer format, one finish per run, fresh attempt ids, retake and cancel, and the monotonic
// elapsed time.
#include "QuizRig.h"

#include "App/Core/SessionScope.h"
#include "App/Quiz/QuizOptionRow.h"
#include "App/Quiz/QuizResultView.h"
#include "App/Quiz/QuizRunnerView.h"
#include "App/Quiz/QuizSetupView.h"
#include "App/Quiz/QuizView.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/NavigationStack.h"
#include "Platform/Clock.h"
#include "support/HeldKeyInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace NetworkKit;
using namespace quiztest;
using kvtest::Reply;

namespace {

// Three questions at medium difficulty, which gives the header its "Medium difficulty". The count
// need not match the response passed with it.
GenerateQuizRequest request(QuizQuestionType type) {
    GenerateQuizRequest r;
    r.numQuestions = 3;
    r.questionType = type;
    r.difficulty = QuizDifficulty::medium;
    return r;
}

// Every question marks index 1 as correct. True/false tests pass three options to show that only
// two rows are drawn.
GenerateQuizResponse response(int count, QStringList options = {"Alpha", "Beta", "Gamma", "Delta"}) {
    GenerateQuizResponse q;
    for (int i = 0; i < count; ++i)
        q.questions << QuizQuestion(QStringLiteral("Question %1").arg(i + 1), options, 1, {}, std::nullopt);
    return q;
}

// This id differs from `library()`'s "course/bio 101". Passing an empty QString tests the fallback
// to the id as title.
CourseSummary course(std::optional<QString> name = QStringLiteral("BIO 101")) {
    return CourseSummary{QStringLiteral("course_bio"), std::move(name), std::nullopt};
}

// Holds the last finish callback's arguments. `elapsed` stays -1 if the runner never finished.
struct Finished {
    int calls = 0;
    QStringList answers;
    double elapsed = -1;
};

} // namespace

// A new Rig is made in `init` and dropped in `cleanup`, so routes, hooks and recordings never
// carry over between tests.
class TestQuizFlow : public QObject {
    Q_OBJECT

    std::unique_ptr<Rig> rig;

    // The finish callback writes through a reference to `finished`, so `finished` must outlive the
    // view. Callers declare it first, so it is destroyed after the view. A null `cancels` makes
    // cancelling a no-op.
    std::unique_ptr<QuizRunnerView> runner(QuizQuestionType type, GenerateQuizResponse quiz,
                                           Finished& finished, int* cancels = nullptr,
                                           CourseSummary c = course()) {
        auto view = std::make_unique<QuizRunnerView>(
            c, request(type), std::move(quiz),
            [&finished](QStringList answers, double elapsed) {
                ++finished.calls;
                finished.answers = answers;
                finished.elapsed = elapsed;
            },
            [cancels] {
                if (cancels)
                    ++*cancels;
            });
        view->resize(800, 600);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        return view;
    }

private slots:
    void initTestCase() {
        // Done once for the whole test case, not per test.
        DesignKit::installDesktopHabits();
        // Key events played here come as an X server sends them (support/HeldKeyInput.h).
        DesignKit::setKeyPlatformForTesting(DesignKit::KeyPlatform::x11);
    }
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() {
        // Reset before the Rig is dropped, since `elapsedTimeIgnoresTheWallClock` installs a fake
        // monotonic clock.
        kv::MonotonicClock::setForTesting({});
        rig.reset();
    }

    void choicesMoveForwardOnlyWhenAnswered() {
        Finished finished;
        auto view = runner(QuizQuestionType::multipleChoice, response(3), finished);
        QCOMPARE(view->windowTitle(), QStringLiteral("BIO 101"));
        QCOMPARE(view->headerText(), QStringLiteral("Question 1 of 3, Medium difficulty"));
        QCOMPARE(view->optionRows().size(), 4);
        QVERIFY(!view->previousButton()->isEnabled());
        QVERIFY(!view->forwardButton()->isEnabled());
        QCOMPARE(view->forwardButton()->text(), QStringLiteral("Next"));

        // The stored answer is the option's index as text, so row 3 gives "3".
        QTest::mouseClick(view->optionRows().at(3), Qt::LeftButton);
        QCOMPARE(view->currentAnswer(), QStringLiteral("3"));
        QVERIFY(view->optionRows().at(3)->isSelected());
        QVERIFY(rig->hadHaptic(DesignKit::HapticFeedback::selection()));
        // Choosing the selected row again keeps it; another replaces it.
        QTest::mouseClick(view->optionRows().at(3), Qt::LeftButton);
        QVERIFY(view->optionRows().at(3)->isSelected());
        QTest::mouseClick(view->optionRows().at(0), Qt::LeftButton);
        QCOMPARE(view->currentAnswer(), QStringLiteral("0"));
        QVERIFY(!view->optionRows().at(3)->isSelected());
        QVERIFY(view->forwardButton()->isEnabled());

        // The next question is unanswered, so forward is disabled again.
        view->goForward();
        QCOMPARE(view->currentIndex(), 1);
        QVERIFY(!view->forwardButton()->isEnabled());
        view->goBack();
        QCOMPARE(view->currentIndex(), 0);
        QVERIFY(view->optionRows().at(0)->isSelected()); // the stored answer is shown again
        view->goForward();
        // Question 2 is answered with index 2. The next `goForward` reaches question 3, whose
        // button reads "Finish quiz".
        view->choose(2);
        view->goForward();
        QCOMPARE(view->forwardButton()->text(), QStringLiteral("Finish quiz"));
        QCOMPARE(view->forwardButton()->accessibleDescription(),
                 QStringLiteral("Submits your quiz and shows your score."));
        view->choose(1);
        view->goForward();
        view->goForward(); // a second click gives no second finish
        QCOMPARE(finished.calls, 1);
        // One answer per question, in order.
        QCOMPARE(finished.answers, (QStringList{"0", "2", "1"}));
    }

    // Keyboard only: Space chooses the focused option, Return then moves on (the visible Next or
    // Finish button is the default); Return with no answer does nothing.
    void returnMovesOnOnceAnswered() {
        Finished finished;
        auto view = runner(QuizQuestionType::multipleChoice, response(2), finished);
        // Key events sent to the window handle reach the focused widget only while the window is
        // active.
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWindow* window = view->windowHandle();
        view->optionRows().at(1)->setFocus(Qt::TabFocusReason);
        // No answer is chosen yet, so Return leaves the view on question 0.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(view->currentIndex(), 0);
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(view->currentAnswer(), QStringLiteral("1"));
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(view->currentIndex(), 1);
        QCOMPARE(view->forwardButton()->text(), QStringLiteral("Finish quiz"));
        view->choose(0);
        // Keypad Enter acts as Return.
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier); // finished already
        QCOMPARE(finished.calls, 1);
        QCOMPARE(finished.answers, (QStringList{"1", "0"}));
    }

    // Return on a focused button presses that button: "Previous" goes back, also on the last
    // question (where the old Return finished the quiz); focus on an answer or on nothing moves on.
    void returnOnTheFocusedControl_data() {
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("focus"); // previous, next, answer or none
        // Counted from index 1. In the two-question rows, index 1 is the last question, so moving
        // on there finishes instead, which gives `finishes = 1` with the index unchanged.
        QTest::addColumn<int>("index");     // the question shown after Return (from the second)
        QTest::addColumn<int>("finishes");
        QTest::newRow("Previous, middle question") << 3 << "previous" << 0 << 0;
        QTest::newRow("Previous, last question") << 2 << "previous" << 0 << 0;
        QTest::newRow("Next") << 3 << "next" << 2 << 0;
        QTest::newRow("Finish quiz") << 2 << "next" << 1 << 1;
        QTest::newRow("an answer") << 3 << "answer" << 2 << 0;
        QTest::newRow("an answer, last question") << 2 << "answer" << 1 << 1;
        QTest::newRow("nothing") << 3 << "none" << 2 << 0;
    }
    void returnOnTheFocusedControl() {
        QFETCH(int, questions);
        QFETCH(QString, focus);
        QFETCH(int, index);
        QFETCH(int, finishes);
        Finished finished;
        auto view = runner(QuizQuestionType::multipleChoice, response(questions), finished);
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Answers question 0, moves to question 1 and answers it, so forward is enabled before
        // Return.
        view->choose(0);
        view->goForward();
        view->choose(2);
        QCOMPARE(view->currentIndex(), 1);
        if (focus == u"previous")
            view->previousButton()->setFocus(Qt::TabFocusReason);
        else if (focus == u"next")
            view->forwardButton()->setFocus(Qt::TabFocusReason);
        else if (focus == u"answer")
            view->optionRows().at(2)->setFocus(Qt::TabFocusReason);
        else if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        QTest::keyClick(view->windowHandle(), Qt::Key_Return);
        QCOMPARE(view->currentIndex(), index);
        QCOMPARE(finished.calls, finishes);
    }

    // A held Return moves on once, however the window system sends its repeats (here through
    // questions answered before, where nothing else would stop it); a new press moves on again.
    void aHeldReturnMovesOnOnce_data() {
        QTest::addColumn<QString>("focus"); // answer or none
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("index");
        QTest::newRow("on an answer, held 1 s") << "answer" << kvtest::heldKeyScript(1000) << 1;
        QTest::newRow("on nothing, held 1 s") << "none" << kvtest::heldKeyScript(1000) << 1;
        QTest::newRow("held, released, pressed again")
            << "answer" << kvtest::heldKeyScript(1000) + QStringList{"P 1200", "R 1300"} << 2;
    }
    void aHeldReturnMovesOnOnce() {
        QFETCH(QString, focus);
        QFETCH(QStringList, script);
        QFETCH(int, index);
        Finished finished;
        auto view = runner(QuizQuestionType::multipleChoice, response(3), finished);
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Answers question i for i = 0..2 and moves forward only after the first two. The view
        // ends on the last question with every answer stored and no finish.
        for (int i = 0; i < 3; ++i) {
            view->choose(i);
            if (i < 2)
                view->goForward();
        }
        view->goBack();
        view->goBack();
        QCOMPARE(view->currentIndex(), 0);
        if (focus == u"answer")
            view->optionRows().at(0)->setFocus(Qt::TabFocusReason);
        else if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        // Static, so it keeps growing across data rows; each row's script starts later than any
        // earlier row's.
        static quint64 start = 0;
        start += 1'000'000;
        kvtest::playKeyScript(view->windowHandle(), Qt::Key_Return, kvtest::kReturnKeyCode, start, script);
        QCOMPARE(view->currentIndex(), index);
        // Even the extra press in the third row stops at index 2, short of the finish.
        QCOMPARE(finished.calls, 0);
    }

    // After Next (by click or by key) the new question starts on its first answer, and Tab from
    // there stops only on what the student sees: the other answers, then Previous, and round.
    void aNewQuestionStartsOnItsFirstAnswer() {
        Finished finished;
        auto view = runner(QuizQuestionType::multipleChoice, response(3), finished);
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWindow* window = view->windowHandle();
        view->optionRows().at(1)->setFocus(Qt::TabFocusReason);
        // Space chooses "Beta" on question 0. Return on the focused forward button then moves on.
        QTest::keyClick(window, Qt::Key_Space);
        view->forwardButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(view->currentIndex(), 1);
        // Polled, because focus may land on the first answer only after the switch.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view->optionRows().at(0), 20000);
        QStringList stops;
        // Five Tabs from "Alpha" go round once. "Next" is skipped because question 1 is
        // unanswered, so its button is disabled.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                stops << button->text();
            else
                stops << (w ? QString::fromLatin1(w->metaObject()->className()) : QStringLiteral("nothing"));
        }
        QCOMPARE(stops, (QStringList{"Beta", "Gamma", "Delta", "Previous", "Alpha"})); // Next waits for an answer
        // Previous keeps the focus while there is a question before it.
        view->choose(0);
        view->goForward();
        view->previousButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(view->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), view->previousButton());
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(view->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), view->optionRows().at(0));
    }

    // In a window with other controls made before the runner (the sidebar), Tab from the last
    // answer goes straight on to the runner's buttons that can act, not round the window first.
    void tabFromTheLastAnswerGoesToTheButtons_data() {
        QTest::addColumn<int>("question");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("after"); // the stops after the last answer
        QTest::newRow("first question, answered") << 0 << true << QStringList{"Next"};
        QTest::newRow("second question, not answered yet") << 1 << false << QStringList{"Previous"};
        QTest::newRow("second question, answered") << 1 << true << QStringList{"Previous", "Next"};
    }
    void tabFromTheLastAnswerGoesToTheButtons() {
        QFETCH(int, question);
        QFETCH(bool, answered);
        QFETCH(QStringList, after);
        Finished finished;
        QWidget window;
        auto* row = new QHBoxLayout(&window);
        // Added to the layout before the runner, so it comes earlier in the window's focus chain.
        auto* sidebar = new QListWidget;
        sidebar->addItems({QStringLiteral("Study"), QStringLiteral("Quiz")});
        row->addWidget(sidebar);
        auto* view = new QuizRunnerView(
            course(), request(QuizQuestionType::multipleChoice), response(3),
            [&finished](QStringList, double) { ++finished.calls; }, [] {});
        // The layout reparents the runner to `window`, which deletes it.
        row->addWidget(view, 1);
        window.resize(900, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Reaches question `question` by answering 0 and moving on each time.
        for (int i = 0; i < question; ++i) {
            view->choose(0);
            view->goForward();
        }
        if (answered)
            view->choose(1);
        // `constLast` is the last answer row, "Delta".
        view->optionRows().constLast()->setFocus(Qt::TabFocusReason);
        QStringList stops;
        // One Tab per expected stop, so extra stops beyond those listed are not checked.
        for (qsizetype i = 0; i < after.size(); ++i) {
            QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            auto* button = qobject_cast<QAbstractButton*>(w);
            stops << (button ? button->text()
                      : w    ? QString::fromLatin1(w->metaObject()->className())
                             : QStringLiteral("nothing"));
        }
        QCOMPARE(stops, after);
    }

    void trueFalseShowsTrueOverFalse() {
        Finished finished;
        // Three options are supplied, but a true/false question always draws exactly two rows,
        // True and False.
        auto view = runner(QuizQuestionType::trueFalse, response(1, {"Yes", "No", "Maybe"}), finished);
        QCOMPARE(view->optionRows().size(), 2);
        QCOMPARE(view->optionRows().at(0)->text(), QStringLiteral("True"));
        QCOMPARE(view->optionRows().at(1)->text(), QStringLiteral("False"));
        QCOMPARE(view->forwardButton()->text(), QStringLiteral("Finish quiz")); // one question
        QTest::mouseClick(view->optionRows().at(1), Qt::LeftButton);
        QCOMPARE(view->currentAnswer(), QStringLiteral("1"));
    }

    void typedAnswersAreKeptAsTyped() {
        Finished finished;
        auto view = runner(QuizQuestionType::fillInBlank, response(2), finished, nullptr, course(QString()));
        QCOMPARE(view->windowTitle(), QStringLiteral("course_bio")); // an empty name shows the id
        QVERIFY(view->answerField());
        QCOMPARE(view->answerField()->placeholderText(), QStringLiteral("Type your answer"));
        QVERIFY(!view->forwardButton()->isEnabled());
        // The leading space is kept, so answers are not trimmed.
        QTest::keyClicks(view->answerField(), QStringLiteral(" x"));
        QCOMPARE(view->currentAnswer(), QStringLiteral(" x"));
        QVERIFY(view->forwardButton()->isEnabled());
        // The two Backspaces remove "x" and then the space, leaving an empty answer.
        QTest::keyClick(view->answerField(), Qt::Key_Backspace);
        QTest::keyClick(view->answerField(), Qt::Key_Backspace);
        QCOMPARE(view->currentAnswer(), QString());
        QVERIFY(!view->forwardButton()->isEnabled());
        // The trailing space is checked to still be present on the way back.
        QTest::keyClicks(view->answerField(), QStringLiteral("Mitochondria "));
        QTest::keyClick(view->answerField(), Qt::Key_Return); // Return moves on, as Next does
        QCOMPARE(view->currentIndex(), 1);
        // Each question's field starts empty.
        QCOMPARE(view->answerField()->text(), QString());
        QTest::keyClick(view->answerField(), Qt::Key_Return); // nothing typed: Return waits
        QCOMPARE(view->currentIndex(), 1);
        view->goBack();
        QCOMPARE(view->answerField()->text(), QStringLiteral("Mitochondria "));
    }

    // A question the student cannot answer (multiple choice without options) says so and is
    // passed with an empty answer, so the quiz can always be finished.
    void questionWithoutOptionsIsPassedUnanswered_data() {
        // The enum is stored as int and cast back with `QuizQuestionType(type)`.
        QTest::addColumn<int>("type");
        QTest::addColumn<QList<QStringList>>("options"); // per question
        QTest::addColumn<QStringList>("picks");          // per question: an option to choose, or "" to pass
        QTest::addColumn<QStringList>("answers");
        const QStringList ab{"A", "B"};
        QTest::newRow("the only question")
            << int(QuizQuestionType::multipleChoice) << QList<QStringList>{QStringList{}} << QStringList{""}
            << QStringList{""};
        QTest::newRow("between two answerable ones")
            << int(QuizQuestionType::multipleChoice) << QList<QStringList>{ab, {}, ab}
            << QStringList{"0", "", "1"} << QStringList{"0", "", "1"};
        QTest::newRow("the last question")
            << int(QuizQuestionType::multipleChoice) << QList<QStringList>{ab, {}} << QStringList{"1", ""}
            << QStringList{"1", ""};
        QTest::newRow("true/false brings its own choices")
            << int(QuizQuestionType::trueFalse) << QList<QStringList>{QStringList{}} << QStringList{"1"}
            << QStringList{"1"};
    }
    void questionWithoutOptionsIsPassedUnanswered() {
        QFETCH(int, type);
        QFETCH(QList<QStringList>, options);
        QFETCH(QStringList, picks);
        QFETCH(QStringList, answers);
        GenerateQuizResponse quiz;
        // Each question gets the options listed for it, with correct index 1 even when there are
        // none.
        for (qsizetype i = 0; i < options.size(); ++i)
            quiz.questions << QuizQuestion(QStringLiteral("Question %1").arg(i + 1), options.at(i), 1, {},
                                           std::nullopt);
        Finished finished;
        int cancels = 0;
        auto view = runner(QuizQuestionType(type), quiz, finished, &cancels);
        for (qsizetype i = 0; i < picks.size(); ++i) {
            QCOMPARE(view->currentIndex(), int(i));
            const bool passes = picks.at(i).isEmpty();
            // For each question, the notice and an empty option list go together, and only on a
            // question that is passed.
            QCOMPARE(view->unanswerableNotice()->isVisible(), passes);
            QCOMPARE(view->optionRows().isEmpty(), passes);
            // Nothing to pick: the way on is open at once; otherwise only after a choice.
            QCOMPARE(view->forwardButton()->isEnabled(), passes);
            if (!passes)
                QTest::mouseClick(view->optionRows().at(picks.at(i).toInt()), Qt::LeftButton);
            QVERIFY(view->forwardButton()->isEnabled());
            // On the last question this click finishes the quiz.
            QTest::mouseClick(view->forwardButton(), Qt::LeftButton);
        }
        QCOMPARE(finished.calls, 1);
        QCOMPARE(finished.answers, answers);
        // Passing a question never counts as a cancel.
        QCOMPARE(cancels, 0);
    }

    void elapsedTimeIgnoresTheWallClock() {
        std::chrono::nanoseconds now = std::chrono::seconds(100);
        // The monotonic clock is frozen at 100 s and moves only when `now` is changed; the wall
        // clock is frozen at a single instant.
        kv::MonotonicClock::setForTesting([&now] { return now; });
        kv::Clock::setForTesting([] { return QDateTime(QDate(2020, 1, 1), QTime(0, 0)); });
        Finished finished;
        auto view = runner(QuizQuestionType::trueFalse, response(1), finished);
        // 12500 ms advance gives exactly 12.5 s. The wall clock never moves, so the time can only
        // come from the monotonic clock.
        now += std::chrono::milliseconds(12500);
        view->choose(0);
        view->goForward();
        // Only the wall clock is reset here; `cleanup` resets the monotonic clock.
        kv::Clock::setForTesting({});
        QCOMPARE(finished.elapsed, 12.5);
    }

    void flowThroughTheThreePhases() {
        // One course, "course/bio 101" named "BIO 101". Its routes below use the raw id with the
        // slash and space in the path.
        rig->backend.on("GET", "/api/bootstrap", Reply::json(library(1)));
        rig->backend.on("GET", "/api/courses/course/bio 101/quiz/cache-status", Reply::json(cacheStatus(4)));
        // Two questions, each correct at index 1.
        rig->backend.on("POST", "/api/courses/course/bio 101/quiz/generate", Reply::json(quiz(2)));
        rig->backend.on("POST", "/api/quiz-scores", Reply::json(QByteArray(R"({"status":"saved"})")));
        rig->backend.on("POST", "/api/gamification/quiz/complete",
                        Reply::json(QByteArray(R"({"xp_awarded":20})")));

        DesignKit::NavigationStack stack(new QuizView(SessionScope::make()));
        auto* flow = static_cast<QuizView*>(stack.root());
        stack.resize(900, 700);
        stack.show();
        QCOMPARE(flow->phaseNumber(), 0);
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("Practice Test"));
        auto* setup = qobject_cast<QuizSetupView*>(flow->child());
        QVERIFY(setup);
        // Waits until the course list and its cache status have loaded.
        QTRY_VERIFY_WITH_TIMEOUT(setup->canStart(), 20000);
        setup->startGeneration();
        QTRY_COMPARE_WITH_TIMEOUT(flow->phaseNumber(), 1, 20000);
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("BIO 101"));

        // First run: finish it; the result carries an upper-case attempt id.
        auto* run = qobject_cast<QuizRunnerView*>(flow->child());
        QVERIFY(run);
        // The cancel button lives in the stack's bar, not inside the runner.
        QVERIFY(stack.bar()->isAncestorOf(run->cancelButton())); // the bar's leading item
        QCOMPARE(stack.focusWidget(), run->optionRows().at(0));  // the run starts on its first answer
        // Index 1 is correct on both questions, which gives the "2 out of 2 correct" below.
        run->choose(1);
        run->goForward();
        run->choose(1);
        run->goForward();
        QCOMPARE(flow->phaseNumber(), 2);
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("Result"));
        auto* result = qobject_cast<QuizResultView*>(flow->child());
        QVERIFY(result);
        const QString firstAttempt = result->attemptId();
        // An upper-case hexadecimal UUID in the 8-4-4-4-12 grouping.
        QVERIFY(QRegularExpression(
                    QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(firstAttempt)
                    .hasMatch());
        QCOMPARE(result->scoreLine(), QStringLiteral("2 out of 2 correct"));
        // A finish sent while the result is shown is ignored, and the child stays the same.
        flow->onFinish({"0", "0"}, 1); // only the running phase takes a finish
        QCOMPARE(flow->child(), result);

        // Retake: question 1 of the same quiz, nothing chosen; its result gets a new attempt id.
        result->retakeButton()->click();
        QCOMPARE(flow->phaseNumber(), 1);
        run = qobject_cast<QuizRunnerView*>(flow->child());
        QCOMPARE(run->currentIndex(), 0);
        QCOMPARE(run->answers(), (QStringList{"", ""}));
        QCOMPARE(run->questionText(), QStringLiteral("Question number 1?"));
        run->choose(0);
        run->goForward();
        run->choose(0);
        run->goForward();
        result = qobject_cast<QuizResultView*>(flow->child());
        QVERIFY(result->attemptId() != firstAttempt);
        // One completion request per finished run: the first and the retake.
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend.requestsTo("/api/gamification/quiz/complete").size(), 2, 20000);

        // New quiz: back to a fresh setup; cancel from a run goes there too, without a request.
        result->newQuizButton()->click();
        QCOMPARE(flow->phaseNumber(), 0);
        setup = qobject_cast<QuizSetupView*>(flow->child());
        QTRY_VERIFY_WITH_TIMEOUT(setup->canStart(), 20000);
        // The new setup starts at its default of 5 questions, not at the previous run's count.
        QCOMPARE(setup->numQuestions(), 5);
        setup->startGeneration();
        QTRY_COMPARE_WITH_TIMEOUT(flow->phaseNumber(), 1, 20000);
        // Requests are counted before the cancel. Everything after that count must be a GET, so
        // cancelling posts nothing.
        const qsizetype requests = rig->backend.requests().size();
        run = qobject_cast<QuizRunnerView*>(flow->child());
        run->cancelButton()->click();
        QCOMPARE(flow->phaseNumber(), 0);
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("Practice Test"));
        QTRY_VERIFY_WITH_TIMEOUT(rig->backend.requests().size() > requests, 20000); // only the new setup's own loads
        for (qsizetype i = requests; i < rig->backend.requests().size(); ++i)
            QCOMPARE(rig->backend.requests().at(i).method, QByteArray("GET"));
        // Waits until no request is pending, so a late reply can't reach the next test's Rig.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void phaseChangesSlideUnlessMotionIsReduced() {
        // Turns animation on for this test only. The Rig's destructor clears the override
        // afterwards.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(false);
        rig->backend.on("GET", "/api/bootstrap", Reply::json(library(1)));
        QuizView flow(SessionScope::make());
        flow.resize(900, 700);
        flow.show();
        // Becomes null once the old setup is deleted, which the last wait relies on.
        QPointer<QWidget> setup = flow.child();
        // Starts the run directly, with no generation request.
        flow.onStart(course(), request(QuizQuestionType::trueFalse), response(1));
        QVERIFY(flow.isTransitioning());
        QVERIFY(setup);                 // still fading out
        // The incoming child starts offset toward the trailing edge.
        QVERIFY(flow.child()->x() > 0); // coming in from the trailing edge
        QTRY_VERIFY_WITH_TIMEOUT(!flow.isTransitioning(), 20000);
        // When the slide ends, the new child fills the flow.
        QCOMPARE(flow.child()->geometry(), flow.rect());
        QTRY_VERIFY_WITH_TIMEOUT(!setup, 20000);

        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        // After `onStart` the child is the runner, so the cast holds. Cancelling with motion
        // reduced swaps the view at once.
        static_cast<QuizRunnerView*>(flow.child())->cancel();
        QVERIFY(!flow.isTransitioning());
        QCOMPARE(flow.child()->geometry(), flow.rect());
    }
};

QTEST_MAIN(TestQuizFlow)
#include "tst_quizflow.moc"
