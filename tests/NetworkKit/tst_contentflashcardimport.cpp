// FlashcardImportAPI against the fake backend: the checks before any request and their texts,
// the initiate/upload/preview/commit bodies, and reading a picked deck file safely.
#include "NetworkKit/FlashcardImportAPI.h"
#include "support/FakeBackend.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace NetworkKit;
using kvtest::FakeBackend;
using kvtest::Reply;
using ImportError = FlashcardImportAPI::ImportError;

namespace {
// Initiate reply shared by the paste and upload tests: `initiatePaste` builds its handle from
// `import_id` and `s3_key`, and the upload tests add an `upload_url` to a copy of it, since this
// text has none.
const QByteArray kInitiated = R"({"import_id":"imp-1","s3_key":"imports/u1/imp-1.txt","expires_in":900})";
// Preview reply with `total_cards` 120 and `flagged_count` 7. `previewDecoding` expects 120 - 7 =
// 113 cards when flagged ones are left out and 120 when they are kept, and no storage message
// because `fits_storage` is true.
const QByteArray kPreview = R"({"import_id":"imp-1","field_delimiter":"tab","card_delimiter":"blank_line","encoding":"utf-8",
    "total_cards":120,"flagged_count":7,"sample":[{"term":"ATP","definition":"energy","flagged":false}],
    "skipped":[{"line_number":4,"reason":"no separator","preview":"lonely line"}],"truncated":false,
    "sanitized_notes":["removed control characters"],"fits_storage":true})";

// Reads a recorded request body as a JSON object, so whole bodies can be compared key by key, with
// extra or missing keys both failing.
QJsonObject jsonOf(const kvtest::RecordedRequest& r) { return r.json().object(); }
} // namespace

// Each test function gets a new fake backend and API from `init`, so requests recorded by one test
// never show up in another's `requests()`.
class ContentFlashcardImportTest : public QObject {
    Q_OBJECT
private slots:
    // The token provider always yields "tok", which `uploadInitiatesThenPuts` expects to see as
    // "Bearer tok" on the initiate request.
    void init() {
        backend = std::make_unique<FakeBackend>();
        api = std::make_unique<FlashcardImportAPI>(APIClient(
            backend->baseUrl(), []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); }));
    }
    // The API is released before the fake backend whose base URL it was built on.
    void cleanup() {
        api.reset();
        backend.reset();
    }

    void fileSizeText_data();
    void fileSizeText();
    void pasteLimits_data();
    void pasteLimits();
    void uploadChecksInOrder_data();
    void uploadChecksInOrder();
    void uploadInitiatesThenPuts();
    void uploadNeedsAUsableURL_data();
    void uploadNeedsAUsableURL();
    void failedPutFailsTheUpload();
    void previewAndCommitBodies();
    void previewDecoding();
    void deckFiles();

private:
    // Runs the coroutine to completion and returns the `ImportError` it throws. Any other
    // exception propagates and fails the test. Finishing without an error ends the run with
    // `qFatal`, since the caller has no error to inspect.
    ImportError importErrorOf(const std::function<QCoro::Task<ImportHandle>()>& call) {
        try {
            kvtest::runTask(call);
        } catch (const ImportError& e) {
            return e;
        }
        qFatal("expected an import error");
    }

    std::unique_ptr<FakeBackend> backend;
    std::unique_ptr<FlashcardImportAPI> api;
    QTemporaryDir m_local; // where a local-file upload address points: nothing may appear there
    // A path inside `m_local` that the test never creates, so a refused file URL can be checked by
    // the file still not existing afterwards.
    QString localTarget() const { return m_local.filePath(QStringLiteral("import-target.txt")); }
};

// The expected texts use decimal units (1,000 and 1,000,000 per step) and "byte" only for 1. Whole
// values drop their decimal: 2,999,999 is 2.999999 MB, shown as "3 MB" and not "3.0 MB". 12,345
// shows no decimal as KB, and gigabytes keep two places (1.25).
void ContentFlashcardImportTest::fileSizeText_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("one byte") << qint64(1) << "1 byte";
    QTest::newRow("bytes") << qint64(999) << "999 bytes";
    QTest::newRow("kilobytes") << qint64(12'345) << "12 KB";
    // 2,097,153 is one byte past the 2,097,152-byte (2 × 1024 × 1024) limit, yet decimal units
    // show it as 2.097 MB, rounded to "2.1 MB".
    QTest::newRow("just over the limit") << qint64(2'097'153) << "2.1 MB";
    QTest::newRow("whole megabytes") << qint64(3'000'000) << "3 MB";
    QTest::newRow("rounds up to whole") << qint64(2'999'999) << "3 MB";
    QTest::newRow("2.2 MB") << qint64(2'200'000) << "2.2 MB";
    QTest::newRow("gigabytes") << qint64(1'250'000'000) << "1.25 GB";
}

void ContentFlashcardImportTest::fileSizeText() {
    QFETCH(qint64, bytes);
    QTEST(FlashcardImportAPI::formatFileSize(bytes), "text");
}

// The limit counts UTF-8 bytes, not characters. U+00E9 takes two bytes, so 1,000,000 of them are
// 2,000,000 bytes and pass, while 1,100,000 are 2,200,000 bytes, reported as "2.2 MB". An empty
// `failure` column means the deck is expected to be sent.
void ContentFlashcardImportTest::pasteLimits_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("failure"); // empty when the deck is sent
    QTest::newRow("exactly the limit") << QString(2'097'152, u'a') << "";
    QTest::newRow("one byte more")
        << QString(2'097'153, u'a') << QStringLiteral("That deck is 2.1 MB. Imports are limited to 2 MB — try splitting it.");
    QTest::newRow("two-byte characters under the limit") << QString(1'000'000, QChar(0xE9)) << "";
    QTest::newRow("two-byte characters over the limit")
        << QString(1'100'000, QChar(0xE9)) << QStringLiteral("That deck is 2.2 MB. Imports are limited to 2 MB — try splitting it.");
    // A text of only line breaks is not treated as empty: it is sent unchanged. Only the empty
    // string is refused.
    QTest::newRow("only line breaks") << QStringLiteral("\n\n\n") << "";
    QTest::newRow("empty") << QString() << QStringLiteral("That deck is empty.");
}

void ContentFlashcardImportTest::pasteLimits() {
    QFETCH(QString, text);
    QFETCH(QString, failure);
    // The initiate route is registered even for failing rows. An empty request list then shows the
    // check ran before any request, not that the request found no route.
    backend->on("POST", "/api/study-content/import/initiate/paste", Reply::json(kInitiated));
    if (!failure.isEmpty()) {
        QCOMPARE(importErrorOf([&] { return api->initiatePaste(text); }).errorDescription(), failure);
        QVERIFY(backend->requests().isEmpty());
        return;
    }
    // On success exactly one request goes out. Its body carries only the `text` key, holding the
    // pasted text unchanged.
    const ImportHandle handle = kvtest::runTask([&] { return api->initiatePaste(text); });
    QCOMPARE(handle, (ImportHandle{"imp-1", "imports/u1/imp-1.txt"}));
    QCOMPARE(backend->requests().size(), 1);
    const QJsonObject body = jsonOf(backend->requests().first());
    QCOMPARE(body.keys(), QStringList{"text"});
    QCOMPARE(body["text"].toString(), text);
}

// The rows fix the order of the checks: emptiness, then size, then extension. A .pdf that is empty
// or too large reports that instead of its type. The `extension` column is the lower-cased suffix
// after the last dot. It is empty when there is none, or when the error is not about the type.
void ContentFlashcardImportTest::uploadChecksInOrder_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extension");
    QTest::newRow("empty beats extension") << qint64(0) << "notes.pdf" << int(ImportError::Kind::emptyDeck) << "";
    QTest::newRow("size beats extension") << FlashcardImportAPI::maxDeckSizeBytes + 1 << "notes.pdf"
                                          << int(ImportError::Kind::deckTooLarge) << "";
    // Only the suffix after the last dot counts, so the earlier ".csv" does not make
    // "deck.csv.bak" acceptable.
    QTest::newRow("last extension counts") << qint64(10) << "deck.csv.bak" << int(ImportError::Kind::unsupportedFileType) << "bak";
    QTest::newRow("no extension") << qint64(10) << "deck" << int(ImportError::Kind::unsupportedFileType) << "";
    QTest::newRow("upper-case extension lower-cased") << qint64(10) << "deck.PDF" << int(ImportError::Kind::unsupportedFileType) << "pdf";
}

void ContentFlashcardImportTest::uploadChecksInOrder() {
    QFETCH(qint64, size);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(QString, extension);
    // `QByteArray(size, 'a')` gives an empty array for the size-0 row.
    const ImportError e = importErrorOf([&] { return api->initiateUpload(QByteArray(size, 'a'), name); });
    QCOMPARE(int(e.kind()), kind);
    QCOMPARE(e.extension(), extension);
    if (e.kind() == ImportError::Kind::unsupportedFileType)
        QCOMPARE(e.errorDescription(), QStringLiteral("Choose a .txt, .csv or .tsv file. In Quizlet, open your set and choose Export."));
    // The too-large error carries the actual size and the 2,097,152-byte limit, and both are
    // compared.
    if (e.kind() == ImportError::Kind::deckTooLarge) QCOMPARE(e, ImportError::deckTooLarge(size, 2'097'152));
    // No row reaches the backend: every refusal happens on the client.
    QVERIFY(backend->requests().isEmpty());
}

// An upload takes two requests: a POST to initiate, carrying the bearer token, then a PUT of the
// raw bytes to the `upload_url` from its reply.
void ContentFlashcardImportTest::uploadInitiatesThenPuts() {
    // The signature query holds an encoded slash (%2F). The later query check shows it reaches
    // storage still encoded, not turned into "/".
    const QString uploadUrl = backend->baseUrl().toString() + QStringLiteral("/storage/imp-1?X-Sig=abc%2Fdef");
    QJsonObject initiated = QJsonDocument::fromJson(kInitiated).object();
    initiated["upload_url"] = uploadUrl;
    backend->on("POST", "/api/study-content/import/initiate/upload", Reply::json(QJsonDocument(initiated)));
    // The PUT route is matched by path alone, so the signed query string is checked separately
    // from the recorded request.
    backend->on("PUT", "/storage/imp-1", Reply::empty(200));

    const QByteArray deck = "term,definition\nATP,energy\n";
    // "Deck.CSV" is accepted because the extension is lower-cased before the check. The file name
    // itself is sent as given.
    const ImportHandle handle = kvtest::runTask([&] { return api->initiateUpload(deck, QStringLiteral("Deck.CSV")); });
    QCOMPARE(handle, (ImportHandle{"imp-1", "imports/u1/imp-1.txt"}));

    QCOMPARE(backend->requests().size(), 2);
    const auto& initiate = backend->requests().at(0);
    QCOMPARE(initiate.header("authorization"), QByteArray("Bearer tok"));
    // `size_bytes` is the byte count of the deck. `content_type` is "text/plain" even for a .csv
    // name.
    QCOMPARE(jsonOf(initiate), (QJsonObject{{"filename", "Deck.CSV"}, {"content_type", "text/plain"}, {"size_bytes", deck.size()}}));
    const auto& put = backend->requests().at(1);
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.query, QStringLiteral("X-Sig=abc%2Fdef"));
    QCOMPARE(put.header("content-type"), QByteArray("text/plain"));
    // The bearer token goes only to the API. The storage PUT carries no authorization header.
    QVERIFY(!put.hasHeader("authorization"));
    QCOMPARE(put.body, deck);
}

// Every row here must be refused before any PUT: a missing key, null, an empty text, a relative
// path, a file URL, and a plain http URL on another host. The backend's own base URL is accepted
// in the other upload tests.
void ContentFlashcardImportTest::uploadNeedsAUsableURL_data() {
    QTest::addColumn<QJsonValue>("uploadUrl");
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    QTest::newRow("empty") << QJsonValue(QString());
    QTest::newRow("relative") << QJsonValue(QStringLiteral("/storage/imp-1"));
    // A file URL pointing at `localTarget()`. The test later checks that no file appeared there.
    QTest::newRow("local file") << QJsonValue(QUrl::fromLocalFile(localTarget()).toString());
    QTest::newRow("plain http elsewhere") << QJsonValue(QStringLiteral("http://storage.example/imp-1"));
}

void ContentFlashcardImportTest::uploadNeedsAUsableURL() {
    QFETCH(QJsonValue, uploadUrl);
    QJsonObject initiated = QJsonDocument::fromJson(kInitiated).object();
    // Undefined means the `upload_url` key is left out entirely, which is distinct from the null
    // row.
    if (!uploadUrl.isUndefined()) initiated["upload_url"] = uploadUrl;
    backend->on("POST", "/api/study-content/import/initiate/upload", Reply::json(QJsonDocument(initiated)));
    const ImportError e = importErrorOf([&] { return api->initiateUpload("a\tb", QStringLiteral("deck.tsv")); });
    QCOMPARE(e, ImportError::missingUploadURL());
    QCOMPARE(e.errorDescription(), QStringLiteral("Couldn't start the upload. Please try again."));
    QCOMPARE(backend->requests().size(), 1); // the initiate, and no PUT
    QVERIFY(!QFile::exists(localTarget()));
}

// A storage PUT answered with 403 surfaces as an `APIError` with status 403 and the fixed body "S3
// PUT failed", not the storage reply text. Only `APIError` is caught, so an `ImportError` here
// would propagate and fail the test.
void ContentFlashcardImportTest::failedPutFailsTheUpload() {
    QJsonObject initiated = QJsonDocument::fromJson(kInitiated).object();
    initiated["upload_url"] = backend->baseUrl().toString() + QStringLiteral("/storage/imp-1");
    backend->on("POST", "/api/study-content/import/initiate/upload", Reply::json(QJsonDocument(initiated)));
    backend->on("PUT", "/storage/imp-1", Reply::json(QByteArray("<Error>AccessDenied</Error>"), 403));
    try {
        kvtest::runTask([&] { return api->initiateUpload("a,b", QStringLiteral("deck.txt")); });
        QFAIL("a failed PUT was taken for an upload");
    } catch (const APIError& e) {
        QCOMPARE(e.status(), 403);
        QCOMPARE(e.body(), std::optional<QString>("S3 PUT failed"));
    }
}

void ContentFlashcardImportTest::previewAndCommitBodies() {
    backend->on("POST", "/api/study-content/import/preview", Reply::json(kPreview));
    backend->on("POST", "/api/study-content/import/commit",
                Reply::json(QByteArray(R"({"import_id":"imp-1","imported":113,"flagged":7,"skipped":1,"already_imported":false})")));
    // The handle's `s3_key` "k/1" differs from the initiate reply's, showing the bodies take the
    // key from the handle passed in.
    const ImportHandle handle{"imp-1", "k/1"};

    // A preview without delimiters, then one with both given.
    kvtest::runTask([&] { return api->preview(handle); });
    kvtest::runTask([&] { return api->preview(handle, FieldDelimiter::semicolon, CardDelimiter::blankLine); });
    // Commit with no course and no delimiters, and flagged cards excluded. Its result is decoded
    // from the commit reply registered above.
    const ImportResult bare = kvtest::runTask([&] { return api->commit(handle, std::nullopt, std::nullopt, std::nullopt, false); });
    kvtest::runTask([&] { return api->commit(handle, QStringLiteral("c1"), FieldDelimiter::dash, CardDelimiter::newline, true); });
    QCOMPARE(bare, (ImportResult{"imp-1", 113, 7, 1, false}));

    // `requestsTo` filters by path, so preview and commit requests are each indexed in call order.
    const auto previews = backend->requestsTo(QStringLiteral("/api/study-content/import/preview"));
    QCOMPARE(jsonOf(previews.at(0)), (QJsonObject{{"import_id", "imp-1"}, {"s3_key", "k/1"}}));
    QCOMPARE(jsonOf(previews.at(1)), (QJsonObject{{"import_id", "imp-1"}, {"s3_key", "k/1"}, {"field_delimiter", "semicolon"},
                                                  {"card_delimiter", "blank_line"}}));
    const auto commits = backend->requestsTo(QStringLiteral("/api/study-content/import/commit"));
    // Options not given are left out of the body rather than sent as null. `include_flagged` is
    // always present, even when false.
    QCOMPARE(jsonOf(commits.at(0)), (QJsonObject{{"import_id", "imp-1"}, {"s3_key", "k/1"}, {"include_flagged", false}}));
    QCOMPARE(jsonOf(commits.at(1)), (QJsonObject{{"import_id", "imp-1"}, {"s3_key", "k/1"}, {"course_id", "c1"},
                                                 {"field_delimiter", "dash"}, {"card_delimiter", "newline"},
                                                 {"include_flagged", true}}));
}

void ContentFlashcardImportTest::previewDecoding() {
    backend->on("POST", "/api/study-content/import/preview", Reply::json(kPreview));
    const ImportPreview preview = kvtest::runTask([&] { return api->preview(ImportHandle{"imp-1", "k"}); });
    QCOMPARE(preview.cardDelimiter, CardDelimiter::blankLine);
    // Without flagged cards the count is `total_cards` minus `flagged_count`: 120 - 7 = 113. With
    // them it is all 120.
    QCOMPARE(preview.importCount(false), qint64(113));
    QCOMPARE(preview.importCount(true), qint64(120));
    QCOMPARE(preview.skipped.first().preview, QStringLiteral("lonely line"));
    QVERIFY(!preview.storageMessage);
    // A card's identity ignores the flagged mark and its reason: cards with the same term and
    // definition are the same card.
    QCOMPARE((ImportPreviewCard{"a", "b", false, std::nullopt}.identity()),
             (ImportPreviewCard{"a", "b", true, QStringLiteral("why")}.identity()));
    // "ab"/"c" and "a"/"bc" must differ, so identity keeps term and definition apart instead of
    // joining them end to end.
    QVERIFY((ImportPreviewCard{"ab", "c"}.identity() != ImportPreviewCard{"a", "bc"}.identity()));

    // An unknown `field_delimiter` such as "pipe" fails the whole preview with a decoding error.
    // It does not fall back to a default.
    QByteArray pipe = kPreview;
    pipe.replace(R"("field_delimiter":"tab")", R"("field_delimiter":"pipe")");
    backend->on("POST", "/api/study-content/import/preview", Reply::json(pipe));
    try {
        kvtest::runTask([&] { return api->preview(ImportHandle{"imp-1", "k"}); });
        QFAIL("an unknown separator decoded");
    } catch (const APIError& e) {
        QCOMPARE(e.kind(), APIError::Kind::decoding);
    }
    QCOMPARE(Delimiters::title(CardDelimiter::newline), QStringLiteral("New line"));
    // Delimiter raw names are case-sensitive: the title-cased "Tab" is not a field delimiter.
    QVERIFY(!Delimiters::fieldDelimiter(QStringLiteral("Tab")));
}

void ContentFlashcardImportTest::deckFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A file of exactly `maxDeckSizeBytes` is read in full.
    write(QStringLiteral("limit.txt"), QByteArray(FlashcardImportAPI::maxDeckSizeBytes, 'a'));
    write(QStringLiteral("big.txt"), QByteArray(3'000'000, 'a'));
    // Created empty for the whole-upload check at the end of this test.
    write(QStringLiteral("empty.pdf"), {});
    QCOMPARE(FlashcardImportAPI::readDeckFile(dir.filePath(QStringLiteral("limit.txt"))).size(), FlashcardImportAPI::maxDeckSizeBytes);

    // Returns the `ImportError` that `readDeckFile` throws, or nullopt when the read succeeds.
    const auto readError = [](const QString& path) -> std::optional<ImportError> {
        try {
            FlashcardImportAPI::readDeckFile(path);
        } catch (const ImportError& e) {
            return e;
        }
        return std::nullopt;
    };
    // A 3,000,000-byte file is refused with its real size and the 2,097,152-byte limit.
    QCOMPARE(readError(dir.filePath(QStringLiteral("big.txt"))), std::optional(ImportError::deckTooLarge(3'000'000, 2'097'152)));
    // A directory path is unreadable, as is a path that does not exist.
    QCOMPARE(readError(dir.path()), std::optional(ImportError::unreadableFile()));
    QCOMPARE(readError(dir.filePath(QStringLiteral("missing.txt"))), std::optional(ImportError::unreadableFile()));
    // A pipe or a device has no honest size and may never end: refused without reading.
    const QString fifo = dir.filePath(QStringLiteral("deck.txt"));
    // The pipe gets an accepted .txt name, so only its being a pipe can explain the refusal.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QCOMPARE(readError(fifo), std::optional(ImportError::unreadableFile()));
    // /dev/zero is a character device that yields bytes without end.
    QCOMPARE(readError(QStringLiteral("/dev/zero")), std::optional(ImportError::unreadableFile()));

    // Through the whole upload: an empty file is empty before its extension is looked at, and a
    // good file goes out under its own name.
    QCOMPARE(importErrorOf([&] { return api->initiateUploadFile(dir.filePath(QStringLiteral("empty.pdf"))); }),
             ImportError::emptyDeck());
    // The empty-file refusal sent no request.
    QVERIFY(backend->requests().isEmpty());
    // A name with a space. The initiate request carries just this file name, not the directory
    // path.
    write(QStringLiteral("Bio deck.tsv"), "cell\tunit of life\n");
    QJsonObject initiated = QJsonDocument::fromJson(kInitiated).object();
    initiated["upload_url"] = backend->baseUrl().toString() + QStringLiteral("/storage/imp-1");
    backend->on("POST", "/api/study-content/import/initiate/upload", Reply::json(QJsonDocument(initiated)));
    backend->on("PUT", "/storage/imp-1", Reply::empty(200));
    kvtest::runTask([&] { return api->initiateUploadFile(dir.filePath(QStringLiteral("Bio deck.tsv"))); });
    // The first recorded request is the initiate and the last is the PUT carrying the file's
    // bytes.
    QCOMPARE(jsonOf(backend->requests().first())["filename"].toString(), QStringLiteral("Bio deck.tsv"));
    QCOMPARE(backend->requests().last().body, QByteArray("cell\tunit of life\n"));
}

// The tests need no GUI, so a core application is enough to run the event loop.
QTEST_GUILESS_MAIN(ContentFlashcardImportTest)
#include "tst_contentflashcardimport.moc"
