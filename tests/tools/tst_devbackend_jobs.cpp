// The dev backend's generation jobs run to the end on their own: what a job makes (a cached quiz,
// a new course from a syllabus) is there once its run time is over, even when nobody follows the
// job, and reading a job's status changes nothing.
#include "DevBackend.h"
#include "NetworkKit/APIClient.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/Jobs.h"
#include "NetworkKit/QuizRecords.h"
#include "support/FakeBackend.h"

#include <QJsonObject>
#include <QTest>

using namespace NetworkKit;

namespace {
const QString kPassword = QStringLiteral("jobs-test-password");
// Job run time in milliseconds. The polling timeouts below are ten times this, 10 × 300 = 3000 ms.
constexpr int kJobMs = 300;
} // namespace

// Runs an in-process DevBackend with short jobs and signs in once as the demo user. It checks what
// the jobs leave behind by polling other endpoints rather than following the jobs.
class TestDevBackendJobs : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackend> m_backend;
    QUrl m_base;
    QString m_token;

    // The token is copied so the provider lambda does not depend on this object.
    APIClient client() const {
        const QString token = m_token;
        return APIClient(m_base, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
    }
    // Asks whether course_bio101 has a cached true/false quiz; the query's question type matches
    // the one requested in the quiz test.
    QuizCacheStatusResponse cacheStatus() {
        return kvtest::runTask([&] {
            return client().get<QuizCacheStatusResponse>(
                QStringLiteral("/api/courses/course_bio101/quiz/cache-status?question_type=true_false"));
        });
    }
    // Loads the library through /api/bootstrap and looks for a course whose name matches exactly.
    bool hasCourseNamed(const QString& name) {
        const auto lib = kvtest::runTask(
            [&] { return client().get<BootstrapResponse>(QStringLiteral("/api/bootstrap")); });
        for (const CourseSummary& c : lib.courses)
            if (c.courseName == name)
                return true;
        return false;
    }

private slots:
    void initTestCase() {
        // Sets the job run time in the environment before the backend is created.
        qputenv("KV_DEV_JOB_MS", QByteArray::number(kJobMs));
        devbackend::Settings settings;
        settings.demoPassword = kPassword;
        settings.mfaPassword = QStringLiteral("unused-mfa-password");
        settings.mfaBackupCode = QStringLiteral("0000-0000");
        settings.quiet = true;
        m_backend = std::make_unique<devbackend::DevBackend>(settings);
        QVERIFY(m_backend->listen(0) != 0);
        m_base = m_backend->baseUrl();
        const APIClient anonymous(m_base, {});
        const QJsonObject signIn = kvtest::runTask([&] {
            return anonymous.post<QJsonObject>(QStringLiteral("/auth/v1/sign_ins"),
                                               QJsonObject{{QStringLiteral("identifier"), settings.demoEmail},
                                                           {QStringLiteral("password"), kPassword}});
        });
        // The JWT is read from session.token.jwt; a missing key leaves the token empty and fails
        // the check.
        m_token = signIn[u"session"][u"token"][u"jwt"].toString();
        QVERIFY(!m_token.isEmpty());
    }

    void quizNobodyFollowsIsCachedWhenItsTimeIsUp() {
        QVERIFY(!cacheStatus().hasCachedQuiz);
        // The 3 matches the question count checked at the end of this test.
        const GenerateQuizRequest request{std::nullopt, 3, QuizDifficulty::easy, QuizQuestionType::trueFalse,
                                          true};
        const auto answer = kvtest::runTask([&] {
            return client().post<InlineOrEnqueued<GenerateQuizResponse>>(
                QStringLiteral("/api/courses/course_bio101/quiz/generate"), request);
        });
        QVERIFY(answer.enqueued());
        QVERIFY(!cacheStatus().hasCachedQuiz); // still running
        // Polls until the cache appears. Nothing reads the job meanwhile, so the server must
        // finish it by itself.
        QTRY_VERIFY_WITH_TIMEOUT(cacheStatus().hasCachedQuiz, 10 * kJobMs);

        // Reading the finished job afterwards gives its result and makes nothing twice.
        const auto status = kvtest::runTask(
            [&] { return JobsAPI(client()).status<GenerateQuizResponse>(answer.enqueued()->jobId); });
        // Read only after the cache exists, so the status must already be complete.
        QCOMPARE(status.status, GenerationJobStatus::complete);
        QVERIFY(status.result);
        QCOMPARE(status.result->questions.size(), 3);
    }

    void syllabusNobodyFollowsAddsItsCourseWhenItsTimeIsUp() {
        const QString title = QStringLiteral("ASTR 101 Introduction to Astronomy");
        const auto answer = kvtest::runTask([&] {
            // The content's first line is the title, and the test expects a course with exactly
            // that name.
            return client().postForm<QJsonObject>(
                QStringLiteral("/api/process-document"),
                {{QStringLiteral("documentContent"),
                  title + QStringLiteral("\nWeekly readings, two exams and a project.")},
                 {QStringLiteral("source"), QStringLiteral("scan")}});
        });
        // Only the job_id key is checked; the job itself is never followed.
        QVERIFY(answer.contains(QStringLiteral("job_id")));
        // Right after submission the course must not exist yet.
        QVERIFY(!hasCourseNamed(title));
        QTRY_VERIFY_WITH_TIMEOUT(hasCourseNamed(title), 10 * kJobMs);
    }

    // Releases the backend at the end of the run.
    void cleanupTestCase() { m_backend.reset(); }
};

QTEST_GUILESS_MAIN(TestDevBackendJobs)
#include "tst_devbackend_jobs.moc"
