// Turning a syllabus into a course from the library screen, against the fake backend with real
// PDF files: which road a PDF takes (uploaded as it is, or read on this computer and sent as text),
// the size limit, every answer's text, the wait for a course the backend is still building, the
// text roads of a scan and photos, and the add menu and empty-library button that start it all.
#include "App/Core/BackendClient.h"
#include "App/Core/DocumentPickerSheet.h"
#include "App/Core/SessionScope.h"
#include "App/Library/DocumentsView.h"
#include "App/Library/TextExtraction.h"
#include "DesignKit/Haptics.h"
#include "Platform/Camera/FakeDocumentCamera.h"
#include "Platform/WorkerPool.h"
#include "support/FakeBackend.h"
#include "support/HeldRecognizer.h"
#include "support/PdfSamples.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

using kvtest::FakeBackend;
using kvtest::makePdf;
using kvtest::RecordedRequest;
using kvtest::Reply;
using kvtest::textImage;
using NetworkKit::APIError;

namespace {

// Every syllabus import in these tests posts to this route, and the tests count and inspect those
// posts.
const QString kProcess = QStringLiteral("/api/process-document");

// A bootstrap reply whose course names are the upper-cased ids, with no documents. For example,
// courses({"c2"}) names the course "C2", which is the title the wait test expects to see in its
// message.
Reply courses(const QStringList& ids) {
    QJsonArray list;
    for (const QString& id : ids)
        list.append(QJsonObject{{"course_id", id}, {"course_name", id.toUpper()}});
    return Reply::json(QJsonDocument(QJsonObject{{"courses", list}, {"documents", QJsonArray()}}));
}

// Builds a "success" reply. class_title is included only when title holds a value, and an empty
// QString still counts as a value. success(QString()) therefore sends an empty title and leads to
// "Your course is ready", just as success(std::nullopt) does.
Reply success(const std::optional<QString>& title) {
    QJsonObject o{{"status", "success"}};
    if (title)
        o.insert("extracted_data", QJsonObject{{"class_title", *title}});
    return Reply::json(QJsonDocument(o));
}

// 59 characters long, enough for the PDF to be uploaded as it is. Its first 48 characters end at
// "term," and character 49 is a blank, which the short-text tests below rely on.
const QString kSyllabusText = QStringLiteral("BIO 101 Introduction to Cell Biology, Fall term, Dr. Rivera");

// The form fields of a urlencoded body.
QUrlQuery form(const RecordedRequest& r) {
    // QUrlQuery does not read '+' as a space, so the urlencoded body has its pluses turned into
    // spaces before parsing. A literal plus arrives as %2B and is unaffected.
    return QUrlQuery(QString::fromUtf8(r.body).replace(u'+', u' '));
}

} // namespace

// Each test gets a new fake backend in init(). The temporary directory lasts for the whole run, so
// tests that reuse a file name overwrite the earlier file.
class TestSyllabusImport : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // Set only by theWindowPaintsWhilePagesAreRead. cleanup() releases any page it still holds.
    std::shared_ptr<kvtest::HeldRecognizer> heldPages;
    QTemporaryDir dir;

    // A failed write aborts the whole run through qFatal rather than failing one test.
    QUrl writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }

    // Every syllabus status the screen showed, in order (repeats folded).
    static QStringList statusesDuring(DocumentsView& view, const std::function<void()>& run) {
        // Reads the status on every rendered signal while run executes.
        QStringList seen;
        const auto conn = QObject::connect(&view, &DocumentsView::rendered, [&] {
            const QString s = view.syllabusStatus().value_or(QString());
            // Empty or absent statuses are skipped, and a status equal to the previous one is not
            // added again. For example, A, A, B, A is recorded as A, B, A.
            if (!s.isEmpty() && (seen.isEmpty() || seen.last() != s))
                seen << s;
        });
        run();
        // Disconnected before returning, because the lambda refers to the local seen and view.
        QObject::disconnect(conn);
        return seen;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void init() {
        backend = std::make_unique<FakeBackend>();
        FakeBackend* b = backend.get();
        // Every client points at this test's backend and gets a token provider that always yields
        // "tok".
        setClientFactoryForTesting([b] {
            return NetworkKit::APIClient(b->baseUrl(), []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("tok");
            });
        });
        // By default the library lists one course, c1. Tests that need other lists register
        // bootstrap again.
        backend->on("GET", "/api/bootstrap", courses({"c1"}));
        // The camera is reported as unsupported unless a test turns it on, so the add menu and the
        // empty-library button take their camera-less paths.
        kv::DocumentCamera::setSupportedForTesting(false);
    }
    void cleanup() {
        setClientFactoryForTesting({});
        kv::DocumentCamera::setSupportedForTesting(std::nullopt);
        kv::DocumentCamera::setFactoryForTesting({});
        DesignKit::Haptics::setHook({});
        // Released first: otherwise waitForDone below would sit through its whole 20 s on a page
        // that is still held.
        if (heldPages)
            heldPages->open(); // pages still held finish, whatever the test did
        kv::workerPool()->waitForDone(20000);
        // The fake recognizer is cleared only after the worker pool has drained, so no running
        // read still uses it.
        kv::TextRecognizer::setForTesting(nullptr);
        heldPages.reset();
        // Requests that outlive their screens end against this backend, not the next test's.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        // The backend is destroyed only after no request is in flight.
        backend.reset();
    }

    // ---- the PDF road -----------------------------------------------------------------------------

    void aPdfWithTextIsUploadedAsItIs() {
        // A titled success, which leads to "Created your course “BIO 101”".
        backend->on("POST", kProcess, success(QStringLiteral("BIO 101")));
        DocumentsView view(SessionScope::make());
        // The library is loaded first, so the reload after a successful import is the second
        // bootstrap request counted below.
        kvtest::runTask([&] { return view.loadLibrary(); });
        // One 500×200 page holding the 59-character text and no image: enough text for the file to
        // go up unchanged.
        const QByteArray pdf = makePdf({{kSyllabusText, {}}}, QSizeF(500, 200));
        const QUrl url = writeFile(QStringLiteral("bio syllabus.pdf"), pdf);
        const QStringList statuses =
            statusesDuring(view, [&] { kvtest::runTask([&] { return view.importSyllabusPDF(url); }); });
        // A text PDF shows only the reading status. The status is cleared once the import has
        // finished.
        QCOMPARE(statuses,
                 QStringList{"Reading “\u2068bio syllabus.pdf\u2069” and extracting your class details."});
        QVERIFY(!view.syllabusStatus());
        QCOMPARE(
            view.infoMessage(),
            std::optional<QString>("Created your course “\u2068BIO 101\u2069”. Find it in Study and Quiz."));
        QVERIFY(!view.errorMessage());

        const QList<RecordedRequest> posts = backend->requestsTo(kProcess);
        QCOMPARE(posts.size(), 1);
        const QByteArray body = posts.first().body;
        // The upload is multipart, with a source field of "ios" and a file part carrying the
        // original name, the PDF content type and the exact bytes.
        QVERIFY(posts.first().header("Content-Type").startsWith("multipart/form-data"));
        QVERIFY(body.contains("name=\"source\"\r\n\r\nios\r\n"));
        QVERIFY(
            body.contains("name=\"file\"; filename=\"bio syllabus.pdf\"\r\nContent-Type: application/pdf"));
        QVERIFY(body.contains(pdf));
        // A successful import reloads the library, which is the second bootstrap request.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/bootstrap").size(), 2, 20000); // the course shows up
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
    }

    void aPdfWithTooLittleTextIsReadOnThisComputer() {
        // The reply has no "success" status and no title, which still ends in the untitled "ready"
        // message.
        backend->on("POST", kProcess,
                    Reply::json(QJsonDocument(QJsonObject{{"document_id", "d9"}, {"chunk_count", 1}})));
        DocumentsView view(SessionScope::make());
        // Worked example: the first 48 characters end at "term,". Taking 49 would end in a blank
        // that trimming drops, so 'D' is appended to make exactly 49 characters with none blank at
        // either end. That is too little for an upload as is.
        const QString short49 = kSyllabusText.left(48) + u'D'; // 49 characters, none of them blank at an end
        // A small page with one line in its picture: recognition is the slow part on a busy computer.
        const QByteArray pdf =
            makePdf({{short49, textImage({"Lectures on Monday and Wednesday"})}}, QSizeF(500, 150));
        // Confirms the PDF really carries 49 characters of text before relying on that count.
        QCOMPARE(pdfTextCharacterCount(pdf, 20), 49);
        const QUrl url = writeFile(QStringLiteral("scan.pdf"), pdf);
        // Recognition takes seconds on a busy machine.
        const QStringList statuses = statusesDuring(
            view, [&] { kvtest::runTask([&] { return view.importSyllabusPDF(url); }, 180000); });
        // The status moves from the reading message to the scanned-PDF message once too little
        // text is found.
        QCOMPARE(statuses, (QStringList{"Reading “\u2068scan.pdf\u2069” and extracting your class details.",
                                        "This looks like a scanned PDF — reading the text on your device…"}));
        QCOMPARE(view.infoMessage(),
                 std::optional<QString>("Your course is ready. Find it in Study and Quiz."));

        const QList<RecordedRequest> posts = backend->requestsTo(kProcess);
        QCOMPARE(posts.size(), 1);
        // Read on this computer, the text goes up urlencoded with source "ios-pdf-ocr". It
        // includes words recognized from the page's picture ("Monday") and has no blanks at either
        // end.
        QVERIFY(posts.first().header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        const QUrlQuery fields = form(posts.first());
        QCOMPARE(fields.queryItemValue("source", QUrl::FullyDecoded), QStringLiteral("ios-pdf-ocr"));
        const QString sent = fields.queryItemValue("documentContent", QUrl::FullyDecoded);
        // On failure, the message shows the sent text with its newlines turned into '|', so it
        // fits on one line.
        QVERIFY2(sent.contains(QStringLiteral("Monday")), qPrintable(QString(sent).replace(u'\n', u'|')));
        QCOMPARE(sent, sent.trimmed());
    }

    // Each row is a file that ends in an error before anything is sent.
    void filesThatEndWithoutARequest_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QString imagesOnly =
            QStringLiteral("This PDF looks like images only and we couldn't read its text. Try "
                           "a searchable PDF export, or use Scan syllabus.");
        // Bytes that are not a PDF and a PDF with nothing readable both get the images-only
        // message.
        QTest::newRow("no PDF at all") << QByteArray("these bytes are no PDF") << imagesOnly;
        // One page with neither text nor a picture.
        QTest::newRow("nothing readable") << makePdf({{}, {}}) << imagesOnly;
        QByteArray big = makePdf({{kSyllabusText, {}}}, QSizeF(500, 200));
        // Padded to 5,500,001 bytes. Together with aFileExactlyAtTheLimitIsSent, this places the
        // limit at 5,500,000 bytes, inclusive.
        big.append(QByteArray(5'500'001 - big.size(), '\n')); // padding after %%EOF
        QTest::newRow("one byte over the limit")
            << big
            << QStringLiteral("That PDF is too large to process directly. Try scanning or exporting fewer "
                              "pages, or a smaller PDF.");
    }
    void filesThatEndWithoutARequest() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        DocumentsView view(SessionScope::make());
        const QUrl url = writeFile(QStringLiteral("file.pdf"), bytes);
        kvtest::runTask([&] { return view.importSyllabusPDF(url); });
        QCOMPARE(view.errorMessage(), std::optional<QString>(error));
        QVERIFY(!view.syllabusStatus());
        // Every row ends before any POST is made.
        QVERIFY(backend->requestsTo(kProcess).isEmpty());
    }

    void aFileExactlyAtTheLimitIsSent() {
        backend->on("POST", kProcess, success(std::nullopt));
        QByteArray pdf = makePdf({{kSyllabusText, {}}}, QSizeF(500, 200));
        // Exactly 5,500,000 bytes, which is still sent.
        pdf.append(QByteArray(5'500'000 - pdf.size(), '\n'));
        DocumentsView view(SessionScope::make());
        kvtest::runTask([&] { return view.importSyllabusPDF(writeFile(QStringLiteral("max.pdf"), pdf)); });
        QCOMPARE(backend->requestsTo(kProcess).size(), 1);
        QCOMPARE(view.infoMessage(),
                 std::optional<QString>("Your course is ready. Find it in Study and Quiz."));
    }

    void unreadableFilesSayWhy() {
        DocumentsView view(SessionScope::make());
        // Set beforehand so the test can check that an error clears the old info message.
        view.setInfoMessage(QStringLiteral("old news"));
        // A directory's path cannot be read as a file, so the import fails before any request is
        // made.
        kvtest::runTask([&] { return view.importSyllabusPDF(QUrl::fromLocalFile(dir.path())); });
        QVERIFY(view.errorMessage()->startsWith(QStringLiteral("Couldn't read file: ")));
        QVERIFY(!view.infoMessage());
        // A file that does not exist gets the same "Couldn't read file: " prefix.
        kvtest::runTask(
            [&] { return view.importSyllabusPDF(QUrl::fromLocalFile(dir.filePath("gone.pdf"))); });
        QVERIFY(view.errorMessage()->startsWith(QStringLiteral("Couldn't read file: ")));
        QVERIFY(backend->requestsTo(kProcess).isEmpty());
    }

    // ---- answers ----------------------------------------------------------------------------------

    void answers_data() {
        // An empty expected string means that message must be absent, because the test compares
        // value_or(QString()).
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("error");
        QTest::newRow("success with a title")
            << success(QStringLiteral("T"))
            << "Created your course “\u2068T\u2069”. Find it in Study and Quiz."
            << "";
        QTest::newRow("success, empty title")
            << success(QString()) << "Your course is ready. Find it in Study and Quiz."
            << "";
        // A class_title counts even without a "success" status, and a blank title " " is shown as
        // it is rather than being treated as missing.
        QTest::newRow("a title without success")
            << Reply::json(QByteArray(R"({"status":"partial","extracted_data":{"class_title":" "}})"))
            << "Created your course “\u2068 \u2069”. Find it in Study and Quiz."
            << "";
        // Failure with no title gets the generic "couldn't find class details" error. The server's
        // message "nope" is not shown.
        QTest::newRow("no success") << Reply::json(QByteArray(R"({"status":"failed","message":"nope"})"))
                                    << ""
                                    << "We couldn't find class details in that syllabus. Make sure it's a "
                                       "real syllabus (not an image-only "
                                       "scan) and try again.";
        // A 422 whose detail is empty_or_too_short gets its own not-enough-text message.
        QTest::newRow("too short")
            << Reply::json(QByteArray(R"({"detail":"empty_or_too_short"})"), 422) << ""
            << "We couldn't read enough text from that syllabus. Try a clearer scan or a "
               "searchable PDF export.";
        // A 401 is reported as a renewed sign-in.
        QTest::newRow("signed out") << Reply::empty(401) << ""
                                    << "Couldn't create your course: Your sign-in had to be renewed. Try again.";
        // Any other client error shows its status code and the raw body after a fixed prefix.
        QTest::newRow("other client error")
            << Reply::json(QByteArray(R"({"detail":"bad"})"), 400) << ""
            << R"(Couldn't create your course: Request failed (400). {"detail":"bad"})";
    }
    void answers() {
        QFETCH(Reply, reply);
        QFETCH(QString, info);
        QFETCH(QString, error);
        // Each row registers its own reply for the process route.
        backend->on("POST", kProcess, reply);
        DocumentsView view(SessionScope::make());
        const QUrl url = writeFile(QStringLiteral("a.pdf"), makePdf({{kSyllabusText, {}}}, QSizeF(500, 200)));
        kvtest::runTask([&] { return view.importSyllabusPDF(url); });
        QCOMPARE(view.infoMessage().value_or(QString()), info);
        QCOMPARE(view.errorMessage().value_or(QString()), error);
        // Whatever the answer, no syllabus status is left showing.
        QVERIFY(!view.syllabusStatus());
    }

    void aBusyServerLeadsToTheWaitUntilTheCourseAppears() {
        // A 503 does not end the import. It starts the wait for the course to appear, during which
        // the library is reloaded.
        backend->on("POST", kProcess, Reply::json(QByteArray(R"({"detail":"busy"})"), 503));
        // The replies are, in order: the first load (c1), one reload still without a new course,
        // then a list where c2 and c3 are new. The course named is C2, which comes first in that
        // list.
        backend->onSequence("GET", "/api/bootstrap",
                            {courses({"c1"}), courses({"c1"}), courses({"c2", "c1", "c3"})});
        DocumentsView view(SessionScope::make());
        // A 1 ms interval lets the reloads follow one another without slowing the test.
        view.setCourseWaitInterval(std::chrono::milliseconds(1));
        kvtest::runTask([&] { return view.loadLibrary(); });
        QStringList infos;
        // Records each distinct info message in order, the same way statusesDuring folds statuses.
        connect(&view, &DocumentsView::rendered, this, [&] {
            const QString i = view.infoMessage().value_or(QString());
            if (!i.isEmpty() && (infos.isEmpty() || infos.last() != i))
                infos << i;
        });
        // While it waits, the progress view (which covers the rows) says so.
        const QString waiting = QStringLiteral(
            "Still processing “\u2068x.pdf\u2069”. We'll add your course as soon as it's ready.");
        bool waitingShown = false;
        // The waiting text must appear on the "syllabus" page, the progress view that covers the
        // rows.
        connect(&view, &DocumentsView::rendered, this, [&] {
            if (view.currentPage() == u"syllabus" && view.visibleTexts().contains(waiting))
                waitingShown = true;
        });
        const QUrl url = writeFile(QStringLiteral("x.pdf"), makePdf({{kSyllabusText, {}}}, QSizeF(500, 200)));
        const QStringList statuses =
            statusesDuring(view, [&] { kvtest::runTask([&] { return view.importSyllabusPDF(url); }); });
        QCOMPARE(statuses,
                 (QStringList{"Reading “\u2068x.pdf\u2069” and extracting your class details.", waiting}));
        QVERIFY(waitingShown);
        QCOMPARE(infos,
                 (QStringList{waiting, "Created your course “\u2068C2\u2069”. Find it in Study and Quiz."}));
        QVERIFY(!view.errorMessage());
        QVERIFY(!view.syllabusStatus());
        // Three requests: the first load and two reloads. The wait stops as soon as a new course
        // is found.
        QCOMPARE(backend->requestsTo("/api/bootstrap").size(), 3);
    }

    void theWaitGivesUpAfter36Reloads() {
        // A 500 also starts the wait, but bootstrap keeps listing only c1, so no new course ever
        // appears.
        backend->on("POST", kProcess, Reply::json(QByteArray(R"({"detail":"down"})"), 500));
        DocumentsView view(SessionScope::make());
        view.setCourseWaitInterval(std::chrono::milliseconds(1));
        kvtest::runTask([&] { return view.loadLibrary(); });
        // Text recognized from 3 photos; the source label "3 photos" appears in the final message.
        kvtest::runTask([&] { return view.createCourseFromRecognizedText(kSyllabusText, 3, true); });
        QCOMPARE(
            view.infoMessage(),
            std::optional<QString>("your 3 photos is still processing. Refresh (Ctrl+R) in a minute; "
                                   "there's no need to upload it again."));
        // One first load plus exactly 36 reloads before the wait gives up and shows the refresh
        // message.
        QCOMPARE(backend->requestsTo("/api/bootstrap").size(), 1 + 36);
        QVERIFY(!view.syllabusStatus());
    }

    void theWaitEndsWithTheScreen() {
        // A 504 also starts the wait.
        backend->on("POST", kProcess, Reply::json(QByteArray("{}"), 504));
        auto* view = new DocumentsView(SessionScope::make());
        // Long enough that the first reload (which finds the course) never comes before the check,
        // however busy the machine.
        view->setCourseWaitInterval(std::chrono::milliseconds(500));
        // The task is kept rather than awaited, so it can run on after its screen is deleted.
        auto task = view->createCourseFromRecognizedText(kSyllabusText, 2, false);
        // The info message is set when the wait begins, before any reload is made.
        QTRY_VERIFY_WITH_TIMEOUT(view->infoMessage().has_value(), 20000);
        QCOMPARE(*view->infoMessage(),
                 QStringLiteral(
                     "Still processing your 2-page scan. We'll add your course as soon as it's ready."));
        // Deleting the view while the wait is under way must end the wait.
        delete view;
        // The kept task is finished only after its view is gone.
        kvtest::runTask([&] { return std::move(task); });
        const qsizetype loads = backend->requestsTo("/api/bootstrap").size();
        // The library was never loaded here, so at most one reload may have gone out before the
        // deletion.
        QVERIFY(loads <= 1);
    }

    // ---- scans and photos -------------------------------------------------------------------------

    void recognizedTextIsSentAsText_data() {
        QTest::addColumn<bool>("fromPhotos");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("status");
        // The rows cover the photo label with and without a count, and the scan label.
        QTest::newRow("photos") << true << 3 << "Reading your 3 photos and extracting your class details.";
        QTest::newRow("one photo") << true << 1 << "Reading your photo and extracting your class details.";
        QTest::newRow("scan") << false << 1 << "Reading your 1-page scan and extracting your class details.";
    }
    void recognizedTextIsSentAsText() {
        QFETCH(bool, fromPhotos);
        QFETCH(int, pages);
        QFETCH(QString, status);
        // A reply without a "success" status, which leads to the untitled "ready" message.
        backend->on("POST", kProcess, Reply::json(QByteArray(R"({"document_id":"d1","chunk_count":1})")));
        DocumentsView view(SessionScope::make());
        const QStringList statuses = statusesDuring(view, [&] {
            kvtest::runTask([&] {
                // The text is padded with blanks and newlines, and must be sent trimmed. Photos
                // and scans alike are sent with source "ios-scan".
                return view.createCourseFromRecognizedText(
                    QStringLiteral("\n  ") + kSyllabusText + QStringLiteral(" \n"), pages, fromPhotos);
            });
        });
        QCOMPARE(statuses, QStringList{status});
        // value(0) yields a default request when nothing was posted, so the comparisons fail
        // instead of crashing.
        const QUrlQuery fields = form(backend->requestsTo(kProcess).value(0));
        QCOMPARE(fields.queryItemValue("source", QUrl::FullyDecoded), QStringLiteral("ios-scan"));
        QCOMPARE(fields.queryItemValue("documentContent", QUrl::FullyDecoded), kSyllabusText);
        QCOMPARE(view.infoMessage(),
                 std::optional<QString>("Your course is ready. Find it in Study and Quiz."));
    }

    // Reading pages on this computer takes seconds a page, and the window goes on painting
    // meanwhile. Qt's painter splits large fills over its global pool and waits for them; the test
    // process gives that pool one thread, as a one-CPU machine does, so reading held there would
    // freeze every large paint until it ended (here: for good). Photos being read end with their
    // screen: their text, read after it closed, goes nowhere.
    void theWindowPaintsWhilePagesAreRead_data() {
        QTest::addColumn<bool>("fromPhotos");
        QTest::addColumn<bool>("closeTheScreen");
        QTest::newRow("10 photos") << true << false;
        QTest::newRow("a scanned PDF") << false << false;
        QTest::newRow("10 photos, their screen closed") << true << true;
    }
    void theWindowPaintsWhilePagesAreRead() {
        QFETCH(bool, fromPhotos);
        QFETCH(bool, closeTheScreen);
        backend->on("POST", kProcess, Reply::json(QByteArray(R"({"document_id":"d1","chunk_count":1})")));
        // The held recognizer takes the place of real recognition. entered() counts the pages it
        // has started, and open() releases them.
        heldPages = std::make_shared<kvtest::HeldRecognizer>();
        kv::TextRecognizer::setForTesting(heldPages);
        auto view = std::make_unique<DocumentsView>(SessionScope::make());
        // A large window, so its paints include large fills.
        view->resize(1440, 900);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        std::optional<QCoro::Task<>> scan;
        QPointer<SyllabusImagePickerSheet> sheet;
        if (fromPhotos) {
            QList<QUrl> photos;
            for (int i = 0; i < 10; ++i) {
                const QString name = QStringLiteral("page%1.png").arg(i + 1);
                QVERIFY(textImage({"BIO 101 syllabus"}).save(dir.filePath(name)));
                photos << QUrl::fromLocalFile(dir.filePath(name));
            }
            // Opening the picker sheet and setting ten photos starts reading them, which the wait
            // on entered() below confirms.
            view->setShowSyllabusImagePicker(true);
            sheet = view->imagePickerSheet();
            QVERIFY(sheet);
            sheet->setSelection(photos);
        } else {
            // The PDF's 7 characters of text ("BIO 101") are far too few, so its page goes to
            // on-device reading.
            scan = view->importSyllabusPDF(writeFile(
                QStringLiteral("scan.pdf"),
                makePdf({{QStringLiteral("BIO 101"), textImage({"Lectures on Monday"})}}, QSizeF(500, 150))));
        }
        // Waits until a page is held inside the recognizer.
        QTRY_VERIFY_WITH_TIMEOUT(heldPages->entered() > 0, 20000);
        // A page is being read, and none of it on the painter's pool: the window goes on painting
        // (were it held, the wait above would already have frozen in the spinner's first paint).
        // Qt itself may be using that pool for a moment (scaling a thumbnail, splitting a fill), so
        // what counts is that a task put on it now still gets its turn while the page is held.
        const auto poolAnswers = std::make_shared<std::atomic_bool>(false);
        // A task put on Qt's global pool now still runs, so the held page is not occupying that
        // pool.
        QThreadPool::globalInstance()->start([poolAnswers] { *poolAnswers = true; });
        QTRY_VERIFY_WITH_TIMEOUT(poolAnswers->load(), 10000);
        QVERIFY(!view->grab().isNull());
        if (closeTheScreen) {
            // Destroying the view closes its sheet, which the QPointer reports as null.
            view.reset();
            QVERIFY(!sheet);
        }
        heldPages->open();
        if (closeTheScreen) {
            // The worker pool has finished the released page before posted events are delivered.
            QVERIFY(kv::workerPool()->waitForDone(20000));
            // The reading's end reaches the GUI thread as a posted event: delivered now, it resumes
            // the import, which finds its screen gone (anything it sent would be in flight here).
            QCoreApplication::sendPostedEvents();
            QCOMPARE(kvtest::requestsInFlight(), 0);
            QVERIFY(backend->requestsTo(kProcess).isEmpty());
            return;
        }
        // Once the pages are released, the import sends exactly one request. The text sent comes
        // from the held recognizer, not from the images' "BIO 101 syllabus".
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kProcess).size(), 1, 20000);
        QVERIFY(form(backend->requestsTo(kProcess).first())
                    .queryItemValue("documentContent", QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("BIO 101 Introduction to Cell Biology")));
        // The PDF task must finish before the test ends, because it refers to this test's view.
        if (scan)
            QTRY_VERIFY_WITH_TIMEOUT(scan->isReady(), 20000);
    }

    void tooLittleRecognizedTextSendsNothing_data() {
        QTest::addColumn<bool>("fromPhotos");
        QTest::addColumn<QString>("error");
        QTest::newRow("photos")
            << true
            << "We couldn't read enough text from those photos. Try clearer, flatter photos of "
               "each page, or import a PDF export instead.";
        QTest::newRow("scan")
            << false
            << "We couldn't read enough text from that scan. Try again with brighter, flatter "
               "pages, or import a PDF export instead.";
    }
    void tooLittleRecognizedTextSendsNothing() {
        QFETCH(bool, fromPhotos);
        QFETCH(QString, error);
        DocumentsView view(SessionScope::make());
        kvtest::runTask([&] {
            // Trimmed, this is the 48 characters ending at "term,", too few for a course from
            // either photos or a scan.
            return view.createCourseFromRecognizedText(QStringLiteral("  ") + kSyllabusText.left(49) + u' ',
                                                       2, fromPhotos);
        });
        QCOMPARE(view.errorMessage(), std::optional<QString>(error));
        QVERIFY(!view.syllabusStatus());
        QVERIFY(backend->requestsTo(kProcess).isEmpty());
    }

    void sheetOutcomes() {
        DocumentsView view(SessionScope::make());
        // A scan failure gets a "Couldn't scan: " prefix, while a photo failure is shown word for
        // word.
        view.handleScanOutcome(DocumentScannerSheet::Failed{QStringLiteral("Camera unplugged.")});
        QCOMPARE(view.errorMessage(), std::optional<QString>("Couldn't scan: Camera unplugged."));
        view.handlePhotoOutcome(SyllabusImagePickerSheet::Failed{
            QStringLiteral("We couldn't open those photos. Try picking them again.")});
        QCOMPARE(view.errorMessage(),
                 std::optional<QString>("We couldn't open those photos. Try picking them again."));
        // Cancelling either sheet leaves the existing error as it was.
        view.handlePhotoOutcome(SyllabusImagePickerSheet::Cancelled{});
        view.handleScanOutcome(DocumentScannerSheet::Cancelled{});
        QVERIFY(view.errorMessage()); // nothing changed
        backend->on("POST", kProcess, Reply::json(QByteArray(R"({"document_id":"d1"})")));
        // A recognized outcome from 2 photos starts the import, and the test waits for its
        // outcome.
        view.handlePhotoOutcome(SyllabusImagePickerSheet::Recognized{kSyllabusText, 2});
        QTRY_COMPARE_WITH_TIMEOUT(view.infoMessage(),
                     std::optional<QString>("Your course is ready. Find it in Study and Quiz."), 20000);
    }

    // ---- rules ------------------------------------------------------------------------------------

    void sourceLabels_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("fromPhotos");
        QTest::addColumn<QString>("label");
        QTest::newRow("one photo") << 1 << true << "photo";
        QTest::newRow("three photos") << 3 << true << "3 photos";
        QTest::newRow("one-page scan") << 1 << false << "1-page scan";
    }
    void sourceLabels() {
        QFETCH(int, count);
        QFETCH(bool, fromPhotos);
        QFETCH(QString, label);
        // The label depends only on the count and the source: a single photo has no number, while
        // a scan keeps "1-page".
        QCOMPARE(DocumentsView::syllabusSourceLabel(count, fromPhotos), label);
    }

    void serverOrNetworkFailures_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<bool>("expected");
        // Among these rows, 500, 504 and transport errors are server or network failures, while
        // 499, decoding, unauthorized and non-API errors are not.
        QTest::newRow("500") << std::make_exception_ptr(APIError::server(500)) << true;
        QTest::newRow("504") << std::make_exception_ptr(APIError::server(504)) << true;
        QTest::newRow("499") << std::make_exception_ptr(APIError::server(499)) << false;
        QTest::newRow("transport") << std::make_exception_ptr(APIError::transport(QStringLiteral("reset")))
                                   << true;
        QTest::newRow("decoding") << std::make_exception_ptr(APIError::decoding(QStringLiteral("bad")))
                                  << false;
        QTest::newRow("unauthorized") << std::make_exception_ptr(APIError::unauthorized()) << false;
        QTest::newRow("not an API error") << std::make_exception_ptr(std::runtime_error("x")) << false;
    }
    void serverOrNetworkFailures() {
        QFETCH(std::exception_ptr, error);
        QFETCH(bool, expected);
        QCOMPARE(DocumentsView::isServerOrNetworkFailure(error), expected);
    }

    // ---- where it starts --------------------------------------------------------------------------

    void addMenuOffersTheSyllabusRoads_data() {
        QTest::addColumn<bool>("camera");
        QTest::addColumn<QStringList>("labels");
        // With a camera, "Scan syllabus" comes first. An entry with an empty label sits between
        // "Add a course" and the upload entry in both rows.
        QTest::newRow("with a camera") << true << QStringList{"Scan syllabus",
                                                              "Import syllabus image",
                                                              "Import syllabus PDF",
                                                              "Add a course",
                                                              "",
                                                              "Upload reading or notes"};
        QTest::newRow("without") << false
                                 << QStringList{"Import syllabus image", "Import syllabus PDF",
                                                "Add a course", "", "Upload reading or notes"};
    }
    void addMenuOffersTheSyllabusRoads() {
        QFETCH(bool, camera);
        QFETCH(QStringList, labels);
        // The camera's support is set per row. The factory provides a fake camera, so opening the
        // scanner needs no hardware.
        kv::DocumentCamera::setSupportedForTesting(camera);
        kv::DocumentCamera::setFactoryForTesting([] { return std::make_unique<kv::FakeDocumentCamera>(); });
        DocumentsView view(SessionScope::make());
        view.resize(800, 600);
        view.show();
        // Waits for the first library load to finish before reading the menu.
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        QStringList shown;
        for (const DocumentsView::AddMenuEntry& e : view.addMenuEntries())
            shown << e.label;
        QCOMPARE(shown, labels);

        const auto trigger = [&](const QString& label) {
            // aboutToShow is emitted by hand before the actions are read, as opening the menu
            // would do.
            Q_EMIT view.addMenu()->aboutToShow();
            for (QAction* a : view.addMenu()->actions())
                if (a->text() == label)
                    a->trigger();
        };
        trigger(QStringLiteral("Import syllabus PDF"));
        QVERIFY(view.showSyllabusPicker());
        QVERIFY(view.syllabusPickerSheet());
        // The PDF picker allows one type only, application/pdf.
        QCOMPARE(view.syllabusPickerSheet()->allowedTypes().size(), 1);
        QCOMPARE(view.syllabusPickerSheet()->allowedTypes().first().name(),
                 QStringLiteral("application/pdf"));
        // Rejecting the picker clears its flag, though not necessarily at once, hence the wait.
        view.syllabusPickerSheet()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!view.showSyllabusPicker(), 20000);

        trigger(QStringLiteral("Import syllabus image"));
        QVERIFY(view.imagePickerSheet());
        view.imagePickerSheet()->cancelButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.showSyllabusImagePicker(), 20000);

        if (camera) {
            trigger(QStringLiteral("Scan syllabus"));
            QVERIFY(view.showSyllabusScanner());
            QPointer<DocumentScannerSheet> scanner = view.scannerSheet();
            QVERIFY(scanner);
            // The scanner sheet covers the whole window.
            QCOMPARE(scanner->style(), DesignKit::Sheet::Style::fullWindowCover);
            scanner->cancelButton()->click(); // the library closes it
            QVERIFY(!view.showSyllabusScanner());
            // The flag clears at once, but the sheet object is destroyed later, so the test waits
            // for the QPointer to go null.
            QTRY_VERIFY_WITH_TIMEOUT(!scanner, 20000);
        }

        // While a syllabus status is set, the add button is disabled and the syllabus page shows
        // "Creating your course…".
        view.setSyllabusStatus(QStringLiteral("Reading…"));
        QVERIFY(!view.addButton()->isEnabled());
        QCOMPARE(view.currentPage(), QStringLiteral("syllabus"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Creating your course…")));
    }

    void addSyllabusOpensTheScannerOrThePdfPicker_data() {
        QTest::addColumn<bool>("camera");
        QTest::newRow("camera") << true;
        QTest::newRow("no camera") << false;
    }
    void addSyllabusOpensTheScannerOrThePdfPicker() {
        QFETCH(bool, camera);
        kv::DocumentCamera::setSupportedForTesting(camera);
        kv::DocumentCamera::setFactoryForTesting([] { return std::make_unique<kv::FakeDocumentCamera>(); });
        // No courses, so the library shows its "empty" page with the add-syllabus button.
        backend->on("GET", "/api/bootstrap", courses({}));
        DocumentsView view(SessionScope::make());
        view.resize(800, 600);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.currentPage(), QStringLiteral("empty"), 20000);
        auto* add = view.findChild<QPushButton*>(QStringLiteral("addSyllabusButton"));
        QVERIFY(add && add->isVisible());
        QCOMPARE(add->text(), QStringLiteral("Add syllabus"));
        // The button opens the scanner when a camera is supported and the PDF picker otherwise,
        // never both.
        add->click();
        QCOMPARE(view.showSyllabusScanner(), camera);
        QCOMPARE(view.showSyllabusPicker(), !camera);
    }
};

QTEST_MAIN(TestSyllabusImport)
#include "tst_syllabusimport.moc"
