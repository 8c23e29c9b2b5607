// The library screen offscreen against the fake backend: loading (one request at a time, the
// filter's fallback, a failed first load), the frame (filter and add menus, rewards, reloads),
// drops and the destination sheet, deleting (stopping at the first failure), and uploading a real
// file through initiate, presigned PUT and complete, with the processing watch, its bad answers
// and the two mends (overlapping uploads, files that are not regular).
#include "App/Core/BackendClient.h"
#include "App/Core/DocumentPickerSheet.h"
#include "App/Core/RefreshActionKey.h"
#include "App/Core/SectionBus.h"
#include "App/Core/SessionScope.h"
#include "App/Library/DocumentRow.h"
#include "App/Library/DocumentsView.h"
#include "App/Library/ManualCourseFormView.h"
#include "App/Library/UploadDestinationSheet.h"
#include "DesignKit/Confirmation.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/SearchField.h"
#include "Platform/NotificationCenter.h"
#include "support/FakeBackend.h"
#include "support/HeldKeyInput.h"
#include "support/WindowInput.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>

#include <sys/stat.h>

using kvtest::FakeBackend;
using kvtest::RecordedRequest;
using kvtest::Reply;
using NetworkKit::DocumentItem;
using Filter = DocumentsView::CourseFilter;

namespace {

// Builds one document entry as the bootstrap answer lists it, with the file name always the title
// plus ".pdf" whatever the type. course_id is written only when `courseId` holds a value, so
// std::nullopt gives a document with no course key, while an empty string gives the key with "" in
// it. For example docJson("d1", "Cells") gives {document_id: d1, title: Cells, filename:
// Cells.pdf, file_type: pdf, status: completed}.
QJsonObject docJson(const QString& id, const QString& title,
                    const QString& status = QStringLiteral("completed"),
                    const std::optional<QString>& courseId = std::nullopt,
                    const QString& type = QStringLiteral("pdf")) {
    QJsonObject o{{"document_id", id},
                  {"title", title},
                  {"filename", title + ".pdf"},
                  {"file_type", type},
                  {"status", status}};
    // Leaving the key out is what later code reads as "no course": the model in the random run
    // counts a document as unassigned only when it has no course_id key.
    if (courseId)
        o.insert("course_id", *courseId);
    return o;
}

QJsonObject courseJson(const QString& id, const QString& name) {
    return QJsonObject{{"course_id", id}, {"course_name", name}};
}

// Wraps documents and courses into the one object the bootstrap route answers with. delayMs holds
// that answer back on the fake, which keeps a load in flight; the first loading case uses 300 ms
// so that further loads are tried while one is still running.
Reply library(const QJsonArray& documents, const QJsonArray& courses = {}, int delayMs = 0) {
    Reply r = Reply::json(QJsonDocument(QJsonObject{{"courses", courses}, {"documents", documents}}));
    r.delayMs = delayMs;
    return r;
}

// The ids in the order given, so a whole list can be compared with one QCOMPARE.
QStringList ids(const QList<DocumentItem>& docs) {
    QStringList out;
    for (const DocumentItem& d : docs)
        out << d.id;
    return out;
}

// Whether `shown` is drawn as the app's sentence around a title: its own characters (all but the
// title's, from `titleStart` to `titleEnd`) left to right in their order, the title between them.
// Laid out as `widget` lays out its text.
bool drawnInOrder(const QString& shown, qsizetype titleStart, qsizetype titleEnd, const QWidget* widget) {
    // The text is laid out with the widget's own font and direction, so positions come out as they
    // would where the sentence is shown.
    QTextLayout layout(shown, widget->font());
    QTextOption option;
    option.setTextDirection(widget->layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // A line a million units wide never wraps, so the whole sentence sits on one line and each
    // cursorToX value can be compared left to right.
    line.setLineWidth(1e6);
    layout.endLayout();
    // The bidi embedding and override controls (U+202A to U+202E) and the isolates (U+2066 to
    // U+2069) draw no glyph, so their positions say nothing about order and they are skipped.
    const auto drawn = [&](qsizetype i) {
        const char16_t u = shown.at(i).unicode();
        return !(u >= 0x202A && u <= 0x202E) && !(u >= 0x2066 && u <= 0x2069);
    };
    // `last` is the position of the previous app character; starting at -1 lets a first character
    // at x = 0 pass the strictly-increasing check.
    qreal last = -1;
    bool titleBetween = false;
    // Walks only the app's own characters, each of which must lie further right than the one
    // before. The title's characters are checked once, when the first app character after the
    // title is reached: each must lie at or right of the last app character before the title and
    // left of that first one after it.
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!drawn(i) || (i >= titleStart && i < titleEnd))
            continue;
        const qreal x = line.cursorToX(int(i));
        if (i >= titleEnd && !titleBetween) {
            // The title comes between the words before it and those after it.
            titleBetween = true;
            for (qsizetype t = titleStart; t < titleEnd; ++t)
                if (drawn(t) && (line.cursorToX(int(t)) < last || line.cursorToX(int(t)) >= x))
                    return false;
        }
        // Equal positions fail as well, so two app characters drawn on top of each other are
        // caught.
        if (x <= last)
            return false;
        last = x;
    }
    return true;
}

// Each request as "METHOD path", so the order in which requests went out can be compared as one
// list of strings.
QStringList methodsAndPaths(const QList<RecordedRequest>& requests) {
    QStringList out;
    for (const RecordedRequest& r : requests)
        out << QString::fromLatin1(r.method) + u' ' + r.path;
    return out;
}

// The layout passes and queued shows a render leads to, each posting the next.
void settleList() {
    // Four fixed rounds, not a loop until nothing is left: anything posted later is left to the
    // QTRY retries in the callers. With no receiver given, sendPostedEvents delivers what is
    // queued for this thread.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

// How the list on screen differs from `model` (the ids it should list, in order); empty when it
// does not. The rows shown in the rows card, top to bottom, are the model's first rows (at least a
// page of them), each once, one under another, and are the view's own rows; the visible header
// reads `header` (none asked for: not looked at).
QString listFault(const DocumentsView& view, const QStringList& model, const QString& header = {}) {
    // Only visible rows that are direct children of a widget named "documentRows" count, so rows
    // kept hidden or nested elsewhere do not make the list look longer than what is shown.
    QList<const DocumentRow*> shown;
    for (const QWidget* card : view.findChildren<const QWidget*>(QStringLiteral("documentRows")))
        for (const DocumentRow* row : card->findChildren<const DocumentRow*>(Qt::FindDirectChildrenOnly))
            if (row->isVisible())
                shown << row;
    // Sorted by their top edge, so what is compared is the order on screen and not the order the
    // children were created in.
    std::sort(shown.begin(), shown.end(), [](const DocumentRow* a, const DocumentRow* b) { return a->y() < b->y(); });
    QStringList shownIds;
    int bottom = -1;
    // Each row must start below the bottom of the row above; `bottom` starts at -1 so a first row
    // at y = 0 passes.
    for (const DocumentRow* row : std::as_const(shown)) {
        if (row->y() <= bottom)
            return QStringLiteral("%1 overlaps the row above it").arg(row->document().id);
        bottom = row->geometry().bottom();
        shownIds << row->document().id;
    }
    // At most 30 ids are printed, then the full count, so a message about a list of 400 stays
    // readable.
    const auto brief = [](const QStringList& list) {
        return list.mid(0, 30).join(u' ') + (list.size() > 30 ? QStringLiteral(" … (%1)").arg(list.size()) : QString());
    };
    // What is shown must be the start of `model` and at least a page long, or the whole model when
    // it is shorter. With 60 ids listed, the first rowPageSize of them must be on screen in that
    // order; with 5 listed, all 5.
    if (shownIds != model.mid(0, shownIds.size()) ||
        shownIds.size() < std::min<qsizetype>(model.size(), DocumentsView::rowPageSize))
        return QStringLiteral("shown: %1; listed: %2").arg(brief(shownIds), brief(model));
    // The view's own row list has to match what is on screen only while the list page is up; on
    // the loading, empty or failed pages it is not compared.
    QStringList own;
    for (const DocumentRow* row : view.rows())
        own << row->document().id;
    if (view.currentPage() == u"list" && own != shownIds)
        return QStringLiteral("the view's rows: %1; shown: %2").arg(brief(own), brief(shownIds));
    // The header is looked up among the visible texts only when one was asked for.
    if (!header.isEmpty() && !view.visibleTexts().contains(header))
        return QStringLiteral("no header “%1” among %2").arg(header, view.visibleTexts().join(u'|'));
    return {};
}

} // namespace

// Each test slot runs between init() and cleanup(), so it gets a fresh fake backend and the client
// factory pointing at it.
class TestDocumentsView : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // One temporary folder for the whole run; writeFile overwrites a file that an earlier test
    // left under the same name.
    QTemporaryDir dir;

    // Returns the absolute path written. Empty `bytes` give an empty file, which the chooser case
    // needs. A file that cannot be written ends the whole run through qFatal, since nothing after
    // it could pass.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(bytes);
        return path;
    }

    // Scripts initiate (answering with a presigned address on the fake), the PUT and complete.
    void scriptUpload(const QString& documentId = QStringLiteral("doc_new"), int putDelayMs = 0,
                      const QString& key = QStringLiteral("k1")) {
        // The storage path lives on the fake itself, so the presigned PUT is recorded alongside
        // the API calls and its address is one the upload goes on to use; the bad-answer cases
        // show other addresses being refused.
        const QString storagePath = QStringLiteral("/storage/") + key;
        backend->on("POST", QStringLiteral("/api/v2/uploads/document/initiate"),
                    Reply::json(QJsonDocument(
                        QJsonObject{{"presigned_url", backend->baseUrl().toString() + storagePath},
                                    {"document_id", documentId},
                                    {"s3_key", key},
                                    {"expires_in", 900}})));
        // Storage accepts the PUT with 200 after putDelayMs; the delay keeps the upload in its
        // sending state long enough to be seen.
        backend->on("PUT", storagePath, Reply{200, {}, {}, putDelayMs});
        // Complete answers with a processing job; the view then reloads the library to watch the
        // new document.
        backend->on("POST", QStringLiteral("/api/v2/uploads/document/complete"),
                    Reply::json(QJsonDocument(QJsonObject{{"job_id", "job_1"}, {"status", "processing"}})));
    }

    static void load(DocumentsView& view) {
        // runTask returns only once the task from loadLibrary is finished, so the answer has been
        // applied when load() returns.
        kvtest::runTask([&] { return view.loadLibrary(); });
    }

    // The library on screen in the active window, loaded.
    static void showActiveAndLoad(DocumentsView& view) {
        // QVERIFY inside this helper returns only from the helper, so each caller checks
        // QTest::currentTestFailed() afterwards before going on.
        view.resize(800, 600);
        view.show();
        QApplication::setActiveWindow(&view);
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Showing already started the screen's own load; a load asked for while one is running is
        // dropped at once, so the next line waits for the loading flag instead of trusting load()
        // alone.
        load(view);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
    }

    // "Upload reading or notes", then `path` chosen and accepted in the real file chooser.
    static void pickThroughTheChooser(DocumentsView& view, const QString& path,
                                      QPointer<DocumentPickerSheet>& picker) {
        // Relies on the upload entry being the last action in the add menu.
        view.addMenu()->actions().constLast()->trigger();
        picker = view.pickerSheet();
        QVERIFY(picker);
        QTRY_VERIFY_WITH_TIMEOUT(picker->isVisible(), 20000);
        // The path is picked as in the real chooser and accepted through the meta-object, just as
        // the dialog's OK would do it, so the view sees the same signal.
        picker->selectFile(path);
        QMetaObject::invokeMethod(picker.data(), "accept");
    }

private slots:
    void initTestCase() {
        // Key events played here come as an X server sends them (support/HeldKeyInput.h).
        DesignKit::setKeyPlatformForTesting(DesignKit::KeyPlatform::x11);
        QVERIFY(dir.isValid());
        // Installed once, before any screen is built, so every view in the run starts with it in
        // place.
        DesignKit::installDesktopHabits();
    }

    void init() {
        // A new fake per test, so routes, sequences and recorded requests never carry over between
        // tests.
        backend = std::make_unique<FakeBackend>();
        FakeBackend* b = backend.get();
        // Every client the screen makes talks to this fake and gets the token "tok", which is why
        // requests are expected to carry "Bearer tok".
        setClientFactoryForTesting([b] {
            return NetworkKit::APIClient(b->baseUrl(), []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("tok");
            });
        });
    }
    void cleanup() {
        // The hooks are reset because their lambdas hold references to locals of a test that has
        // already returned.
        setClientFactoryForTesting({});
        DocumentsView::setUserIdSourceForTesting({});
        DesignKit::Haptics::setHook({});
        // Requests that outlive their screens end against this backend, not the next test's.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        // The fake goes only after nothing is in flight, per the wait above.
        backend.reset();
    }

    // ---- loading ------------------------------------------------------------------------------

    void aLoadDuringALoadSendsOneRequest() {
        // The 300 ms delay keeps the first load running while three more are asked for.
        backend->on("GET", "/api/bootstrap", library({docJson("d1", "Cells")}, {}, 300));
        DocumentsView view(SessionScope::make());
        view.show(); // the appearance load
        QVERIFY(view.isLoading());
        QCOMPARE(view.currentPage(), QStringLiteral("loading"));
        kvtest::runTask([&] { return view.loadLibrary(); }); // dropped at once
        QVERIFY(view.isLoading());
        // The pull-to-refresh control and the action bound to the refresh key are both tried
        // during the running load; each must be dropped like a direct call.
        view.refreshControl()->trigger();
        RefreshActionKey::value (&view)();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        // One request across all four tries proves each one after the first was dropped without
        // reaching the network.
        QCOMPARE(backend->requestsTo("/api/bootstrap").size(), 1);
        QCOMPARE(backend->requestsTo("/api/bootstrap").at(0).header("Authorization"),
                 QByteArray("Bearer tok"));
        QCOMPARE(ids(view.documents()), QStringList{"d1"});
        QCOMPARE(view.currentPage(), QStringLiteral("list"));
    }

    void reloadsWhenShownAgainAndWhenTheAppBecomesActive() {
        backend->on("GET", "/api/bootstrap", library({docJson("d1", "Cells")}));
        DocumentsView view(SessionScope::make());
        view.show();
        // Showing the screen is enough to send the first request.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/bootstrap").size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        // Hiding and showing again counts as appearing again, which sends a second load.
        view.hide();
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/bootstrap").size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        // Going inactive and then active again is a change of state, so it reloads; a second
        // Active straight after it is not, and sends nothing.
        view.applicationStateChanged(Qt::ApplicationInactive);
        view.applicationStateChanged(Qt::ApplicationActive);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/bootstrap").size(), 3, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        view.applicationStateChanged(Qt::ApplicationActive); // not a change
        // The 50 ms give any stray load time to go out before the count is taken.
        QTest::qWait(50);
        QCOMPARE(backend->requestsTo("/api/bootstrap").size(), 3);
    }

    // A reload whose answer is the one on show (a poll while a file is processed) leaves the list
    // as it is: nothing decoded or drawn again. A different answer, a failure in between or a
    // document deleted here is drawn as before.
    void anUnchangedAnswerIsNotDrawnAgain() {
        const Reply one = library({docJson("d1", "Cells", "processing")});
        const Reply two = library({docJson("d1", "Cells", "completed")});
        // Six answers in order: the show's load and one explicit load both get `one` (unchanged);
        // then `two` (the document is ready); then a 500; then `two` after the failure; then `two`
        // for the reload that follows the refused deletion.
        backend->onSequence("GET", "/api/bootstrap", {one, one, two, Reply::json("{}", 500), two, two});
        // The server refuses the deletion, so the document has to come back with the reload.
        backend->on("DELETE", "/api/documents/d1", Reply::json("{\"detail\":\"boom\"}", 500));
        DocumentsView view(SessionScope::make());
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        QCOMPARE(view.currentPage(), QStringLiteral("list"));
        // The QPointer goes null if the header widget is deleted, which would show the list had
        // been built again.
        QPointer<QWidget> header = view.findChild<QWidget*>("sectionHeader");
        QVERIFY(header);
        // Counts redraws from here on, so the unchanged answer must leave it at zero.
        QSignalSpy rendered(&view, &DocumentsView::rendered);

        kvtest::runTask([&] { return view.loadLibrary(); }); // the same answer
        // The second request is still sent: only the decode and the redraw are skipped, not the
        // fetch.
        QCOMPARE(backend->requestsTo("/api/bootstrap").size(), 2);
        QCOMPARE(rendered.size(), 0);
        QTest::qWait(20); // deferred deletes would run
        QVERIFY(header); // the row was not built again

        kvtest::runTask([&] { return view.loadLibrary(); }); // the document is ready
        // At least one redraw, since the number of renders a changed answer causes is not pinned.
        QVERIFY(rendered.size() >= 1);
        QCOMPARE(view.documents().at(0).processingState(), DocumentItem::ProcessingState::ready);

        kvtest::runTask([&] { return view.loadLibrary(); }); // fails
        // The failure is kept as a message while the documents from before stay.
        QVERIFY(view.errorMessage());
        rendered.clear();
        kvtest::runTask([&] { return view.loadLibrary(); }); // the answer before the failure
        QVERIFY(!view.errorMessage());
        QVERIFY(rendered.size() >= 1);

        // Removed from the screen before the server answers; as the only document, its going
        // leaves the empty page.
        view.deleteDocument(view.documents().at(0)); // gone here first
        QCOMPARE(view.currentPage(), QStringLiteral("empty"));
        // The server refuses; the reload after it gets the answer that was on show before the
        // deletion, and the list follows it.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/bootstrap").size(), 6, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ids(view.documents()), QStringList{"d1"}, 20000);
        QCOMPARE(view.currentPage(), QStringLiteral("list"));
    }

    void aVanishedCourseFilterFallsBackToAll() {
        // Three answers: the first has Biology and History; the second drops Biology, adds Art and
        // a document with no course; the third keeps only History and no document without a
        // course.
        backend->onSequence(
            "GET", "/api/bootstrap",
            {library({docJson("d1", "Cells", "completed", "bio"), docJson("d2", "Rome", "completed", "hist")},
                     {courseJson("bio", "Biology"), courseJson("hist", "History")}),
             library({docJson("d2", "Rome", "completed", "hist"), docJson("d3", "Loose")},
                     {courseJson("hist", "History"), courseJson("art", "Art")}),
             library({docJson("d2", "Rome", "completed", "hist")}, {courseJson("hist", "History")})});
        DocumentsView view(SessionScope::make());
        load(view);
        view.setCourseFilter(Filter::course("bio"));
        // "1 of 2": one document in the filtered course out of two in the library.
        QCOMPARE(view.sectionHeader(), QStringLiteral("Your documents (1 of 2)"));
        QVERIFY(view.filterButton()->property("filtered").toBool());
        // The second answer has no "bio", so the filter falls back to all courses and the header
        // counts d2 and d3 without an "of".
        load(view);
        QCOMPARE(view.courseFilter(), Filter::all());
        QVERIFY(!view.filterButton()->property("filtered").toBool());
        QCOMPARE(view.sectionHeader(), QStringLiteral("Your documents (2)"));

        // "unassigned" survives a load that leaves nothing without a course; the menu goes with
        // fewer than two courses while the filter stays.
        view.setCourseFilter(Filter::unassigned());
        load(view);
        QCOMPARE(view.courseFilter(), Filter::unassigned());
        // isVisibleTo is used because this view is never shown; the button is hidden with only one
        // course left.
        QVERIFY(!view.filterButton()->isVisibleTo(&view));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("No documents in this course")));
    }

    void aFailedFirstLoadShowsItsErrorWithRetry() {
        backend->on("GET", "/api/bootstrap", Reply::json("{\"detail\":\"boom\"}", 500));
        DocumentsView view(SessionScope::make());
        // Loaded without being shown, so the page comes from loadLibrary alone.
        load(view);
        // The documents are unknown, not absent: no "No documents yet", the error with Retry.
        QCOMPARE(view.currentPage(), QStringLiteral("failed"));
        QVERIFY(!view.visibleTexts().contains(QStringLiteral("No documents yet")));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Couldn't load your library")));
        // Failures read "Request failed (status). body", with the server's body as it came.
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Request failed (500). {\"detail\":\"boom\"}")));
        QCOMPARE(view.errorMessage(), std::optional<QString>("Request failed (500). {\"detail\":\"boom\"}"));
        // Retry is the push button inside the failed page's "loadError" widget.
        auto* again = view.findChild<QWidget*>("loadError")->findChild<QPushButton*>();
        QVERIFY(again);
        // The route is swapped before Retry, so the retried load finds an empty library.
        backend->on("GET", "/api/bootstrap", library({}));
        // The click only starts the load; the wait after it lets the answer arrive.
        again->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        QCOMPARE(view.currentPage(), QStringLiteral("empty"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("No documents yet")));
        QVERIFY(!view.errorMessage());

        // With documents on screen, a failed reload keeps them and shows its error with Retry.
        backend->onSequence("GET", "/api/bootstrap",
                            {library({docJson("d1", "Cells")}), Reply::json("nope", 503),
                             Reply::json("nope", 503), library({docJson("d1", "Cells")})});
        load(view);
        QVERIFY(!view.errorMessage());
        load(view);
        QCOMPARE(ids(view.documents()), QStringList{"d1"});
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Request failed (503). nope")));
        auto* retry = view.findChild<QWidget*>("errorRow")->findChild<QPushButton*>();
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY_WITH_TIMEOUT(!view.errorMessage(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);

        // An outcome a reload would not repeat (a refused upload, a failed import) has no Retry.
        view.setErrorMessage(QStringLiteral("That PDF is too large to process directly. Try scanning or "
                                            "exporting fewer pages, or a smaller PDF."));
        QVERIFY(view.findChild<QWidget*>("errorRow"));
        QVERIFY(!view.findChild<QWidget*>("errorRow")->findChild<QPushButton*>());
    }

    // The section's screen is made afresh when the student comes back to the Library: with the
    // service gone, the new screen keeps the student's documents under its error, and another
    // student never sees them.
    void aNewScreenKeepsTheStudentsDocumentsWhenItsLoadFails() {
        QString user = QStringLiteral("student_a");
        // `user` is captured by reference, so changing it further down switches the student id for
        // every screen made afterwards.
        DocumentsView::setUserIdSourceForTesting([&user]() -> std::optional<QString> { return user; });
        backend->on("GET", "/api/bootstrap", library({docJson("d1", "Cells"), docJson("d2", "Tissues")}));
        {
            DocumentsView first(SessionScope::make());
            load(first);
            QCOMPARE(ids(first.documents()), (QStringList{"d1", "d2"}));
        }
        backend->on("GET", "/api/bootstrap", Reply::json("busy", 503));
        DocumentsView again(SessionScope::make());
        // The documents are there at construction, before any load, because they were kept for
        // this student id.
        QCOMPARE(ids(again.documents()), (QStringList{"d1", "d2"})); // on show at once, before any answer
        load(again);
        QCOMPARE(again.currentPage(), QStringLiteral("list"));
        QCOMPARE(ids(again.documents()), (QStringList{"d1", "d2"}));
        QVERIFY(again.visibleTexts().contains(QStringLiteral("Request failed (503). busy")));
        // The full "Couldn't load" page is not used while documents are on show; the failure
        // becomes a message above them.
        QVERIFY(!again.visibleTexts().contains(QStringLiteral("Couldn't load your library")));

        // A different id finds nothing kept, so its failed first load ends on the failed page.
        user = QStringLiteral("student_b");
        DocumentsView other(SessionScope::make());
        QVERIFY(other.documents().isEmpty());
        load(other);
        QCOMPARE(other.currentPage(), QStringLiteral("failed"));
    }

    // A document deleted on one screen is not brought back by the next one's start, even when
    // that screen's load fails and only the kept answer is there to show.
    void aDeletedDocumentStaysGoneOnTheNextScreen_data() {
        QTest::addColumn<bool>("throughTheMenu");
        // Deletion by position in the list and deletion through a row's context menu are both
        // covered.
        QTest::newRow("list offsets") << false;
        QTest::newRow("row menu") << true;
    }
    void aDeletedDocumentStaysGoneOnTheNextScreen() {
        QFETCH(bool, throughTheMenu);
        DocumentsView::setUserIdSourceForTesting([]() -> std::optional<QString> { return "student_a"; });
        backend->on("GET", "/api/bootstrap", library({docJson("d1", "Cells"), docJson("d2", "Tissues")}));
        backend->on("DELETE", "/api/documents/d1", Reply::json("{\"status\":\"deleted\"}"));
        {
            DocumentsView first(SessionScope::make());
            load(first);
            if (throughTheMenu)
                first.rows().at(0)->makeContextMenu()->actions().at(0)->trigger();
            else
                first.deleteDocuments({0});
            // Waits for the DELETE to go out while the first screen still exists.
            QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/documents/d1").size(), 1, 20000);
        }
        backend->on("GET", "/api/bootstrap", Reply::json("busy", 503));
        DocumentsView again(SessionScope::make());
        // d1 is already left out of what the new screen starts with, before its own load has
        // failed.
        QCOMPARE(ids(again.documents()), QStringList{"d2"});
        load(again);
        QCOMPARE(ids(again.documents()), QStringList{"d2"});
        QCOMPARE(again.rows().size(), 1);
        QVERIFY(again.visibleTexts().contains(QStringLiteral("Request failed (503). busy")));
        QVERIFY(!again.visibleTexts().contains(QStringLiteral("Cells")));
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // the deletion's answer among them
    }

    // An id the answer repeats is one document: counted once, shown once, its first entry kept.
    void aRepeatedIdIsOneDocument() {
        // The third entry repeats d1 under another title; only the first entry is kept.
        backend->on(
            "GET", "/api/bootstrap",
            library({docJson("d1", "Cells"), docJson("d2", "Tissues"), docJson("d1", "Cells again")}));
        DocumentsView view(SessionScope::make());
        load(view);
        QCOMPARE(ids(view.documents()), (QStringList{"d1", "d2"}));
        QCOMPARE(view.sectionHeader(), QStringLiteral("Your documents (2)"));
        QCOMPARE(view.rows().size(), 2);
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Cells")));
        QVERIFY(!view.visibleTexts().contains(QStringLiteral("Cells again")));
    }

    // What goes wrong (or is still under way) while the library is empty shows above the empty
    // state, not nowhere.
    void messagesShowAboveTheEmptyLibrary_data() {
        // work chooses how the message is made: an upload that fails at initiate, a drop of an
        // unsupported type, or the wait for a new course.
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isError");
        QTest::newRow("a failed upload") << "upload" << "Upload failed: Request failed (500). {\"detail\":\"s3\"}"
                                         << true;
        QTest::newRow("a refused drop")
            << "drop" << "That file type isn't supported. Try a PDF, Word, PowerPoint, or text file." << true;
        QTest::newRow("a course still being made")
            << "wait"
            << "your photo is still processing. Refresh (Ctrl+R) in a minute; there's no need to upload "
               "it again."
            << false;
    }
    void messagesShowAboveTheEmptyLibrary() {
        QFETCH(QString, work);
        QFETCH(QString, text);
        QFETCH(bool, isError);
        backend->on("GET", "/api/bootstrap", library({}));
        // Initiate fails with a body whose detail is "s3", which ends up inside the upload's
        // failure message.
        backend->on("POST", "/api/v2/uploads/document/initiate", Reply::json("{\"detail\":\"s3\"}", 500));
        DocumentsView view(SessionScope::make());
        // A 1 ms wait interval lets waitForNewCourse finish almost at once and leave its notice.
        view.setCourseWaitInterval(std::chrono::milliseconds(1));
        load(view);
        if (work == u"upload")
            kvtest::runTask([&] {
                return view.uploadDocument(QUrl::fromLocalFile(writeFile("first.pdf", "%PDF-1.4")), std::nullopt);
            });
        else if (work == u"drop")
            view.handleDrop({QUrl::fromLocalFile(dir.filePath("photo.jpg"))});
        else
            kvtest::runTask([&] { return view.waitForNewCourse({}, QStringLiteral("your photo")); });
        QCOMPARE(view.currentPage(), QStringLiteral("empty"));
        const QStringList shown = view.visibleTexts();
        QVERIFY(shown.contains(QStringLiteral("No documents yet")));
        QVERIFY2(shown.contains(text), qPrintable(shown.join(u'|')));
        // Errors go in the row named "errorRow", notices in "infoRow".
        QWidget* row = view.findChild<QWidget*>(isError ? "errorRow" : "infoRow");
        QVERIFY(row && row->isVisibleTo(&view));
        // Reloading the list would not repeat a failed upload or a refused drop: no Retry.
        QVERIFY(!row->findChild<QPushButton*>());
    }

    // A newer outcome replaces the older notice: a failed reload, then a course made by hand.
    void theMessageLineKeepsToTheNewestOutcome() {
        const QString path = writeFile(QStringLiteral("x.pdf"), "%PDF-1.4 enzymes");
        scriptUpload();
        // The library already lists doc_new as completed, so the first look after the upload finds
        // it ready.
        backend->on("GET", "/api/bootstrap", library({docJson("doc_new", "x")}));
        DocumentsView view(SessionScope::make());
        view.resize(700, 600);
        view.show();
        // A 10 ms poll interval keeps the processing watch short.
        view.setProcessingPollInterval(std::chrono::milliseconds(10));
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        kvtest::runTask([&] { return view.uploadDocument(QUrl::fromLocalFile(path), std::nullopt); });
        // The file name is wrapped in U+2068 and U+2069 isolates inside the app's sentence.
        QCOMPARE(view.infoMessage(), std::optional<QString>("\u2068x.pdf\u2069 is ready."));
        // (Rows added to a shown window appear with the next turn of the event loop.)
        QTRY_VERIFY_WITH_TIMEOUT(view.visibleTexts().contains(QStringLiteral("\u2068x.pdf\u2069 is ready.")),
                                 20000);

        // A failed reload is the newer outcome and has to replace the ready notice on the list.
        backend->on("GET", "/api/bootstrap", Reply::json("offline", 503));
        load(view);
        QCOMPARE(view.currentPage(), QStringLiteral("list"));
        QTRY_VERIFY_WITH_TIMEOUT(
            view.visibleTexts().contains(QStringLiteral("Request failed (503). offline")), 20000);
        QVERIFY(!view.visibleTexts().contains(QStringLiteral("\u2068x.pdf\u2069 is ready.")));

        // Routes for creating a course by hand and for its study plan; the next load then lists
        // course c1.
        backend->on("POST", "/api/class-info",
                    Reply::json(QByteArray(R"({"status":"success","course_id":"c1"})")));
        backend->on("POST", "/api/generate-study-plan", Reply::json(QByteArray(R"({"status":"ok"})")));
        backend->on("GET", "/api/bootstrap",
                    library({docJson("doc_new", "x")}, {courseJson("c1", "CHEM 110")}));
        view.presentCourseForm();
        // The QPointer goes null when the form is deleted after Create, which the wait below
        // relies on.
        QPointer<ManualCourseFormView> form = view.courseForm();
        QVERIFY(form);
        QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), 20000);
        form->nameField()->setText(QStringLiteral("CHEM 110"));
        form->createButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!form, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            view.infoMessage(),
            std::optional<QString>("Created your course “\u2068CHEM 110\u2069”. Find it in Study and Quiz."),
            20000);
        // The course's notice also clears the earlier reload error, not only the older notice.
        QVERIFY(!view.errorMessage());
        QTRY_VERIFY_WITH_TIMEOUT(
            view.visibleTexts().contains(
                QStringLiteral("Created your course “\u2068CHEM 110\u2069”. Find it in Study and Quiz.")),
            20000);
        const QStringList shown = view.visibleTexts();
        QVERIFY(!shown.contains(QStringLiteral("\u2068x.pdf\u2069 is ready.")));
        QVERIFY(!shown.contains(QStringLiteral("Request failed (503). offline")));
    }

    void slowMarksArePrunedByALoad() {
        // One document per status: processing, completed and failed.
        backend->on("GET", "/api/bootstrap",
                    library({docJson("p", "Pending", "processing"), docJson("r", "Ready"),
                             docJson("f", "Broken", "failed")}));
        DocumentsView view(SessionScope::make());
        load(view);
        const QList<DocumentRow*> rows = view.rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0)->statusText(), QStringLiteral("Processing…"));
        // A completed row shows its type label, here "PDF" from file_type.
        QCOMPARE(rows.at(1)->statusText(), QStringLiteral("PDF"));
        // A failed row shows its failure in the status text, its accessible name and a
        // "failureMark" label.
        QCOMPARE(rows.at(2)->statusText(), QStringLiteral("Couldn't process — try re-uploading"));
        QCOMPARE(rows.at(2)->accessibleName(), QStringLiteral("Broken, failed to process"));
        QVERIFY(rows.at(2)->findChild<QLabel*>("failureMark"));
    }

    // ---- the frame ----------------------------------------------------------------------------

    void filterMenuOffersCoursesInOrderAndNoCourse() {
        // Courses come out of order and "bio" appears twice; d2 has course_id "" rather than no
        // key at all.
        backend->on(
            "GET", "/api/bootstrap",
            library({docJson("d1", "Cells", "completed", "bio"), docJson("d2", "Loose", "completed", "")},
                    {courseJson("c10", "Chem 10"), courseJson("bio", "Biology"), courseJson("c9", "chem 9"),
                     courseJson("bio", "Duplicate")}));
        DocumentsView view(SessionScope::make());
        load(view);
        QVERIFY(view.filterButton()->isVisibleTo(&view));
        QCOMPARE(view.filterButton()->accessibleName(), QStringLiteral("Filter by course"));
        // Emitting aboutToShow fills the menu as it would be filled just before showing.
        Q_EMIT view.filterMenu()->aboutToShow();
        QStringList entries;
        for (QAction* a : view.filterMenu()->actions())
            if (!a->isSeparator())
                entries << a->text();
        // Names sort without regard to case and with numbers by value, so "chem 9" comes before
        // "Chem 10". The repeated "bio" is listed once under its first name, and "No course" comes
        // last.
        QCOMPARE(entries, (QStringList{"All courses", "Biology", "chem 9", "Chem 10", "No course"}));
        QVERIFY(view.filterMenu()->actions().at(1)->isChecked());

        // Choosing "No course" keeps only d2, so a course_id of "" counts as having no course.
        view.filterMenu()->actions().last()->trigger();
        QCOMPARE(view.courseFilter(), Filter::unassigned());
        QCOMPARE(ids(view.filteredDocuments()), QStringList{"d2"});
        QCOMPARE(view.sectionHeader(), QStringLiteral("Your documents (1 of 2)"));
    }

    void rewardsButtonOpensRewards() {
        DocumentsView view(SessionScope::make());
        QList<DesignKit::HapticFeedback> haptics;
        DesignKit::Haptics::setHook([&](const DesignKit::HapticFeedback& f) { haptics << f; });
        int posted = 0;
        QObject context;
        // The observer counts each openRewards notification; the QObject is the context passed
        // with it.
        kv::NotificationCenter::instance().observe(QString::fromLatin1(SectionBus::openRewards), &context,
                                                   [&](const QVariantMap&) { ++posted; });
        QCOMPARE(view.rewardsButton()->toolTip(), QStringLiteral("Rewards"));
        view.rewardsButton()->click();
        QCOMPARE(posted, 1);
        // One click gives one notification and one light impact, and nothing more.
        QCOMPARE(haptics, QList{DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::light)});
    }

    void searchNarrowsTheListAndSaysWhenNothingMatches() {
        backend->on("GET", "/api/bootstrap",
                    library({docJson("d1", "The Congress of Vienna"),
                             docJson("d2", "Cells", "completed", {}, "docx")}));
        DocumentsView view(SessionScope::make());
        load(view);
        // Leading and trailing spaces are dropped and case is ignored, so "  vienna " finds "The
        // Congress of Vienna".
        view.searchField()->setText(QStringLiteral("  vienna "));
        QCOMPARE(ids(view.filteredDocuments()), QStringList{"d1"});
        QCOMPARE(view.sectionHeader(), QStringLiteral("Your documents (1 of 2)"));
        view.searchField()->setText(QStringLiteral("zzz "));
        QVERIFY(view.rows().isEmpty());
        // The No Results line quotes the query as typed, trailing space included, inside isolates.
        QVERIFY(view.visibleTexts().contains(QStringLiteral("No Results for “\u2068zzz \u2069”")));
        // A query of only whitespace counts as no search, so the header goes back to the plain
        // count.
        view.searchField()->setText(QStringLiteral(" \n "));
        QCOMPARE(view.sectionHeader(), QStringLiteral("Your documents (2)"));
    }

    // The rows a search (typed key by key) and the course filter leave, in the library's order,
    // under the header that counts them.
    void searchAndFilterKeepTheLibrarysOrder_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("course"); // empty: all courses
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("header");
        QTest::newRow("everything") << QString() << QString() << QStringList{"d1", "d2", "d3", "d4", "d5", "d6"}
                                    << "Your documents (6)";
        // d1 spells é as e plus U+0301 and d2 uses the single U+00E9, yet "CAFÉ" finds both, so
        // the match does not depend on how the accent is encoded.
        QTest::newRow("composed and decomposed accents alike")
            << "CAFÉ" << QString() << QStringList{"d1", "d2"} << "Your documents (2 of 6)";
        // "cafe" without the accent finds neither: the accent counts.
        QTest::newRow("accents significant") << "cafe" << QString() << QStringList{} << "Your documents (0 of 6)";
        // d3's title "Week 3" has no "notes" in it, so it is found through its document_type; d6
        // is found by its title.
        QTest::newRow("title or type label")
            << "notes" << QString() << QStringList{"d3", "d6"} << "Your documents (2 of 6)";
        // d2's file name "Café society.pdf" contains "pdf" but d2 is docx with a real title, so it
        // is not found; d4 with a blank title is. d3 is also a pdf by file_type yet missing, so
        // its label comes from document_type.
        QTest::newRow("type label, file name only for a blank title")
            << "pdf" << QString() << QStringList{"d1", "d4", "d5"} << "Your documents (3 of 6)";
        QTest::newRow("course alone") << QString() << "hist" << QStringList{"d2"} << "Your documents (1 of 6)";
        // Within Biology, "c" finds d1 and d6 by title and d3 by something other than its title,
        // as in the notes row.
        QTest::newRow("course and search")
            << "c" << "bio" << QStringList{"d1", "d3", "d6"} << "Your documents (3 of 6)";
    }
    void searchAndFilterKeepTheLibrarysOrder() {
        QFETCH(QString, query);
        QFETCH(QString, course);
        QFETCH(QStringList, shown);
        QFETCH(QString, header);
        QJsonObject notes = docJson("d3", "Week 3", "completed", QStringLiteral("bio"));
        notes.insert("document_type", "lecture_notes");
        // A title of a single space counts as blank, so d4's file name takes part in the search.
        QJsonObject untitled = docJson("d4", " ");
        untitled.insert("filename", "enzymes.pdf");
        backend->on("GET", "/api/bootstrap",
                    library({docJson("d1", QStringLiteral("Cafe\u0301 culture"), "completed", QStringLiteral("bio")),
                             docJson("d2", QStringLiteral("Caf\u00e9 society"), "completed", QStringLiteral("hist"),
                                     "docx"),
                             notes, untitled, docJson("d5", "Vienna congress"),
                             docJson("d6", "Cell notes", "completed", QStringLiteral("bio"), "txt")},
                            {courseJson("bio", "Biology"), courseJson("hist", "History")}));
        DocumentsView view(SessionScope::make());
        view.resize(700, 500);
        view.show();
        // Both waits are needed: the documents arrive with the answer and the loading flag clears
        // after it.
        QTRY_COMPARE_WITH_TIMEOUT(view.documents().size(), 6, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        if (!course.isEmpty())
            view.setCourseFilter(Filter::course(course));
        view.searchField()->setFocus();
        // keyClicks types one character at a time, so the list is filtered again after every key.
        QTest::keyClicks(view.searchField(), query);
        QCOMPARE(view.searchText(), query);
        QStringList rowIds;
        for (const DocumentRow* row : view.rows())
            rowIds << row->document().id;
        QCOMPARE(rowIds, shown);
        QCOMPARE(view.findChild<QLabel*>(QStringLiteral("sectionHeader"))->text(), header);
        // Waits with QTRY because rows added to a shown window appear on the next turn of the
        // event loop.
        QTRY_COMPARE_WITH_TIMEOUT(
            view.visibleTexts().contains(QStringLiteral("No Results for “\u2068%1\u2069”").arg(query)),
            shown.isEmpty(), 20000);
    }

    // A search looks at the documents as they are now: after a reload and after a deletion.
    void aSearchFollowsTheDocumentsAsTheyChange() {
        // "ven" first finds only "Seven wonders"; after the reload a is "Paris treaty" and c
        // "Venice trip" is the only match.
        backend->onSequence("GET", "/api/bootstrap",
                            {library({docJson("a", "Seven wonders"), docJson("b", "Cells")}),
                             library({docJson("a", "Paris treaty"), docJson("b", "Cells"),
                                      docJson("c", "Venice trip")})});
        // The DELETE for c succeeds, with an empty object as the answer.
        backend->on("DELETE", "/api/documents/c", Reply::json(QJsonDocument(QJsonObject{})));
        DocumentsView view(SessionScope::make());
        load(view);
        const auto rowIds = [&] {
            QStringList out;
            for (const DocumentRow* row : view.rows())
                out << row->document().id;
            return out;
        };
        view.searchField()->setText(QStringLiteral("ven"));
        QCOMPARE(rowIds(), QStringList{"a"});
        load(view);
        QCOMPARE(rowIds(), QStringList{"c"});
        view.deleteDocument(view.rows().at(0)->document());
        QVERIFY(view.rows().isEmpty());
        QVERIFY(view.visibleTexts().contains(QStringLiteral("No Results for “\u2068ven\u2069”")));
        // After the deletion "a" finds "Paris treaty" and not "Cells", so the search reads the
        // current documents.
        view.searchField()->setText(QStringLiteral("a"));
        QCOMPARE(rowIds(), QStringList{"a"});
        // Two loads and the DELETE.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requests().size(), 3, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // the deletion's answer is read
    }

    // Narrowing the list (course, then search) keeps the focused row, the same row, focused, and
    // the rows that come in are shown in order, one under another.
    void theFocusedRowKeepsTheFocusAcrossARefilter() {
        QJsonArray docs;
        // Thirty documents, even positions in "even" and odd ones in "odd".
        for (int i = 0; i < 30; ++i)
            docs.append(docJson(QStringLiteral("d%1").arg(i), QStringLiteral("Reading %1").arg(i), "completed",
                                i % 2 ? QStringLiteral("odd") : QStringLiteral("even")));
        backend->on("GET", "/api/bootstrap",
                    library(docs, {courseJson("odd", "Odd"), courseJson("even", "Even")}));
        // The view is placed in a plain window through a layout, so it is not a top-level window
        // itself.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* view = new DocumentsView(SessionScope::make(), &window);
        column->addWidget(view);
        window.resize(700, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE_WITH_TIMEOUT(view->documents().size(), 30, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        const auto row = [&](const QString& id) -> DocumentRow* {
            for (DocumentRow* r : view->rows())
                if (r->document().id == id)
                    return r;
            return nullptr;
        };
        // d10 stays through both steps: it is in "even" and its title "Reading 10" contains "1".
        QPointer<DocumentRow> focused = row("d10");
        QVERIFY(focused);
        focused->setFocus();
        QVERIFY(focused->hasFocus());

        view->setCourseFilter(Filter::course(QStringLiteral("even")));
        QVERIFY(focused && focused->hasFocus());
        QCOMPARE(row("d10"), focused.data());
        view->setSearchText(QStringLiteral("1"));
        QVERIFY(focused && focused->hasFocus());
        QStringList rowIds;
        for (const DocumentRow* r : view->rows())
            rowIds << r->document().id;
        // Even documents whose titles contain "1": 10, 12, 14, 16 and 18.
        QCOMPARE(rowIds, (QStringList{"d10", "d12", "d14", "d16", "d18"}));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(view->rows().cbegin(), view->rows().cend(),
                                             [](const DocumentRow* r) { return r->isVisible(); }),
                                 20000);
        // Same overlap rule as in listFault: each row must start below the bottom of the one
        // above.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                int bottom = -1;
                for (const DocumentRow* r : view->rows()) {
                    if (r->y() <= bottom)
                        return false;
                    bottom = r->geometry().bottom();
                }
                return true;
            }(),
            20000);
    }

    void aLongListBuildsItsRowsAPageAtATime() {
        QJsonArray docs;
        // Sixty documents, more than one page of rows.
        for (int i = 0; i < 60; ++i)
            docs.append(docJson(QStringLiteral("d%1").arg(i), QStringLiteral("Reading %1").arg(i)));
        backend->on("GET", "/api/bootstrap", library(docs));
        DocumentsView view(SessionScope::make());
        view.resize(700, 500);
        view.show();
        QTRY_COMPARE_WITH_TIMEOUT(view.documents().size(), 60, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        const auto shownIds = [&] {
            QStringList out;
            for (const DocumentRow* row : view.rows())
                out << row->document().id;
            return out;
        };
        QCOMPARE(view.rows().size(), DocumentsView::rowPageSize);
        QCOMPARE(shownIds(), ids(view.filteredDocuments()).mid(0, DocumentsView::rowPageSize));
        QCOMPARE(view.sectionHeader(), QStringLiteral("Your documents (60)"));

        // Scrolling to the end brings the next page, until every document has its row.
        auto* scroll = qobject_cast<QScrollArea*>(
            view.findChild<QWidget*>(QStringLiteral("listBody"))->parentWidget()->parentWidget());
        QVERIFY(scroll);
        // Until the layout has run the bar has no range, and setting the value would scroll
        // nowhere.
        QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 0, 20000);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // Scrolling to the end builds exactly one more page.
        QTRY_COMPARE_WITH_TIMEOUT(view.rows().size(), 2 * DocumentsView::rowPageSize, 20000);
        // The new rows lengthen the list once its layout has run.
        QTRY_VERIFY_WITH_TIMEOUT(
            scroll->verticalScrollBar()->maximum() > scroll->verticalScrollBar()->value(), 20000);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_COMPARE_WITH_TIMEOUT(view.rows().size(), 60, 20000);
        QCOMPARE(shownIds(), ids(view.filteredDocuments()));

        // A reload keeps what was on show; another search starts again with one page.
        load(view);
        // The reload keeps all sixty rows built rather than starting again at a page.
        QCOMPARE(view.rows().size(), 60);
        view.searchField()->setText(QStringLiteral("reading"));
        // "reading" matches all sixty, yet only one page is built for the new search.
        QCOMPARE(view.rows().size(), DocumentsView::rowPageSize);

        // The swipe's Delete button is there when revealed, and hides again.
        DocumentRow* first = view.rows().at(0);
        QVERIFY(!first->isDeleteRevealed());
        first->setDeleteRevealed(true);
        QVERIFY(first->isDeleteRevealed());
        QCOMPARE(first->deleteButton()->text(), QStringLiteral("Delete"));
        first->setDeleteRevealed(false);
        QVERIFY(!first->isDeleteRevealed());
    }

    // Wider than the column: the list's scroll area spans the screen (its bar at the window's
    // edge, the kit's), while the rows and the search field keep the centred column.
    void theListScrollsAtTheWindowEdge() {
        QJsonArray docs;
        for (int i = 0; i < 30; ++i)
            docs.append(docJson(QStringLiteral("d%1").arg(i), QStringLiteral("Reading %1").arg(i)));
        backend->on("GET", "/api/bootstrap", library(docs));
        DocumentsView view(SessionScope::make());
        view.resize(1200, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY_WITH_TIMEOUT(!view.rows().isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        QWidget* body = view.findChild<QWidget*>(QStringLiteral("listBody"));
        auto* scroll = qobject_cast<QScrollArea*>(body->parentWidget()->parentWidget());
        QVERIFY(scroll && scroll->isVisible());
        // The scroll area starts at the window's left edge and is as wide as the window.
        QCOMPARE(scroll->mapTo(&view, QPoint(0, 0)).x(), 0);
        QCOMPARE(scroll->width(), view.width());
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The helper finds no stock scroll bars under the view.
        QVERIFY(gallery::stockScrollBars(&view).isEmpty());
        // The list body and the search field keep to at most 896 pixels and sit centred within one
        // pixel.
        QVERIFY(body->width() <= 896);
        const int centre = view.rect().center().x();
        QVERIFY(qAbs(body->mapTo(&view, body->rect().center()).x() - centre) <= 1);
        QWidget* search = view.searchField();
        QVERIFY(qAbs(search->mapTo(&view, search->rect().center()).x() - centre) <= 1);
        QVERIFY(search->width() <= 896);
    }

    // A reload (a poll, Back, Refresh) changes rows in place by id: the scroll position, the
    // focused row and a row's open menu survive it, and only changed rows are built again.
    void aReloadKeepsThePlaceTheFocusAndAnOpenMenu() {
        QJsonArray docs;
        // Ids and titles are padded to two digits so "d08" and "d12" name single documents; d12
        // starts out processing.
        for (int i = 0; i < 20; ++i)
            docs.append(docJson(QStringLiteral("d%1").arg(i, 2, 10, QChar(u'0')),
                                QStringLiteral("Reading %1").arg(i, 2, 10, QChar(u'0')),
                                i == 12 ? QStringLiteral("processing") : QStringLiteral("completed")));
        QJsonArray next = docs;
        // The second answer finishes d12, drops d19 and adds d20, so the count stays at 20.
        next.replace(12, docJson("d12", "Reading 12"));                     // done processing
        next.removeAt(19);                                                  // deleted elsewhere
        next.append(docJson("d20", "Reading 20"));                          // uploaded elsewhere
        backend->onSequence("GET", "/api/bootstrap", {library(docs), library(next)});
        DocumentsView view(SessionScope::make());
        view.resize(700, 500);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_COMPARE_WITH_TIMEOUT(view.rows().size(), 20, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        auto* scroll = qobject_cast<QScrollArea*>(
            view.findChild<QWidget*>(QStringLiteral("listBody"))->parentWidget()->parentWidget());
        QScrollBar* bar = scroll->verticalScrollBar();
        // A range over 300 lets half-way be a position well away from both ends.
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 300, 20000);
        bar->setValue(bar->maximum() / 2);
        const int place = bar->value();
        const auto row = [&](const QString& id) -> DocumentRow* {
            for (DocumentRow* r : view.rows())
                if (r->document().id == id)
                    return r;
            return nullptr;
        };
        QPointer<DocumentRow> focused = row("d08");
        focused->setFocus();
        QPointer<DocumentRow> changed = row("d12");
        // The menu is held by a QPointer so it is caught if the reload deletes it.
        QPointer<QMenu> menu = row("d10")->makeContextMenu();
        menu->popup(row("d10")->mapToGlobal(QPoint(20, 10)));
        QVERIFY(menu->isVisible());

        load(view);
        // Layout requests are delivered first, so the scroll position is compared after the layout
        // has run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(bar->value(), place);
        QVERIFY(menu && menu->isVisible());
        QVERIFY(focused && focused->hasFocus());
        QCOMPARE(row("d08"), focused.data());
        QVERIFY(!row("d19"));
        QVERIFY(row("d20"));
        // The old row of d12 is deleted later, so its QPointer goes null only after a wait.
        QTRY_VERIFY_WITH_TIMEOUT(!changed, 20000); // built again, as a ready row
        QCOMPARE(row("d12")->statusText(), QStringLiteral("PDF"));
        QCOMPARE(ids(view.documents()).size(), 20);
        menu->close();
    }

    // A reload that changes every row while a row has the focus (each document moved to a course
    // of its own): the rows shown stay the library's, in order and each once, the view stays where
    // it was with the focus on the same document, and a search then shows its one result.
    void aReloadChangingEveryRowUnderTheFocusKeepsTheListTrue() {
        // Five-digit padding makes "00040" match one title only: no other title below 400 contains
        // that string.
        const int count = 400;
        QJsonArray before;
        QJsonArray after;
        QJsonArray ownCourses;
        QStringList all;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("d%1").arg(i, 5, 10, QChar(u'0'));
            const QString title = QStringLiteral("Reading %1").arg(i, 5, 10, QChar(u'0'));
            before.append(docJson(id, title, "completed", QStringLiteral("shared")));
            // In the second answer every document moves to a course of its own, so every row
            // changes.
            after.append(docJson(id, title, "completed", QStringLiteral("c") + id));
            ownCourses.append(courseJson(QStringLiteral("c") + id, QStringLiteral("Course ") + id));
            all << id;
        }
        backend->onSequence("GET", "/api/bootstrap",
                            {library(before, {courseJson("shared", "Shared")}), library(after, ownCourses)});
        DocumentsView view(SessionScope::make());
        showActiveAndLoad(view);
        // The helper's QVERIFY cannot stop this function, so a failure inside it is checked here.
        if (QTest::currentTestFailed())
            return;
        const QString header = QStringLiteral("Your documents (%1)").arg(count);
        settleList();
        QTRY_COMPARE_WITH_TIMEOUT(listFault(view, all, header), QString(), 20000);
        // The scroll area is found by its object name, "documentList".
        QScrollBar* bar = view.findChild<QScrollArea*>(QStringLiteral("documentList"))->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > 0, 20000);
        QCOMPARE(bar->value(), 0);
        view.rows().at(0)->setFocus(Qt::MouseFocusReason);
        QVERIFY(view.rows().at(0)->hasFocus());

        load(view);
        settleList();
        QTRY_COMPARE_WITH_TIMEOUT(listFault(view, all, header), QString(), 20000);
        QCOMPARE(bar->value(), 0);
        auto* focused = qobject_cast<DocumentRow*>(QApplication::focusWidget());
        QVERIFY(focused);
        QCOMPARE(focused->document().id, QStringLiteral("d00000"));
        // The focused row shows the document's new course, so it reflects the second answer.
        QCOMPARE(focused->document().courseId, std::optional<QString>(QStringLiteral("cd00000")));

        view.searchField()->setFocus();
        QTest::keyClicks(view.searchField(), QStringLiteral("00040"));
        settleList();
        QTRY_COMPARE_WITH_TIMEOUT(
            listFault(view, {QStringLiteral("d00040")}, QStringLiteral("Your documents (1 of %1)").arg(count)),
            QString(), 20000);
    }

    // The list stays the library's through a run of what a student does, in a fixed random order:
    // reloads of other sizes and contents (rows kept, changed, gone, new, moved), the focus put on
    // a row, scrolling, Up, Down and the page keys, searches and the course filter.
    void theListStaysTrueThroughReloadsFocusScrollingAndSearches() {
        // A fixed seed makes the run the same every time, so a failing step number points to the
        // same sequence of actions.
        QRandomGenerator random(20240611);
        DocumentsView view(SessionScope::make());
        QJsonArray served;
        QSet<QString> servedCourses;
        QString query;
        Filter filter = Filter::all();
        // The queries include a trailing space, which the model trims, and "zzz", which matches
        // nothing.
        const QStringList queries{QString(), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("12"),
                                  QStringLiteral("00"), QStringLiteral("7 "), QStringLiteral("zzz")};
        // Makes a new answer, routes it and keeps the model's filter in step with the view: a
        // course the answer no longer lists falls back to all, as the view does.
        const auto serve = [&] {
            // Mostly long lists (several pages), sometimes short or empty.
            const int roll = random.bounded(10);
            // bounded(a, b) is from a up to but not including b. A roll of 0 (one in ten) gives an
            // empty library, 1 or 2 give 1 to 29 documents, and the rest give 30 to 259.
            const int size = roll == 0 ? 0 : roll < 3 ? random.bounded(1, 30) : random.bounded(30, 260);
            QStringList pool;
            // 300 three-digit numbers; takeAt removes each one as it is drawn, so no id repeats
            // within an answer.
            for (int i = 0; i < 300; ++i)
                pool << QStringLiteral("%1").arg(i, 3, 10, QChar(u'0'));
            const int version = random.bounded(3);
            served = {};
            servedCourses.clear();
            QJsonArray courses;
            for (int i = 0; i < size; ++i) {
                const QString n = pool.takeAt(random.bounded(int(pool.size())));
                // Each course and title a function of the number and this answer's version, so that
                // some rows come back as they were and others changed.
                const int pick = (n.toInt() + version * random.bounded(2)) % 6;
                std::optional<QString> course;
                if (pick < 5)
                    course = QStringLiteral("c%1").arg(pick);
                // Each course is listed once, in the order it is first used.
                if (course && !servedCourses.contains(*course)) {
                    servedCourses.insert(*course);
                    courses.append(courseJson(*course, QStringLiteral("Course ") + *course));
                }
                // A document is processing when (n + version) % 7 is 0: n = 12 with version 2
                // gives 14 % 7 = 0.
                const QString status = (n.toInt() + version) % 7 ? QStringLiteral("completed") : QStringLiteral("processing");
                served.append(docJson(QStringLiteral("d") + n, QStringLiteral("Reading %1").arg(n), status, course));
            }
            backend->on("GET", "/api/bootstrap", library(served, courses));
            if (filter.kind() == Filter::Kind::course && !servedCourses.contains(filter.courseId()))
                filter = Filter::all();
        };
        // The expected ids in the answer's order: kept when the trimmed query is in the title,
        // ignoring case, then narrowed by the filter.
        const auto model = [&] {
            QStringList out;
            const QString q = query.trimmed();
            for (const QJsonValue& value : std::as_const(served)) {
                const QJsonObject d = value.toObject();
                if (!q.isEmpty() && !d["title"].toString().contains(q, Qt::CaseInsensitive))
                    continue;
                // A document with no course_id reads as "", which never equals a course id such as
                // "c3".
                if (filter.kind() == Filter::Kind::course && d["course_id"].toString() != filter.courseId())
                    continue;
                if (filter.kind() == Filter::Kind::unassigned && d.contains("course_id"))
                    continue;
                out << d["document_id"].toString();
            }
            return out;
        };

        serve();
        showActiveAndLoad(view);
        if (QTest::currentTestFailed())
            return;
        QScrollBar* bar = view.findChild<QScrollArea*>(QStringLiteral("documentList"))->verticalScrollBar();
        // Keys go through the window, so they reach whichever widget has the focus.
        QWindow* window = view.windowHandle();
        for (int step = 0; step < 400; ++step) {
            QString did;
            // Nine outcomes: reload 2 in 9, focus 1, scroll 1, keys 2, search 2, filter 1.
            switch (random.bounded(9)) {
            case 0:
            case 1:
                serve();
                load(view);
                did = QStringLiteral("reload of %1").arg(served.size());
                break;
            case 2:
                if (!view.rows().isEmpty()) {
                    const int at = random.bounded(int(view.rows().size()));
                    view.rows().at(at)->setFocus(Qt::MouseFocusReason);
                    did = QStringLiteral("focus on row %1").arg(at);
                }
                break;
            case 3:
                // The bound is maximum + 1 so the very end can be picked; with no range the value
                // stays 0.
                bar->setValue(random.bounded(bar->maximum() + 1));
                did = QStringLiteral("scroll to %1").arg(bar->value());
                break;
            case 4:
            case 5: {
                const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp};
                const Qt::Key key = keys[random.bounded(4)];
                const int times = random.bounded(1, 6);
                for (int i = 0; i < times; ++i)
                    QTest::keyClick(window, key);
                did = QStringLiteral("key %1 × %2").arg(QKeySequence(key).toString()).arg(times);
                break;
            }
            case 6:
            case 7:
                query = queries.at(random.bounded(int(queries.size())));
                view.setSearchText(query);
                did = QStringLiteral("search “%1”").arg(query);
                break;
            case 8: {
                // Picks 0 and 1 are all courses and no course, 2 onwards a course. The courses are
                // sorted first because a QSet has no fixed order, and the same seed must pick the
                // same course.
                const int pick = random.bounded(int(servedCourses.size()) + 2);
                QStringList courses(servedCourses.cbegin(), servedCourses.cend());
                courses.sort();
                filter = pick == 0 ? Filter::all()
                         : pick == 1 ? Filter::unassigned()
                                     : Filter::course(courses.at(pick - 2));
                view.setCourseFilter(filter);
                did = QStringLiteral("filter %1 %2").arg(int(filter.kind())).arg(filter.courseId());
                break;
            }
            }
            // Both fall back together when a reload drops the chosen course.
            QCOMPARE(view.courseFilter(), filter);
            const QStringList listed = model();
            QString header;
            // An empty library shows no list header, so none is asked for. Example: 120 served and
            // 40 matching "1" give "Your documents (40 of 120)".
            if (!served.isEmpty())
                header = query.trimmed().isEmpty() && filter.kind() == Filter::Kind::all
                             ? QStringLiteral("Your documents (%1)").arg(served.size())
                             : QStringLiteral("Your documents (%1 of %2)").arg(listed.size()).arg(served.size());
            settleList();
            // The message runs listFault again to say what differs at this step.
            QTRY_VERIFY2_WITH_TIMEOUT(listFault(view, listed, header).isEmpty(),
                                      qPrintable(QStringLiteral("step %1, %2: %3")
                                                     .arg(step)
                                                     .arg(did, listFault(view, listed, header))),
                                      20000);
        }
    }

    void readyRowsOpenOthersDoNot() {
        backend->on("GET", "/api/bootstrap",
                    library({docJson("r", "Ready"), docJson("p", "Pending", "pending")}));
        DocumentsView view(SessionScope::make());
        load(view);
        QSignalSpy opened(&view, &DocumentsView::documentActivated);
        QTest::mouseClick(view.rows().at(1), Qt::LeftButton);
        QCOMPARE(opened.size(), 0);
        QTest::mouseClick(view.rows().at(0), Qt::LeftButton);
        QCOMPARE(opened.size(), 1);
        // The signal carries the whole DocumentItem; its id shows which row was opened.
        QCOMPARE(opened.at(0).at(0).value<DocumentItem>().id, QStringLiteral("r"));
        QTest::keyClick(view.rows().at(0), Qt::Key_Return);
        QCOMPARE(opened.size(), 2);
    }

    // ---- deleting -----------------------------------------------------------------------------

    void deletingStopsAtTheFirstFailureAndReloads() {
        // The second answer, served after the failure, still has d2 and d3 and has lost only d1.
        backend->onSequence("GET", "/api/bootstrap",
                            {library({docJson("d1", "One"), docJson("d2", "Two"), docJson("d3", "Three"),
                                      docJson("d4", "Four")}),
                             library({docJson("d2", "Two"), docJson("d3", "Three"), docJson("d4", "Four")})});
        // d1 succeeds and d2 fails; d3 has a route but is never asked for.
        backend->on("DELETE", "/api/documents/d1", Reply::json("{\"status\":\"deleted\"}"));
        backend->on("DELETE", "/api/documents/d2", Reply::json("{\"detail\":\"boom\"}", 500));
        backend->on("DELETE", "/api/documents/d3", Reply::json("{\"status\":\"deleted\"}"));
        DocumentsView view(SessionScope::make());
        load(view);
        // Requests are cleared so only the deletion's requests are compared.
        backend->clearRequests();
        QList<DesignKit::HapticFeedback> haptics;
        DesignKit::Haptics::setHook([&](const DesignKit::HapticFeedback& f) { haptics << f; });

        // The indices are given out of order, yet d1 goes before d2, so requests follow the list's
        // order. Index 2 (d3) is never sent because the run stops at d2's failure.
        view.deleteDocuments({2, 0, 1});
        // All three leave the screen at once, before any answer.
        QCOMPARE(ids(view.documents()), QStringList{"d4"}); // gone at once
        QTRY_COMPARE_WITH_TIMEOUT(ids(view.documents()), (QStringList{"d2", "d3", "d4"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        // After the failure comes a single reload; no DELETE for d3.
        QCOMPARE(methodsAndPaths(backend->requests()),
                 (QStringList{"DELETE /api/documents/d1", "DELETE /api/documents/d2", "GET /api/bootstrap"}));
        QCOMPARE(view.errorMessage(), std::optional<QString>("Delete failed for \u2068Two\u2069"));
        QVERIFY(view.visibleTexts().contains(QStringLiteral("Delete failed for \u2068Two\u2069")));
        // A warning and then an error, in that order, for this one run.
        QCOMPARE(haptics,
                 (QList{DesignKit::HapticFeedback::notification(DesignKit::HapticNotificationType::warning),
                        DesignKit::HapticFeedback::notification(DesignKit::HapticNotificationType::error)}));
    }

    // A title from the backend (or a file's name) inside the app's own sentences is isolated: a
    // direction override in it reorders neither the app's words around it nor the title itself.
    // Only what is drawn changes; the upload still sends the file's own name.
    void titlesAreIsolatedInTheAppsSentences_data() {
        QTest::addColumn<QString>("sentence"); // the app's words, %1 for the title
        QTest::newRow("delete confirmation") << "Delete “%1”?";
        QTest::newRow("delete failed") << "Delete failed for %1";
        QTest::newRow("row's Delete button") << "Delete %1";
        QTest::newRow("uploading") << "Uploading %1…";
        QTest::newRow("uploaded") << "Uploaded %1. Processing in the background…";
        QTest::newRow("ready") << "%1 is ready.";
        QTest::newRow("processing failed") << "%1 couldn't be processed. Try re-uploading it.";
        QTest::newRow("destination sheet's file name") << "%1";
    }
    void titlesAreIsolatedInTheAppsSentences() {
        QFETCH(QString, sentence);
        const QString title = QStringLiteral("Exam answers \u202E fdp.exe");
        const QString expected =
            sentence.arg(QChar(0x2068) + QStringLiteral("Exam answers  fdp.exe") + QChar(0x2069));
        // The data tag chooses which sentence is produced below.
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        DocumentsView view(SessionScope::make());
        view.resize(800, 600);
        view.show();
        QSet<QString> seen; // every text and message the screen showed
        // Every render adds what is on screen and both messages, so passing sentences such as
        // "Uploading …" are caught too.
        connect(&view, &DocumentsView::rendered, this, [&] {
            for (const QString& text : view.visibleTexts())
                seen.insert(text);
            for (const std::optional<QString>& message : {view.infoMessage(), view.errorMessage()})
                if (message)
                    seen.insert(*message);
        });
        QString shown;
        const QWidget* drawnIn = &view;

        if (row.startsWith(u"destination")) {
            // A pending upload of a file named after the title opens the destination sheet.
            view.setPendingUpload(PendingUpload{QUrl::fromLocalFile(writeFile(title, "%PDF-1.4 enzymes"))});
            QPointer<UploadDestinationSheet> sheet = view.destinationSheet();
            QVERIFY(sheet);
            QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), 20000);
            shown = sheet->filenameLabel()->text();
            drawnIn = sheet->filenameLabel();
            sheet->cancelButton()->click();
        } else if (row.startsWith(u"delete") || row.startsWith(u"row")) {
            backend->on("GET", "/api/bootstrap", library({docJson("d1", title)}));
            backend->on("DELETE", "/api/documents/d1", Reply::json("{\"detail\":\"boom\"}", 500));
            load(view);
            QTRY_COMPARE_WITH_TIMEOUT(view.rows().size(), 1, 20000);
            if (row == u"delete confirmation") {
                view.confirmDeletion(view.documents().at(0));
                QPointer<QMessageBox> box = view.deleteConfirmation();
                QVERIFY(box);
                // "qt_msgbox_label" is the object name QMessageBox gives the label that holds its
                // text.
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                QVERIFY(label);
                shown = label->text();
                drawnIn = label;
                box->reject();
            } else if (row == u"delete failed") {
                view.deleteDocument(view.documents().at(0));
                QTRY_VERIFY_WITH_TIMEOUT(view.errorMessage() && !view.isLoading(), 20000);
                shown = *view.errorMessage();
                QTRY_VERIFY_WITH_TIMEOUT(view.visibleTexts().contains(shown), 20000);
            } else {
                // The row's Delete button names its document in its accessible name.
                shown = view.rows().at(0)->deleteButton()->accessibleName();
            }
        } else {
            const QString path = writeFile(title, "%PDF-1.4 enzymes");
            scriptUpload();
            const QString status =
                row == u"processing failed" ? QStringLiteral("failed") : QStringLiteral("completed");
            backend->onSequence("GET", "/api/bootstrap",
                                {library({docJson("doc_new", title, "processing")}),
                                 library({docJson("doc_new", title, status)})});
            // The route is replaced with a 100 ms PUT, so the view renders "Uploading …" while the
            // file is on its way.
            backend->on("PUT", QStringLiteral("/storage/k1"), Reply{200, {}, {}, 100}); // the progress shows
            view.setProcessingPollInterval(std::chrono::milliseconds(10));
            kvtest::runTask([&] { return view.uploadDocument(QUrl::fromLocalFile(path), std::nullopt); });
            // The app's words before and after %1: for "Uploaded %1. Processing in the
            // background…" the prefix is "Uploaded " and the suffix ". Processing in the
            // background…". A seen text longer than the bare template with both is the sentence.
            const QString prefix = sentence.left(sentence.indexOf(u"%1"));
            const QString suffix = sentence.mid(sentence.indexOf(u"%1") + 2);
            for (const QString& text : std::as_const(seen))
                if (text.startsWith(prefix) && text.endsWith(suffix) && text.size() > sentence.size())
                    shown = text;
            // The server still receives the file's own name, override included.
            QCOMPARE(
                backend->requestsTo("/api/v2/uploads/document/initiate").at(0).json()["filename"].toString(),
                title);
            if (row != u"uploading" && row != u"uploaded") // the outcome stays on the list
                QTRY_VERIFY_WITH_TIMEOUT(view.visibleTexts().contains(shown), 20000);
        }

        // titleEnd is the sentence's length less the app's characters after %1. For "Delete
        // “%1”?": %1 is at 8, the template has 12 characters, so titleEnd is shown.size() - 2.
        const qsizetype titleStart = sentence.indexOf(u"%1");
        const qsizetype titleEnd = shown.size() - (sentence.size() - titleStart - 2);
        QVERIFY2(drawnInOrder(shown, titleStart, titleEnd, drawnIn), qPrintable(shown));
        QCOMPARE(shown, expected);
        // No text the screen showed at any point kept the override.
        for (const QString& text : std::as_const(seen))
            QVERIFY2(!text.contains(QChar(0x202E)), qPrintable(text));
    }

    // The sentence copied out of the confirmation or the error row leaves behind the isolates that
    // keep the title in its place: pasted, they are characters the student never typed. The
    // sentence shown keeps them.
    void aCopiedSentenceLeavesTheIsolatesBehind_data() {
        QTest::addColumn<QString>("sentence"); // the app's words, %1 for the title
        QTest::newRow("delete confirmation") << "Delete “%1”?";
        QTest::newRow("error row") << "Delete failed for %1";
    }
    void aCopiedSentenceLeavesTheIsolatesBehind() {
        QFETCH(QString, sentence);
        backend->on("GET", "/api/bootstrap", library({docJson("d1", "Cell biology")}));
        backend->on("DELETE", "/api/documents/d1", Reply::json("{\"detail\":\"boom\"}", 500));
        DocumentsView view(SessionScope::make());
        // The window must be active for the mouse selection and Ctrl+C below to reach the label.
        showActiveAndLoad(view);
        if (QTest::currentTestFailed())
            return;
        // The sentence as shown, isolates around the title.
        const QString shown = sentence.arg(QStringLiteral("\u2068Cell biology\u2069"));
        QLabel* label = nullptr;
        if (QTest::currentDataTag() == QByteArray("error row")) {
            view.deleteDocument(view.documents().at(0));
            // The failed delete reloads the library and then puts its message back: wait for the
            // reload's answer and the row that follows it, so the row is not built anew under the
            // pointer while the sentence is being selected.
            QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(QStringLiteral("/api/bootstrap")).size(), 2, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(view.errorMessage() && !view.isLoading(), 20000);
            QTRY_VERIFY_WITH_TIMEOUT(view.findChild<QWidget*>(QStringLiteral("errorRow")), 20000);
            for (QLabel* line : view.findChild<QWidget*>(QStringLiteral("errorRow"))->findChildren<QLabel*>())
                if (line->text() == shown)
                    label = line;
        } else {
            view.confirmDeletion(view.documents().at(0));
            QPointer<QMessageBox> box = view.deleteConfirmation();
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        }
        QVERIFY(label);
        QCOMPARE(label->text(), shown);

        // The whole sentence selected with the mouse and copied with Ctrl+C, through its window.
        QWindow* window = label->window()->windowHandle();
        QVERIFY(window);
        // A loaded machine may still be laying the row out when the first drag comes: drag again
        // until the drag selects, as a person would.
        const auto dragAcross = [&] {
            // From just inside the top-left corner to just inside the bottom-right, which covers
            // the whole text.
            const QPoint to = kvtest::windowPoint(label, QPoint(label->width() - 2, label->height() - 2));
            QTest::mousePress(window, Qt::LeftButton, {}, kvtest::windowPoint(label, QPoint(1, 1)));
            QTest::mouseMove(window, to);
            QTest::mouseRelease(window, Qt::LeftButton, {}, to);
            return label->selectedText() == shown;
        };
        QTRY_VERIFY_WITH_TIMEOUT(dragAcross(), 20000);
        // Cleared first, so anything found on the clipboard comes from this copy.
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);

        const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
        QVERIFY(copied);
        // The plain text has no isolates left; the loop below checks every format, HTML included.
        QCOMPARE(copied->text(), sentence.arg(QStringLiteral("Cell biology")));
        QVERIFY(copied->hasHtml());
        for (const QString& format : copied->formats()) {
            const QString text = QString::fromUtf8(copied->data(format));
            QVERIFY2(std::none_of(text.cbegin(), text.cend(),
                                  [](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; }),
                     qPrintable(format));
        }
        // Copying does not change the label, which keeps its isolates.
        QCOMPARE(label->text(), shown);
    }

    void contextMenuAndDeleteKeyDeleteTheirOwnRow() {
        backend->on(
            "GET", "/api/bootstrap",
            library({docJson("d1", "Alpha"), docJson("d2", "Beta notes"), docJson("d3", "Gamma notes")}));
        backend->on("DELETE", "/api/documents/d3", Reply::json("{\"status\":\"deleted\"}"));
        backend->on("DELETE", "/api/documents/d2", Reply::json("{\"status\":\"deleted\"}"));
        DocumentsView view(SessionScope::make());
        load(view);
        // "notes" leaves d2 and d3, so the second row shown is d3.
        view.setSearchText(QStringLiteral("notes"));
        QCOMPARE(view.rows().size(), 2);
        // The menu of the second row shown deletes that document, whatever the search.
        QPointer<QMenu> menu = view.rows().at(1)->makeContextMenu(); // goes with its row
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Delete"));
        menu->actions().at(0)->trigger();
        // d3 leaves the library itself, not just the filtered rows.
        QCOMPARE(ids(view.documents()), (QStringList{"d1", "d2"}));
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/documents/d3").size(), 1, 20000);

        // Shown so the key press reaches the focused row; the first row is now d2.
        view.show();
        view.rows().at(0)->setFocus();
        QTest::keyClick(view.rows().at(0), Qt::Key_Delete);
        QVERIFY(view.deleteConfirmation());
        // DesignKit::destructiveButton finds the box's destructive button to click.
        QTest::mouseClick(DesignKit::destructiveButton(view.deleteConfirmation()), Qt::LeftButton);
        QCOMPARE(ids(view.documents()), QStringList{"d1"});
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/documents/d2").size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        QVERIFY(!view.errorMessage());
    }

    // The Delete key asks first, once however often it is pressed or however long it is held,
    // and nothing goes to the backend until the student confirms.
    void theDeleteKeyAsksFirst_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("delete") << true;
        QTest::newRow("cancel") << false;
    }
    void theDeleteKeyAsksFirst() {
        QFETCH(bool, confirm);
        backend->on("GET", "/api/bootstrap",
                    library({docJson("d1", "Alpha"), docJson("d2", "Beta"), docJson("d3", "Gamma")}));
        // Every document can be deleted, so any deletion sent without a confirmation would show up
        // in the requests.
        for (const char* id : {"d1", "d2", "d3"})
            backend->on("DELETE", QStringLiteral("/api/documents/") + QLatin1String(id),
                        Reply::json("{\"status\":\"deleted\"}"));
        DocumentsView view(SessionScope::make());
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        load(view);
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        backend->clearRequests();
        DocumentRow* row = view.rows().at(0);
        row->setFocus();
        // Two presses, then five events marked as auto-repeat (the last argument), must still give
        // a single box.
        QTest::keyClick(row, Qt::Key_Delete);
        QTest::keyClick(row, Qt::Key_Delete);
        for (int i = 0; i < 5; ++i) { // the key held down
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(row, &repeat);
        }
        QPointer<QMessageBox> box = view.deleteConfirmation();
        QVERIFY(box && box->isVisible());
        // One QMessageBox among the view's children.
        QCOMPARE(view.findChildren<QMessageBox*>().size(), 1);
        QCOMPARE(box->text(), QStringLiteral("Delete “\u2068Alpha\u2069”?"));
        // Cancel is the default button, so Return on the box would cancel rather than delete.
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(box->buttonRole(DesignKit::destructiveButton(box)), QMessageBox::DestructiveRole);
        // A short wait lets anything queued go out before checking that nothing was sent.
        QTest::qWait(20);
        QVERIFY(backend->requests().isEmpty());
        QCOMPARE(view.documents().size(), 3);

        QTest::mouseClick(confirm ? DesignKit::destructiveButton(box) : box->defaultButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 20000);
        if (confirm) {
            QCOMPARE(ids(view.documents()), (QStringList{"d2", "d3"}));
            QTRY_COMPARE_WITH_TIMEOUT(methodsAndPaths(backend->requests()),
                                      QStringList{"DELETE /api/documents/d1"}, 20000);
        } else {
            QTest::qWait(20);
            QCOMPARE(view.documents().size(), 3);
            QVERIFY(backend->requests().isEmpty());
        }
    }

    // A held key acts once on a focused row, however the window system sends its repeats: Delete
    // asks once (the library asks before deleting), Return and Space open once; a new press after
    // the release acts again.
    void aHeldKeyActsOnceOnARow_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("acts");
        // A further press and release after the held key is let go, which should act a second
        // time.
        const QStringList again{"P 1200", "R 1300"};
        QTest::newRow("Delete held 1 s") << int(Qt::Key_Delete) << kvtest::heldKeyScript(1000) << 1;
        QTest::newRow("Return held 1 s") << int(Qt::Key_Return) << kvtest::heldKeyScript(1000) << 1;
        QTest::newRow("Space held 1 s") << int(Qt::Key_Space) << kvtest::heldKeyScript(1000) << 1;
        QTest::newRow("Return held, released, pressed again")
            << int(Qt::Key_Return) << kvtest::heldKeyScript(1000) + again << 2;
        QTest::newRow("Delete held, released, pressed again")
            << int(Qt::Key_Delete) << kvtest::heldKeyScript(1000) + again << 2;
    }
    void aHeldKeyActsOnceOnARow() {
        QFETCH(int, key);
        QFETCH(QStringList, script);
        QFETCH(int, acts);
        DocumentRow row(DocumentItem::fromJson(docJson("d1", "Alpha")), false);
        row.resize(600, row.sizeHint().height());
        row.show();
        QApplication::setActiveWindow(&row);
        QVERIFY(QTest::qWaitForWindowActive(&row));
        row.setFocus(Qt::TabFocusReason);
        QSignalSpy opened(&row, &DocumentRow::activated);
        QSignalSpy asked(&row, &DocumentRow::deleteKeyPressed);
        // The native key code the X11 key handling expects for each key.
        const quint32 code = key == Qt::Key_Delete  ? kvtest::kDeleteKeyCode
                             : key == Qt::Key_Space ? kvtest::kSpaceKeyCode
                                                    : kvtest::kReturnKeyCode;
        // Kept across data rows and raised by a million each time, so every row's timestamps come
        // after the previous row's.
        static quint64 start = 0;
        start += 1'000'000;
        kvtest::playKeyScript(row.windowHandle(), key, code, start, script);
        // The spy for this key must reach `acts`; the other spy must stay at zero.
        QCOMPARE((key == Qt::Key_Delete ? asked : opened).size(), acts);
        QCOMPARE((key == Qt::Key_Delete ? opened : asked).size(), 0);
    }

    // A confirmed Delete leaves the focus on the next row, else the previous one, else on the
    // screen's first control (the last document gone): never on nothing.
    void aConfirmedDeleteLeavesTheFocusOnANeighbour_data() {
        QTest::addColumn<int>("documents");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<QString>("focused"); // a document's id, or "first control"
        // Three documents: removing the middle moves the focus to the next, removing the last to
        // the previous; one document leaves a control of the screen.
        QTest::newRow("middle row: the next") << 3 << 1 << "d3";
        QTest::newRow("last row: the previous") << 3 << 2 << "d2";
        QTest::newRow("only row: the page") << 1 << 0 << "first control";
    }
    void aConfirmedDeleteLeavesTheFocusOnANeighbour() {
        QFETCH(int, documents);
        QFETCH(int, deleted);
        QFETCH(QString, focused);
        QJsonArray docs;
        for (int i = 1; i <= documents; ++i) {
            const QString id = QStringLiteral("d%1").arg(i);
            docs.append(docJson(id, QStringLiteral("Document %1").arg(i)));
            backend->on("DELETE", QStringLiteral("/api/documents/") + id, Reply::json("{\"status\":\"deleted\"}"));
        }
        backend->on("GET", "/api/bootstrap", library(docs));
        DocumentsView view(SessionScope::make());
        showActiveAndLoad(view);
        if (QTest::currentTestFailed())
            return;
        DocumentRow* row = view.rows().at(deleted);
        row->setFocus(Qt::TabFocusReason);
        QTest::keyClick(row, Qt::Key_Delete);
        QPointer<QMessageBox> box = view.deleteConfirmation();
        QVERIFY(box);
        QTest::mouseClick(DesignKit::destructiveButton(box), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 20000);
        // The window is made active again after the box closes, since the focus widget that counts
        // is the active window's.
        QApplication::setActiveWindow(&view);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &view, 20000);
        QWidget* now = QApplication::focusWidget();
        QVERIFY(now);
        QVERIFY(now->isVisible());
        if (focused == u"first control") {
            QVERIFY(view.isAncestorOf(now));
            // The control the focus lands on must accept Tab focus.
            QVERIFY(now->focusPolicy() & Qt::TabFocus);
        } else {
            auto* focusedRow = qobject_cast<DocumentRow*>(now);
            QVERIFY(focusedRow);
            QCOMPARE(focusedRow->document().id, focused);
        }
    }

    // Tab stops only on what shows the focus: never on the list's scroll area. Up and Down move
    // between the rows, building the next page past the last row built and scrolling to the row,
    // and stay put at the ends.
    void theKeyboardMovesAlongTheRows() {
        // Two more than a page, so Down has to build the next page to go on.
        const int count = DocumentsView::rowPageSize + 2;
        QJsonArray docs;
        for (int i = 1; i <= count; ++i)
            docs.append(docJson(QStringLiteral("d%1").arg(i), QStringLiteral("Document %1").arg(i)));
        backend->on("GET", "/api/bootstrap", library(docs));
        DocumentsView view(SessionScope::make());
        showActiveAndLoad(view);
        if (QTest::currentTestFailed())
            return;
        QWindow* window = view.windowHandle();

        view.searchField()->setFocus(Qt::TabFocusReason);
        bool reachedARow = false;
        // Up to 40 Tabs from the search field to the first row, none of them landing on a scroll
        // area.
        for (int i = 0; i < 40 && !reachedARow; ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            QWidget* stop = QApplication::focusWidget();
            QVERIFY(stop);
            QVERIFY2(!qobject_cast<QAbstractScrollArea*>(stop), stop->metaObject()->className());
            reachedARow = stop == view.rows().value(0);
        }
        QVERIFY(reachedARow);

        const auto focusedId = [] {
            auto* row = qobject_cast<DocumentRow*>(QApplication::focusWidget());
            return row ? row->document().id : QStringLiteral("not a row");
        };
        // Up on the first row stays on d1.
        QTest::keyClick(window, Qt::Key_Up);
        QCOMPARE(focusedId(), QStringLiteral("d1"));
        QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(focusedId(), QStringLiteral("d2"));
        QTest::keyClick(window, Qt::Key_Up);
        QCOMPARE(focusedId(), QStringLiteral("d1"));
        // More Downs than rows, so the last ones check that the focus stays on the final row.
        for (int i = 1; i < count + 2; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        QCOMPARE(focusedId(), QStringLiteral("d%1").arg(count));
        auto* last = qobject_cast<DocumentRow*>(QApplication::focusWidget());
        auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("documentList"));
        QVERIFY(scroll);
        // The last row's centre ends up inside the viewport, so the list scrolled to it.
        QTRY_VERIFY_WITH_TIMEOUT(
            scroll->viewport()->rect().contains(last->mapTo(scroll->viewport(), last->rect().center())),
            20000);
    }

    // ---- drops and the destination ----------------------------------------------------------

    // From the keyboard: Return on a focused row of the destination sheet files the upload
    // there; Escape closes the sheet and the focus goes back to the "+" that opened it.
    void destinationSheetFromTheKeyboard() {
        backend->on("GET", "/api/bootstrap",
                    library({docJson("d1", "Cells", "completed", "bio")},
                            {courseJson("hist", "History"), courseJson("bio", "Biology")}));
        auto* view = new DocumentsView(SessionScope::make());
        // The view is handed to a NavigationStack, which is the window that is shown and
        // activated.
        DesignKit::NavigationStack stack(view);
        stack.resize(900, 700);
        stack.show();
        QApplication::setActiveWindow(&stack);
        QVERIFY(QTest::qWaitForWindowActive(&stack));
        load(*view);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        const QString path = writeFile(QStringLiteral("notes.pdf"), "%PDF-1.4");
        QTRY_VERIFY_WITH_TIMEOUT(view->addButton()->isVisible(), 20000);
        view->addButton()->setFocus(Qt::TabFocusReason);

        QPointer<DocumentPickerSheet> picker;
        pickThroughTheChooser(*view, path, picker);
        QTRY_VERIFY_WITH_TIMEOUT(view->destinationSheet(), 20000);
        QPointer<UploadDestinationSheet> sheet = view->destinationSheet();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == sheet, 20000);
        // Escape goes to the sheet's window; the stack is then activated again so the focus can go
        // back to "+".
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 20000);
        QApplication::setActiveWindow(&stack);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &stack, 20000);
        QCOMPARE(QApplication::focusWidget(), view->addButton());

        scriptUpload();
        backend->clearRequests();
        view->setPendingUpload(PendingUpload{QUrl::fromLocalFile(path)});
        sheet = view->destinationSheet();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == sheet, 20000);
        // Rows sort by name (Biology, History), so row 1 is History, which the course_id check at
        // the end confirms.
        sheet->courseRows().at(1)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet->windowHandle(), Qt::Key_Return);
        // The pending upload is cleared as soon as a course is chosen, before the sheet has gone.
        QVERIFY(!view->pendingUpload());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/v2/uploads/document/complete").size(), 1, 20000);
        // The upload's answers are read and the library reloaded before the test ends.
        QTRY_VERIFY_WITH_TIMEOUT(!view->uploadingFilename() && !view->isLoading(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        QCOMPARE(
            backend->requestsTo("/api/v2/uploads/document/initiate").at(0).json()["course_id"].toString(),
            QStringLiteral("hist"));
    }

    void drops_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("pending");
        QTest::addColumn<bool>("refusedText");
        // Plain text and Markdown are taken; a jpg or a name without an extension is refused with
        // a message. From several files, the first supported one (reading.pdf) is taken and the
        // rest are dropped; an empty drop takes nothing and says nothing.
        QTest::newRow("txt") << QStringList{"notes.txt"} << true << "notes.txt" << false;
        QTest::newRow("markdown is text") << QStringList{"notes.md"} << true << "notes.md" << false;
        QTest::newRow("jpg") << QStringList{"photo.jpg"} << false << QString() << true;
        QTest::newRow("jpg then pdf")
            << QStringList{"photo.jpg", "reading.pdf", "b.pdf"} << true << "reading.pdf" << false;
        QTest::newRow("no extension") << QStringList{"README"} << false << QString() << true;
        QTest::newRow("nothing") << QStringList{} << false << QString() << false;
    }
    void drops() {
        QFETCH(QStringList, names);
        QFETCH(bool, taken);
        QFETCH(QString, pending);
        QFETCH(bool, refusedText);
        DocumentsView view(SessionScope::make());
        QList<QUrl> urls;
        for (const QString& n : names)
            urls << QUrl::fromLocalFile(dir.filePath(n));
        // None of these files exist; the decision rests on their names.
        QCOMPARE(view.handleDrop(urls), taken);
        QCOMPARE(view.pendingUpload() ? view.pendingUpload()->filename() : QString(), pending);
        QCOMPARE(view.errorMessage().has_value(), refusedText);
        if (refusedText)
            QCOMPARE(
                *view.errorMessage(),
                QStringLiteral("That file type isn't supported. Try a PDF, Word, PowerPoint, or text file."));
        // The destination sheet opens exactly when the drop is taken.
        QCOMPARE(!view.destinationSheet().isNull(), taken);
    }

    void draggingFilesOverTheScreenHighlightsIt() {
        DocumentsView view(SessionScope::make());
        view.resize(600, 400);
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.filePath("photo.jpg"))});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // A jpg still highlights the screen while it is dragged over; the type is judged only on
        // the drop.
        QApplication::sendEvent(&view, &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(view.isDropTargeted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        // The refused drop clears the highlight, keeps nothing pending and leaves an error.
        QVERIFY(!view.isDropTargeted());
        QVERIFY(!view.pendingUpload());
        QVERIFY(view.errorMessage());

        QDragEnterEvent again(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &again);
        QDragLeaveEvent leave;
        // Leaving the screen also clears the highlight.
        QApplication::sendEvent(&view, &leave);
        QVERIFY(!view.isDropTargeted());
    }

    void pickingAFileAsksWhereItGoes() {
        DocumentsView view(SessionScope::make());
        view.show();
        const QString path = writeFile(QStringLiteral("picked.pdf"), "%PDF-1.4");
        QPointer<DocumentPickerSheet> picker;
        pickThroughTheChooser(view, path, picker);
        if (QTest::currentTestFailed())
            return;
        // The pending upload is the picked file's URL.
        QCOMPARE(view.pendingUpload(), std::optional(PendingUpload{QUrl::fromLocalFile(path)}));
        QTRY_VERIFY_WITH_TIMEOUT(picker.isNull(), 20000);
        // The chooser is no longer asked for once a file is picked, and the destination sheet
        // takes over.
        QVERIFY(!view.showPicker());
        QVERIFY(view.destinationSheet());
        QTRY_VERIFY_WITH_TIMEOUT(view.destinationSheet()->isVisible(), 20000);
        QCOMPARE(view.destinationSheet()->filename(), QStringLiteral("picked.pdf"));
    }

    // The chooser's filter only hides files; a name typed into it is checked like a drop, and an
    // empty file is refused before anything is sent.
    void pickedFilesAreCheckedBeforeTheyGoAnywhere_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Names and contents to type into the chooser in place of a supported pick.
        QTest::newRow("an archive") << "course-archive.zip" << QByteArray("PK\x03\x04")
                                    << "That file type isn't supported. Try a PDF, Word, PowerPoint, or text file.";
        QTest::newRow("no extension") << "README" << QByteArray("notes")
                                      << "That file type isn't supported. Try a PDF, Word, PowerPoint, or text file.";
        QTest::newRow("an empty text file")
            << "empty notes.txt" << QByteArray()
            << "“\u2068empty notes.txt\u2069” is empty. Pick a file with something in it.";
    }
    void pickedFilesAreCheckedBeforeTheyGoAnywhere() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        backend->on("GET", "/api/bootstrap", library({docJson("d1", "Cells")}));
        scriptUpload();
        DocumentsView view(SessionScope::make());
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(!view.isLoading(), 20000);
        // The screen's load is forgotten, so any request counted later comes from the pick.
        backend->clearRequests();
        const QString path = writeFile(name, bytes);
        QPointer<DocumentPickerSheet> picker;
        pickThroughTheChooser(view, path, picker);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(picker.isNull(), 20000);
        QVERIFY(!view.pendingUpload());
        QVERIFY(!view.destinationSheet());
        QCOMPARE(view.errorMessage(), std::optional<QString>(message));
        QVERIFY(view.visibleTexts().contains(message));
        // A file that reaches the upload by another road (a drop) is refused there just the same.
        if (bytes.isEmpty()) {
            kvtest::runTask([&] { return view.uploadDocument(QUrl::fromLocalFile(path), std::nullopt); });
            QCOMPARE(view.errorMessage(), std::optional<QString>(message));
        }
        QTest::qWait(20);
        QVERIFY(backend->requests().isEmpty());
        // Removed here so later tests using the same folder do not find it.
        QFile::remove(path);
    }

    void destinationSheetChoosesACourseOrCancels() {
        backend->on(
            "GET", "/api/bootstrap",
            library({docJson("d1", "Cells", "completed", "bio")},
                    {courseJson("hist", "History"), courseJson("bio", "Biology"), courseJson("", "Ghost")}));
        DocumentsView view(SessionScope::make());
        load(view);
        const QString longName =
            QStringLiteral("A very long lecture file name that goes on and on, chapter by chapter, section "
                           "by section, until the end of the term.pdf");
        const QString path = writeFile(longName, "%PDF-1.4");
        view.setPendingUpload(PendingUpload{QUrl::fromLocalFile(path)});
        QPointer<UploadDestinationSheet> sheet = view.destinationSheet();
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), 20000);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Where does this go?"));
        QCOMPARE(sheet->filename(), longName);
        // The label shortens the long name with "…" while filename() keeps all of it.
        QVERIFY(sheet->filenameLabel()->text().contains(QStringLiteral("…")));
        QCOMPARE(sheet->noCourseRow()->subtitle(),
                 QStringLiteral("We'll check it for a syllabus and set up a course if it is one."));
        QCOMPARE(sheet->courseRows().size(), 2);
        QCOMPARE(sheet->courseRows().at(0)->title(), QStringLiteral("Biology"));

        // Cancel drops the file.
        sheet->cancelButton()->click();
        QVERIFY(!view.pendingUpload());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 20000);

        // Escape does too.
        view.setPendingUpload(PendingUpload{QUrl::fromLocalFile(path)});
        sheet = view.destinationSheet();
        // Escape is sent to the sheet itself.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!view.pendingUpload());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 20000);

        // A course closes the sheet and starts the upload filed under it.
        scriptUpload();
        backend->clearRequests();
        view.setPendingUpload(PendingUpload{QUrl::fromLocalFile(path)});
        sheet = view.destinationSheet();
        // Row 1 is History again, so the upload is filed under "hist".
        sheet->courseRows().at(1)->click();
        QVERIFY(!view.pendingUpload());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/v2/uploads/document/complete").size(), 1, 20000);
        // The upload's answers are read and the library reloaded before the test ends.
        QTRY_VERIFY_WITH_TIMEOUT(!view.uploadingFilename() && !view.isLoading(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        QCOMPARE(
            backend->requestsTo("/api/v2/uploads/document/initiate").at(0).json()["course_id"].toString(),
            QStringLiteral("hist"));
    }

    // ---- uploading ----------------------------------------------------------------------------

    void uploadSendsTheFileAndWatchesItUntilReady_data() {
        QTest::addColumn<std::optional<QString>>("courseId");
        QTest::newRow("no course") << std::optional<QString>();
        QTest::newRow("a course") << std::optional<QString>("bio");
    }
    void uploadSendsTheFileAndWatchesItUntilReady() {
        QFETCH(std::optional<QString>, courseId);
        const QByteArray bytes = "%PDF-1.4 enzymes and their substrates";
        const QString path = writeFile(QStringLiteral("x.pdf"), bytes);
        scriptUpload();
        // Processing, processing, completed: the watch reloads until the document is ready, three
        // bootstrap requests in all.
        backend->onSequence("GET", "/api/bootstrap",
                            {library({docJson("doc_new", "x", "processing")}),
                             library({docJson("doc_new", "x", "processing")}),
                             library({docJson("doc_new", "x", "completed")})});
        DocumentsView view(SessionScope::make());
        view.setProcessingPollInterval(std::chrono::milliseconds(10));
        QStringList infos;
        // Records each new info message as renders happen; the next spy does the same for pages.
        connect(&view, &DocumentsView::rendered, this, [&] {
            const QString now = view.infoMessage().value_or(QString());
            if (infos.isEmpty() || infos.last() != now)
                infos << now;
        });
        QStringList pages;
        connect(&view, &DocumentsView::rendered, this, [&] {
            if (pages.isEmpty() || pages.last() != view.currentPage())
                pages << view.currentPage();
        });
        kvtest::runTask([&] { return view.uploadDocument(QUrl::fromLocalFile(path), courseId); });

        const QList<RecordedRequest> requests = backend->requests();
        // Initiate, the PUT to storage, complete, and then the first load of the watch.
        QCOMPARE(methodsAndPaths(requests).mid(0, 4),
                 (QStringList{"POST /api/v2/uploads/document/initiate", "PUT /storage/k1",
                              "POST /api/v2/uploads/document/complete", "GET /api/bootstrap"}));
        QCOMPARE(backend->requestsTo("/api/bootstrap").size(), 3);

        const QJsonObject initiate = requests.at(0).json().object();
        QCOMPARE(initiate["filename"].toString(), QStringLiteral("x.pdf"));
        // file_size is the file's length in bytes.
        QCOMPARE(initiate["file_size"].toInt(), bytes.size());
        QCOMPARE(initiate["content_type"].toString(), QStringLiteral("application/pdf"));
        QCOMPARE(initiate.contains("course_id"), courseId.has_value());
        QCOMPARE(requests.at(0).header("Authorization"), QByteArray("Bearer tok"));

        const RecordedRequest& put = requests.at(1);
        // The PUT carries the file's bytes exactly, and the bearer token is not sent to storage.
        QVERIFY(put.body == bytes);
        QCOMPARE(put.header("Content-Type"), QByteArray("application/pdf"));
        QCOMPARE(put.header("Content-Length"), QByteArray::number(bytes.size()));
        QVERIFY(!put.hasHeader("Authorization"));

        const QJsonObject complete = requests.at(2).json().object();
        QCOMPARE(complete["document_id"].toString(), QStringLiteral("doc_new"));
        QCOMPARE(complete["s3_key"].toString(), QStringLiteral("k1"));
        QCOMPARE(complete["original_filename"].toString(), QStringLiteral("x.pdf"));
        QCOMPARE(complete.contains("course_id"), courseId.has_value());
        // skip_syllabus_extraction is true only when a course was chosen; with no course the
        // server is left to look for a syllabus, as the sheet's subtitle says.
        QCOMPARE(complete["skip_syllabus_extraction"].toBool(), courseId.has_value());

        // No message at first, then "Uploaded …", then "… is ready.".
        QCOMPARE(infos, (QStringList{"", "Uploaded \u2068x.pdf\u2069. Processing in the background…",
                                     "\u2068x.pdf\u2069 is ready."}));
        QCOMPARE(pages.first(), QStringLiteral("upload"));
        QCOMPARE(pages.last(), QStringLiteral("list"));
        QVERIFY(!view.uploadingFilename());
        QVERIFY(!view.errorMessage());
    }

    void processingThatFailsIsReported() {
        scriptUpload();
        backend->onSequence(
            "GET", "/api/bootstrap",
            {library({docJson("doc_new", "x", "processing")}), library({docJson("doc_new", "x", "failed")})});
        DocumentsView view(SessionScope::make());
        view.setProcessingPollInterval(std::chrono::milliseconds(5));
        kvtest::runTask([&] {
            return view.uploadDocument(QUrl::fromLocalFile(writeFile("fail.pdf", "x")), std::nullopt);
        });
        // A failed document clears the info line and reports an error instead.
        QVERIFY(!view.infoMessage());
        QCOMPARE(view.errorMessage(),
                 std::optional<QString>("\u2068fail.pdf\u2069 couldn't be processed. Try re-uploading it."));
        QCOMPARE(view.rows().at(0)->statusText(), QStringLiteral("Couldn't process — try re-uploading"));
    }

    void aLongProcessingIsMarkedSlowThenWatchedNoMore() {
        scriptUpload();
        DocumentsView* viewPtr = nullptr;
        QList<bool> slowAtRequest;
        // Records, at each request, whether doc_new has been marked slow; the document never
        // finishes.
        backend->onHandler("GET", "/api/bootstrap", [&](const RecordedRequest&) {
            slowAtRequest << (viewPtr && viewPtr->slowDocIds().contains(QStringLiteral("doc_new")));
            return library({docJson("doc_new", "x", "processing")});
        });
        DocumentsView view(SessionScope::make());
        viewPtr = &view;
        view.setProcessingPollInterval(std::chrono::milliseconds(1));
        kvtest::runTask([&] {
            return view.uploadDocument(QUrl::fromLocalFile(writeFile("slow.pdf", "x")), std::nullopt);
        });
        // One load after the completion, then 36 checks; the 13th marks the document slow.
        QCOMPARE(slowAtRequest.size(), 37);
        // Index 0 is the load after completion and indexes 1 to 36 the checks; the 13th check
        // marks the document, so the first request to see the mark is index 14.
        QCOMPARE(slowAtRequest.indexOf(true), 14);
        QVERIFY(view.slowDocIds().contains(QStringLiteral("doc_new")));
        QCOMPARE(view.rows().at(0)->statusText(),
                 QStringLiteral("Still processing — this can take a few minutes"));
        QCOMPARE(view.infoMessage(),
                 std::optional<QString>("Uploaded \u2068slow.pdf\u2069. Processing in the background…"));
        // Thirty 1 ms intervals with no new request: the watch has stopped.
        QTest::qWait(30);
        QCOMPARE(slowAtRequest.size(), 37);
    }

    void badAnswersEndTheUploadWithNothingFurtherSent_data() {
        QTest::addColumn<QByteArray>("initiateBody");
        QTest::addColumn<int>("putStatus");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        // Missing s3_key: the answer cannot be read and only initiate is sent. A file: address or
        // plain http to another host: the presigned address is refused. Storage answers 403:
        // initiate and PUT are sent, complete is not.
        QTest::newRow("missing s3_key")
            << QByteArray("{\"presigned_url\":\"%1\",\"document_id\":\"d\",\"expires_in\":900}") << 200
            << "Upload failed: Couldn't read the server response: " << 1;
        QTest::newRow("file address")
            << QByteArray("{\"presigned_url\":\"file:///tmp/"
                          "x\",\"document_id\":\"d\",\"s3_key\":\"k\",\"expires_in\":9}")
            << 200 << "Upload failed: invalid presigned URL from server." << 1;
        QTest::newRow("plain http elsewhere")
            << QByteArray("{\"presigned_url\":\"http://example.com/"
                          "x\",\"document_id\":\"d\",\"s3_key\":\"k\",\"expires_in\":9}")
            << 200 << "Upload failed: invalid presigned URL from server." << 1;
        QTest::newRow("storage refuses")
            << QByteArray(
                   "{\"presigned_url\":\"%1\",\"document_id\":\"d\",\"s3_key\":\"k\",\"expires_in\":9}")
            << 403 << "Upload failed: Request failed (403). S3 PUT failed" << 2;
    }
    void badAnswersEndTheUploadWithNothingFurtherSent() {
        QFETCH(QByteArray, initiateBody);
        QFETCH(int, putStatus);
        QFETCH(QString, message);
        QFETCH(int, requests);
        // The fake's storage address takes the place of %1 in the answers that use it.
        const QString storage = backend->baseUrl().toString() + QStringLiteral("/storage/k");
        backend->on(
            "POST", "/api/v2/uploads/document/initiate",
            Reply::json(QString::fromUtf8(initiateBody).replace(QStringLiteral("%1"), storage).toUtf8()));
        // In the rows with 200 the PUT is never reached.
        backend->on("PUT", "/storage/k", Reply::json("<Error/>", putStatus));
        DocumentsView view(SessionScope::make());
        kvtest::runTask(
            [&] { return view.uploadDocument(QUrl::fromLocalFile(writeFile("x.pdf", "x")), std::nullopt); });
        // startsWith, since the read failure is followed by the parser's own detail.
        QVERIFY2(view.errorMessage() && view.errorMessage()->startsWith(message),
                 qPrintable(view.errorMessage().value_or("-")));
        QCOMPARE(backend->requests().size(), requests);
        QVERIFY(!view.uploadingFilename());
        QVERIFY(!view.infoMessage());
    }

    void onlyRegularFilesAreRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("missing") << "missing";
    }
    void onlyRegularFilesAreRead() {
        QFETCH(QString, kind);
        scriptUpload();
        QString path;
        if (kind == u"folder") {
            // A folder named like a PDF, a named pipe named like a text file, and a path that does
            // not exist.
            path = dir.filePath(QStringLiteral("lectures.pdf"));
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"fifo") {
            path = dir.filePath(QStringLiteral("x.txt"));
            // mkfifo fails when the path already exists, so an x.txt left by another test is
            // removed first.
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            path = dir.filePath(QStringLiteral("gone.pdf"));
        }
        DocumentsView view(SessionScope::make());
        kvtest::runTask([&] { return view.uploadDocument(QUrl::fromLocalFile(path), std::nullopt); },
                        20000); // a file that blocks would outlast this
        QVERIFY2(view.errorMessage() &&
                     view.errorMessage()->startsWith(QStringLiteral("Couldn't read file: ")),
                 qPrintable(view.errorMessage().value_or("-")));
        // Nothing is sent for a file that cannot be read.
        QVERIFY(backend->requests().isEmpty());
        QVERIFY(!view.uploadingFilename());
        QFile::remove(path);
    }

    void overlappingUploadsKeepTheLaterOnesProgress() {
        // The first upload reaches its watch; a second one starts sending (its file held on its way
        // to storage); the first document turns ready meanwhile. The second upload's progress stays
        // on screen.
        scriptUpload(QStringLiteral("doc_a"), 0, QStringLiteral("ka"));
        // Shared with the backend's handler, which the uploads may call after this function.
        const auto firstReady = std::make_shared<bool>(false);
        backend->onHandler("GET", "/api/bootstrap", [firstReady](const RecordedRequest&) {
            return library({docJson("doc_a", "a", *firstReady ? "completed" : "processing")});
        });
        DocumentsView view(SessionScope::make());
        view.setProcessingPollInterval(std::chrono::milliseconds(20));
        // The task is kept and not awaited; the wait below lets it reach its processing watch.
        auto first = view.uploadDocument(QUrl::fromLocalFile(writeFile("a.pdf", "a")), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(
            view.infoMessage(),
            std::optional<QString>("Uploaded \u2068a.pdf\u2069. Processing in the background…"), 20000);
        // Once the file is sent, no upload is marked as sending any more.
        QVERIFY(!view.uploadingFilename());

        scriptUpload(QStringLiteral("doc_b"), 0, QStringLiteral("kb"));
        // The second PUT is held on the fake until released.
        backend->hold("PUT", QStringLiteral("/storage/kb"));
        auto second = view.uploadDocument(QUrl::fromLocalFile(writeFile("b.pdf", "b")), std::nullopt);
        QCOMPARE(view.uploadingFilename(), std::optional<QString>("b.pdf"));
        QTRY_COMPARE_WITH_TIMEOUT(backend->heldCount("PUT", QStringLiteral("/storage/kb")), 1, 20000);
        *firstReady = true;
        // The first document turns ready while the second is still held.
        QTRY_COMPARE_WITH_TIMEOUT(view.infoMessage(), std::optional<QString>("\u2068a.pdf\u2069 is ready."),
                                  20000);
        // The first upload's outcome changes the message but not the second upload's sending state
        // or page.
        QCOMPARE(view.uploadingFilename(), std::optional<QString>("b.pdf"));
        QCOMPARE(view.currentPage(), QStringLiteral("upload"));
        // While a file is being sent, "+" is disabled and a drop is refused.
        QVERIFY(!view.addButton()->isEnabled());
        QVERIFY(!view.handleDrop({QUrl::fromLocalFile(dir.filePath("c.pdf"))})); // refused while sending
        QVERIFY(!view.pendingUpload());

        // Releasing the PUT lets the second upload finish; both tasks must end.
        backend->release("PUT", QStringLiteral("/storage/kb"));
        QTRY_VERIFY_WITH_TIMEOUT(!view.uploadingFilename(), 20000);
        QVERIFY(view.addButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(second.isReady(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(first.isReady(), 20000);
    }

    void uploadsOutliveTheScreen() {
        // The shell deletes the screen on a section switch: the upload finishes regardless and its
        // watch ends quietly.
        scriptUpload(QStringLiteral("doc_new"), 200);
        backend->on("GET", "/api/bootstrap", library({docJson("doc_new", "x", "processing")}));
        auto* view = new DocumentsView(SessionScope::make());
        view->setProcessingPollInterval(std::chrono::milliseconds(5));
        auto task = view->uploadDocument(QUrl::fromLocalFile(writeFile("x.pdf", "x")), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/storage/k1").size(), 1, 20000);
        delete view;
        QTRY_VERIFY_WITH_TIMEOUT(task.isReady(), 20000);
        QCOMPARE(backend->requestsTo("/api/v2/uploads/document/complete").size(), 1);
        // Complete is still sent, but no library load follows, because the watch ends with the
        // screen.
        QCOMPARE(backend->requestsTo("/api/bootstrap").size(), 0);
    }
};

QTEST_MAIN(TestDocumentsView)
#include "tst_documentsview.moc"
