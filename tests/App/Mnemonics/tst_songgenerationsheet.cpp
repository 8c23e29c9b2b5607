// The study-song screen: its genres, the request it builds, the course filter, loading the
// documents, the generation (inline, queued, time-out, errors, a double click) against the fake
// backend, the result view, going back mid-request, and pictures of the form and the result.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Mnemonics/GenerationSourcePickers.h"
#include "App/Mnemonics/SongGenerationSheet.h"
#include "App/Text/LyricsText.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "NetworkKit/WireCodec.h"
#include "Platform/Clock.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

#include <memory>

using GenerationSourcePickers::MenuFieldButton;
using kvtest::FakeBackend;
using kvtest::RecordedRequest;
using kvtest::Reply;
using NetworkKit::CourseSummary;
using NetworkKit::DocumentItem;
using NetworkKit::UserRewardItem;
using Genre = SongGenerationSheet::Genre;

// Registers these types with Qt's meta-type system, which QTest::addColumn and QFETCH need before
// they can carry them as data columns.
Q_DECLARE_METATYPE(Genre)
Q_DECLARE_METATYPE(DocumentItem)
Q_DECLARE_METATYPE(kvtest::Reply)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Every generation test registers its fake answer on this path, and sent(kSongPath) counts the
// POSTs that reached it.
const QString kSongPath = QStringLiteral("/api/gamification/rewards/use/song-from-notes");

// Decodes through the same JSON codec that reads server replies, so the reward has the shape the
// screen gets in use; its user_id, not any signed-in user, is what the expected request bodies
// carry.
UserRewardItem songReward(const QString& userId = QStringLiteral("u_reward_owner")) {
    return NetworkKit::decodeJson<UserRewardItem>(
        QJsonValue(QJsonObject{{"user_reward_id", "urw_song_2"},
                               {"user_id", userId},
                               {"reward_id", "rw_song_notes"},
                               {"reward_name", "Study song from your notes"},
                               {"reward_type", "song_from_notes"},
                               {"usage_count", 0},
                               {"usage_limit", 1},
                               {"fulfillment_status", "active"}}));
}

// courseId stays nullopt for a document in no course; the filter test also uses an empty string,
// and both behave as no course there.
DocumentItem document(const QString& id, const QString& title,
                      std::optional<QString> courseId = std::nullopt) {
    DocumentItem d;
    d.id = id;
    d.title = title;
    d.courseId = std::move(courseId);
    return d;
}

// documentId is a course's source document: a document whose courseId equals it counts as in that
// course, as "d2" with "src_doc" shows in filter_data.
CourseSummary course(const QString& id, std::optional<QString> name, std::optional<QString> documentId = {}) {
    CourseSummary c;
    c.courseId = id;
    c.courseName = std::move(name);
    c.documentId = std::move(documentId);
    return c;
}

// Two documents sit in the two courses below and one in none; the document menu lists them in this
// order.
QList<DocumentItem> library() {
    return {document("doc_vienna", "The Congress of Vienna", QStringLiteral("hist210")),
            document("doc_cell", "The Cell Membrane", QStringLiteral("bio101")),
            document("doc_loose", "Loose notes")};
}
QList<CourseSummary> courses() {
    return {course("hist210", QStringLiteral("HIST 210 · Modern Europe, 1815–1945")),
            course("bio101", QStringLiteral("BIO 101 · Cell Biology"))};
}

QStringList ids(const QList<DocumentItem>& documents) {
    QStringList out;
    for (const DocumentItem& d : documents)
        out.append(d.id);
    return out;
}

// Parses the recorded request body as JSON, so bodies compare as objects and key order does not
// matter.
QJsonObject body(const RecordedRequest& r) {
    return r.json().object();
}

// delayMs holds the fake answer back, which gives the test time to look at the loading or
// composing state; 0 answers at once.
Reply json(const QJsonObject& o, int status = 200, int delayMs = 0) {
    Reply r = Reply::json(QJsonDocument(o), status);
    r.delayMs = delayMs;
    return r;
}

// A complete answer with no job to follow; jobStatus also nests it as the finished job's result.
const QJsonObject kInlineSong{
    {"success", true},
    {"song_id", "song_1"},
    {"status", "complete"},
    {"lyrics", "Verse 1\nEvery key idea takes its turn\n\nChorus\nSay it, sing it"}};

// Builds a job-status reply for job_7; result is added only when given, so "queued" and
// "processing" carry none.
QJsonObject jobStatus(const QString& status, const QJsonValue& result = QJsonValue::Undefined) {
    QJsonObject o{{"job_id", "job_7"},
                  {"user_id", "u_reward_owner"},
                  {"job_type", "song"},
                  {"status", status},
                  {"created_at", "2026-12-13T10:00:00Z"}};
    if (!result.isUndefined())
        o.insert("result", result);
    return o;
}

QStringList menuTexts(MenuFieldButton* button) {
    return button->items();
}
// Picks the entry titled `text`, as a click on it does.
void choose(MenuFieldButton* button, const QString& text) {
    // indexOf returns -1 for a missing entry, which fails the test with that entry named rather
    // than choosing a wrong index.
    const qsizetype index = button->items().indexOf(text);
    QVERIFY2(index >= 0, qPrintable(QStringLiteral("no menu entry ") + text));
    button->choose(int(index));
}

} // namespace

class TestSongGenerationSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // Owns the root page and every screen pushed; cleanup resets it first so screens go before the
    // backend they talk to.
    std::unique_ptr<DesignKit::NavigationStack> host;
    std::shared_ptr<SessionScope> scope; // the student's of the last screen pushed

    // A screen pushed onto a shown stack over a root page, as the Rewards list does it.
    SongGenerationSheet* pushed(QList<DocumentItem> documents = library(),
                                QList<CourseSummary> list = courses()) {
        // Each call builds a new stack and session scope, replacing the ones from an earlier call
        // in the same test.
        auto* root = new QWidget;
        root->setWindowTitle(QStringLiteral("Rewards"));
        host = std::make_unique<DesignKit::NavigationStack>(root);
        host->resize(800, 760);
        host->show();
        scope = SessionScope::make();
        auto* sheet = new SongGenerationSheet(scope, songReward(), std::move(documents), std::move(list));
        host->push(sheet);
        return sheet;
    }
    // Every request recorded so far to that path, in order; the tests count them and read the last
    // body.
    QList<RecordedRequest> sent(const QString& path) const { return backend->requestsTo(path); }

private slots:
    void initTestCase() {
        // A fixed style and palette keep widget sizes and colours the same on every platform for
        // the gallery pictures.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DesignKit::appPalette(false));
        // Reduced motion is forced on for the whole run and the poll interval shortened to 0.02 so
        // queued jobs finish in test time; cleanupTestCase hands both back.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        SongGenerationSheet::setPollIntervalForTesting(0.02);
    }
    void cleanupTestCase() {
        SongGenerationSheet::setPollIntervalForTesting(0);
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
    }
    void init() {
        backend = std::make_unique<FakeBackend>();
        // Every API client the screen creates talks to this test's fake backend with the fixed
        // token "tok".
        setClientFactoryForTesting([this] {
            return NetworkKit::APIClient(backend->baseUrl(), []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("tok");
            });
        });
    }
    void cleanup() {
        // Screens go first while the backend still exists; the clock override is dropped, a short
        // wait lets queued events run, and only then are the client factory and backend removed.
        host.reset();
        scope.reset();
        kv::Clock::setForTesting({});
        QTest::qWait(20);
        setClientFactoryForTesting({});
        backend.reset();
    }

    // ---- genres and the request ---------------------------------------------------------------

    void genres() {
        QStringList raw, labels;
        // Each genre must round-trip through its raw value; the two lists also fix the order of
        // allGenres.
        for (Genre g : SongGenerationSheet::allGenres()) {
            raw.append(SongGenerationSheet::rawValue(g));
            labels.append(SongGenerationSheet::label(g));
            QCOMPARE(SongGenerationSheet::genreFromRaw(raw.last()), std::optional<Genre>(g));
        }
        QCOMPARE(raw, QStringList({"pop", "hip-hop", "rock", "lo-fi", "r&b", "acoustic", "edm", "country"}));
        QCOMPARE(labels,
                 QStringList({"Pop", "Hip-Hop", "Rock", "Lo-fi", "R&B", "Acoustic", "EDM", "Country"}));
        // Parsing is exact: a capitalised label or a near spelling such as "rnb" gives no genre.
        QCOMPARE(SongGenerationSheet::genreFromRaw("Pop"), std::nullopt);
        QCOMPARE(SongGenerationSheet::genreFromRaw("rnb"), std::nullopt);
    }

    void goldenRequestBodies_data() {
        QTest::addColumn<DocumentItem>("doc");
        QTest::addColumn<Genre>("genre");
        QTest::addColumn<QString>("keyIdeas");
        QTest::addColumn<QByteArray>("expected");
        const DocumentItem inCourse = document("doc_vienna", "Vienna", QStringLiteral("hist210"));
        QTest::newRow("default, document in a course")
            << inCourse << Genre::pop << QString()
            << QByteArray(
                   R"({"user_id":"u_reward_owner","user_reward_id":"urw_song_2","document_id":"doc_vienna",)"
                   R"("genre":"pop","course_id":"hist210"})");
        QTest::newRow("hip-hop")
            << inCourse << Genre::hipHop << QString()
            << QByteArray(R"({"user_id":"u_reward_owner","user_reward_id":"urw_song_2",)"
                          R"("document_id":"doc_vienna","genre":"hip-hop","course_id":"hist210"})");
        // Key ideas that are only spaces, tabs and breaks leave "subject" out of the body
        // altogether.
        QTest::newRow("lo-fi, blank key ideas left out")
            << inCourse << Genre::lofi << QStringLiteral(" \n\t \n")
            << QByteArray(
                   R"({"user_id":"u_reward_owner","user_reward_id":"urw_song_2","document_id":"doc_vienna",)"
                   R"("genre":"lo-fi","course_id":"hist210"})");
        // "\n  balance of power\n Metternich  \n" is trimmed at both ends only, giving "balance of
        // power\n Metternich"; a document with no course sends no "course_id".
        QTest::newRow("r&b, key ideas trimmed, inner breaks kept, no course")
            << document("doc_loose", "Loose") << Genre::rnb
            << QStringLiteral("\n  balance of power\n Metternich  \n")
            << QByteArray(
                   R"({"user_id":"u_reward_owner","user_reward_id":"urw_song_2","document_id":"doc_loose",)"
                   R"("genre":"r&b","subject":"balance of power\n Metternich"})");
    }
    void goldenRequestBodies() {
        QFETCH(DocumentItem, doc);
        QFETCH(Genre, genre);
        QFETCH(QString, keyIdeas);
        QFETCH(QByteArray, expected);
        const auto request = SongGenerationSheet::songRequest(songReward(), doc, genre, keyIdeas);
        // Keys compared as a set (the codec's object has no order).
        QCOMPARE(QJsonDocument::fromJson(NetworkKit::encodeJson(request)).object(),
                 QJsonDocument::fromJson(expected).object());
        // fromJson yields an empty object for a malformed literal, so this checks that the
        // expected text itself parsed.
        QVERIFY(!QJsonDocument::fromJson(expected).object().isEmpty());
    }

    // The body the screen sends: the reward's user (not the signed-in one), the document's own
    // course whatever the course menu shows, never a style.
    void theScreenSendsTheGoldenBody() {
        backend->on("POST", kSongPath, json(kInlineSong));
        SongGenerationSheet* sheet = pushed();
        // Picking HIST 210 narrows the document menu so Vienna can be chosen; going back to "All
        // courses" keeps it, since the full list still holds it.
        choose(sheet->courseMenuButton(), "HIST 210 · Modern Europe, 1815–1945");
        choose(sheet->documentMenuButton(), "The Congress of Vienna");
        choose(sheet->courseMenuButton(), "All courses");
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>("doc_vienna"));
        choose(sheet->genreMenuButton(), "R&B");
        // Typed with spaces on both sides; the body must carry "Metternich" trimmed.
        QTest::keyClicks(sheet->keyIdeasField(), "  Metternich ");
        QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result().has_value(), 20000);
        QCOMPARE(sent(kSongPath).size(), 1);
        QCOMPARE(body(sent(kSongPath).first()), (QJsonObject{{"user_id", "u_reward_owner"},
                                                             {"user_reward_id", "urw_song_2"},
                                                             {"document_id", "doc_vienna"},
                                                             {"genre", "r&b"},
                                                             {"subject", "Metternich"},
                                                             {"course_id", "hist210"}}));
    }

    // ---- the course filter --------------------------------------------------------------------

    void filter_data() {
        QTest::addColumn<std::optional<QString>>("courseId");
        QTest::addColumn<QStringList>("expected");
        // d1 is in c1 by id and d2 by c1's source document "src_doc"; d3 has no course and d4 an
        // empty one.
        const QList<DocumentItem> docs = {document("d1", "One", QStringLiteral("c1")),
                                          document("d2", "Two", QStringLiteral("src_doc")),
                                          document("d3", "Three"), document("d4", "Four", QString())};
        QTest::newRow("all courses") << std::optional<QString>() << QStringList{"d1", "d2", "d3", "d4"};
        QTest::newRow("by course id and by the course's source document")
            << std::optional<QString>("c1") << QStringList{"d1", "d2"};
        QTest::newRow("a course holding nothing") << std::optional<QString>("c2") << QStringList{};
        // An id matching no course acts as no filter, not as an empty course.
        QTest::newRow("a stale course id gives all documents")
            << std::optional<QString>("gone") << QStringList{"d1", "d2", "d3", "d4"};
    }
    void filter() {
        QFETCH(std::optional<QString>, courseId);
        const QList<DocumentItem> docs = {document("d1", "One", QStringLiteral("c1")),
                                          document("d2", "Two", QStringLiteral("src_doc")),
                                          document("d3", "Three"), document("d4", "Four", QString())};
        const QList<CourseSummary> list = {
            course("c1", QStringLiteral("Course one"), QStringLiteral("src_doc")), course("c2", QString())};
        QTEST(ids(SongGenerationSheet::filteredDocuments(docs, list, courseId)), "expected");
    }

    void pickersFollowTheChoices() {
        SongGenerationSheet* sheet = pushed();
        QVERIFY(sheet->courseMenuButton()->isVisibleTo(sheet));
        QCOMPARE(
            menuTexts(sheet->courseMenuButton()),
            QStringList({"All courses", "HIST 210 · Modern Europe, 1815–1945", "BIO 101 · Cell Biology"}));
        // Accessible names read "<field>, <current label>", so a screen reader hears the choice
        // with the field.
        QCOMPARE(sheet->courseMenuButton()->accessibleName(), QStringLiteral("Course, All courses"));
        QCOMPARE(sheet->documentMenuButton()->accessibleName(),
                 QStringLiteral("Document, Select a document…"));
        QCOMPARE(sheet->documentMenuButton()->accessibleDescription(),
                 QStringLiteral("Press Space to choose a document."));
        QCOMPARE(menuTexts(sheet->documentMenuButton()),
                 QStringList({"The Congress of Vienna", "The Cell Membrane", "Loose notes"}));
        QCOMPARE(sheet->genreMenuButton()->accessibleName(), QStringLiteral("Genre, Pop"));
        QCOMPARE(sheet->genreMenuButton()->label(), QStringLiteral("Pop"));
        // Generate stays disabled until a document is chosen.
        QVERIFY(!sheet->generateButton()->isEnabled());

        choose(sheet->documentMenuButton(), "The Cell Membrane");
        QCOMPARE(sheet->documentMenuButton()->label(), QStringLiteral("The Cell Membrane"));
        QVERIFY(sheet->generateButton()->isEnabled());
        // A course that holds the document keeps it.
        choose(sheet->courseMenuButton(), "BIO 101 · Cell Biology");
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>("doc_cell"));
        QCOMPARE(menuTexts(sheet->documentMenuButton()), QStringList{"The Cell Membrane"});
        // One that does not clears it, and "All courses" does not bring it back.
        choose(sheet->courseMenuButton(), "HIST 210 · Modern Europe, 1815–1945");
        QCOMPARE(sheet->selectedDocumentID(), std::nullopt);
        QCOMPARE(sheet->documentMenuButton()->label(), QStringLiteral("Select a document…"));
        choose(sheet->courseMenuButton(), "All courses");
        QCOMPARE(sheet->selectedDocumentID(), std::nullopt);
        QVERIFY(!sheet->generateButton()->isEnabled());

        // A course with no documents gives the course's empty text; a stale one reads as all.
        sheet->setSelectedCourseID(QStringLiteral("bio101"));
        // A stale id after a real one falls back to "All courses" and the full three-document
        // library.
        sheet->setSelectedCourseID(QStringLiteral("no-such-course"));
        QCOMPARE(sheet->selectedCourseLabel(), QStringLiteral("All courses"));
        QCOMPARE(sheet->filteredDocuments().size(), 3);
    }

    void emptyCourseAndNoCourses() {
        // Courses with no name are listed by their id, which is why "c2" can be chosen below.
        SongGenerationSheet* sheet = pushed({document("d1", "One", QStringLiteral("c1"))},
                                            {course("c1", QString()), course("c2", QString())});
        choose(sheet->courseMenuButton(), "c2");
        QCOMPARE(sheet->courseMenuButton()->label(), QStringLiteral("c2"));
        // c2 holds no document, so the empty row replaces the document menu.
        QVERIFY(sheet->emptyRow()->isVisibleTo(sheet));
        QVERIFY(!sheet->documentMenuButton()->isVisibleTo(sheet));
        QCOMPARE(sheet->emptyRow()->text(),
                 QStringLiteral("No documents in this course. Pick a different course or upload one."));

        // With no courses handed over, the course menu is hidden, and handed documents need no
        // request.
        SongGenerationSheet* bare = pushed({document("d1", "One", QStringLiteral("c1"))}, {});
        QVERIFY(!bare->courseMenuButton()->isVisibleTo(bare));
        QCOMPARE(menuTexts(bare->documentMenuButton()), QStringList{"One"});
        QVERIFY(backend->requests().isEmpty());
    }

    // ---- loading ------------------------------------------------------------------------------

    void loading_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<QString>("emptyText");
        QTest::addColumn<QString>("error");
        // The server lists d2 before d1; the screen keeps that order rather than sorting by title.
        const QJsonObject boot{
            {"courses", QJsonArray{QJsonObject{{"course_id", "c1"}, {"course_name", "C"}}}},
            {"documents", QJsonArray{QJsonObject{{"document_id", "d2"}, {"title", "B"}},
                                     QJsonObject{{"document_id", "d1"}, {"title", "A"}}}}};
        // A 150 ms delay keeps the load running long enough for the loading row to be seen.
        QTest::newRow("documents") << json(boot, 200, 150) << QStringList{"d2", "d1"} << QString()
                                   << QString();
        QTest::newRow("no documents")
            << json(QJsonObject{{"courses", QJsonArray{}}, {"documents", QJsonArray{}}}, 200, 150)
            << QStringList{} << "No documents found. Upload a document in Library in the sidebar first."
            << QString();
        // The error text joins the status code and the raw body; the empty-library text shows on
        // failure as well.
        Reply failed = Reply::json(QByteArray(R"({"detail":"boom"})"), 500);
        failed.delayMs = 150;
        QTest::newRow("failure")
            << failed << QStringList{} << "No documents found. Upload a document in Library in the sidebar first."
            << R"(Couldn't load your documents: Request failed (500). {"detail":"boom"})";
    }
    void loading() {
        QFETCH(Reply, reply);
        backend->on("GET", "/api/bootstrap", reply);
        // No documents are handed over, so the screen loads them from /api/bootstrap; the course
        // list handed in is "Kept" on failure.
        SongGenerationSheet* sheet = pushed({}, {course("c9", QStringLiteral("Kept"))});
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isLoadingDocuments(), 20000);
        QVERIFY(sheet->loadingRow()->isVisibleTo(sheet));
        QVERIFY(!sheet->emptyRow()->isVisibleTo(sheet));
        QVERIFY(!sheet->documentMenuButton()->isVisibleTo(sheet));
        // A second start while the first runs sends nothing.
        kvtest::runTask([&] { return sheet->loadDocuments(); });
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingDocuments(), 20000);
        QCOMPARE(sent("/api/bootstrap").size(), 1);
        QTEST(ids(sheet->documents()), "documents");
        QVERIFY(!sheet->loadingRow()->isVisibleTo(sheet));
        QFETCH(QString, emptyText);
        QCOMPARE(sheet->emptyRow()->isVisibleTo(sheet), !emptyText.isEmpty());
        if (!emptyText.isEmpty())
            QCOMPARE(sheet->emptyRow()->text(), emptyText);
        QFETCH(QString, error);
        QCOMPARE(sheet->errorLabel()->isVisibleTo(sheet), !error.isEmpty());
        QCOMPARE(sheet->errorMessage().value_or(QString()), error);
        if (!error.isEmpty()) {
            QCOMPARE(sheet->errorLabel()->text(), error);
            QCOMPARE(sheet->courses().size(), 1); // the handed-over courses stay
        }
    }

    // Another screen covering this one mid-load cuts the load short; that is no error, and
    // coming back loads again.
    void coveringTheScreenMidLoadIsNoError() {
        const QJsonObject boot{{"courses", QJsonArray{}},
                               {"documents", QJsonArray{QJsonObject{{"document_id", "d1"}, {"title", "A"}}}}};
        // The 400 ms delay keeps the load out while another screen is pushed over this one.
        backend->on("GET", "/api/bootstrap", json(boot, 200, 400));
        SongGenerationSheet* sheet = pushed({}, {});
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isLoadingDocuments(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(sent("/api/bootstrap").size(), 1, 20000);
        auto* cover = new QWidget;
        host->push(cover);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingDocuments(), 20000);
        QCOMPARE(sheet->errorMessage(), std::nullopt);

        // The second answer has no delay; popping the cover shows the screen again and starts a
        // new load, the second request.
        backend->on("GET", "/api/bootstrap", json(boot));
        host->pop();
        QTRY_COMPARE_WITH_TIMEOUT(ids(sheet->documents()), QStringList{"d1"}, 20000);
        QCOMPARE(sent("/api/bootstrap").size(), 2);
        QCOMPARE(sheet->errorMessage(), std::nullopt);
        QVERIFY(!sheet->errorLabel()->isVisibleTo(sheet));
    }

    void handedDocumentsSendNoRequest() {
        SongGenerationSheet* sheet = pushed(library(), {});
        // Gives a load time to start if the screen wrongly began one.
        QTest::qWait(50);
        QVERIFY(!sheet->isLoadingDocuments());
        QVERIFY(backend->requests().isEmpty());
    }

    // ---- generation ---------------------------------------------------------------------------

    void inlineAndQueuedAnswers_data() {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<int>("jobRequests");
        QTest::newRow("inline") << kInlineSong << 0;
        // A job id alone does not mean polling: only the "queued" status does, so no job request
        // follows.
        QTest::newRow("a job that is not queued is an inline answer") << QJsonObject{{"job_id", "job_x"},
                                                                                     {"status", "complete"},
                                                                                     {"job_type", "song"},
                                                                                     {"lyrics", "La"}}
                                                                      << 0;
        // "success": false with a readable body is still a result, not an error.
        QTest::newRow("success false still shows the result")
            << QJsonObject{{"success", false}, {"status", "failed"}} << 0;
        // Three polls: queued, processing, then complete from the onSequence replies below.
        QTest::newRow("queued, then polled")
            << QJsonObject{{"job_id", "job_7"}, {"status", "queued"}, {"job_type", "song"}} << 3;
    }
    void inlineAndQueuedAnswers() {
        QFETCH(QJsonObject, answer);
        backend->on("POST", kSongPath, json(answer));
        // Registered in every row but fetched only when the POST answers "queued".
        backend->onSequence("GET", "/api/jobs/job_7",
                            {json(jobStatus("queued")), json(jobStatus("processing")),
                             json(jobStatus("complete", kInlineSong))});
        SongGenerationSheet* sheet = pushed();
        sheet->setSelectedDocumentID(QStringLiteral("doc_vienna"));
        sheet->generate();
        QVERIFY(sheet->isGenerating());
        // While composing, the button keeps full strength but ignores the mouse, so it looks
        // active and a click sends nothing.
        QCOMPARE(sheet->generateButton()->text(), QStringLiteral("Composing…"));
        // Full strength while it runs, but it takes no clicks.
        QVERIFY(sheet->generateButton()->isEnabled());
        QVERIFY(sheet->generateButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isGenerating(), 20000);
        QVERIFY(sheet->result().has_value());
        QVERIFY(!sheet->errorMessage());
        QTEST(int(sent("/api/jobs/job_7").size()), "jobRequests");
        QVERIFY(sheet->resultView()->isVisibleTo(sheet));
        QVERIFY(!sheet->form()->isVisibleTo(sheet));
        // Every row, inline or polled, ends on the same composing message, since the track arrives
        // later under My Rewards.
        QCOMPARE(sheet->resultView()->findChild<QLabel*>("resultTitle")->text(),
                 QStringLiteral("Your song is composing"));
        QCOMPARE(sheet->resultView()->findChild<QLabel*>("resultMessage")->text(),
                 QStringLiteral(
                     "We're setting your notes to music. The finished track will appear under My Rewards "
                     "in a minute or two — refresh there with Ctrl+R."));
    }

    void failures_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("409")
            << Reply::json(QByteArray(R"({"detail":"This reward has already been used."})"), 409)
            << R"(Generation failed: Request failed (409). {"detail":"This reward has already been used."})";
        // A 401 turns into the sign-in-renewed text rather than the raw body.
        QTest::newRow("401") << Reply::json(QByteArray(R"({"detail":"no"})"), 401)
                             << "Generation failed: Your sign-in had to be renewed. Try again.";
        // lyrics as a number cannot be decoded; the decoder's detail after the colon varies, so
        // only the prefix is compared (see the endsWith check).
        QTest::newRow("undecodable") << Reply::json(QByteArray(R"({"lyrics":7})"))
                                     << "Generation failed: Couldn't read the server response: ";
    }
    void failures() {
        QFETCH(Reply, reply);
        QFETCH(QString, message);
        backend->on("POST", kSongPath, reply);
        SongGenerationSheet* sheet = pushed();
        sheet->setSelectedDocumentID(QStringLiteral("doc_cell"));
        sheet->setKeyIdeas(QStringLiteral("osmosis"));
        sheet->generate();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isGenerating(), 20000);
        QVERIFY(sheet->errorMessage()->startsWith(message));
        if (!message.endsWith(": "))
            QCOMPARE(*sheet->errorMessage(), message);
        QCOMPARE(sheet->errorLabel()->text(), *sheet->errorMessage());
        // Plain text keeps server-supplied text from being shown as rich text.
        QCOMPARE(sheet->errorLabel()->textFormat(), Qt::PlainText);
        QVERIFY(sheet->errorLabel()->isVisibleTo(sheet));
        QVERIFY(!sheet->result());
        // A failure leaves the form as the student filled it and the button ready again.
        QCOMPARE(sheet->keyIdeas(), QStringLiteral("osmosis"));
        QCOMPARE(sheet->generateButton()->text(), QStringLiteral("Generate Song"));
        QVERIFY(sheet->generateButton()->isEnabled());
        QVERIFY(!sheet->generateButton()->testAttribute(Qt::WA_TransparentForMouseEvents));

        // Trying again with other values clears the message first and sends them.
        backend->on("POST", kSongPath, json(kInlineSong, 200, 100));
        choose(sheet->genreMenuButton(), "EDM");
        sheet->generate();
        QVERIFY(!sheet->errorMessage());
        QVERIFY(!sheet->errorLabel()->isVisibleTo(sheet));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result().has_value(), 20000);
        QCOMPARE(body(sent(kSongPath).last()).value("genre").toString(), QStringLiteral("edm"));
    }

    void aJobThatOutlivesTheDeadline() {
        QDateTime now = QDateTime::fromString("2026-12-13T10:00:00Z", Qt::ISODate);
        // Each look at the clock is 100 s later than the last.
        kv::Clock::setForTesting([&now] { return now = now.addSecs(100); });
        backend->on("POST", kSongPath,
                    json(QJsonObject{{"job_id", "job_7"}, {"status", "queued"}, {"job_type", "song"}}));
        backend->on("GET", "/api/jobs/job_7", json(jobStatus("queued")));
        SongGenerationSheet* sheet = pushed();
        sheet->setSelectedDocumentID(QStringLiteral("doc_vienna"));
        sheet->generate();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isGenerating(), 20000);
        // The deadline error is reported as a 504 naming the job and its last status.
        QCOMPARE(sheet->errorMessage(),
                 std::optional<QString>(
                     "Generation failed: Request failed (504). Generation job job_7 did not finish "
                     "within 240s (last status: queued)"));
        QVERIFY(!sheet->result());
    }

    // A job is followed only while its student is signed in: when the session scope ends, the poll
    // stops with its status request unanswered (no timer is left), and the screen tells no error.
    void aJobStopsBeingFollowedWhenItsStudentSignsOut() {
        const QString job = QStringLiteral("/api/jobs/job_7");
        backend->on("POST", kSongPath,
                    json(QJsonObject{{"job_id", "job_7"}, {"status", "queued"}, {"job_type", "song"}}));
        backend->on("GET", job, json(jobStatus("processing")));
        SongGenerationSheet* sheet = pushed();
        sheet->setSelectedDocumentID(QStringLiteral("doc_vienna"));
        QCoro::Task<> generation = sheet->generate();
        // Two or more status requests show the job is being polled.
        QTRY_VERIFY_WITH_TIMEOUT(sent(job).size() >= 2, 20000); // followed
        // The next status request is held unanswered; heldCount reaching 1 means a poll is out
        // when the scope ends.
        backend->hold("GET", job);
        QTRY_COMPARE_WITH_TIMEOUT(backend->heldCount("GET", job), 1, 20000);

        // Ending the session scope must finish the generation task with no error and no result.
        scope->end();
        QTRY_VERIFY_WITH_TIMEOUT(generation.isReady(), 20000);
        QVERIFY(!sheet->isGenerating());
        QVERIFY(!sheet->errorMessage());
        QVERIFY(!sheet->result());
        const qsizetype polls = sent(job).size();
        // Once the held answer is let through and nothing is in flight, the count must not have
        // grown: no poll follows.
        backend->release("GET", job);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        QCOMPARE(sent(job).size(), polls);
    }

    // A burst of clicks before the first answer sends one request: one reward spent, no 409.
    void aDoubleClickSendsOnePost() {
        // The 200 ms delay keeps the first POST unanswered while the double click, the single
        // click and the direct generate() all arrive.
        backend->on("POST", kSongPath, json(kInlineSong, 200, 200));
        SongGenerationSheet* sheet = pushed();
        sheet->setSelectedDocumentID(QStringLiteral("doc_vienna"));
        QTest::mouseDClick(sheet->generateButton(), Qt::LeftButton);
        QTest::mouseClick(sheet->generateButton(), Qt::LeftButton);
        sheet->generate();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result().has_value(), 20000);
        // Gives any extra POST time to show before counting.
        QTest::qWait(100);
        QCOMPARE(sent(kSongPath).size(), 1);
    }

    // Return generates from anywhere on the form except the key-ideas field, where it breaks the line.
    void returnGenerates() {
        backend->on("POST", kSongPath, json(kInlineSong));
        SongGenerationSheet* sheet = pushed();
        sheet->keyIdeasField()->setFocus();
        // In the key-ideas field Return inserts a line break and does not generate.
        QTest::keyClick(sheet->keyIdeasField(), Qt::Key_Return);
        QCOMPARE(sheet->keyIdeas(), QStringLiteral("\n"));
        // Return on the form with no document chosen starts nothing.
        QTest::keyClick(sheet, Qt::Key_Return); // no document yet: nothing
        QVERIFY(!sheet->isGenerating());
        sheet->setSelectedDocumentID(QStringLiteral("doc_cell"));
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet->isGenerating());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result().has_value(), 20000);
        QCOMPARE(sent(kSongPath).size(), 1);
    }

    void withoutADocumentNothingHappens() {
        SongGenerationSheet* sheet = pushed();
        sheet->generate();
        // An id missing from the document list counts as no document too.
        sheet->setSelectedDocumentID(QStringLiteral("not-in-the-list"));
        sheet->generate();
        QTest::qWait(50);
        QVERIFY(!sheet->isGenerating());
        QVERIFY(!sheet->errorMessage());
        QVERIFY(backend->requests().isEmpty());
    }

    // ---- the result ---------------------------------------------------------------------------

    void lyricsPreview_data() {
        QTest::addColumn<QJsonValue>("lyrics");
        QTest::addColumn<bool>("offered");
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("empty") << QJsonValue("") << false;
        // Whitespace-only lyrics still offer the preview; only absent, null or empty ones hide the
        // toggle.
        QTest::newRow("spaces count as present") << QJsonValue("   ") << true;
        QTest::newRow("verse and chorus") << QJsonValue("Verse 1\nLine one\n\nChorus\nLine two") << true;
    }
    void lyricsPreview() {
        QFETCH(QJsonValue, lyrics);
        QFETCH(bool, offered);
        QJsonObject answer{{"success", true}, {"audio_url", "https://cdn.example.com/s.mp3"}};
        if (!lyrics.isUndefined())
            answer.insert("lyrics", lyrics);
        backend->on("POST", kSongPath, json(answer));
        SongGenerationSheet* sheet = pushed();
        sheet->setSelectedDocumentID(QStringLiteral("doc_vienna"));
        sheet->generate();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result().has_value(), 20000);
        QCOMPARE(sheet->lyricsToggle() != nullptr, offered);
        QVERIFY(sheet->doneButton()->isVisibleTo(sheet));
        if (!offered)
            return;
        QCOMPARE(sheet->lyricsToggle()->text(), QStringLiteral("Preview lyrics"));
        // The toggle starts unchecked with the text hidden; each click flips it, and the text
        // shown is the lyrics unchanged.
        QVERIFY(!sheet->lyricsToggle()->isChecked());
        QVERIFY(!sheet->lyricsText()->isVisibleTo(sheet));
        QTest::mouseClick(sheet->lyricsToggle(), Qt::LeftButton);
        QVERIFY(sheet->lyricsText()->isVisibleTo(sheet));
        QCOMPARE(sheet->lyricsText()->lyrics(), lyrics.toString());
        QTest::mouseClick(sheet->lyricsToggle(), Qt::LeftButton);
        QVERIFY(!sheet->lyricsText()->isVisibleTo(sheet));
    }

    void doneGoesBack() {
        backend->on("POST", kSongPath, json(kInlineSong));
        SongGenerationSheet* sheet = pushed();
        sheet->setSelectedDocumentID(QStringLiteral("doc_vienna"));
        sheet->generate();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result().has_value(), 20000);
        QPointer<SongGenerationSheet> guard(sheet);
        QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
        // The pop happens on the click; deleting the sheet may come later, hence the QTRY on the
        // guard.
        QCOMPARE(host->depth(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 20000);
    }

    // Going back while the request is out: the screen goes at once, the request still reaches the
    // backend, and its late answer touches nothing.
    void goingBackMidRequest() {
        backend->on(
            "POST", kSongPath,
            json(QJsonObject{{"job_id", "job_7"}, {"status", "queued"}, {"job_type", "song"}}, 200, 150));
        backend->onSequence("GET", "/api/jobs/job_7",
                            {json(jobStatus("queued")), json(jobStatus("complete", kInlineSong))});
        SongGenerationSheet* sheet = pushed();
        sheet->setSelectedDocumentID(QStringLiteral("doc_vienna"));
        sheet->generate();
        QPointer<SongGenerationSheet> guard(sheet);
        // Popped right after generate, while the delayed POST is still out.
        host->pop();
        QTRY_VERIFY_WITH_TIMEOUT(!guard, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(sent(kSongPath).size(), 1, 20000);
        // The request and its polls still reach the backend after the screen is gone.
        QTRY_COMPARE_WITH_TIMEOUT(sent("/api/jobs/job_7").size(), 2, 20000);
        // Lets anything still scheduled run while the backend exists, so a late answer touching
        // the destroyed screen would surface here.
        QTest::qWait(50);
    }

    // ---- pictures -----------------------------------------------------------------------------

    void gallery() {
        // Each picture gets a new stack and screen with its own session scope, at a fixed size.
        const auto make = [] {
            auto* stack = new DesignKit::NavigationStack(new QWidget);
            stack->push(new SongGenerationSheet(SessionScope::make(), songReward(), library(), courses()));
            stack->setFixedSize(640, 760);
            return stack;
        };
        gallery::render(QStringLiteral("song-generation-form"), make, 688, [](QWidget* stack) {
            auto* sheet = stack->findChild<SongGenerationSheet*>();
            choose(sheet->courseMenuButton(), "HIST 210 · Modern Europe, 1815–1945");
            choose(sheet->documentMenuButton(), "The Congress of Vienna");
            choose(sheet->genreMenuButton(), "R&B");
            sheet->setKeyIdeas(QStringLiteral("balance of power, Metternich"));
            QTest::qWait(50);
        });
        // A 409 answer sets up the picture of the error state.
        backend->on("POST", kSongPath, json(QJsonObject{{"error", "x"}}, 409));
        gallery::render(QStringLiteral("song-generation-error"), make, 688, [](QWidget* stack) {
            auto* sheet = stack->findChild<SongGenerationSheet*>();
            sheet->setSelectedDocumentID(QStringLiteral("doc_cell"));
            sheet->generate();
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->isGenerating(), 20000);
        });
        // A 3000 ms delay with a 300 ms wait captures the screen mid-request in its composing
        // state.
        backend->on("POST", kSongPath, json(kInlineSong, 200, 3000));
        gallery::render(QStringLiteral("song-generation-composing"), make, 688, [](QWidget* stack) {
            auto* sheet = stack->findChild<SongGenerationSheet*>();
            sheet->setSelectedDocumentID(QStringLiteral("doc_cell"));
            sheet->generate();
            QTest::qWait(300);
        });
        backend->on("POST", kSongPath, json(kInlineSong));
        gallery::render(QStringLiteral("song-generation-result"), make, 688, [](QWidget* stack) {
            auto* sheet = stack->findChild<SongGenerationSheet*>();
            sheet->setSelectedDocumentID(QStringLiteral("doc_cell"));
            sheet->generate();
            QTRY_VERIFY_WITH_TIMEOUT(sheet->result().has_value(), 20000);
            QTest::mouseClick(sheet->lyricsToggle(), Qt::LeftButton);
            QTest::qWait(50);
        });
        // A 5000 ms bootstrap delay and no handed documents keep the screen loading when the
        // picture is taken.
        backend->on("GET", "/api/bootstrap", json(QJsonObject{}, 200, 5000));
        gallery::render(
            QStringLiteral("song-generation-loading"),
            [] {
                auto* stack = new DesignKit::NavigationStack(new QWidget);
                stack->push(new SongGenerationSheet(SessionScope::make(), songReward(), {}, {}));
                stack->setFixedSize(640, 560);
                return stack;
            },
            688, [](QWidget*) { QTest::qWait(100); });
    }
};

QTEST_MAIN(TestSongGenerationSheet)
#include "tst_songgenerationsheet.moc"
