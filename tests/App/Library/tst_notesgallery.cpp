// Pictures of the notes screen (notes with key terms, key concepts only, the empty state while
// generating, loading, a failed load) and of "Add a course" (empty, filled with an error, while
// creating), light and dark, under $KV_TEST_OUTPUT/gallery for a person to look at.
#include "../../DesignKit/Gallery.h"
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Library/DocumentDetailView.h"
#include "App/Library/ManualCourseFormView.h"
#include "App/Text/NotesSection.h"
#include "DesignKit/NavigationStack.h"
#include "support/FakeBackend.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;
using NetworkKit::DocumentItem;

namespace {

// Builds a completed reading in course "hist". Only the id varies, and it picks which fake notes
// reply the screen gets, because answer() registers each reply under
// /api/bookshelf/summaries/hist/<id>.
DocumentItem document(const QString& id) {
    DocumentItem d;
    d.id = id;
    d.title = QStringLiteral("The Congress of Vienna");
    d.documentType = QStringLiteral("reading");
    d.courseId = QStringLiteral("hist");
    d.status = QStringLiteral("completed");
    return d;
}

} // namespace

// Captures each notes state and each course-form state for a person to look at. All notes routes
// are registered once in initTestCase and shared by every test function. courseForm registers its
// class-info route again for each state, before it builds that state's forms.
class NotesGalleryTest : public QObject {
    Q_OBJECT
    FakeBackend backend;

    // Registers the reply the detail screen gets when it loads the notes of document id. A nonzero
    // delayMs holds the reply back for that long.
    void answer(const QString& id, const QJsonObject& body, int delayMs = 0) {
        Reply r = Reply::json(QJsonDocument(body));
        r.delayMs = delayMs;
        backend.on("GET", QStringLiteral("/api/bookshelf/summaries/hist/") + id, r);
    }

    // The screen in a stack, as the library pushes it.
    static QWidget* screen(const QString& id) {
        // Fixed at 860×900, so every notes picture has the same size.
        auto* stack = new DesignKit::NavigationStack(new QWidget);
        stack->setFixedSize(860, 900);
        // Each screen gets a new session scope, so no state is carried from one capture to the
        // next.
        stack->push(new DocumentDetailView(SessionScope::make(), document(id)));
        return stack;
    }
    static DocumentDetailView* notesOf(QWidget* stack) {
        // Takes for granted that stack is the NavigationStack made by screen(), because the
        // static_cast is unchecked. qobject_cast yields null if the top page is not a
        // DocumentDetailView.
        return qobject_cast<DocumentDetailView*>(static_cast<DesignKit::NavigationStack*>(stack)->top());
    }
    // The notes are on show and every section is as tall as its text needs: none cuts its last line.
    static void settleNotes(QWidget* stack) {
        DocumentDetailView* notes = notesOf(stack);
        // Waits up to 20 s for the notes area to report the "notes" state, meaning the notes reply
        // has arrived and is shown.
        QTRY_COMPARE_WITH_TIMEOUT(notes->notesArea(), QStringLiteral("notes"), 20000);
        // findChildren searches recursively, so every NotesSection is checked wherever it sits in
        // the layout.
        const QList<NotesSection*> sections = notes->findChildren<NotesSection*>();
        // Without this check an empty list would let the loop below pass without testing anything.
        QVERIFY(!sections.isEmpty());
        // heightForWidth at the section's current width is the height its text needs. The wait
        // lasts until each section has reached at least that height, so the capture never shows a
        // cut-off last line.
        for (NotesSection* section : sections)
            QTRY_VERIFY2_WITH_TIMEOUT(section->height() >= section->heightForWidth(section->width()),
                         qPrintable(section->objectName()), 20000);
    }

private slots:
    void initTestCase() {
        FakeBackend* b = &backend;
        // Every client the app builds points at the fake backend and gets an empty second
        // argument.
        setClientFactoryForTesting([b] { return NetworkKit::APIClient(b->baseUrl(), {}); });
        // Builds one complete notes body with a summary, key concepts and key terms. The concepts
        // variant below is derived from it.
        const QJsonObject notes{
            {"summary_text", "## The Congress of Vienna (1814–1815)\n\nAfter Napoleon's defeat the great "
                             "powers met in Vienna to "
                             "redraw Europe. Guided by Metternich, they aimed at a **balance of power** and "
                             "the restoration of "
                             "*legitimate* dynasties."},
            {"key_concepts", QJsonArray{"Balance of power", "The Concert of Europe"}},
            {"key_terms",
             QJsonArray{
                 QJsonObject{{"term", "Metternich"},
                             {"definition", "Austrian foreign minister who led the Congress."}},
                 QJsonObject{{"term", "Concert of Europe"},
                             {"definition", "The post-1815 system of regular great-power consultation to "
                                            "settle disputes without war."}}}},
            {"domain", "history"},
            {"generated_at", "2026-09-20T11:48:30Z"}};
        // The "terms" document answers with this body wrapped under "summary".
        answer("terms", QJsonObject{{"summary", notes}});
        // QJsonObject is a value type, so the edits below leave the "terms" reply as it was.
        QJsonObject concepts = notes;
        // With key_terms removed, this variant shows key concepts only.
        concepts.remove("key_terms");
        concepts["domain"] = "political_science";
        concepts["key_concepts"] = QJsonArray{
            "Balance of power between the five great powers, kept by regular conferences rather than "
            "by war",
            "Legitimacy and restoration", "Containment of France"};
        answer("concepts", QJsonObject{{"summary", concepts}});
        // The "none" reply has no summary, only status not_found. emptyWhileGenerating starts
        // generation from the screen this reply produces.
        answer("none", QJsonObject{{"status", "not_found"}});
        // Held back 60 s, which is longer than any 20 s wait here, so the screen is still loading
        // when it is captured.
        answer("slow", QJsonObject{}, 60000);
        // A 503 with a detail body, so the failed-load state can be captured.
        backend.on("GET", QStringLiteral("/api/bookshelf/summaries/hist/broken"),
                   Reply::json(QByteArray(R"({"detail":"Service unavailable"})"), 503));
        // The generate call is held back 60 s, so the screen stays in its generating state while
        // it is captured.
        Reply generating = Reply::json(QByteArray("{}"));
        generating.delayMs = 60000;
        backend.on("POST", QStringLiteral("/api/bookshelf/generate-summary"), generating);
    }
    // Clears the factory, so clients made after this test case no longer point at this object's
    // backend.
    void cleanupTestCase() { setClientFactoryForTesting({}); }

    void notesWithKeyTerms() {
        // settleNotes runs on the built screen and waits until the notes are shown at full height.
        gallery::render(
            QStringLiteral("notes-key-terms"), [] { return screen(QStringLiteral("terms")); }, 900, settleNotes);
    }

    void notesWithKeyConcepts() {
        gallery::render(
            QStringLiteral("notes-key-concepts"), [] { return screen(QStringLiteral("concepts")); }, 900,
            settleNotes);
    }

    void emptyWhileGenerating() {
        gallery::render(
            QStringLiteral("notes-generating"), [] { return screen(QStringLiteral("none")); }, 900,
            [](QWidget* stack) {
                DocumentDetailView* notes = notesOf(stack);
                // Generation starts only after the first load has finished and come back empty.
                // The picture then shows the generating state rather than the loading state.
                QTRY_VERIFY_WITH_TIMEOUT(notes->didLoad() && !notes->isLoading(), 20000);
                notes->startNotesGeneration();
                // Checked without waiting: the POST is held back 60 s, so the flag must already be
                // set by the call itself.
                QVERIFY(notes->isGenerating());
            });
    }

    void loadingAndFailed() {
        gallery::render(
            QStringLiteral("notes-loading"), [] { return screen(QStringLiteral("slow")); }, 900,
            [](QWidget* stack) { QTRY_VERIFY_WITH_TIMEOUT(notesOf(stack)->isLoading(), 20000); });
        gallery::render(
            QStringLiteral("notes-load-failed"), [] { return screen(QStringLiteral("broken")); }, 900,
            [](QWidget* stack) { QTRY_VERIFY_WITH_TIMEOUT(notesOf(stack)->errorMessage(), 20000); });
    }

    void courseForm() {
        // Three states, each in light and dark, give six form pictures. The empty state also saves
        // two window pictures.
        for (const QString& state :
             {QStringLiteral("empty"), QStringLiteral("error"), QStringLiteral("creating")}) {
            // The error state gets a 503 with a detail body. The other states get a 200 reply with
            // an empty JSON body.
            if (state == u"error")
                backend.on("POST", QStringLiteral("/api/class-info"),
                           Reply::json(QByteArray(R"({"detail":"Server busy"})"), 503));
            else
                backend.on("POST", QStringLiteral("/api/class-info"), Reply{200, "{}", {}, 60000});
            for (bool dark : {false, true}) {
                // The form lives in the pane of a "Library" shell window of 1000×700, built light
                // or dark.
                gallery::ShellHost window(QStringLiteral("Library"), dark, {1000, 700});
                auto* form = new ManualCourseFormView(window.pane, SessionScope::make(), {});
                // The form's palette is set to match the window's scheme, light or dark.
                form->setPalette(DesignKit::appPalette(dark));
                form->present();
                QTRY_VERIFY_WITH_TIMEOUT(form->isVisible(), 20000);
                // The empty state is captured untouched. The other two states fill in every field
                // and submit.
                if (state != u"empty") {
                    form->nameField()->setText(QStringLiteral("CHEM 110 — General Chemistry"));
                    form->codeField()->setText(QStringLiteral("CHEM110"));
                    form->topicsField()->setPlainText(
                        QStringLiteral("Atoms and molecules\nStoichiometry\nGases"));
                    form->create();
                    // Only the error state waits, for the 503 to be handled. The creating state is
                    // captured while its request is still outstanding.
                    if (state == u"error")
                        QTRY_VERIFY_WITH_TIMEOUT(form->errorMessage(), 20000);
                }
                // A short event-loop wait lets pending layout and paint events run before grab().
                QTest::qWait(50);
                const QString path = gallery::outputDir() +
                                     QStringLiteral("/course-form-%1-%2.png")
                                         .arg(state, dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QVERIFY(form->grab().toImage().save(path));
                // Only the empty state is also saved inside its window panel, once for light and
                // once for dark.
                if (state == u"empty")
                    QVERIFY(gallery::withPanel(&window, form)
                                .save(gallery::outputDir() +
                                      QStringLiteral("/course-form-window-%1.png")
                                          .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
                // Dismissed before the next pass; the ShellHost window ends with this loop
                // iteration.
                form->dismiss();
            }
        }
    }
};

QTEST_MAIN(NotesGalleryTest)
#include "tst_notesgallery.moc"
