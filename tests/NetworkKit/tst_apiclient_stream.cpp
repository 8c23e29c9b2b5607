// The streamed presigned PUT against a real HTTP server on loopback: the file's bytes arrive whole
// with a Content-Length (never chunked), the same bytes as the in-memory overload sends, without
// the bearer token; a refused PUT reads as the storage failure, and an answer cut off after its
// status line as a transport failure.
#include "NetworkKit/APIClient.h"
#include "support/ApiErrors.h"
#include "support/FakeBackend.h"
#include "support/RawHttpServer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace NetworkKit;
using kvtest::FakeBackend;
using kvtest::RawAction;
using kvtest::RawHttpServer;
using kvtest::Reply;

// The data-driven test fetches a RawAction column, and Qt can only store a type in QTest data rows
// once it is registered as a metatype.
Q_DECLARE_METATYPE(kvtest::RawAction)

class TestAPIClientStream : public QObject {
    Q_OBJECT

    static APIClient client() {
        return APIClient(QUrl(QStringLiteral("https://api.invalid")),
                         []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("secret"); });
    }

private slots:
    // The empty row checks that a zero-length body still goes out as Content-Length 0. The +5
    // keeps the large size off a round megabyte.
    void streamsTheFileWithItsLength_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("small") << 17;
        QTest::newRow("several megabytes") << 3 * 1024 * 1024 + 5;
    }
    void streamsTheFileWithItsLength() {
        QFETCH(int, size);
        QTemporaryDir dir;
        // Random bytes cover every byte value, including zero and line breaks, so any change to
        // the body fails the comparison.
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(QRandomGenerator::global()->bounded(256));
        QFile file(dir.filePath(QStringLiteral("lecture.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        FakeBackend storage;
        storage.on("PUT", QStringLiteral("/bucket/key"), Reply::empty(200));
        const QUrl url = storage.baseUrl().resolved(QUrl(QStringLiteral("/bucket/key?sig=1")));
        // The file is closed after writing and then reopened read-only, because the streamed
        // overload needs an open device. An unopened one fails, as the second test shows.
        QVERIFY(file.open(QIODevice::ReadOnly));
        kvtest::runTask([&] {
            return client().uploadPresigned(url, &file, file.size(), QStringLiteral("application/pdf"));
        });
        // The in-memory overload runs second, so request 0 is the streamed PUT and request 1 is
        // the reference.
        kvtest::runTask(
            [&] { return client().uploadPresigned(url, bytes, QStringLiteral("application/pdf")); });

        QCOMPARE(storage.requests().size(), 2);
        const auto& streamed = storage.requests().at(0);
        QCOMPARE(streamed.method, QByteArray("PUT"));
        QCOMPARE(streamed.query, QStringLiteral("sig=1"));
        QVERIFY(streamed.body == bytes);
        // For the large row the header must read 3145733, the exact file length.
        QCOMPARE(streamed.header("Content-Length"), QByteArray::number(size));
        QVERIFY(!streamed.hasHeader("Transfer-Encoding"));
        QCOMPARE(streamed.header("Content-Type"), QByteArray("application/pdf"));
        QVERIFY(!streamed.hasHeader("Authorization"));
        // Same bytes on the wire as the in-memory upload.
        QVERIFY(streamed.body == storage.requests().at(1).body);
    }

    void refusedOrUnreachableStorageFails() {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));

        FakeBackend storage;
        storage.on("PUT", QStringLiteral("/bucket/denied"), Reply::json("AccessDenied", 403));
        const QUrl denied = storage.baseUrl().resolved(QUrl(QStringLiteral("/bucket/denied")));
        const auto error = kvtest::apiErrorOf([&] {
            return client().uploadPresigned(denied, &file, file.size(), QStringLiteral("text/plain"));
        });
        QVERIFY(error);
        // The 403 status appears in the storage failure's description.
        QCOMPARE(error->errorDescription(), QStringLiteral("Request failed (403). S3 PUT failed"));

        // A device that is not open for reading sends nothing.
        QFile closed(file.fileName());
        const auto unreadable = kvtest::apiErrorOf(
            [&] { return client().uploadPresigned(denied, &closed, 5, QStringLiteral("text/plain")); });
        QVERIFY(unreadable && unreadable->kind() == APIError::Kind::transport);
        // Only the 403 attempt reached the server. The unopened device failed before any request
        // was sent.
        QCOMPARE(storage.requests().size(), 1);
    }

    void anAnswerCutOffAfterItsStatusLineIsATransportFailure_data() {
        QTest::addColumn<RawAction>("answer");
        QTest::newRow("closed mid-body") << RawAction::cutOff(200);
        // The first row cuts the connection during the body. This one clears the body so the
        // connection ends right after the status line and headers.
        RawAction headOnly = RawAction::cutOff(200);
        headOnly.body.clear();
        QTest::newRow("closed after the head") << headOnly;
    }
    void anAnswerCutOffAfterItsStatusLineIsATransportFailure() {
        QFETCH(RawAction, answer);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("slides.pptx")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));

        // The raw server plays back exactly the scripted answer, so the client gets the incomplete
        // response.
        RawHttpServer storage({answer});
        const QUrl url = storage.baseUrl().resolved(QUrl(QStringLiteral("/bucket/key")));
        const auto error = kvtest::apiErrorOf([&] {
            return client().uploadPresigned(url, &file, file.size(), QStringLiteral("application/octet-stream"));
        });
        QVERIFY2(error, "a cut-off answer counted as a stored file");
        QCOMPARE(error->kind(), APIError::Kind::transport);
        // Exactly one request line was recorded, so the cut-off answer produced a single PUT and
        // no further one.
        QCOMPARE(storage.requests(), QList<QByteArray>{"PUT /bucket/key"});
    }
};

// The GUI-less main supplies the core event loop that the coroutine tasks run on.
QTEST_GUILESS_MAIN(TestAPIClientStream)
#include "tst_apiclient_stream.moc"
