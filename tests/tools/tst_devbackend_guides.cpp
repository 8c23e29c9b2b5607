// The dev backend's reading guides: a lecture's first plan is a queued job and later ones answer
// at once; a syllabus has no guide (an inline plan without templates) until one is generated; the
// cell-membrane guide carries a definition with an "In context:" example.
#include "DevBackend.h"
#include "NetworkKit/APIClient.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/Jobs.h"
#include "NetworkKit/ReadingGuideRecords.h"
#include "support/FakeBackend.h"

#include <QJsonObject>
#include <QTest>

using namespace NetworkKit;

namespace {
// Set as the demo account's password in initTestCase and then used to sign in.
const QString kPassword = QStringLiteral("guides-test-password");
// Job run time in milliseconds, handed to the server through KV_DEV_JOB_MS so that queued guides
// finish quickly.
constexpr int kJobMs = 200;

// Builds a DocumentItem with only its id and course set; every other field keeps its default.
DocumentItem doc(const QString& id, const QString& course) {
    DocumentItem d;
    d.id = id;
    d.courseId = course;
    return d;
}
} // namespace

// Runs an in-process DevBackend on a port chosen by the OS, signs in once as the demo user, and
// sends every request with that session's token.
class TestDevBackendGuides : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackend> m_backend;
    QUrl m_base;
    QString m_token;

    // The token is copied into the lambda, so the provider never reads m_token after the client is
    // made.
    APIClient client() const {
        const QString token = m_token;
        return APIClient(m_base, [token]() -> QCoro::Task<std::optional<QString>> { co_return token; });
    }
    // regenerate true POSTs to the regenerate path, and false GETs the plan. Both use the
    // comprehensive style, and the answer is either inline or a queued job.
    InlineOrEnqueued<GuidedReadingPlan> fetch(const DocumentItem& d, bool regenerate) {
        return kvtest::runTask([&]() -> QCoro::Task<InlineOrEnqueued<GuidedReadingPlan>> {
            const APIClient c = client();
            if (regenerate) {
                QString path = ReadingGuidePaths::regenerate(d, ReadingGuideStyle::comprehensive);
                co_return co_await c.post<InlineOrEnqueued<GuidedReadingPlan>>(std::move(path), EmptyBody());
            }
            QString path = ReadingGuidePaths::plan(d, ReadingGuideStyle::comprehensive);
            co_return co_await c.get<InlineOrEnqueued<GuidedReadingPlan>>(std::move(path));
        });
    }
    // Turns the answer into a plan through JobsAPI, waiting on the job when it was queued.
    GuidedReadingPlan resolve(InlineOrEnqueued<GuidedReadingPlan> answer) {
        return kvtest::runTask([&] { return JobsAPI(client()).resolve<GuidedReadingPlan>(answer); });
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
        // listen(0) lets the OS pick the port; a returned 0 fails the test.
        QVERIFY(m_backend->listen(0) != 0);
        m_base = m_backend->baseUrl();
        const APIClient anonymous(m_base, {});
        const QJsonObject signIn = kvtest::runTask([&] {
            return anonymous.post<QJsonObject>(QStringLiteral("/auth/v1/sign_ins"),
                                               QJsonObject{{QStringLiteral("identifier"), settings.demoEmail},
                                                           {QStringLiteral("password"), kPassword}});
        });
        // The JWT is read from session.token.jwt in the sign-in answer; a missing key gives an
        // empty string.
        m_token = signIn[u"session"][u"token"][u"jwt"].toString();
        QVERIFY(!m_token.isEmpty());
    }

    void lectureGuideIsQueuedOnceThenInline() {
        const DocumentItem lecture = doc(QStringLiteral("doc_bio101_ch3"), QStringLiteral("course_bio101"));
        const auto first = fetch(lecture, false);
        QVERIFY(first.enqueued());
        const GuidedReadingPlan plan = resolve(first);
        QCOMPARE(plan.allTemplates().size(), 1);
        const GuidedReadingTemplate guide = plan.allTemplates().first();
        QCOMPARE(guide.chapterTitle, QStringLiteral("Chapter 3 · The Cell Membrane"));
        bool example = false;
        // vocabulary is optional, and a missing list counts as having no example.
        for (const GRVocabularyTerm& term : guide.vocabulary.value_or(QList<GRVocabularyTerm>()))
            example = example || term.definition.contains(QStringLiteral("In context:"));
        QVERIFY(example);
        // Once the guide exists, the same request must be answered inline.
        QVERIFY(fetch(lecture, false).isInline());
    }

    void syllabusHasNoGuideUntilOneIsGenerated() {
        const DocumentItem syllabus =
            doc(QStringLiteral("doc_bio101_syllabus"), QStringLiteral("course_bio101"));
        const auto empty = fetch(syllabus, false);
        QVERIFY(empty.isInline());
        // An inline answer with no templates means the syllabus has no guide yet.
        QVERIFY(empty.inlineResult()->allTemplates().isEmpty());

        // Regenerating queues a job; after it resolves, a plain fetch returns the one guide
        // inline.
        const auto generated = fetch(syllabus, true);
        QVERIFY(generated.enqueued());
        QCOMPARE(resolve(generated).allTemplates().size(), 1);
        const auto after = fetch(syllabus, false);
        QVERIFY(after.isInline());
        QCOMPARE(after.inlineResult()->allTemplates().size(), 1);
    }
};

QTEST_MAIN(TestDevBackendGuides)
#include "tst_devbackend_guides.moc"
