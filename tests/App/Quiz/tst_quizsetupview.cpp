// The quiz setup offscreen on the fake backend: the first course and its cache status, what
// enables Start, late cache answers, the course and automatic start that notifications leave,
// the exact generation request, queued jobs with their status lines, cancelling, and failures.
#include "QuizRig.h"

#include "App/Core/SessionScope.h"
#include "App/Quiz/QuizSetupView.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "Platform/Clock.h"
#include "support/PaintedPixels.h"

#include <QApplication>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace NetworkKit;
using namespace quiztest;
using kvtest::Reply;

// Drives the quiz setup view offscreen against a fake backend. The backend answers HTTP routes
// with canned JSON, delayed replies, held requests or reply sequences, and records every request
// for later checks. init builds a fresh Rig with default routes for the course list and a cache
// status for each of the two courses, and cleanup destroys it, so each test starts from the same
// backend. Views come from makeView, whose start callback copies the course, request and response
// into started; shown then waits for the first course and status load. Most waits use QTRY with a
// 20-second limit because replies arrive through the event loop.
Q_DECLARE_METATYPE(std::optional<QuizCacheStatusResponse>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// The biology id holds a slash and a space so raw paths can show them percent-encoded; routes and
// requestsTo match on the decoded paths below.
const QString kBio = QStringLiteral("course/bio 101");
const QString kHist = QStringLiteral("course_hist");
const QString kBioStatus = QStringLiteral("/api/courses/course/bio 101/quiz/cache-status");
const QString kHistStatus = QStringLiteral("/api/courses/course_hist/quiz/cache-status");
const QString kBioGenerate = QStringLiteral("/api/courses/course/bio 101/quiz/generate");

// Records the start callback: how often it ran and the last course, request and response it was
// given.
struct Started {
    int calls = 0;
    CourseSummary course;
    GenerateQuizRequest request;
    GenerateQuizResponse response;
};
} // namespace

class TestQuizSetupView : public QObject {
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    Started started;

    std::unique_ptr<QuizSetupView> makeView() {
        auto view = std::make_unique<QuizSetupView>(
            SessionScope::make(), [this](CourseSummary c, GenerateQuizRequest r, GenerateQuizResponse q) {
                ++started.calls;
                started.course = c;
                started.request = r;
                started.response = q;
            });
        view->resize(820, 700);
        return view;
    }
    // Shows the view and waits for its first load (courses and the first status) to end.
    std::unique_ptr<QuizSetupView> shown() {
        auto view = makeView();
        view->show();
        // The bool from qWaitFor is ignored: after 20 seconds the view is returned anyway, and the
        // test's own checks then fail.
        QTest::qWaitFor([&] { return !view->isLoadingCourses() && !view->isLoadingCacheStatus(); }, 20000);
        return view;
    }

    // Every label text on screen.
    static QStringList shownTexts(const QWidget& view) {
        QStringList texts;
        // Only visible, non-empty labels count, so a hidden label holding "No courses yet" or an
        // error does not look shown.
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (label->isVisible() && !label->text().isEmpty())
                texts << label->text();
        return texts;
    }

private slots:
    void initTestCase() { DesignKit::installDesktopHabits(); }
    void init() {
        rig = std::make_unique<Rig>();
        // started is reset with the rig so a callback count never leaks from the previous test.
        started = {};
        // Default routes: a course list of two courses whose first is BIO 101, and statuses
        // reporting 4 and 2 generations left.
        rig->backend.on("GET", "/api/bootstrap", Reply::json(library()));
        rig->backend.on("GET", kBioStatus, Reply::json(cacheStatus(4)));
        rig->backend.on("GET", kHistStatus, Reply::json(cacheStatus(2)));
    }
    void cleanup() { rig.reset(); }

    void freshScreenSelectsTheFirstCourse() {
        auto view = shown();
        QCOMPARE(view->windowTitle(), QStringLiteral("Practice Test"));
        QCOMPARE(view->selectedCourseId(), std::optional<QString>(kBio));
        QCOMPARE(view->questionType(), QuizQuestionType::multipleChoice);
        QCOMPARE(view->numQuestions(), 5);
        QCOMPARE(view->difficulty(), QuizDifficulty::medium);
        QCOMPARE(view->topic(), QString());
        QCOMPARE(view->courseCombo()->currentText(), QStringLiteral("BIO 101"));
        const auto status = rig->backend.requestsTo(kBioStatus);
        QCOMPARE(status.size(), 1);
        // The course id is percent-encoded in the raw path, and the query names the current
        // question type.
        QCOMPARE(status.first().rawPath, QByteArray("/api/courses/course%2Fbio%20101/quiz/cache-status"));
        QCOMPARE(status.first().query, QStringLiteral("question_type=multiple_choice"));
        QCOMPARE(view->visibleAllowance(), QStringLiteral("4 of 5 generations left today"));
        QVERIFY(view->startButton()->isEnabled());

        // The stepper stops at 1 and 20.
        view->setNumQuestions(0);
        QCOMPARE(view->numQuestions(), 1);
        QVERIFY(!view->fewerButton()->isEnabled());
        view->setNumQuestions(25);
        QCOMPARE(view->numQuestions(), 20);
        QVERIFY(!view->moreButton()->isEnabled());

        // A question type change asks again and keeps the old status while it loads.
        rig->backend.on("GET", kBioStatus, Reply{200, cacheStatus(3), {}, 300});
        view->setQuestionType(QuizQuestionType::trueFalse);
        QVERIFY(view->isLoadingCacheStatus());
        QCOMPARE(view->visibleAllowance(), QStringLiteral("4 of 5 generations left today"));
        QTRY_COMPARE_WITH_TIMEOUT(view->visibleAllowance(), QStringLiteral("3 of 5 generations left today"),
                                  20000);
        QCOMPARE(rig->backend.requestsTo(kBioStatus).last().query,
                 QStringLiteral("question_type=true_false"));
    }

    // In the light appearance, a combo box the keyboard moved to still shows what is set in it,
    // as clearly as without the focus.
    void aFocusedComboShowsItsChoice_data() {
        QTest::addColumn<bool>("course"); // else the question type
        QTest::newRow("course") << true;
        QTest::newRow("question type") << false;
    }
    void aFocusedComboShowsItsChoice() {
        QFETCH(bool, course);
        // Forces the light palette so the text and base colours counted below are the light ones.
        QApplication::setPalette(DesignKit::appPalette(false));
        auto view = shown();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QComboBox* combo = course ? view->courseCombo() : view->questionTypeCombo();
        QVERIFY(!combo->currentText().isEmpty());
        const QColor text = combo->palette().color(QPalette::Text);
        const QColor base = combo->palette().color(QPalette::Base);
        // Counts pixels near the text colour against the base; requiring more than 15 keeps the
        // check from comparing two near-empty counts.
        const int unfocused = kvtest::paintedPixelsNear(combo, text, base);
        QVERIFY2(unfocused > 15, qPrintable(QString::number(unfocused)));
        // This attribute marks focus as coming from the keyboard, so the style draws its keyboard
        // focus look.
        view->setAttribute(Qt::WA_KeyboardFocusChange);
        combo->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(combo->hasFocus(), 20000);
        const int focused = kvtest::paintedPixelsNear(combo, text, base);
        // The focused count must keep at least four fifths of the unfocused one, e.g. 100
        // unfocused needs 80 or more.
        QVERIFY2(focused * 5 >= unfocused * 4, qPrintable(QStringLiteral("%1 of %2").arg(focused).arg(unfocused)));
    }

    void canStartRule_data() {
        QTest::addColumn<bool>("generating");
        QTest::addColumn<std::optional<QString>>("course");
        QTest::addColumn<std::optional<QuizCacheStatusResponse>>("status");
        QTest::addColumn<bool>("canStart");
        const std::optional<QString> course = QStringLiteral("c1");
        // Builds a status with the given cached and regenerate flags; the other fields stay fixed.
        const auto status = [](bool cached, bool regenerate) {
            return std::optional<QuizCacheStatusResponse>(
                QuizCacheStatusResponse{cached, regenerate, 5, 0, 5, {}});
        };
        const std::optional<QuizCacheStatusResponse> none;
        // With no status yet, Start stays allowed, and a reached limit blocks only when nothing is
        // cached. No course, or a generation under way, blocks in these rows.
        QTest::newRow("no status yet") << false << course << none << true;
        QTest::newRow("can regenerate") << false << course << status(false, true) << true;
        QTest::newRow("limit, cached quiz") << false << course << status(true, false) << true;
        QTest::newRow("limit, nothing cached") << false << course << status(false, false) << false;
        QTest::newRow("no course") << false << std::optional<QString>() << none << false;
        QTest::newRow("generating") << true << course << none << false;
    }
    void canStartRule() {
        QFETCH(bool, generating);
        QFETCH(std::optional<QString>, course);
        QFETCH(std::optional<QuizCacheStatusResponse>, status);
        QFETCH(bool, canStart);
        QCOMPARE(QuizSetupView::canStart(generating, course, status), canStart);
    }

    void dailyLimitFooterAndCachedQuiz() {
        rig->backend.on("GET", kBioStatus,
                        Reply::json(cacheStatus(0, false, false, QStringLiteral("3h 12m"))));
        rig->backend.on("GET", kHistStatus, Reply::json(cacheStatus(0, false, true)));
        auto view = shown();
        // The cooldown text sits between Unicode directional isolate marks, so it keeps its own
        // direction inside the sentence.
        QCOMPARE(view->visibleFooter(), QStringLiteral("Daily limit reached. Resets in \u20683h 12m\u2069."));
        QVERIFY(!view->showsCachedQuiz());
        QVERIFY(!view->startButton()->isEnabled());

        // The history course's status reports a cached quiz, so Start comes back although no
        // generations are left; with no cooldown text the footer is empty.
        view->setSelectedCourseId(kHist);
        QTRY_VERIFY_WITH_TIMEOUT(view->cacheStatus().has_value(), 20000);
        QVERIFY(view->showsCachedQuiz());
        QCOMPARE(view->visibleFooter(), QString()); // no cooldown text, no footer
        QVERIFY(view->startButton()->isEnabled());
    }

    // Counts below zero are impossible: they read 0.
    void impossibleAllowanceReadsZero_data() {
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("text");
        QTest::newRow("-3 of 0") << -3 << 0 << "0 of 0 generations left today";
        QTest::newRow("2 of -1") << 2 << -1 << "2 of 0 generations left today";
        QTest::newRow("both below zero") << -1 << -5 << "0 of 0 generations left today";
    }
    void impossibleAllowanceReadsZero() {
        QFETCH(int, remaining);
        QFETCH(int, max);
        // Raw JSON is used so the counts can go below zero, and each is clamped separately, e.g. 2
        // of -1 reads 2 of 0.
        QJsonObject status{{"has_cached_quiz", false},
                           {"can_regenerate", true},
                           {"daily_generations_used", 1},
                           {"daily_generations_remaining", remaining},
                           {"max_daily_generations", max}};
        rig->backend.on("GET", kBioStatus, Reply::json(QJsonDocument(status)));
        auto view = shown();
        QTEST(view->visibleAllowance(), "text");
    }

    void lateAnswerForAnotherCourseIsDropped() {
        auto view = shown();
        // A's answer is slow; B is chosen meanwhile and answers first.
        rig->backend.on("GET", kBioStatus, Reply{200, cacheStatus(0, false), {}, 400});
        // The type change starts the delayed request for the biology course, and the course change
        // follows before it answers.
        view->setQuestionType(QuizQuestionType::fillInBlank);
        view->setSelectedCourseId(kHist);
        QVERIFY(!view->cacheStatus()); // the old status goes with the course change
        QTRY_COMPARE_WITH_TIMEOUT(view->visibleAllowance(), QStringLiteral("2 of 5 generations left today"),
                                  20000);
        // Waiting for loading to end lets the late biology answer arrive; the count still reads 2,
        // not its 0, so that answer was dropped.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoadingCacheStatus(), 20000);
        QCOMPARE(view->cacheStatus()->dailyGenerationsRemaining, qint64(2));
        QVERIFY(view->startButton()->isEnabled());
    }

    void failedCourseLoadAndFailedStatus() {
        // The shown error joins the status code and the raw response body.
        rig->backend.on("GET", "/api/bootstrap", Reply::json(QByteArray(R"({"detail":"maintenance"})"), 503));
        auto view = shown();
        QCOMPARE(view->visibleMessage(),
                 QStringLiteral("Couldn't load courses: Request failed (503). {\"detail\":\"maintenance\"}"));

        rig->backend.on("GET", "/api/bootstrap", Reply::json(library()));
        // A failed status is silent: no status, no allowance and no message, with Start still
        // enabled as when no status has come yet.
        rig->backend.on("GET", kBioStatus, Reply::json(QByteArray("{}"), 500));
        auto second = shown();
        QVERIFY(!second->cacheStatus());
        QCOMPARE(second->visibleAllowance(), QString());
        QVERIFY(second->startButton()->isEnabled());
        QCOMPARE(second->visibleMessage(), QString());
    }

    void pendingCourseIsTakenMatchedOrNot() {
        // A notification selection leaves the history course pending before any view exists. The
        // view takes it, clears it and asks its status, but does not take the topic that came with
        // it.
        NotificationRouting::postDidSelect(
            NotificationRouting::Destination::quizSetup(kHist, QStringLiteral("Cells")));
        QCOMPARE(NotificationRouting::pendingQuizCourseID(), std::optional<QString>(kHist));
        auto view = shown();
        QTRY_COMPARE_WITH_TIMEOUT(view->selectedCourseId(), std::optional<QString>(kHist), 20000);
        QCOMPARE(NotificationRouting::pendingQuizCourseID(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend.requestsTo(kHistStatus).size(), 1, 20000);
        QCOMPARE(view->topic(), QString()); // the topic is not carried over

        // A pending id naming no loaded course falls back to the first course and is still
        // cleared.
        NotificationRouting::setPendingQuizCourseID(QStringLiteral("course_unknown"));
        auto other = shown();
        QCOMPARE(other->selectedCourseId(), std::optional<QString>(kBio));
        QCOMPARE(NotificationRouting::pendingQuizCourseID(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void autoStartDeepLink_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("courses");
        QTest::addColumn<int>("posts");
        QTest::addColumn<std::optional<QString>>("leftPending");
        // The auto-start link is consumed either way but posts a generation only when courses
        // exist. The plain quiz link is not taken by this view and stays pending.
        QTest::newRow("auto-start, no courses") << "quiz-auto-start" << 0 << 0 << std::optional<QString>();
        QTest::newRow("auto-start with courses") << "quiz-auto-start" << 2 << 1 << std::optional<QString>();
        QTest::newRow("quiz is left alone") << "quiz" << 2 << 0 << std::optional<QString>("quiz");
    }
    void autoStartDeepLink() {
        QFETCH(QString, link);
        QFETCH(int, courses);
        QFETCH(int, posts);
        QFETCH(std::optional<QString>, leftPending);
        rig->backend.on("GET", "/api/bootstrap", Reply::json(library(courses)));
        rig->backend.on("POST", kBioGenerate, Reply::json(quiz(3)));
        rig->manager->setPendingDeepLink(link);
        auto view = shown();
        if (posts) {
            QTRY_COMPARE_WITH_TIMEOUT(started.calls, 1, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(rig->backend.requestsTo(kBioGenerate).size(), posts, 20000);
        } else {
            QTest::qWait(50); // a generation would have been asked for by now
            QCOMPARE(rig->backend.requestsTo(kBioGenerate).size(), posts);
        }
        QCOMPARE(rig->manager->pendingDeepLink(), leftPending);
    }

    void generationRequestBody_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("body");
        // Bodies compare as exact bytes, which works because QJsonDocument writes object keys
        // sorted. A blank topic is left out and any other topic is sent trimmed.
        QTest::newRow("no topic")
            << ""
            << QByteArray(
                   R"({"difficulty":"medium","force_regenerate":false,"num_questions":5,"question_type":"multiple_choice"})");
        QTest::newRow("blank topic")
            << " \n\t "
            << QByteArray(
                   R"({"difficulty":"medium","force_regenerate":false,"num_questions":5,"question_type":"multiple_choice"})");
        QTest::newRow("trimmed topic")
            << "  cell membranes \n"
            << QByteArray(
                   R"({"difficulty":"medium","force_regenerate":false,"num_questions":5,"question_type":"multiple_choice","topic":"cell membranes"})");
    }
    void generationRequestBody() {
        QFETCH(QString, topic);
        QFETCH(QByteArray, body);
        rig->backend.on("POST", kBioGenerate, Reply::json(quiz(2)));
        auto view = shown();
        view->setTopic(topic);
        QTest::mouseClick(view->startButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(started.calls, 1, 20000);
        const auto posts = rig->backend.requestsTo(kBioGenerate);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().json().toJson(QJsonDocument::Compact), body);
        QCOMPARE(started.course.courseId, kBio);
        // The request handed to the callback carries the same trimmed topic, or none when it is
        // blank.
        QCOMPARE(started.request.topic,
                 topic.trimmed().isEmpty() ? std::nullopt : std::optional(topic.trimmed()));
        QCOMPARE(started.response.questions.size(), 2);
        // A successful start gives a success haptic and leaves the view no longer generating.
        QVERIFY(rig->hadHaptic(
            DesignKit::HapticFeedback::notification(DesignKit::HapticNotificationType::success)));
        QVERIFY(!view->isGenerating());
    }

    // Keyboard only: Tab to the course box, Space opens its list, Down, Return chooses the second
    // course and closes the list; nothing is generated (one of the day's five), the new course's
    // status is asked.
    void returnInTheOpenCourseListOnlyChooses() {
        // Both courses can generate, so any start the keys wrongly caused would be answered and
        // counted by the checks below.
        rig->backend.on("POST", kBioGenerate, Reply::json(quiz(5)));
        rig->backend.on("POST", QStringLiteral("/api/courses/course_hist/quiz/generate"), Reply::json(quiz(5)));
        auto view = shown();
        QApplication::setActiveWindow(view.get());
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QWindow* window = view->windowHandle();
        view->courseCombo()->setFocus(Qt::TabFocusReason);
        // Space on the focused combo opens its popup; the next keys go to whatever widget then has
        // focus, which is the popup's list.
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 20000);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 20000);
        QCOMPARE(view->selectedCourseId(), std::optional<QString>(kHist));
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend.requestsTo(kHistStatus).size(), 1, 20000);
        QVERIFY(!view->isGenerating()); // a start would have begun on the key itself
        QCOMPARE(started.calls, 0);
        QVERIFY(rig->backend.requestsTo(QStringLiteral("/api/courses/course_hist/quiz/generate")).isEmpty());
        QVERIFY(rig->backend.requestsTo(kBioGenerate).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void queuedJobShowsItsStatusLines() {
        // The POST answers with a queued job whose id has a space. The polls then answer queued
        // four times, processing four times, and finally complete with five questions.
        rig->backend.on(
            "POST", kBioGenerate,
            Reply::json(QByteArray(R"({"job_id":"job 7","status":"queued","job_type":"quiz_generation"})")));
        const QByteArray queued =
            R"({"job_id":"job 7","user_id":"u","job_type":"quiz_generation","status":"queued","created_at":"x"})";
        const QByteArray processing =
            R"({"job_id":"job 7","user_id":"u","job_type":"quiz_generation","status":"processing","created_at":"x"})";
        QJsonObject complete = QJsonDocument::fromJson(processing).object();
        complete["status"] = "complete";
        complete["result"] = QJsonDocument::fromJson(quiz(5)).object();
        QList<Reply> replies;
        for (int i = 0; i < 4; ++i)
            replies << Reply::json(queued);
        for (int i = 0; i < 4; ++i)
            replies << Reply::json(processing);
        replies << Reply::json(QJsonDocument(complete));
        rig->backend.onSequence("GET", "/api/jobs/job 7", replies);

        auto view = shown();
        QStringList seen;
        // Each state change logs the status line only when it differs from the last logged one,
        // giving the order of distinct lines.
        connect(view.get(), &QuizSetupView::stateChanged, this, [&] {
            const QString line = view->visibleStatusLine();
            if (!line.isEmpty() && (seen.isEmpty() || seen.last() != line))
                seen << line;
        });
        view->startGeneration();
        QTRY_COMPARE_WITH_TIMEOUT(started.calls, 1, 20000);
        // Only the first three lines are compared, so whatever shows after completion does not
        // matter.
        QCOMPARE(seen.mid(0, 3),
                 (QStringList{QStringLiteral("Generating…"), QStringLiteral("Queued… waiting in line"),
                              QStringLiteral("Writing questions…")}));
        // The job id is percent-encoded in the polled path.
        QCOMPARE(rig->backend.requestsTo("/api/jobs/job 7").first().rawPath, QByteArray("/api/jobs/job%207"));
    }

    void cancelStopsTheJobSilently() {
        rig->backend.on(
            "POST", kBioGenerate,
            Reply::json(QByteArray(R"({"job_id":"j1","status":"queued","job_type":"quiz_generation"})")));
        rig->backend.on(
            "GET", "/api/jobs/j1",
            Reply::json(QByteArray(
                R"({"job_id":"j1","user_id":"u","job_type":"q","status":"processing","created_at":"x"})")));
        // A fake monotonic clock makes elapsed time move only when now is changed.
        std::chrono::nanoseconds now{0};
        kv::MonotonicClock::setForTesting([&now] { return now; });
        auto view = shown();
        view->startGeneration();
        QTRY_COMPARE_WITH_TIMEOUT(view->visibleStatusLine(), QStringLiteral("Writing questions…"), 20000);
        // 3.4 seconds of fake time must read as 3 elapsed seconds.
        now += std::chrono::milliseconds(3400);
        QTRY_COMPARE_WITH_TIMEOUT(view->elapsedSeconds(), 3, 20000);
        // The poll under way when Cancel comes is held, so it has surely reached the backend by
        // then: a poll counted later was sent after Cancel.
        rig->backend.hold("GET", "/api/jobs/j1");
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend.heldCount("GET", "/api/jobs/j1"), 1, 20000);
        // Clearing haptics leaves only what Cancel produces: one light impact, and no error
        // message follows.
        rig->haptics.clear();
        QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isGenerating(), 20000);
        QCOMPARE(view->errorMessage(), std::nullopt);
        QCOMPARE(rig->haptics, (QList<DesignKit::HapticFeedback>{
                                   DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::light)}));
        // No poll counted during the next 250 ms shows polling stopped at Cancel.
        const qsizetype polls = rig->backend.requestsTo("/api/jobs/j1").size();
        QTest::qWait(250);
        QCOMPARE(rig->backend.requestsTo("/api/jobs/j1").size(), polls);
        QVERIFY(view->startButton()->isVisible());

        // The next start counts from 0 again.
        view->startGeneration();
        QVERIFY(view->isGenerating());
        QCOMPARE(view->elapsedSeconds(), 0);
        view->cancelGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isGenerating(), 20000);
        kv::MonotonicClock::setForTesting({});
    }

    void generationFailures_data() {
        QTest::addColumn<QByteArray>("jobStatus");
        QTest::addColumn<int>("postStatus");
        QTest::addColumn<QByteArray>("postBody");
        QTest::addColumn<QString>("message");
        // A refused POST shows its status code and body. A job that fails is reported as Request
        // failed (500) with the job's error, and a quiz with no questions has its own message.
        QTest::newRow("daily limit")
            << QByteArray() << 429
            << QByteArray(R"({"detail":"You’ve used all 5 quiz generations for today."})")
            << QStringLiteral(
                   "Couldn't generate quiz: Request failed (429). {\"detail\":\"You’ve used all 5 quiz "
                   "generations for today.\"}");
        QTest::newRow("failed job")
            << QByteArray(
                   R"({"job_id":"j2","user_id":"u","job_type":"q","status":"failed","created_at":"x","error":"Not enough material"})")
            << 200 << QByteArray(R"({"job_id":"j2","status":"queued","job_type":"quiz_generation"})")
            << QStringLiteral("Couldn't generate quiz: Request failed (500). Not enough material");
        QTest::newRow("empty quiz") << QByteArray() << 200 << quiz(0)
                                    << QStringLiteral(
                                           "Quiz came back empty. Try a different topic or course.");
    }
    void generationFailures() {
        QFETCH(QByteArray, jobStatus);
        QFETCH(int, postStatus);
        QFETCH(QByteArray, postBody);
        QFETCH(QString, message);
        // The job route is set only for the row whose POST returns a job.
        rig->backend.on("POST", kBioGenerate, Reply::json(postBody, postStatus));
        if (!jobStatus.isEmpty())
            rig->backend.on("GET", "/api/jobs/j2", Reply::json(jobStatus));
        auto view = shown();
        view->setTopic(QStringLiteral("Cells"));
        view->setDifficulty(QuizDifficulty::hard);
        view->startGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isGenerating(), 20000);
        QCOMPARE(view->visibleMessage(), message);
        QCOMPARE(started.calls, 0);
        // Start is offered again once the generation has ended, without touching the form.
        QTRY_VERIFY_WITH_TIMEOUT(view->startButton()->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(view->startButton()->isEnabled(), 20000);
        QVERIFY(rig->hadHaptic(
            DesignKit::HapticFeedback::notification(DesignKit::HapticNotificationType::error)));
        // The form keeps what the student set.
        QCOMPARE(view->topic(), QStringLiteral("Cells"));
        QCOMPARE(view->difficulty(), QuizDifficulty::hard);
        QCOMPARE(view->selectedCourseId(), std::optional<QString>(kBio));
        // A new start clears the message.
        rig->backend.on("POST", kBioGenerate, Reply::json(quiz(1)));
        QTest::mouseClick(view->startButton(), Qt::LeftButton);
        // The message is checked right after the click, without waiting, so it must clear as the
        // new start begins.
        QCOMPARE(view->visibleMessage(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(started.calls, 1, 20000);
    }

    // A course load that fails with nothing held is not an account without courses: its error
    // shows with Retry, and a load that works takes it away.
    void aFailedCourseLoadIsNeverAnEmptyAccount() {
        // A 503 with no courses held must show the error and Retry, not the empty-account text.
        rig->backend.on("GET", "/api/bootstrap", Reply::json(QByteArray(R"({"detail":"down"})"), 503));
        auto view = shown();
        const QString failure = QStringLiteral("Couldn't load courses: Request failed (503). {\"detail\":\"down\"}");
        QVERIFY(!shownTexts(*view).contains(QStringLiteral("No courses yet")));
        QVERIFY(shownTexts(*view).contains(failure));
        QCOMPARE(view->visibleMessage(), failure);
        QVERIFY(view->retryButton() && view->retryButton()->isVisible());

        rig->backend.on("GET", "/api/bootstrap", Reply::json(library()));
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoadingCourses() && !view->isLoadingCacheStatus(), 20000);
        QCOMPARE(view->courses().size(), 2);
        // After a good load, retryButton() returns null rather than a hidden button.
        QVERIFY(!view->retryButton());
        QVERIFY(!shownTexts(*view).contains(failure));
        QCOMPARE(view->visibleMessage(), QString());
        QVERIFY(view->startButton()->isVisible() && view->startButton()->isEnabled());
    }

    void noCourses() {
        // An account with no courses shows the empty text, hides Start, selects nothing and asks
        // no cache status.
        rig->backend.on("GET", "/api/bootstrap", Reply::json(library(0)));
        auto view = shown();
        QVERIFY(shownTexts(*view).contains(QStringLiteral("No courses yet")));
        QVERIFY(!view->retryButton());
        QVERIFY(!view->startButton()->isVisible());
        QVERIFY(!view->canStart());
        QCOMPARE(view->selectedCourseId(), std::nullopt);
        QVERIFY(rig->backend.requestsTo(kBioStatus).isEmpty());
    }
};

QTEST_MAIN(TestQuizSetupView)
#include "tst_quizsetupview.moc"
