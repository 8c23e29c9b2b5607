// SyllabusAPI against the fake backend: the multipart and form bodies, the size limit, inline and
// queued answers, and failed processing reported as a failure.
#include "NetworkKit/SyllabusAPI.h"
#include "support/FakeBackend.h"

#include <QTest>
#include <QUrlQuery>

using namespace NetworkKit;
using kvtest::FakeBackend;
using kvtest::Reply;

namespace {
// A queued job announcement: the exact lowercase status "queued" plus a job_type, with an id
// holding a space so that the job path has to be percent-encoded.
const QByteArray kQueued = R"({"job_id":"job 1","status":"queued","job_type":"syllabus"})";

// Builds a status body for the job in kQueued; `extra` is pasted in right after the closing quote
// of status, so it must start with a comma, e.g. jobStatus("failed", R"(,"error":"x")") ends as
// ..."status":"failed","error":"x"}.
QByteArray jobStatus(const QByteArray& status, const QByteArray& extra = {}) {
    return R"({"job_id":"job 1","user_id":"u1","job_type":"syllabus","created_at":"2025-01-01T00:00:00Z","status":")" +
           status + "\"" + extra + "}";
}
} // namespace

// Each slot gets a fresh fake backend and API through init and cleanup, so recorded requests and
// registered replies never carry over from one test to the next.
class ContentSyllabusTest : public QObject {
    Q_OBJECT
private slots:
    // The token provider always yields "tok", which the upload test expects back as "Bearer tok"
    // in the authorization header.
    void init() {
        backend = std::make_unique<FakeBackend>();
        api = std::make_unique<SyllabusAPI>(APIClient(
            backend->baseUrl(), []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }));
    }
    // The API, built from the backend's URL, is released before the backend it talks to.
    void cleanup() {
        api.reset();
        backend.reset();
    }

    void uploadSendsMultipartAtTheLimit();
    void uploadRefusesOneByteMoreBeforeSending();
    void uploadFollowsAQueuedJob();
    void uploadTakesANonQueuedJobAsTheRecord();
    void textSendsTheFormInOrder();
    void textOutcomes_data();
    void textOutcomes();
    void serverErrorsPassThrough();

private:
    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<SyllabusAPI> api;
};

void ContentSyllabusTest::uploadSendsMultipartAtTheLimit() {
    backend->on("POST", "/api/process-document",
                Reply::json(QByteArray(R"({"status":"success","extracted_data":{"class_title":"Biology 101"}})")));
    // Exactly maxImageBytes bytes: the largest file the upload still sends.
    QByteArray data(SyllabusAPI::maxImageBytes, 'x');
    data[0] = '%';
    const SyllabusProcessResult result = kvtest::runTask([&] {
        return api->uploadImage(data, QStringLiteral("syllabus.pdf"), QStringLiteral("application/pdf"), QStringLiteral("ios"));
    });
    QVERIFY(result.isSuccess());
    // The title is read from class_title inside extracted_data.
    QCOMPARE(result.extractedTitle(), std::optional<QString>("Biology 101"));

    QCOMPARE(backend->requests().size(), 1);
    const auto& request = backend->requests().first();
    QCOMPARE(request.header("authorization"), QByteArray("Bearer tok"));
    const QByteArray contentType = request.header("content-type");
    QVERIFY2(contentType.startsWith("multipart/form-data; boundary="), contentType.constData());
    // The boundary is everything after the first '=', e.g. "multipart/form-data; boundary=abc"
    // gives "abc".
    const QByteArray boundary = contentType.mid(contentType.indexOf('=') + 1);
    const QByteArray body = request.body;
    QVERIFY(body.startsWith("--" + boundary + "\r\n"));
    // The closing delimiter is accepted with or without a final CRLF.
    QVERIFY(body.endsWith("--" + boundary + "--\r\n") || body.endsWith("--" + boundary + "--"));
    const qsizetype source = body.indexOf("Content-Disposition: form-data; name=\"source\"\r\n\r\nios\r\n");
    const qsizetype file = body.indexOf("Content-Disposition: form-data; name=\"file\"; filename=\"syllabus.pdf\"\r\n"
                                        "Content-Type: application/pdf\r\n\r\n");
    // The body opens with a boundary line, so any part header lies past index 0; the file part
    // must come after the source field.
    QVERIFY(source > 0);
    QVERIFY(file > source);
    // The file bytes appear in the body unchanged.
    QVERIFY(body.contains(data));
}

void ContentSyllabusTest::uploadRefusesOneByteMoreBeforeSending() {
    try {
        kvtest::runTask([&] {
            return api->uploadImage(QByteArray(SyllabusAPI::maxImageBytes + 1, 'x'), QStringLiteral("big.pdf"),
                                    QStringLiteral("application/pdf"), QStringLiteral("ios"));
        });
        QFAIL("an over-large file was accepted");
    } catch (const SyllabusAPI::SyllabusUploadError& e) {
        // maxImageBytes + 1 gives the 5,500,001 in the expected error, beside the limit of
        // 5,500,000.
        QCOMPARE(e, SyllabusAPI::SyllabusUploadError(5'500'001, 5'500'000));
    }
    // The size check throws before anything is sent, so the backend records no request.
    QVERIFY(backend->requests().isEmpty());

    // No lower limit: an empty file goes out like any other.
    backend->on("POST", "/api/process-document", Reply::json(QByteArray(R"({"status":"success"})")));
    kvtest::runTask([&] {
        return api->uploadImage({}, QStringLiteral("empty.pdf"), QStringLiteral("application/pdf"), QStringLiteral("ios"));
    });
    QCOMPARE(backend->requests().size(), 1);
}

void ContentSyllabusTest::uploadFollowsAQueuedJob() {
    // The upload answer is a queued job, and the first status GET already reports complete with a
    // nested result, so a single poll finishes it.
    backend->on("POST", "/api/process-document", Reply::json(kQueued));
    backend->on("GET", "/api/jobs/job 1",
                Reply::json(jobStatus("complete", R"(,"result":{"status":"success","extracted_data":{"class_title":"Chem"}})")));
    QList<GenerationJobStatus> seen;
    const auto result = kvtest::runTask([&] {
        return api->uploadImage("%PDF", QStringLiteral("s.pdf"), QStringLiteral("application/pdf"), QStringLiteral("ios"),
                                [&](GenerationJobStatus s) { seen << s; });
    });
    // The title comes from the job's nested result, not from the queued announcement.
    QCOMPARE(result.extractedTitle(), std::optional<QString>("Chem"));
    // Exactly one status callback, since the first poll already reports complete.
    QCOMPARE(seen, QList<GenerationJobStatus>{GenerationJobStatus::complete});
    // The space in the job id reaches the wire as %20 within one path segment.
    QCOMPARE(backend->requestsTo(QStringLiteral("/api/jobs/job 1")).first().rawPath, QByteArray("/api/jobs/job%201"));
}

void ContentSyllabusTest::uploadTakesANonQueuedJobAsTheRecord() {
    // "processing" is not "queued", so this answer is decoded as the result record itself and no
    // job is polled.
    backend->on("POST", "/api/process-document", Reply::json(QByteArray(R"({"job_id":"j","status":"processing","job_type":"s"})")));
    const auto result = kvtest::runTask([&] {
        return api->uploadImage("%PDF", QStringLiteral("s.pdf"), QStringLiteral("application/pdf"), QStringLiteral("ios"));
    });
    QCOMPARE(result.status, std::optional<QString>("processing"));
    // The record keeps status "processing" but carries no message or extracted data and does not
    // count as success.
    QVERIFY(!result.message && !result.extractedData && !result.isSuccess());
    QCOMPARE(backend->requests().size(), 1);
}

void ContentSyllabusTest::textSendsTheFormInOrder() {
    backend->on("POST", "/api/process-document", Reply::json(QByteArray("{}")));
    const auto result = kvtest::runTask([&] {
        return api->processText(QStringLiteral("Week 1: cells & tissues\nGrade = 40%"), QStringLiteral("ios-scan"));
    });
    // An empty object reads as status "success" with message and extracted data absent.
    QCOMPARE(result, (SyllabusProcessResult{QStringLiteral("success"), std::nullopt, std::nullopt}));
    const auto& request = backend->requests().first();
    QCOMPARE(request.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // Form encoding of the text: space %20, ':' %3A, '&' %26, newline %0A, '=' %3D, '%' %25;
    // documentContent precedes source.
    QCOMPARE(request.body, QByteArray("documentContent=Week%201%3A%20cells%20%26%20tissues%0AGrade%20%3D%2040%25&source=ios-scan"));
}

void ContentSyllabusTest::textOutcomes_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("job");     // status answer of /api/jobs/job 1, when the answer is a job
    QTest::addColumn<QString>("failure");    // the error text, empty for success

    // The text used when a failed answer carries no message or error of its own.
    const QString fallback = SyllabusAPI::processingFailedText();
    QTest::newRow("inline empty object") << QByteArray("{}") << QByteArray() << "";
    QTest::newRow("inline document") << QByteArray(R"({"document_id":"d1","chunk_count":4,"source":"ios-scan"})") << QByteArray() << "";
    QTest::newRow("queued job completes") << kQueued << jobStatus("complete", R"(,"result":{"document_id":"d1"})") << "";
    // Every failure, inline or from a job, surfaces as an APIError with status 500 whose text is
    // "Request failed (500). " plus the server's message or error.
    QTest::newRow("inline failed with message")
        << QByteArray(R"({"status":"failed","message":"No text found"})") << QByteArray() << "Request failed (500). No text found";
    // The failed status is recognised regardless of case here: "ERROR" and, below, "Failed" both
    // count.
    QTest::newRow("inline ERROR, no text") << QByteArray(R"({"status":"ERROR"})") << QByteArray() << "Request failed (500). " + fallback;
    // A job announcement whose status is not "queued" is read inline, so its error field becomes
    // the failure text without any polling.
    QTest::newRow("non-queued failed job announcement")
        << QByteArray(R"({"job_id":"j","status":"Failed","job_type":"t","error":"OCR text empty"})") << QByteArray()
        << "Request failed (500). OCR text empty";
    // The job itself completes, yet its result's own status "error" still makes the processing a
    // failure.
    QTest::newRow("job result says error")
        << kQueued << jobStatus("complete", R"(,"result":{"status":"error","error":"bad pdf"})") << "Request failed (500). bad pdf";
    QTest::newRow("job fails") << kQueued << jobStatus("failed", R"(,"error":"Parser crashed")") << "Request failed (500). Parser crashed";
}

void ContentSyllabusTest::textOutcomes() {
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, job);
    QFETCH(QString, failure);
    backend->on("POST", "/api/process-document", Reply::json(answer));
    // A status reply is registered only for rows whose answer is a queued job; inline rows send
    // just the POST.
    if (!job.isEmpty()) backend->on("GET", "/api/jobs/job 1", Reply::json(job));
    try {
        const auto result = kvtest::runTask([&] { return api->processText(QStringLiteral("text"), QStringLiteral("ios-pdf-ocr")); });
        // Reaching here means nothing was thrown, so the row must expect success.
        QVERIFY2(failure.isEmpty(), "a failed processing was reported as success");
        QVERIFY(result.isSuccess());
    } catch (const APIError& e) {
        QCOMPARE(e.errorDescription(), failure);
        QCOMPARE(e.status(), 500);
    }
}

void ContentSyllabusTest::serverErrorsPassThrough() {
    // A 400 reply is classed as a server error and its body is carried into the error text.
    backend->on("POST", "/api/process-document", Reply::json(QByteArray("Bad upload"), 400));
    try {
        kvtest::runTask([&] { return api->processText(QStringLiteral("t"), QStringLiteral("ios-scan")); });
        QFAIL("expected an error");
    } catch (const APIError& e) {
        QCOMPARE(e.kind(), APIError::Kind::server);
        QCOMPARE(e.errorDescription(), QStringLiteral("Request failed (400). Bad upload"));
    }
    // A number where the status string belongs fails decoding instead of being read as a failed
    // processing.
    backend->on("POST", "/api/process-document", Reply::json(QByteArray(R"({"status":5})")));
    try {
        kvtest::runTask([&] {
            return api->uploadImage("x", QStringLiteral("s.pdf"), QStringLiteral("application/pdf"), QStringLiteral("ios"));
        });
        QFAIL("expected a decoding error");
    } catch (const APIError& e) {
        QCOMPARE(e.kind(), APIError::Kind::decoding);
    }
}

// Expands to a main() that runs the test slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(ContentSyllabusTest)
#include "tst_contentsyllabus.moc"
