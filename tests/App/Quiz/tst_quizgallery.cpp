// Pictures of the quiz screens in the light and dark palettes (under $KV_TEST_OUTPUT/gallery), for
// a person to look at: the setup form with its allowance, a generation in progress, the daily
// limit, the runner with a chosen option and a typed answer, and the result with its rewards.
#include "QuizRig.h"

#include "App/Core/SessionScope.h"
#include "App/Quiz/QuizResultView.h"
#include "App/Quiz/QuizRunnerView.h"
#include "App/Quiz/QuizSetupView.h"
#include "DesignKit/Gallery.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleFactory>
#include <QtTest>

using namespace NetworkKit;
using namespace quiztest;
using kvtest::Reply;

namespace {
// Renders the quiz screens into pictures through gallery::render, against a fake backend that a
// fresh Rig supplies for each test and that init seeds with a bootstrap route and two cache-status
// routes. Each render takes a factory that builds the view. Where a picture needs a state that
// only the network reaches, it also takes a callback that waits up to 20 s for that state. A test
// that needs different data registers its own route for the same method and path before rendering.
// The helpers in the anonymous namespace supply sample questions, a five-question request and one
// course.
GenerateQuizResponse sample(int count) {
    GenerateQuizResponse q;
    const QStringList texts{
        QStringLiteral("Which structure forms the basic framework of the plasma membrane?"),
        QStringLiteral("Osmosis is the diffusion of…"), QStringLiteral("A hypertonic solution…")};
    // The questions cycle through the three texts, so sample(5) uses texts 0, 1, 2, 0, 1, each
    // with the same four options.
    for (int i = 0; i < count; ++i)
        q.questions << QuizQuestion(
            texts.value(i % texts.size()),
            {"A protein lattice", "A phospholipid bilayer", "A cellulose wall", "A layer of cholesterol"}, 1,
            {"phospholipid bilayer"}, std::nullopt);
    return q;
}
GenerateQuizRequest request(QuizQuestionType type) {
    GenerateQuizRequest r;
    r.questionType = type;
    r.numQuestions = 5;
    return r;
}
const CourseSummary kCourse{QStringLiteral("course_bio101"), QStringLiteral("BIO 101 · Cell Biology"),
                            std::nullopt};
} // namespace

class TestQuizGallery : public QObject {
    Q_OBJECT
    std::unique_ptr<Rig> rig;

    // Each call builds a new setup view with a callback that ignores its three arguments, so
    // starting a quiz leads nowhere; the minimum height is 640 for the picture.
    QuizSetupView* setup() {
        auto* view = new QuizSetupView(SessionScope::make(), [](auto, auto, auto) {});
        view->setMinimumHeight(640);
        return view;
    }
    // Only for widgets made by setup(), since the static_cast assumes a QuizSetupView. It waits
    // until both course and cache-status loading have ended, up to 20 s. The wait's result is not
    // checked, so a timeout still yields a picture.
    static void waitLoaded(QWidget* w) {
        auto* view = static_cast<QuizSetupView*>(w);
        QTest::qWaitFor([view] { return !view->isLoadingCourses() && !view->isLoadingCacheStatus(); }, 20000);
    }

private slots:
    // One built-in style for every run, so the pictures do not depend on the platform's native
    // style.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
    void init() {
        rig = std::make_unique<Rig>();
        rig->backend.on("GET", "/api/bootstrap", Reply::json(library()));
        rig->backend.on("GET", "/api/courses/course/bio 101/quiz/cache-status",
                        Reply::json(cacheStatus(4, true, true)));
        // This is the status that setupDailyLimit reaches by selecting course_hist.
        rig->backend.on("GET", "/api/courses/course_hist/quiz/cache-status",
                        Reply::json(cacheStatus(0, false, false, QStringLiteral("6h 41m"))));
    }
    void cleanup() { rig.reset(); }

    void setupForm() {
        const auto images = gallery::render(
            QStringLiteral("quiz-setup"), [this] { return setup(); }, 860, waitLoaded);
        // Only the first returned image is checked for being non-null.
        QVERIFY(!images.first().isNull());
    }

    // The question type chosen with the keyboard: the focused combo box still shows its choice.
    void setupFocusedCombo() {
        const auto images = gallery::render(
            QStringLiteral("quiz-setup-focused-combo"), [this] { return setup(); }, 860, [](QWidget* w) {
                waitLoaded(w);
                auto* view = static_cast<QuizSetupView*>(w);
                // With this attribute set on the window, focus counts as moved by the keyboard, so
                // the combo box draws its focus indication along with its choice.
                view->window()->setAttribute(Qt::WA_KeyboardFocusChange);
                view->questionTypeCombo()->setFocus(Qt::TabFocusReason);
            });
        QVERIFY(!images.first().isNull());
    }

    void setupGenerating() {
        // Generation returns job "j" as queued.
        rig->backend.on("POST", "/api/courses/course/bio 101/quiz/generate",
                        Reply::json(QByteArray(R"({"job_id":"j","status":"queued","job_type":"quiz"})")));
        // The job poll always answers "processing", so the job never finishes and the picture
        // keeps the in-progress state.
        rig->backend.on(
            "GET", "/api/jobs/j",
            Reply::json(QByteArray(
                R"({"job_id":"j","user_id":"u","job_type":"q","status":"processing","created_at":"x"})")));
        gallery::render(
            QStringLiteral("quiz-setup-generating"), [this] { return setup(); }, 860,
            [](QWidget* w) {
                waitLoaded(w);
                auto* view = static_cast<QuizSetupView*>(w);
                view->startGeneration();
                // Waits until the first poll has produced a job status.
                QTest::qWaitFor([view] { return view->jobStatus().has_value(); }, 20000);
            });
    }

    void setupDailyLimit() {
        gallery::render(
            QStringLiteral("quiz-setup-limit"), [this] { return setup(); }, 860,
            [](QWidget* w) {
                waitLoaded(w);
                auto* view = static_cast<QuizSetupView*>(w);
                view->setSelectedCourseId(QStringLiteral("course_hist"));
                QTest::qWaitFor([view] { return view->cacheStatus().has_value(); }, 20000);
            });
    }

    void setupEmpty() {
        // This route takes the place of init's bootstrap route, so the 500 leaves the form with no
        // courses to show.
        rig->backend.on("GET", "/api/bootstrap", Reply::json(QByteArray("{}"), 500));
        gallery::render(
            QStringLiteral("quiz-setup-empty"), [this] { return setup(); }, 860, waitLoaded);
    }

    void runner() {
        gallery::render(
            QStringLiteral("quiz-runner"),
            [] {
                auto* view =
                    new QuizRunnerView(kCourse, request(QuizQuestionType::multipleChoice), sample(5), {}, {});
                view->setMinimumHeight(600);
                // The option at index 1 is chosen before rendering, so the picture shows a
                // selection.
                view->choose(1);
                return view;
            },
            860);
        gallery::render(
            QStringLiteral("quiz-runner-fill-in"),
            [] {
                auto* view =
                    new QuizRunnerView(kCourse, request(QuizQuestionType::fillInBlank), sample(2), {}, {});
                view->setMinimumHeight(420);
                view->setTypedAnswer(QStringLiteral("phospholipid bilayer"));
                return view;
            },
            860);
    }

    void result() {
        // Both submission requests succeed here, so the first result picture has its rewards card.
        rig->backend.on("POST", "/api/quiz-scores", Reply::json(QByteArray(R"({"status":"saved"})")));
        rig->backend.on(
            "POST", "/api/gamification/quiz/complete",
            Reply::json(QByteArray(R"({"xp_awarded":64,"credits_awarded":{"amount":2,"tier":"gold"},
                            "multipliers":{"difficulty":1.25,"streak":2.0},
                            "achievements_earned":[{"achievement_id":"first_quiz","name":"First Quiz"}]})")));
        // The counter is shared by both factories, so every view gets a new attempt id (GALLERY-1,
        // GALLERY-2, …). A repeated attempt id sends nothing, so without this a second view for
        // the same id would have no rewards to show.
        int n = 0;
        gallery::render(
            QStringLiteral("quiz-result"),
            [&n] {
                auto* view = new QuizResultView(
                    SessionScope::make(), kCourse, request(QuizQuestionType::multipleChoice), sample(5),
                    {"1", "1", "1", "1", "0"}, 42, QStringLiteral("GALLERY-%1").arg(++n), {}, {});
                view->setMinimumHeight(760);
                return view;
            },
            860,
            [](QWidget* w) {
                auto* view = static_cast<QuizResultView*>(w);
                // Waits up to 20 s for both submission requests to settle before the picture is
                // taken.
                QTest::qWaitFor([view] { return !view->isPosting(); }, 20000);
            });
        // This replaces the earlier reward route, so the second picture shows the failure text.
        rig->backend.on("POST", "/api/gamification/quiz/complete", Reply::json(QByteArray("{}"), 503));
        gallery::render(
            QStringLiteral("quiz-result-failed"),
            [&n] {
                auto* view = new QuizResultView(
                    SessionScope::make(), kCourse, request(QuizQuestionType::multipleChoice), sample(5),
                    {"1", "0", "0", "1", "0"}, 42, QStringLiteral("GALLERY-%1").arg(++n), {}, {});
                view->setMinimumHeight(560);
                return view;
            },
            860,
            [](QWidget* w) {
                auto* view = static_cast<QuizResultView*>(w);
                QTest::qWaitFor([view] { return !view->isPosting(); }, 20000);
            });
    }
};

QTEST_MAIN(TestQuizGallery)
#include "tst_quizgallery.moc"
