// Content endpoints: every id and value reaches the backend as one encoded path segment or query
// value, deletes accept an empty 2xx answer, and narration's two client operations.
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/FlashcardRecords.h"
#include "NetworkKit/ForYouRecords.h"
#include "NetworkKit/QuizRecords.h"
#include "NetworkKit/ReadingGuideRecords.h"
#include "NetworkKit/SpeechRecords.h"
#include "NetworkKit/StudyNotesRecords.h"
#include "NetworkKit/VocabularyRecords.h"
#include "support/FakeBackend.h"

#include <QTest>

using namespace NetworkKit;
using kvtest::FakeBackend;
using kvtest::Reply;

namespace {
// Sets only the id and the course id, which are the two fields the path builders here read.
DocumentItem document(const QString& id, std::optional<QString> courseId) {
    DocumentItem d;
    d.id = id;
    d.courseId = std::move(courseId);
    return d;
}
} // namespace

// Each test function gets a new FakeBackend from init(), so recorded requests and routes never
// carry over from one test to the next.
class ContentEndpointsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { backend = std::make_unique<FakeBackend>(); }
    void cleanup() { backend.reset(); }

    void paths_data();
    void paths();
    void vocabularyCardIdStaysOneSegment();
    void emptyIdsAreRefused();
    void deleteDocument_data();
    void deleteDocument();
    void narrationOperations();

private:
    // Passes an empty token provider, so these requests carry no sign-in.
    APIClient client() const { return APIClient(backend->baseUrl(), {}); }
    std::unique_ptr<FakeBackend> backend;
};

// Each row pairs a path built by the library with the exact raw string expected, encoding
// included.
void ContentEndpointsTest::paths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // A document without a course uses its own id in both summary segments.
    const auto own = document(QStringLiteral("d1"), std::nullopt);
    // Here the course id comes first, with its slash encoded as %2F and the space in the document
    // id as %20.
    const auto inCourse = document(QStringLiteral("d 2"), QStringLiteral("c/1"));
    QTest::newRow("notes: own id twice") << StudyNotesPaths::summary(own) << "/api/bookshelf/summaries/d1/d1";
    QTest::newRow("notes: course then document") << StudyNotesPaths::summary(inCourse) << "/api/bookshelf/summaries/c%2F1/d%202";
    QTest::newRow("guide plan without course")
        << ReadingGuidePaths::plan(own, ReadingGuideStyle::quickReview)
        << "/api/guided-reading/d1/plan?template_type=quick_review&document_id=d1";
    // An empty course id is treated the same as no course id.
    QTest::newRow("guide plan with an empty course id")
        << ReadingGuidePaths::plan(document(QStringLiteral("d1"), QString()), ReadingGuideStyle::quickReview)
        << "/api/guided-reading/d1/plan?template_type=quick_review&document_id=d1";
    // The course id goes in the path. The document id goes in as one query value, with & and =
    // encoded, so it cannot add another parameter.
    QTest::newRow("guide regenerate with course")
        << ReadingGuidePaths::regenerate(document(QStringLiteral("d&x=1"), QStringLiteral("c1")), ReadingGuideStyle::deepDive)
        << "/api/guided-reading/c1/regenerate?template_type=deep_dive&document_id=d%26x%3D1";
    QTest::newRow("like") << ForYouPaths::like(QStringLiteral("c1"), QStringLiteral("k1"))
                          << "/api/courses/foryou/cards/c1/like?concept_id=k1";
    // The ? in the card id is encoded so it stays in the path. The space and & in the concept id
    // are encoded inside the query value.
    QTest::newRow("like with odd ids") << ForYouPaths::like(QStringLiteral("c?1"), QStringLiteral("a b&c"))
                                       << "/api/courses/foryou/cards/c%3F1/like?concept_id=a%20b%26c";
    QTest::newRow("feed") << ForYouPaths::feed(10) << "/api/courses/foryou/feed?limit=10";
    // Each + in the course id is encoded as %2B, together with the space.
    QTest::newRow("quiz cache") << QuizPaths::cacheStatus(QStringLiteral("C++ 101"), QuizQuestionType::fillInBlank)
                                << "/api/courses/C%2B%2B%20101/quiz/cache-status?question_type=fill_in_blank";
    // The slash is encoded, so "../admin" stays one segment and never climbs the path.
    QTest::newRow("quiz generate") << QuizPaths::generate(QStringLiteral("../admin")) << "/api/courses/..%2Fadmin/quiz/generate";
    QTest::newRow("vocabulary") << VocabularyPaths::enrichSynonyms(QStringLiteral("c#1"))
                                << "/api/courses/c%231/vocabulary/enrich-synonyms";
    QTest::newRow("delete") << LibraryPaths::document(QStringLiteral("a/b")) << "/api/documents/a%2Fb";
    QTest::newRow("narration") << SpeechPaths::documentNarration(QStringLiteral("d?1")) << "/api/tts/document/d%3F1";
    QTest::newRow("narration job") << SpeechPaths::narrationJob(QStringLiteral("j 1")) << "/api/jobs/j%201";
}

void ContentEndpointsTest::paths() {
    QFETCH(QString, path);
    // Compares the path with the row's expected column.
    QTEST(path, "expected");
}

void ContentEndpointsTest::vocabularyCardIdStaysOneSegment() {
    // A card made from the term "and/or?" must review itself, not some other endpoint.
    const Flashcard card = Flashcard::fromVocabularyTerm(VocabularyTerm{QStringLiteral("and/or?"), QStringLiteral("either")});
    // Any request gets the same JSON answer, so the test checks only what was sent.
    backend->setFallback([](const kvtest::RecordedRequest&) { return Reply::json(QByteArray(R"({"status":"ok"})")); });
    kvtest::runTask([&] {
        return client().post<FlashcardReviewResponse>(FlashcardPaths::review(card.id), FlashcardReviewRequest{2});
    });
    const auto& request = backend->requests().first();
    // The id is "vocab_" plus the term. Its slash and question mark are encoded, so it stays one
    // segment.
    QCOMPARE(request.rawPath, QByteArray("/api/study-content/flashcards/vocab_and%2For%3F/review"));
    // The encoded ? did not start a query.
    QVERIFY(request.query.isEmpty());
}

void ContentEndpointsTest::emptyIdsAreRefused() {
    try {
        kvtest::runTask([&] { return NetworkKit::deleteDocument(client(), QString()); });
        QFAIL("an empty id reached a path");
    } catch (const APIError& e) {
        // An empty id fails with status -1 before any request is sent.
        QCOMPARE(e.status(), -1);
    }
    QVERIFY(backend->requests().isEmpty());
}

void ContentEndpointsTest::deleteDocument_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // "done", "done: <status>" or the error text
    // A 200 answer with a status field returns that status.
    QTest::newRow("200 with status") << 200 << QByteArray(R"({"status":"deleted","message":"Gone"})") << "done: deleted";
    // An empty 200, a 204, a body without a status, and plain text all count as success with
    // nothing returned.
    QTest::newRow("200 empty") << 200 << QByteArray() << "done";
    QTest::newRow("204") << 204 << QByteArray() << "done";
    QTest::newRow("200 without status") << 200 << QByteArray(R"({"message":"ok"})") << "done";
    QTest::newRow("200 plain text") << 200 << QByteArray("OK") << "done";
    // A 404 becomes an error whose text includes the status and the body.
    QTest::newRow("404") << 404 << QByteArray("Not found") << "Request failed (404). Not found";
}

void ContentEndpointsTest::deleteDocument() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // The route is given in decoded form, while the test checks the encoded raw path afterwards.
    backend->on("DELETE", "/api/documents/doc/1", Reply{status, body, {{"Content-Type", "application/json"}}, 0});
    QString outcome;
    try {
        const auto answer = kvtest::runTask([&] { return NetworkKit::deleteDocument(client(), QStringLiteral("doc/1")); });
        // A success with no answer body is recorded as "done".
        outcome = answer ? QStringLiteral("done: ") + answer->status : QStringLiteral("done");
    } catch (const APIError& e) {
        outcome = e.errorDescription();
    }
    QTEST(outcome, "expected");
    QCOMPARE(backend->requests().first().rawPath, QByteArray("/api/documents/doc%2F1"));
}

void ContentEndpointsTest::narrationOperations() {
    backend->on("POST", "/api/tts/document/d 1", Reply::json(QByteArray(R"({"job_id":"n/7"})")));
    // The job route first answers 503 and then answers complete.
    backend->onSequence("GET", "/api/jobs/n/7",
                        {Reply::json(QByteArray("busy"), 503),
                         Reply::json(QByteArray(R"({"job_id":"n/7","status":"complete","result":{"document_id":"d 1",
                             "segments":[{"index":0,"url":"https://cdn/0.mp3"}],"voice":"v","provider":"p"}})"))});
    const auto submission = kvtest::runTask([&] {
        return submitDocumentNarration(client(), QStringLiteral("d 1"), DocumentNarrationRequest{});
    });
    QCOMPARE(submission.jobId, std::optional<QString>("n/7"));
    QVERIFY(!submission.playlist);
    const auto& post = backend->requests().first();
    QCOMPARE(post.rawPath, QByteArray("/api/tts/document/d%201"));
    // An empty narration request is sent as the JSON object {} with a JSON content type.
    QCOMPARE(post.body, QByteArray("{}"));
    QCOMPARE(post.header("content-type"), QByteArray("application/json"));

    // The job is read through the client's GET, so one 503 is retried.
    const auto job = kvtest::runTask([&] { return documentNarrationJob(client(), *submission.jobId); });
    QVERIFY(job.isComplete());
    QCOMPARE(job.result->segments.size(), 1);
    const auto gets = backend->requestsTo(QStringLiteral("/api/jobs/n/7"));
    // Two GETs, the 503 and its retry.
    QCOMPARE(gets.size(), 2);
    // The job id's slash is encoded in the path.
    QCOMPARE(gets.first().rawPath, QByteArray("/api/jobs/n%2F7"));
}

// Runs with a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ContentEndpointsTest)
#include "tst_contentendpoints.moc"
