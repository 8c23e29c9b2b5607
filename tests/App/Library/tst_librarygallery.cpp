// Pictures of the library screen in its states (list with every kind of row, search without
// results, empty library, loading, upload progress, drop highlight) and of the destination sheet,
// light and dark, under $KV_TEST_OUTPUT/gallery for a person to look at.
#include "../../DesignKit/Gallery.h"
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Library/DocumentScannerSheet.h"
#include "App/Library/DocumentsView.h"
#include "App/Library/SyllabusImagePickerSheet.h"
#include "App/Library/UploadDestinationSheet.h"
#include "DesignKit/NavigationStack.h"
#include "Platform/Camera/FakeDocumentCamera.h"
#include "support/FakeBackend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// Builds one bootstrap document record as raw JSON. The course_id key is added only when course is
// non-empty, so a call with "" (d7 below) gives a record with no course key at all, not one with
// an empty course.
QJsonObject doc(const QString& id, const QString& title, const QString& type, const QString& file,
                const QString& status, const QString& course) {
    QJsonObject o{{"document_id", id},
                  {"title", title},
                  {"document_type", type},
                  {"file_type", file},
                  {"status", status}};
    if (!course.isEmpty())
        o.insert("course_id", course);
    return o;
}

} // namespace

// Every slot shares one FakeBackend. initTestCase registers the bootstrap route, and
// emptyLoadingAndUpload later replaces it. Qt Test runs slots in declaration order, so the slots
// before that one see the seven-document library.
class TestLibraryGallery : public QObject {
    Q_OBJECT
    FakeBackend backend;

    // The screen in its section stack, loaded from the fake backend, then `prepare`d.
    QWidget* screen(const std::function<void(DocumentsView*)>& prepare = {}, bool load = true) {
        // Each call builds a new view with its own session scope. The NavigationStack takes the
        // view as its root, and emptyLoadingAndUpload later reads the view back through root().
        auto* view = new DocumentsView(SessionScope::make());
        auto* stack = new DesignKit::NavigationStack(view);
        // The fixed size gives every library picture the same dimensions whatever the content.
        stack->setFixedSize(860, 620);
        // With load false nothing is fetched here. That lets the empty, loading and syllabus
        // pictures decide for themselves what the bootstrap request does.
        if (load)
            kvtest::runTask([&] { return view->loadLibrary(); });
        // prepare runs after the load, so filters, search text and messages apply to the already
        // fetched documents.
        if (prepare)
            prepare(view);
        // The stack is returned, not the view. The cast through NavigationStack in
        // emptyLoadingAndUpload depends on this.
        return stack;
    }

private slots:
    void initTestCase() {
        // Seven documents cover each kind of row: a syllabus, a very long lecture title, a
        // reading, two processing text notes, a failed upload with no document type, and a
        // completed .docx with no course.
        const QJsonArray docs{
            doc("d1", "BIO 101 Syllabus", "syllabus", "pdf", "completed", "bio"),
            doc("d2",
                "The Cell Membrane and the many ways molecules cross it: diffusion, osmosis and active "
                "transport",
                "lecture_notes", "pdf", "completed", "bio"),
            doc("d3", "The Congress of Vienna", "reading", "pdf", "completed", "hist"),
            doc("d4", "Week 1: Describing Data", "lecture_notes", "txt", "processing", "stat"),
            doc("d5", "Week 2: Probability", "lecture_notes", "txt", "processing", "stat"),
            doc("d6", "Problem set scan", "", "pdf", "failed", "stat"),
            doc("d7", "Study Skills Handout", "", "docx", "completed", ""),
        };
        const QJsonArray courses{
            QJsonObject{{"course_id", "bio"}, {"course_name", "BIO 101 · Cell Biology"}},
            QJsonObject{{"course_id", "hist"}, {"course_name", "HIST 210 · Modern Europe"}},
            QJsonObject{{"course_id", "stat"}, {"course_name", "STAT 200"}}};
        // Until emptyLoadingAndUpload replaces it, every load reads both arrays from this single
        // bootstrap reply.
        backend.on("GET", "/api/bootstrap",
                   Reply::json(QJsonDocument(QJsonObject{{"courses", courses}, {"documents", docs}})));
        FakeBackend* b = &backend;
        // Clients the app builds point at the fake backend's base URL. cleanupTestCase clears the
        // factory so it does not outlive this test object.
        setClientFactoryForTesting([b] { return NetworkKit::APIClient(b->baseUrl(), {}); });
    }
    void cleanupTestCase() { setClientFactoryForTesting({}); }

    void list() {
        const auto images = gallery::render(
            QStringLiteral("library-list"),
            [&] {
                return screen([](DocumentsView* v) {
                    // The info banner is set after loading, so it shows above the full list.
                    v->setInfoMessage(QStringLiteral("Uploaded Week 2.txt. Processing in the background…"));
                });
            },
            900);
        // The list picture must come out as exactly two images.
        QCOMPARE(images.size(), 2);
    }

    void errorAndFilter() {
        gallery::render(
            QStringLiteral("library-error-filtered"),
            [&] {
                return screen([](DocumentsView* v) {
                    // Filtering to "stat" keeps only d4, d5 and d6: two processing rows and one
                    // failed row, drawn under the error banner.
                    v->setCourseFilter(DocumentsView::CourseFilter::course(QStringLiteral("stat")));
                    v->setErrorMessage(QStringLiteral("Delete failed for Week 3 notes"));
                });
            },
            900);
    }

    void searchWithoutResults() {
        gallery::render(
            QStringLiteral("library-search-empty"),
            [&] {
                // No title, file name or type label contains "photosynthesis", so the search
                // empties a library that is not empty.
                return screen([](DocumentsView* v) { v->setSearchText(QStringLiteral("photosynthesis")); });
            },
            900);
    }

    void emptyLoadingAndUpload() {
        // Registering the route again replaces the seven-document reply. Every load after this
        // point sees no courses and no documents.
        backend.on("GET", "/api/bootstrap", Reply::json(QByteArray("{\"courses\":[],\"documents\":[]}")));
        gallery::render(
            QStringLiteral("library-empty"), [&] { return screen({}, false); }, 900,
            [](QWidget* stack) {
                // Safe only because screen returns the stack with the DocumentsView as its root.
                auto* view =
                    static_cast<DocumentsView*>(static_cast<DesignKit::NavigationStack*>(stack)->root());
                // Nothing is loaded explicitly for this picture. The check waits up to 20 s for
                // the view to stop loading, then requires the "empty" page, so the image shows the
                // settled empty state.
                QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
                QCOMPARE(view->currentPage(), QStringLiteral("empty"));
            });
        // This bootstrap reply is held back 60000 ms. A load started now stays in progress while
        // the next pictures are taken.
        backend.on("GET", "/api/bootstrap", Reply{200, "{}", {}, 60000});
        gallery::render(
            QStringLiteral("library-loading"),
            [&] { return screen([](DocumentsView* v) { v->loadLibrary(); }, false); }, 900);
        gallery::render(
            QStringLiteral("library-syllabus"),
            [&] {
                return screen(
                    [](DocumentsView* v) {
                        // Status text on an unloaded view: the syllabus picture shows this message
                        // on its own, with no list data behind it.
                        v->setSyllabusStatus(QStringLiteral(
                            "This looks like a scanned PDF — reading the text on your device…"));
                    },
                    false);
            },
            900);
    }

    void syllabusSheets() {
        kv::DocumentCamera::setFactoryForTesting([] { return std::make_unique<kv::FakeDocumentCamera>(); });
        for (bool dark : {false, true}) {
            const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
            // The Library shell, 900×640, is built in the current appearance, and its pane hosts
            // the photo picker.
            gallery::ShellHost host(QStringLiteral("Library"), dark, {900, 640});
            auto* photos = new SyllabusImagePickerSheet(host.pane, [](SyllabusImagePickerSheet::Outcome) {});
            // The sheet gets the same palette as the host, so a dark host does not frame a light
            // sheet.
            photos->setPalette(DesignKit::appPalette(dark));
            photos->present();
            // Pending events are processed so the presented sheet is laid out before it is
            // grabbed.
            QCoreApplication::processEvents();
            QVERIFY(photos->grab().toImage().save(gallery::outputDir() + "/library-syllabus-photos-" +
                                                  suffix + ".png"));
            // A second picture composites the sheet into the host window, next to the sheet-only
            // image saved above.
            QVERIFY(gallery::withPanel(&host, photos)
                        .save(gallery::outputDir() + "/library-syllabus-photos-window-" + suffix + ".png"));
            // The picker is dismissed before the scanner opens, so the scanner picture does not
            // show both sheets.
            photos->dismiss();

            auto* scanner = new DocumentScannerSheet(&host, [](DocumentScannerSheet::Outcome) {});
            scanner->setPalette(DesignKit::appPalette(dark));
            scanner->present();
            // A plain paper-coloured 300×400 frame; the same frame is fed twice.
            QImage page(300, 400, QImage::Format_RGB32);
            page.fill(QColor("#f4efe4"));
            static_cast<kv::FakeDocumentCamera*>(scanner->camera())->feed(page);
            static_cast<kv::FakeDocumentCamera*>(scanner->camera())->feed(page);
            QCoreApplication::processEvents();
            QVERIFY(scanner->grab().toImage().save(gallery::outputDir() + "/library-syllabus-scanner-" +
                                                   suffix + ".png"));
            scanner->dismiss();
        }
        kv::DocumentCamera::setFactoryForTesting({});
    }

    void destinationSheet() {
        for (bool dark : {false, true}) {
            // The host is a plain widget scoped to one loop pass, so the light and dark runs each
            // get a fresh parent.
            QWidget host;
            host.setPalette(DesignKit::appPalette(dark));
            host.resize(900, 700);
            host.show();
            // A long file name checks wrapping in the sheet header. Courses are given as id/name
            // pairs, and both callbacks do nothing.
            auto* sheet = new UploadDestinationSheet(
                &host,
                QStringLiteral(
                    "Chapter 7 – Mitochondria and the chemistry of cellular respiration (annotated).pdf"),
                {{"bio", "BIO 101 · Cell Biology"},
                 {"hist", "HIST 210 · Modern Europe"},
                 {"stat", "STAT 200"}},
                [](std::optional<QString>) {}, [] {});
            sheet->setPalette(DesignKit::appPalette(dark));
            sheet->present();
            QCoreApplication::processEvents();
            // Only the sheet is grabbed, not the host around it.
            const QImage image = sheet->grab().toImage();
            QVERIFY(image.save(gallery::outputDir() +
                               QStringLiteral("/library-destination-%1.png")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            sheet->dismiss();
        }
    }
};

QTEST_MAIN(TestLibraryGallery)
#include "tst_librarygallery.moc"
