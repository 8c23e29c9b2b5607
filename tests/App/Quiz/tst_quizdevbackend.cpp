// End to end against the dev backend in-process: a syllabus uploaded without a course becomes a
// course, and that course's quiz is generated, answered, saved and rewarded through the real
// screens and the real sign-in client. The upload is driven through the backend's HTTP routes
// (initiate, PUT, complete) with the app's own client rather than through the Library screen.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Quiz/QuizResultView.h"
#include "App/Quiz/QuizRunnerView.h"
#include "App/Quiz/QuizSetupView.h"
#include "App/Quiz/QuizSubmission.h"
#include "App/Quiz/QuizView.h"
#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DevBackend.h"
#include "NetworkKit/DocumentRecords.h"
#include "Platform/Auth/AuthProtocol.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "support/FakeBackend.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace NetworkKit;

// The server, sign-in and settings live for the whole test case. QtTest runs the private slots in
// declaration order, and the second test's allowance counts depend on the generation made in the
// first.
class TestQuizDevBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackend> server;
    // Handed to AuthKit as a raw pointer. `cleanupTestCase` clears that pointer before this object
    // is destroyed.
    std::unique_ptr<kv::auth::AuthClient> auth;
    QTemporaryDir dir;
    // Declared after `dir`, so the settings file is closed before the temporary directory is
    // removed.
    std::unique_ptr<QSettings> settings;
    kv::RecordingNotificationScheduler scheduler;
    // Holds a pointer to `scheduler`, which is declared earlier and so outlives it.
    std::unique_ptr<PushKit::NotificationManager> manager;

private slots:
    void initTestCase() {
        // Set before the DevBackend is created, to shorten its job and processing delays.
        qputenv("KV_DEV_JOB_MS", "300");
        qputenv("KV_DEV_PROCESSING_MS", "300");
        devbackend::Settings s;
        s.demoPassword = QStringLiteral("demo-pass-for-quiz");
        s.mfaPassword = QStringLiteral("mfa-pass-for-quiz");
        s.mfaBackupCode = QStringLiteral("1111-2222");
        s.quiet = true;
        server = std::make_unique<devbackend::DevBackend>(s);
        // Port 0 lets the system pick a free port. A return of 0 means listening failed.
        QVERIFY(server->listen(0) != 0);

        // The trailing slash is stripped first, so appending "/auth" never yields a double slash.
        const QUrl service(server->baseUrl().toString(QUrl::StripTrailingSlash) + QStringLiteral("/auth"));
        auth = std::make_unique<kv::auth::AuthClient>(kv::auth::protocol::publishableKeyFor(service),
                                                      kv::auth::AuthOptions{},
                                                      std::make_unique<kv::auth::MemorySecretStore>());
        AuthKit::setClientForTesting(auth.get());
        // The client must finish loading before the password sign-in is attempted.
        kvtest::runTask([&] { return auth->waitUntilLoaded(); });
        // `s.demoEmail` is not set here, so the Settings default is used.
        kvtest::runTask([&] { return auth->signInWithPassword(s.demoEmail, s.demoPassword); });
        QVERIFY(auth->hasSession());
        QVERIFY(auth->user());

        const QUrl base = server->baseUrl();
        // Unlike the Rig, these clients get their tokens from the real signed-in provider.
        setClientFactoryForTesting([base] { return APIClient(base, &appTokenProvider); });
        settings =
            std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        QuizSubmission::setSettingsForTesting(settings.get());
        manager = std::make_unique<PushKit::NotificationManager>(&scheduler);
        PushKit::NotificationManager::setSharedForTesting(manager.get());
        // Only the poll interval is shortened; the tick interval keeps its default.
        QuizSetupView::setPollIntervalForTesting(0.1);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }
    void cleanupTestCase() {
        setClientFactoryForTesting({});
        AuthKit::setClientForTesting(nullptr);
        QuizSubmission::setSettingsForTesting(nullptr);
        PushKit::NotificationManager::setSharedForTesting(nullptr);
        QuizSetupView::setPollIntervalForTesting(2.0);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
    }

    void uploadedSyllabusBecomesAQuizWithRewards() {
        // Upload "CHEM110-syllabus.pdf" with "No course": initiate, PUT the bytes, complete.
        const APIClient client = makeClientForSession(AuthKit::currentSessionId());
        const QByteArray bytes = "%PDF-1.4 CHEM 110 General Chemistry syllabus";
        // The declared size comes from the bytes that are PUT below, so initiate and upload agree.
        DocumentUploadInitiateRequest initiate{QStringLiteral("CHEM110-syllabus.pdf"), bytes.size(),
                                               QStringLiteral("application/pdf"), std::nullopt};
        const auto started = kvtest::runTask([&] {
            return client.post<DocumentUploadInitiateResponse>(LibraryPaths::uploadInitiate(), initiate);
        });
        // The upload URL is optional, so it is checked before it is dereferenced on the next step.
        QVERIFY(started.uploadURL());
        kvtest::runTask([&] {
            return client.uploadPresigned(*started.uploadURL(), bytes, QStringLiteral("application/pdf"));
        });
        // Completion names the document id and storage key returned by initiate.
        DocumentUploadCompleteRequest complete{started.documentId, started.s3Key,
                                               QStringLiteral("CHEM110-syllabus.pdf"), std::nullopt, false};
        kvtest::runTask([&] {
            return client.post<DocumentUploadCompleteResponse>(LibraryPaths::uploadComplete(), complete);
        });

        // Wait until the document is ready and its course is listed.
        std::optional<CourseSummary> chem;
        // Polls the library every 100 ms for up to 60 s. A course is taken only when, in the same
        // snapshot, the document with the uploaded id is ready and the course points at that
        // document.
        for (QDeadlineTimer giveUp(60000); !giveUp.hasExpired() && !chem;) {
            const auto lib =
                kvtest::runTask([&] { return client.get<BootstrapResponse>(LibraryPaths::bootstrap()); });
            // Reset on each pass, so readiness from an older snapshot never counts.
            bool ready = false;
            for (const DocumentItem& d : lib.documents)
                ready |=
                    d.id == started.documentId && d.processingState() == DocumentItem::ProcessingState::ready;
            for (const CourseSummary& c : lib.courses)
                if (ready && c.documentId == started.documentId)
                    chem = c;
            if (!chem)
                QTest::qWait(100);
        }
        QVERIFY2(chem, "the syllabus never became a ready course");

        // The Quiz section: the new course is offered; generate its quiz.
        DesignKit::NavigationStack stack(new QuizView(SessionScope::make()));
        // The root is the QuizView passed to the stack, so the static cast holds.
        auto* flow = static_cast<QuizView*>(stack.root());
        stack.resize(1000, 760);
        stack.show();
        auto* setup = qobject_cast<QuizSetupView*>(flow->child());
        // Both the course list and the cache-status load must have settled before the new course
        // is checked.
        QTRY_VERIFY_WITH_TIMEOUT(!setup->courses().isEmpty() && !setup->isLoadingCacheStatus(), 20000);
        QVERIFY(setup->courses().contains(*chem));
        setup->setSelectedCourseId(chem->courseId);
        QTRY_VERIFY_WITH_TIMEOUT(setup->cacheStatus().has_value(), 20000);
        // Four remain before this generation. The second test therefore sees three.
        QCOMPARE(setup->visibleAllowance(), QStringLiteral("4 of 5 generations left today"));
        setup->startGeneration();
        // Phase 1 is the running quiz: 0 is setup and 2 is the result.
        QTRY_COMPARE_WITH_TIMEOUT(flow->phaseNumber(), 1, 20000);
        QCOMPARE(stack.titleLabel()->text(), chem->displayName());

        // Answer every question with its first option and finish.
        auto* runner = qobject_cast<QuizRunnerView*>(flow->child());
        QVERIFY(runner->count() > 0);
        // Each pass answers the current question and moves on, and the last `goForward` finishes
        // the run. Scores do not matter here.
        for (int i = 0; i < runner->count(); ++i) {
            runner->choose(0);
            runner->goForward();
        }
        QCOMPARE(flow->phaseNumber(), 2);
        auto* result = qobject_cast<QuizResultView*>(flow->child());
        // Rewards arrive after the result screen appears, so they are polled.
        QTRY_VERIFY_WITH_TIMEOUT(result->rewards().has_value(), 20000);
        QCOMPARE(result->visibleFailureText(), QString());
        QVERIFY(!result->chipTexts().isEmpty());
        QVERIFY(
            QRegularExpression(QStringLiteral("^\\+\\d+ XP$")).match(result->chipTexts().first()).hasMatch());
        // U+2068 and U+2069 are the Unicode first-strong isolate and pop directional isolate marks
        // around the achievement name.
        QVERIFY(result->achievementTexts().contains(
            QStringLiteral("Achievement unlocked: \u2068First Quiz\u2069")));
    }

    // The dev backend's trial topics and the daily allowance, through the setup screen (the demo
    // user has used 2 of 5 generations by now).
    void failingTopicsAndTheDailyLimit() {
        // Here the flow is shown without a navigation stack.
        QuizView flow(SessionScope::make());
        flow.resize(900, 700);
        flow.show();
        auto* setup = qobject_cast<QuizSetupView*>(flow.child());
        // `cacheStatus()` converts to bool when present.
        QTRY_VERIFY_WITH_TIMEOUT(!setup->courses().isEmpty() && setup->cacheStatus(), 20000);
        // Changing the question type starts a new cache-status load, hence the wait that follows.
        setup->setQuestionType(QuizQuestionType::trueFalse);
        QTRY_VERIFY_WITH_TIMEOUT(!setup->isLoadingCacheStatus(), 20000);
        QCOMPARE(setup->visibleAllowance(), QStringLiteral("3 of 5 generations left today"));

        // The failed and empty generations below still use up allowance: 3 left, then 2 after
        // "fail", then 1 after "empty", then 0 after the blank-topic run.
        setup->setTopic(QStringLiteral("fail"));
        setup->startGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(!setup->isGenerating(), 20000);
        QCOMPARE(setup->visibleMessage(),
                 QStringLiteral("Couldn't generate quiz: Request failed (500). The question "
                                "writer could not find enough material on this topic."));
        setup->setTopic(QStringLiteral("empty"));
        setup->startGeneration();
        QTRY_VERIFY_WITH_TIMEOUT(!setup->isGenerating(), 20000);
        QCOMPARE(setup->visibleMessage(),
                 QStringLiteral("Quiz came back empty. Try a different topic or course."));
        // Neither failure leaves the setup phase.
        QCOMPARE(flow.phaseNumber(), 0);

        // The fifth generation of the day, then the limit: a quiz still cached for a course keeps
        // Start enabled, and a new generation is refused.
        setup->setTopic(QString());
        setup->startGeneration();
        QTRY_COMPARE_WITH_TIMEOUT(flow.phaseNumber(), 1, 20000);
        // Cancelling replaces the setup with a new one, so the pointer is fetched again.
        flow.onCancel();
        setup = qobject_cast<QuizSetupView*>(flow.child());
        QTRY_VERIFY_WITH_TIMEOUT(!setup->isLoadingCourses() && setup->cacheStatus(), 20000);
        // Only the prefix is compared, because the reset time that follows varies.
        QVERIFY(setup->visibleFooter().startsWith(QStringLiteral("Daily limit reached. Resets in ")));
        QCOMPARE(setup->visibleAllowance(), QStringLiteral("0 of 5 generations left today"));
        // Before the type is set again below, the new setup shows no cached quiz.
        QVERIFY(!setup->showsCachedQuiz());
        QVERIFY(!setup->startButton()->isEnabled());
        setup->setQuestionType(QuizQuestionType::trueFalse); // the type just generated is cached
        QTRY_VERIFY_WITH_TIMEOUT(setup->cacheStatus() && !setup->isLoadingCacheStatus(), 20000);
        QVERIFY(setup->showsCachedQuiz());
        QVERIFY(setup->startButton()->isEnabled());
        // Nothing is cached for fill-in-blank, so at the limit Start stays disabled.
        setup->setQuestionType(QuizQuestionType::fillInBlank);
        QTRY_VERIFY_WITH_TIMEOUT(
            setup->cacheStatus() && !setup->isLoadingCacheStatus() && !setup->showsCachedQuiz(), 20000);
        QVERIFY(!setup->startButton()->isEnabled());
    }
};

// Creates the application object and runs the test slots in declaration order.
QTEST_MAIN(TestQuizDevBackend)
#include "tst_quizdevbackend.moc"
