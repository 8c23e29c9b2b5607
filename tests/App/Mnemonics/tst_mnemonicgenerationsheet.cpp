// The Create Mnemonic screen offscreen on the fake backend: loading the documents (handed over,
// loaded once, failed), the course and document pickers, the exact request bodies, inline and
// queued generation with their errors, the result card, the detail page, Done, and the image
// export with an injected renderer.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Mnemonics/ActivityView.h"
#include "App/Mnemonics/GenerationSourcePickers.h"
#include "App/Mnemonics/MnemonicDetailView.h"
#include "App/Mnemonics/MnemonicGenerationSheet.h"
#include "App/Mnemonics/MnemonicGuideView.h"
#include "App/Mnemonics/WebSnapshotRenderer.h"
#include "App/Rewards/RewardFollowUps.h"
#include "App/Text/MnemonicContentView.h"
#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/SegmentedControl.h"
#include "Platform/Clock.h"
#include "Platform/WorkerPool.h"
#include "support/FakeBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtTest>

// These metatypes let Reply values, reply lists, optional strings and document lists be used as
// QTest data columns.
Q_DECLARE_METATYPE(kvtest::Reply)
Q_DECLARE_METATYPE(QList<kvtest::Reply>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QList<NetworkKit::DocumentItem>)

using namespace NetworkKit;
using kvtest::Reply;
using Sheet = MnemonicGenerationSheet;
using GenerationSourcePickers::MenuFieldButton;

namespace {

// These are the generation and bootstrap paths the fake backend is told to answer; tests also
// count the requests sent to them.
const QString kGenerate = QStringLiteral("/api/v1/learning-content/mnemonic");
const QString kBootstrap = QStringLiteral("/api/bootstrap");

// Builds a DocumentItem for the tests. The course and file name stay nullopt unless given.
DocumentItem doc(const QString& id, std::optional<QString> title,
                 std::optional<QString> courseId = std::nullopt,
                 std::optional<QString> filename = std::nullopt) {
    DocumentItem d;
    d.id = id;
    d.title = std::move(title);
    d.courseId = std::move(courseId);
    d.filename = std::move(filename);
    return d;
}

CourseSummary course(const QString& id, std::optional<QString> name, std::optional<QString> documentId = {}) {
    return CourseSummary{id, std::move(name), std::move(documentId)};
}

// The default library: d1 and d4 are in bio, d2 is in hist and d3 has no course; only d1 has a
// file name. Pickers list documents in this order, so choose(0) means d1.
QList<DocumentItem> library() {
    return {doc("d1", "The Cell Membrane", "bio", "membrane.pdf"), doc("d2", "Congress of Vienna", "hist"),
            doc("d3", "Study Skills", std::nullopt), doc("d4", "Mitosis", "bio")};
}

// The "stat" course has an empty name, so labels show its id, and no document belongs to it.
QList<CourseSummary> courses() {
    return {course("bio", "BIO 101 · Cell Biology"), course("hist", "HIST 210"), course("stat", QString())};
}

// Builds the compact JSON of an inline generation answer. A nullopt explanation leaves the key
// out, while an empty QString still writes the key with an empty value.
QByteArray
mnemonicJson(const QString& type = QStringLiteral("acronym"), const QString& text = QStringLiteral("OIL RIG"),
             std::optional<QString> explanation = QStringLiteral("Oxidation Is Loss, Reduction Is Gain."),
             bool success = true) {
    QJsonObject o{{"success", success},
                  {"mnemonic", text},
                  {"type", type},
                  {"difficulty", "medium"},
                  {"created_at", "2026-12-13T10:00:00Z"},
                  {"mnemonic_id", "mn1"}};
    if (explanation)
        o.insert("explanation", *explanation);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// This is the answer to the generation POST that tells the sheet to poll job jobId instead of
// waiting for a mnemonic.
QByteArray queued(const QString& jobId) {
    return QJsonDocument(
               QJsonObject{{"job_id", jobId}, {"status", "queued"}, {"job_type", "mnemonic_generation"}})
        .toJson(QJsonDocument::Compact);
}

// Builds a job-status answer for GET /api/jobs/<id>. The result bytes are parsed and nested as an
// object; an empty result or error leaves that key out.
QByteArray job(const QString& jobId, const QString& status, const QByteArray& result = {},
               const QString& error = {}) {
    QJsonObject o{{"job_id", jobId},
                  {"user_id", "u1"},
                  {"job_type", "mnemonic_generation"},
                  {"status", status},
                  {"created_at", "2026-12-13T10:00:00Z"}};
    if (!result.isEmpty())
        o.insert("result", QJsonDocument::fromJson(result).object());
    if (!error.isEmpty())
        o.insert("error", error);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// documents_count is always 9, whatever the sizes of the arrays.
QByteArray bootstrapJson(const QJsonArray& documents, const QJsonArray& courseList) {
    return QJsonDocument(
               QJsonObject{{"documents", documents}, {"courses", courseList}, {"documents_count", 9}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Each test gets a fresh fake backend and collects accessibility announcements; cleanup undoes
// every global override set by the test hooks.
class TestMnemonicGenerationSheet : public QObject {
    Q_OBJECT

    std::unique_ptr<kvtest::FakeBackend> backend;
    // Collects every text announced through AccessibilityAnnouncer during one test; init clears
    // it.
    QStringList announced;
    // Kept so that cleanup can disconnect the lambda that captures this before the next init
    // connects a new one.
    QMetaObject::Connection announcements;

    // By default the sheet gets the full library and course list, so it has data from the start
    // and is expected to send no request.
    static std::unique_ptr<Sheet> shown(QList<DocumentItem> docs = library(),
                                        QList<CourseSummary> list = courses()) {
        auto sheet = std::make_unique<Sheet>(SessionScope::make(), std::move(docs), std::move(list));
        sheet->resize(700, 900);
        sheet->show();
        return sheet;
    }

    // The sheet inside a stack, as the Rewards screen shows it.
    struct Stacked {
        // QPointer because the stack owns the sheet; it becomes null once Done removes and deletes
        // the sheet.
        QPointer<Sheet> sheet;
        std::unique_ptr<DesignKit::NavigationStack> stack;
    };
    // The stack starts with a bare root widget at depth 1, and pushing the sheet makes it 2, the
    // depth the detail test expects.
    static Stacked stacked(QList<DocumentItem> docs = library()) {
        Stacked s;
        s.stack = std::make_unique<DesignKit::NavigationStack>(new QWidget);
        s.stack->resize(700, 900);
        s.stack->show();
        s.sheet = new Sheet(SessionScope::make(), std::move(docs), courses());
        s.stack->push(s.sheet);
        return s;
    }

    QList<kvtest::RecordedRequest> posts() const { return backend->requestsTo(kGenerate); }

    // Generates with the first document chosen; waits for the result or the error.
    static void generateAndSettle(Sheet* sheet) {
        sheet->generate();
        // Settles on the result or the error within 20 s, since isGenerating turns false in both
        // cases.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isGenerating(), 20000);
    }

private slots:
    // Runs once: keeps standard paths in test mode, routes HTML results to MnemonicGuideView, and
    // forces reduced motion on for the whole run.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        MnemonicGuideView::installAsContentGuideView();
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }

    void init() {
        backend = std::make_unique<kvtest::FakeBackend>();
        const QUrl base = backend->baseUrl();
        // Every client gets the fake backend's URL and the fixed token "test-token", which the
        // bootstrap header check expects as a Bearer value.
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(base, []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("test-token");
            });
        });
        // With a 0.001 interval, a queued job's three polls finish well within the wait timeouts.
        Sheet::setPollIntervalForTesting(0.001);
        announced.clear();
        announcements = connect(&DesignKit::AccessibilityAnnouncer::instance(),
                                &DesignKit::AccessibilityAnnouncer::announced, this,
                                [this](const QString& text) { announced << text; });
    }

    // Undoes init and any per-test overrides: announcements, client factory, poll interval, image
    // renderer and clock. The backend goes last.
    void cleanup() {
        disconnect(announcements);
        setClientFactoryForTesting({});
        Sheet::setPollIntervalForTesting(2.0);
        Sheet::setImageRendererForTesting({});
        kv::Clock::setForTesting({});
        backend.reset();
    }

    // ---- loading ------------------------------------------------------------------------------

    void handedDocumentsAreUsedWithoutARequest() {
        auto sheet = shown();
        // A 50 ms wait gives any request the sheet might send time to arrive before the backend is
        // checked.
        QTest::qWait(50);
        QVERIFY(backend->requests().isEmpty());
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Create Mnemonic"));
        QVERIFY(sheet->courseSection()->isVisible());
        QVERIFY(!sheet->loadingRow()->isVisible());
        // "All courses" comes first, then each course's name; the empty name of "stat" falls back
        // to its id.
        QCOMPARE(sheet->coursePicker()->items(),
                 QStringList({"All courses", "BIO 101 · Cell Biology", "HIST 210", "stat"}));
        QCOMPARE(sheet->documentPicker()->items(),
                 QStringList({"The Cell Membrane", "Congress of Vienna", "Study Skills", "Mitosis"}));
        QCOMPARE(sheet->coursePicker()->accessibleName(), QStringLiteral("Course, All courses"));
        QCOMPARE(sheet->coursePicker()->accessibleDescription(),
                 QStringLiteral("Press Space to change the course."));
        QCOMPARE(sheet->documentPicker()->accessibleName(), QStringLiteral("Document, Select a document…"));
        QCOMPARE(sheet->typePicker()->accessibleName(), QStringLiteral("Mnemonic type, Any (auto-select)"));
        QCOMPARE(sheet->typePicker()->items(), QStringList({"Any (auto-select)", "Acronym", "Acrostic",
                                                            "Rhyme", "Story", "Memory Palace"}));
        QCOMPARE(sheet->difficultyControl()->currentIndex(), 1);
        // No document yet: Generate is off, and a stray call sends nothing.
        QVERIFY(!sheet->generateButton()->isEnabled());
        // With no document chosen, a direct generate call returns without starting anything.
        sheet->generate();
        QVERIFY(!sheet->isGenerating());

        // Documents without courses: no course section, every document offered.
        auto bare = shown(library(), {});
        QVERIFY(!bare->courseSection()->isVisible());
        QCOMPARE(bare->documentPicker()->items().size(), 4);
        QTest::qWait(50);
        QVERIFY(backend->requests().isEmpty());
    }

    void emptyListsLoadOnceShowingTheLoadingRow() {
        // Bootstrap documents use the keys document_id, title and course_id; courses use course_id
        // and course_name.
        const QJsonArray docs{
            QJsonObject{{"document_id", "d9"}, {"title", "Photosynthesis"}, {"course_id", "bio"}}};
        const QJsonArray list{QJsonObject{{"course_id", "bio"}, {"course_name", "BIO 101"}}};
        backend->on("GET", kBootstrap, Reply{200, bootstrapJson(docs, list), {}, 300});
        // With both lists empty, the sheet asks bootstrap for them, and the loading row shows
        // while that request is open.
        auto sheet = shown({}, {});
        QVERIFY(sheet->isLoadingDocuments());
        QVERIFY(sheet->loadingRow()->isVisible());
        QCOMPARE(sheet->loadingRow()->text(), QStringLiteral("Loading your documents…"));
        QVERIFY(!sheet->courseSection()->isVisible());
        QVERIFY(!sheet->emptyRow()->isVisible());
        // Once loaded, the document picker holds the bootstrap documents, and the course section
        // appears because a course came back.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingDocuments(), 20000);
        QCOMPARE(sheet->documentPicker()->items(), QStringList({"Photosynthesis"}));
        QVERIFY(sheet->documentPicker()->isVisible());
        QVERIFY(sheet->courseSection()->isVisible());
        QVERIFY(!sheet->errorMessage());

        // Shown again (as after the detail page): the loaded list stays, nothing is asked.
        sheet->hide();
        sheet->show();
        QTest::qWait(50);
        // Exactly one bootstrap request was made, and it carries the token from the client
        // factory.
        QCOMPARE(backend->requestsTo(kBootstrap).size(), 1);
        QCOMPARE(backend->requestsTo(kBootstrap).first().header("authorization"),
                 QByteArray("Bearer test-token"));
    }

    void coursesWithoutDocumentsShowTheCourseSectionAtOnce() {
        backend->on("GET", kBootstrap, Reply{200, bootstrapJson({}, {}), {}, 200});
        // Courses handed without documents still trigger a load, and the course section shows
        // during it because the handed course list is not empty.
        auto sheet = shown({}, courses());
        QVERIFY(sheet->isLoadingDocuments());
        QVERIFY(sheet->courseSection()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingDocuments(), 20000);
        // The answer replaces both lists: empty is no failure.
        QVERIFY(!sheet->courseSection()->isVisible());
        QVERIFY(sheet->emptyRow()->isVisible());
        QCOMPARE(sheet->emptyRow()->text(),
                 QStringLiteral("No documents found. Upload a document in Library in the sidebar first."));
        QVERIFY(!sheet->errorLine()->isVisible());
    }

    // A 500 answer appends the body to "Request failed (500)."; a 401 gives the renewal message
    // instead. Both start with the loading prefix.
    void failedLoadShowsTheErrorAndTheEmptyText_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("server") << Reply::json(QByteArray("boom"), 500)
                                << "Couldn't load your documents: Request failed (500). boom";
        QTest::newRow("signed out") << Reply::json(QByteArray("{}"), 401)
                                    << "Couldn't load your documents: Your sign-in had to be renewed. Try again.";
    }
    void failedLoadShowsTheErrorAndTheEmptyText() {
        QFETCH(Reply, reply);
        QFETCH(QString, error);
        backend->on("GET", kBootstrap, reply);
        auto sheet = shown({}, {});
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingDocuments(), 20000);
        // The failure sets errorMessage, and the error line shows that exact text as plain text,
        // beside the no-documents row.
        QCOMPARE(sheet->errorMessage(), std::optional<QString>(error));
        QVERIFY(sheet->errorLine()->isVisible());
        QCOMPARE(sheet->errorLine()->text(), error);
        QCOMPARE(sheet->errorLine()->textFormat(), Qt::PlainText);
        QVERIFY(sheet->emptyRow()->isVisible());
        QCOMPARE(sheet->emptyRow()->text(),
                 QStringLiteral("No documents found. Upload a document in Library in the sidebar first."));
    }

    // ---- pickers ------------------------------------------------------------------------------

    void labels_data() {
        QTest::addColumn<std::optional<QString>>("courseId");
        QTest::addColumn<std::optional<QString>>("documentId");
        QTest::addColumn<QString>("courseLabel");
        QTest::addColumn<QString>("documentLabel");
        QTest::addColumn<QStringList>("offered");
        const QStringList all{"The Cell Membrane", "Congress of Vienna", "Study Skills", "Mitosis"};
        // Nothing chosen: default labels, and all four documents offered in library order.
        QTest::newRow("nothing chosen")
            << std::optional<QString>() << std::optional<QString>() << "All courses"
            << "Select a document…" << all;
        // Course bio with d4: the course's name, the document's title, and only the two bio
        // documents offered.
        QTest::newRow("course with a name")
            << std::optional<QString>("bio") << std::optional<QString>("d4") << "BIO 101 · Cell Biology"
            << "Mitosis" << QStringList{"The Cell Membrane", "Mitosis"};
        // An empty course name falls back to the id "stat", and no document belongs to it.
        QTest::newRow("empty course name shows the id")
            << std::optional<QString>("stat") << std::optional<QString>() << "stat"
            << "Select a document…" << QStringList{};
        // Ids that match nothing fall back to the default labels, and the unknown course filters
        // every document out.
        QTest::newRow("stale ids") << std::optional<QString>("gone") << std::optional<QString>("nope")
                                   << "All courses"
                                   << "Select a document…" << QStringList{};
    }
    void labels() {
        QFETCH(std::optional<QString>, courseId);
        QFETCH(std::optional<QString>, documentId);
        auto sheet = shown();
        sheet->setSelectedCourseID(courseId);
        sheet->setSelectedDocumentID(documentId);
        QTEST(sheet->selectedCourseLabel(), "courseLabel");
        QTEST(sheet->selectedDocumentLabel(), "documentLabel");
        QCOMPARE(sheet->coursePicker()->label(), sheet->selectedCourseLabel());
        QStringList offered;
        for (const DocumentItem& d : sheet->filteredDocuments())
            offered << d.displayName();
        QTEST(offered, "offered");
        // An empty filtered list shows the course-specific empty text, which differs from the
        // no-documents text shown when the library is empty.
        if (offered.isEmpty()) {
            QVERIFY(sheet->emptyRow()->isVisible());
            QCOMPARE(sheet->emptyRow()->text(),
                     QStringLiteral("No documents in this course. Pick a different course or upload one."));
        }
    }

    // On a course change the chosen document is kept when the new course holds it or when All
    // courses is chosen, and cleared otherwise, which also disables Generate.
    void courseChangeRule() {
        auto sheet = shown();
        // Through the menus, as the student does.
        sheet->documentPicker()->choose(0); // The Cell Membrane (bio)
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>("d1"));
        QCOMPARE(sheet->documentPicker()->accessibleName(), QStringLiteral("Document, The Cell Membrane"));
        QVERIFY(sheet->generateButton()->isEnabled());

        sheet->coursePicker()->choose(1); // BIO 101 holds it: kept
        QCOMPARE(sheet->selectedCourseID(), std::optional<QString>("bio"));
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>("d1"));
        sheet->coursePicker()->choose(0); // All courses: kept
        QCOMPARE(sheet->selectedCourseID(), std::optional<QString>());
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>("d1"));
        sheet->coursePicker()->choose(2); // HIST 210 does not: cleared
        QCOMPARE(sheet->selectedCourseID(), std::optional<QString>("hist"));
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>());
        QCOMPARE(sheet->documentPicker()->label(), QStringLiteral("Select a document…"));
        QVERIFY(!sheet->generateButton()->isEnabled());
        // The document menu now offers the course's documents only.
        QCOMPARE(sheet->documentPicker()->items(), QStringList({"Congress of Vienna"}));
        sheet->documentPicker()->choose(0);
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>("d2"));
    }

    // ---- the request --------------------------------------------------------------------------

    void requestBodies_data() {
        QTest::addColumn<QList<DocumentItem>>("documents");
        QTest::addColumn<std::optional<QString>>("courseId");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<QString>("keyIdeas");
        QTest::addColumn<QJsonObject>("body");
        const QList<DocumentItem> one{doc("d1", "The Cell Membrane", "bio", "membrane.pdf")};
        QTest::newRow("defaults") << one << std::optional<QString>() << int(Sheet::MnemonicType::any)
                                  << int(Sheet::Difficulty::medium) << QString()
                                  << QJsonObject{{"document_id", "d1"},    {"mnemonic_type", "any"},
                                                 {"difficulty", "medium"}, {"topic", "The Cell Membrane"},
                                                 {"course_id", "bio"},     {"store", true}};
        QTest::newRow("memory palace, hard, course chosen")
            << one << std::optional<QString>("bio") << int(Sheet::MnemonicType::methodOfLoci)
            << int(Sheet::Difficulty::hard) << QString()
            << QJsonObject{{"document_id", "d1"},  {"mnemonic_type", "method_of_loci"},
                           {"difficulty", "hard"}, {"topic", "The Cell Membrane"},
                           {"course_id", "bio"},   {"store", true}};
        QTest::newRow("blank key ideas are left out")
            << one << std::optional<QString>() << int(Sheet::MnemonicType::rhyme)
            << int(Sheet::Difficulty::easy) << QString("  \n ")
            << QJsonObject{{"document_id", "d1"},          {"mnemonic_type", "rhyme"}, {"difficulty", "easy"},
                           {"topic", "The Cell Membrane"}, {"course_id", "bio"},       {"store", true}};
        QTest::newRow("key ideas trimmed, inner spaces kept")
            << one << std::optional<QString>() << int(Sheet::MnemonicType::acronym)
            << int(Sheet::Difficulty::medium) << QString("\n a b \n")
            << QJsonObject{{"document_id", "d1"},    {"mnemonic_type", "acronym"},
                           {"difficulty", "medium"}, {"topic", "The Cell Membrane"},
                           {"course_id", "bio"},     {"key_ideas", "a b"},
                           {"store", true}};
        // A title of only whitespace counts as blank, so the file name becomes the topic; with no
        // document course, course_id is left out.
        QTest::newRow("blank title: file name, no course")
            << QList<DocumentItem>{doc("d1", QStringLiteral(" \t "), std::nullopt, "notes.pdf")}
            << std::optional<QString>() << int(Sheet::MnemonicType::any) << int(Sheet::Difficulty::medium)
            << QString()
            << QJsonObject{{"document_id", "d1"},
                           {"mnemonic_type", "any"},
                           {"difficulty", "medium"},
                           {"topic", "notes.pdf"},
                           {"store", true}};
        // An empty file name is skipped like a missing one, leaving the id as topic.
        QTest::newRow("no title, no file name: the id")
            << QList<DocumentItem>{doc("d1", std::nullopt, std::nullopt, QString())}
            << std::optional<QString>() << int(Sheet::MnemonicType::story) << int(Sheet::Difficulty::medium)
            << QString()
            << QJsonObject{{"document_id", "d1"},
                           {"mnemonic_type", "story"},
                           {"difficulty", "medium"},
                           {"topic", "d1"},
                           {"store", true}};
    }
    // Enum values double as picker indices: the type order matches the items checked in the first
    // test, and the difficulty value is used as the segment index.
    void requestBodies() {
        QFETCH(QList<DocumentItem>, documents);
        QFETCH(std::optional<QString>, courseId);
        QFETCH(int, type);
        QFETCH(int, difficulty);
        QFETCH(QString, keyIdeas);
        QFETCH(QJsonObject, body);
        backend->on("POST", kGenerate, Reply::json(mnemonicJson()));
        auto sheet = shown(documents, {course("bio", "BIO 101")});
        sheet->setSelectedCourseID(courseId);
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        sheet->typePicker()->choose(type);
        sheet->difficultyControl()->setCurrentIndex(difficulty);
        // The field keeps the text exactly as typed; trimming happens only when the body is built.
        sheet->keyIdeasField()->setPlainText(keyIdeas); // as typed
        QCOMPARE(sheet->keyIdeas(), keyIdeas);
        generateAndSettle(sheet.get());
        QCOMPARE(posts().size(), 1);
        // One POST, with exactly the expected JSON object and a JSON content type.
        QCOMPARE(posts().first().json().object(), body);
        QCOMPARE(posts().first().header("content-type"), QByteArray("application/json"));
    }

    // A chosen id that is not in the library makes generate a no-op: no POST and no error.
    void staleDocumentDoesNothing() {
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("gone"));
        sheet->generate();
        QVERIFY(!sheet->isGenerating());
        QTest::qWait(50);
        QVERIFY(posts().isEmpty());
        QVERIFY(!sheet->errorMessage());
    }

    // ---- generation ---------------------------------------------------------------------------

    void inlineAnswerShowsTheResultAndAnnouncesIt() {
        backend->on("POST", kGenerate, Reply{200, mnemonicJson(), {}, 150});
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        sheet->generateButton()->click();
        // Generation starts synchronously on the click, before the answer arrives.
        QVERIFY(sheet->isGenerating());
        // The button keeps its strength but takes no clicks while the generation runs.
        QVERIFY(sheet->generateButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QVERIFY(sheet->generateButton()->text().contains(QStringLiteral("Generating…")));
        QVERIFY(sheet->form()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result(), 20000);
        QVERIFY(!sheet->isGenerating());
        // The result replaces the form, and it is announced exactly once.
        QVERIFY(!sheet->form()->isVisible());
        QVERIFY(sheet->resultView()->isVisible());
        QCOMPARE(announced, QStringList({"Your mnemonic is ready."}));
        QCOMPARE(sheet->resultContent()->content(), QStringLiteral("OIL RIG"));
        // The card's accessible name is built from the result's type, here "Acronym mnemonic".
        QCOMPARE(sheet->resultCard()->accessibleName(), QStringLiteral("Acronym mnemonic"));
        QCOMPARE(sheet->resultCard()->accessibleDescription(),
                 QStringLiteral("Press Space to expand the full mnemonic."));
        QVERIFY(sheet->resultExplanation() && sheet->resultExplanation()->isVisible());

        // "Try another": the form with every choice as it was; the next result is announced again.
        sheet->typePicker()->choose(3);
        sheet->tryAnotherButton()->click();
        QVERIFY(!sheet->result());
        QVERIFY(sheet->form()->isVisible());
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>("d1"));
        QVERIFY(sheet->generateButton()->isEnabled());
        QVERIFY(!sheet->generateButton()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(announced.size(), 1); // clearing announces nothing
        // New key ideas must reach the next result and also survive the following Try another.
        sheet->setKeyIdeas(QStringLiteral("membranes"));
        generateAndSettle(sheet.get());
        QVERIFY(sheet->result());
        QCOMPARE(announced, QStringList({"Your mnemonic is ready.", "Your mnemonic is ready."}));
        sheet->tryAnotherButton()->click();
        QCOMPARE(sheet->keyIdeasField()->toPlainText(), QStringLiteral("membranes"));
    }

    // The POST answers with job j1, which reports queued, then processing, then complete; the
    // sheet polls until complete and takes the nested result.
    void queuedAnswerIsPolled() {
        backend->on("POST", kGenerate, Reply::json(queued("j1")));
        backend->onSequence("GET", "/api/jobs/j1",
                            {Reply::json(job("j1", "queued")), Reply::json(job("j1", "processing")),
                             Reply::json(job("j1", "complete", mnemonicJson("rhyme", "Lefty loosey")))});
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d2"));
        generateAndSettle(sheet.get());
        QVERIFY(sheet->result());
        QCOMPARE(sheet->result()->type, QStringLiteral("rhyme"));
        // Three polls, one per sequenced reply, and one announcement for the finished result.
        QCOMPARE(backend->requestsTo("/api/jobs/j1").size(), 3);
        QCOMPARE(announced.size(), 1);
    }

    // Messages are matched by prefix because the unreadable-answer case continues with parser
    // text. A failed job maps to a 500 carrying the job's error, and the time-out to a 504 after
    // 240 s.
    void failuresShowInTheErrorLine_data() {
        QTest::addColumn<QList<Reply>>("post");
        QTest::addColumn<QList<Reply>>("jobReplies");
        QTest::addColumn<bool>("clockJumps");
        QTest::addColumn<QString>("error");
        QTest::newRow("server") << QList<Reply>{Reply::json(QByteArray("overloaded"), 500)} << QList<Reply>{}
                                << false << "Generation failed: Request failed (500). overloaded";
        QTest::newRow("signed out") << QList<Reply>{Reply::json(QByteArray("{}"), 401)} << QList<Reply>{}
                                    << false << "Generation failed: Your sign-in had to be renewed. Try again.";
        QTest::newRow("neither a job nor a mnemonic")
            << QList<Reply>{Reply::json(QByteArray(R"({"status":"done"})"))} << QList<Reply>{} << false
            << "Generation failed: Couldn't read the server response: ";
        QTest::newRow("job failed") << QList<Reply>{Reply::json(queued("j7"))}
                                    << QList<Reply>{Reply::json(job("j7", "failed", {}, "Model unavailable"))}
                                    << false << "Generation failed: Request failed (500). Model unavailable";
        QTest::newRow("time-out")
            << QList<Reply>{Reply::json(queued("j7"))} << QList<Reply>{Reply::json(job("j7", "processing"))}
            << true
            << "Generation failed: Request failed (504). Generation job j7 did not finish "
               "within 240s (last status: processing)";
    }
    void failuresShowInTheErrorLine() {
        QFETCH(QList<Reply>, post);
        QFETCH(QList<Reply>, jobReplies);
        QFETCH(bool, clockJumps);
        QFETCH(QString, error);
        backend->onSequence("POST", kGenerate, post);
        if (!jobReplies.isEmpty())
            backend->onSequence("GET", "/api/jobs/j7", jobReplies);
        if (clockJumps) {
            // The deadline is fixed at the first reading; every later reading is past it.
            const QDateTime start = QDateTime::currentDateTimeUtc();
            // The shared counter lets every copy of the lambda see the same count: the first
            // reading returns start, and each later reading returns start plus 241 s, past the 240
            // s limit.
            auto readings = std::make_shared<int>(0);
            kv::Clock::setForTesting([start, readings] { return start.addSecs((*readings)++ ? 241 : 0); });
        }
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        generateAndSettle(sheet.get());
        QVERIFY(!sheet->result());
        QVERIFY(sheet->errorMessage());
        QVERIFY2(sheet->errorMessage()->startsWith(error), qPrintable(*sheet->errorMessage()));
        QCOMPARE(sheet->errorLine()->text(), *sheet->errorMessage());
        QVERIFY(sheet->errorLine()->isVisible());
        // After a failure the form is usable again, with the document still chosen.
        QVERIFY(sheet->generateButton()->isEnabled());
        QCOMPARE(sheet->selectedDocumentID(), std::optional<QString>("d1"));
        // With the clock jumped, the deadline is past after the first poll, so exactly one poll is
        // sent.
        if (clockJumps)
            QCOMPARE(backend->requestsTo("/api/jobs/j7").size(), 1);
        // Failures are never announced.
        QVERIFY(announced.isEmpty());

        // The next Generate clears the line.
        backend->on("POST", kGenerate, Reply{200, mnemonicJson(), {}, 200});
        // generate clears the error at once, before the new answer arrives.
        sheet->generate();
        QVERIFY(!sheet->errorMessage());
        QVERIFY(!sheet->errorLine()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result(), 20000);
    }

    void unsuccessfulAnswerStillShows() {
        // success false with an empty explanation: the result still shows, but no explanation line
        // is built.
        backend->on("POST", kGenerate,
                    Reply::json(mnemonicJson("story", "Once upon a cell", QString(), false)));
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        generateAndSettle(sheet.get());
        QVERIFY(sheet->result());
        QVERIFY(!sheet->result()->success);
        // An empty explanation leaves no line in the card.
        QVERIFY(!sheet->resultExplanation());
        QCOMPARE(sheet->resultCard()->accessibleName(), QStringLiteral("Story mnemonic"));
    }

    // Two clicks and a direct call in the same event-loop turn must send one POST and produce one
    // result.
    void doublePressSendsOnePost() {
        backend->on("POST", kGenerate, Reply{200, mnemonicJson(), {}, 100});
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        // Two presses within one turn of the event loop, before anything was sent.
        sheet->generateButton()->click();
        sheet->generateButton()->click();
        sheet->generate();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->result(), 20000);
        // After the result, waiting a little longer would let a late second POST show up.
        QTest::qWait(100);
        QCOMPARE(posts().size(), 1);
        QCOMPARE(announced.size(), 1);
    }

    // The sheet is destroyed while its job is being polled; polling goes on to the end without
    // reaching the destroyed sheet.
    void closingMidPollDoesNotCrash() {
        backend->on("POST", kGenerate, Reply::json(queued("j2")));
        backend->on("GET", "/api/jobs/j2", Reply::json(job("j2", "processing")));
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        sheet->generate();
        // Waiting for at least two polls makes sure the poll loop is running before the sheet
        // goes.
        QTRY_VERIFY_WITH_TIMEOUT(backend->requestsTo("/api/jobs/j2").size() >= 2, 20000);
        sheet.reset();
        // The job keeps being followed to its end; it finds no screen to write to.
        backend->on("GET", "/api/jobs/j2", Reply::json(job("j2", "complete", mnemonicJson())));
        // More polls arrive after the sheet is gone, and the complete answer announces nothing.
        const qsizetype before = backend->requestsTo("/api/jobs/j2").size();
        QTRY_VERIFY_WITH_TIMEOUT(backend->requestsTo("/api/jobs/j2").size() > before, 20000);
        QTest::qWait(50);
        QVERIFY(announced.isEmpty());
    }

    // ---- result -------------------------------------------------------------------------------

    void cardOpensTheDetailPageAndDoneLeaves() {
        backend->on("POST", kGenerate,
                    Reply::json(mnemonicJson("acronym", "OIL RIG", QString("Electrons."))));
        Stacked s = stacked();
        s.sheet->setSelectedDocumentID(QStringLiteral("d1"));
        generateAndSettle(s.sheet);
        QVERIFY(s.sheet->result());
        // Depth 2 is the root widget plus the sheet.
        QCOMPARE(s.stack->depth(), 2);

        // A click anywhere on the card, even on the mnemonic's text, opens it.
        QWidget* text = s.sheet->resultContent()->contentWidget();
        QTest::mouseClick(s.sheet->resultCard(), Qt::LeftButton, {},
                          text->mapTo(s.sheet->resultCard(), text->rect().center()));
        // The click pushes a detail page that carries the result's mnemonic, explanation and type.
        QCOMPARE(s.stack->depth(), 3);
        QVERIFY(s.sheet->showDetail());
        auto* detail = qobject_cast<MnemonicDetailView*>(s.stack->top());
        QVERIFY(detail);
        QCOMPARE(detail->mnemonic(), QStringLiteral("OIL RIG"));
        QCOMPARE(detail->explanation(), std::optional<QString>("Electrons."));
        QCOMPARE(detail->type(), std::optional<QString>("acronym"));
        s.stack->pop();
        // showDetail turns false after the pop, and returning to the sheet sends no bootstrap
        // request.
        QTRY_VERIFY_WITH_TIMEOUT(!s.sheet->showDetail(), 20000);
        QCOMPARE(s.stack->depth(), 2);
        QTest::qWait(50);
        QVERIFY(backend->requestsTo(kBootstrap).isEmpty()); // coming back loads nothing

        // Done removes the sheet from the stack and deletes it, which nulls the QPointer and
        // leaves the root at depth 1.
        s.sheet->doneButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!s.sheet, 20000);
        QCOMPARE(s.stack->depth(), 1);
    }

    // A plain-text mnemonic takes the card's room it needs and no more: no blank band under it.
    void plainTextResultLeavesNoBlankBand() {
        backend->on("POST", kGenerate,
                    Reply::json(mnemonicJson("acronym", "King Philip Came Over For Good Soup",
                                             QString("Kingdom, Phylum, Class, Order, Family, Genus, Species."))));
        Stacked s = stacked();
        s.sheet->setSelectedDocumentID(QStringLiteral("d1"));
        generateAndSettle(s.sheet);
        MnemonicContentView* content = s.sheet->resultContent();
        auto* label = qobject_cast<QLabel*>(content->contentWidget());
        QVERIFY(label);
        // The content view is exactly as tall as its label, and the label is within 2 px of what
        // its text needs at its width.
        QCOMPARE(content->height(), label->height());
        const int needed = label->heightForWidth(label->width());
        QVERIFY2(label->height() <= needed + 2,
                 qPrintable(QStringLiteral("%1 px tall for %2 px of text").arg(label->height()).arg(needed)));
    }

    void rewardsFollowUpPushesTheSheet() {
        // The Rewards follow-up builds a sheet named mnemonicGenerationScreen with the four
        // documents and three courses handed to it; the caller owns and deletes it.
        QWidget* screen =
            RewardFollowUps::makeMnemonicGenerationScreen(SessionScope::make(), library(), courses());
        auto* sheet = qobject_cast<Sheet*>(screen);
        QVERIFY(sheet);
        QCOMPARE(sheet->objectName(), QStringLiteral("mnemonicGenerationScreen"));
        QCOMPARE(sheet->documents().size(), 4);
        QCOMPARE(sheet->courses().size(), 3);
        delete screen;
    }

    void saveAsImageSharesThePicture() {
        // The rhyme text holds <, & and a newline to check how plain text is escaped for the
        // picture.
        backend->on("POST", kGenerate, Reply::json(mnemonicJson("rhyme", "a < b & c\nnext line")));
        QStringList fragments;
        // The injected renderer records each fragment and waits 50 ms before returning a white
        // image, so the rendering state can be observed.
        Sheet::setImageRendererForTesting(
            [&fragments](QString fragment) -> QCoro::Task<std::optional<QImage>> {
                fragments << fragment;
                co_await kv::sleepFor(std::chrono::milliseconds(50));
                QImage image(480, 200, QImage::Format_ARGB32);
                image.fill(Qt::white);
                co_return image;
            });
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        generateAndSettle(sheet.get());
        // Two presses in one turn render once.
        sheet->saveButton()->click();
        sheet->saveAsImage();
        // While rendering, Save is disabled and labelled Preparing image….
        QVERIFY(sheet->isRendering());
        QVERIFY(!sheet->saveButton()->isEnabled());
        QVERIFY(sheet->saveButton()->text().contains(QStringLiteral("Preparing image…")));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->activityView(), 20000);
        QVERIFY(!sheet->isRendering());
        QCOMPARE(fragments.size(), 1);
        // Plain text is drawn as the screen shows it: escaped, its line break kept.
        QCOMPARE(fragments.first(),
                 QStringLiteral("<div style=\"white-space:pre-wrap\">a &lt; b &amp; c\nnext line</div>"));
        QVERIFY(sheet->sharePayload());
        // The share dialog gets one item, the local file URL of the payload, named mnemonic.png
        // and holding a readable image.
        const QVariantList items = sheet->activityView()->items();
        QCOMPARE(items.size(), 1);
        const QUrl url = items.first().toUrl();
        QCOMPARE(url, sheet->sharePayload()->url);
        QVERIFY(url.isLocalFile());
        QCOMPARE(QFileInfo(url.toLocalFile()).fileName(), QStringLiteral("mnemonic.png"));
        QVERIFY(!QImage(url.toLocalFile()).isNull());

        // Closing the dialog clears the payload; saving again opens it again.
        sheet->activityView()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->sharePayload(), 20000);
        sheet->saveAsImage();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->sharePayload(), 20000);
        // A second save renders again instead of reusing the first image.
        QCOMPARE(fragments.size(), 2);
        sheet->activityView()->reject();
    }

    // A tall picture is encoded away from the window's thread; the file is whole even when the
    // sheet closed while it was being written, and nothing reaches the closed sheet.
    void tallImageIsWrittenWhenTheSheetClosesFirst() {
        backend->on("POST", kGenerate, Reply::json(mnemonicJson()));
        // An 8192-row image marked every 64 rows, so a misplaced or missing band fails the pixel
        // comparison.
        QImage tall(480, 8192, QImage::Format_ARGB32);
        tall.fill(Qt::white);
        for (int y = 0; y < tall.height(); y += 64)
            tall.setPixel(y % 480, y, qRgb(200, 30, 90));
        Sheet::setImageRendererForTesting([tall](QString) -> QCoro::Task<std::optional<QImage>> { co_return tall; });
        // The file is removed first, so its existence proves this run wrote it.
        const std::optional<QString> dir = snapshotDirectory();
        QVERIFY(dir);
        const QString path = QDir(*dir).filePath(QStringLiteral("mnemonic.png"));
        QFile::remove(path);

        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        generateAndSettle(sheet.get());
        sheet->saveAsImage();
        QVERIFY(sheet->isRendering()); // the picture is being written: the sheet waits for it
        // The sheet is destroyed while the image is still being written.
        sheet.reset();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 20000);
        // The file can exist before encoding finishes, so the worker pool is drained before the
        // file is read back.
        kv::workerPool()->waitForDone();
        const QImage written(path);
        QCOMPARE(written.size(), tall.size());
        // Pixel-exact after converting back, since a loaded PNG may use another format.
        QCOMPARE(written.convertToFormat(tall.format()), tall);
    }

    // HTML goes to the renderer unchanged, except that a table gets a style block in front that
    // left-aligns its cells.
    void htmlIsDrawnAsReceived() {
        QCOMPARE(Sheet::imageFragment(QStringLiteral("<p>OIL &amp; RIG</p>")),
                 QStringLiteral("<p>OIL &amp; RIG</p>"));
        // A table's header cells line up with its data cells (a browser centres them on its own).
        const QString table = QStringLiteral("<table><tr><th>Letter</th><th>Idea</th></tr>"
                                             "<tr><td>C</td><td>Carbon</td></tr></table>");
        const QString drawn = Sheet::imageFragment(table);
        QVERIFY(drawn.endsWith(table));
        QVERIFY(drawn.startsWith(QStringLiteral("<style>")));
        QVERIFY(drawn.contains(QStringLiteral("text-align: left")));
    }

    // A renderer that returns nullopt sets "Couldn't render image." and restores Save. The error
    // stays on the error line after Try another.
    void failedImageShowsAfterTryAnother() {
        backend->on("POST", kGenerate, Reply::json(mnemonicJson()));
        Sheet::setImageRendererForTesting(
            [](QString) -> QCoro::Task<std::optional<QImage>> { co_return std::nullopt; });
        auto sheet = shown();
        sheet->setSelectedDocumentID(QStringLiteral("d1"));
        generateAndSettle(sheet.get());
        sheet->saveAsImage();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isRendering(), 20000);
        QCOMPARE(sheet->errorMessage(), std::optional<QString>("Couldn't render image."));
        QVERIFY(!sheet->sharePayload());
        QVERIFY(sheet->resultView()->isVisible());
        QVERIFY(sheet->saveButton()->isEnabled());
        QVERIFY(sheet->saveButton()->text().contains(QStringLiteral("Save as Image")));
        sheet->tryAnotherButton()->click();
        QVERIFY(sheet->errorLine()->isVisible());
        QCOMPARE(sheet->errorLine()->text(), QStringLiteral("Couldn't render image."));
    }

    // ---- pictures -----------------------------------------------------------------------------

    void gallery() {
        // The result picture uses the acronym guide HTML from the test data as its mnemonic text;
        // an empty read fails the test.
        const QString guide = [] {
            QFile file(QFINDTESTDATA("fixtures/acronym_guide.html"));
            return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        }();
        QVERIFY(!guide.isEmpty());
        // The form picture has a course, a document, Memory Palace and multi-line key ideas
        // chosen, and gets 100 ms to lay out.
        gallery::render(
            QStringLiteral("mnemonic-generation-form"),
            [] {
                auto* sheet = new Sheet(SessionScope::make(), library(), courses());
                sheet->setFixedHeight(760);
                return sheet;
            },
            720,
            [](QWidget* w) {
                auto* sheet = static_cast<Sheet*>(w);
                sheet->setSelectedCourseID(QStringLiteral("bio"));
                sheet->setSelectedDocumentID(QStringLiteral("d1"));
                sheet->setType(Sheet::MnemonicType::methodOfLoci);
                sheet->setKeyIdeas(QStringLiteral("phospholipids, diffusion,\nosmosis"));
                QTest::qWait(100);
            });
        // The loading picture shows a sheet with empty lists, which asks bootstrap; this reply is
        // set before that sheet is built.
        backend->on("GET", kBootstrap, Reply{200, bootstrapJson({}, {}), {}, 60000});
        gallery::render(
            QStringLiteral("mnemonic-generation-loading"),
            [] {
                auto* sheet = new Sheet(SessionScope::make(), {}, {});
                sheet->setFixedHeight(560);
                return sheet;
            },
            720);
        // The result picture generates with d1 against this guide answer and waits 300 ms after
        // the result before it is drawn.
        backend->on("POST", kGenerate, Reply::json(mnemonicJson("acronym", guide)));
        gallery::render(
            QStringLiteral("mnemonic-generation-result"),
            [] {
                auto* sheet = new Sheet(SessionScope::make(), library(), courses());
                sheet->setFixedHeight(1400);
                return sheet;
            },
            720,
            [](QWidget* w) {
                auto* sheet = static_cast<Sheet*>(w);
                sheet->setSelectedDocumentID(QStringLiteral("d1"));
                sheet->generate();
                QTRY_VERIFY_WITH_TIMEOUT(sheet->result(), 20000);
                QTest::qWait(300);
            });
    }
};

QTEST_MAIN(TestMnemonicGenerationSheet)
#include "tst_mnemonicgenerationsheet.moc"
