// The setup form against a fake backend, offscreen: the course list and its failure, every way a
// deck load ends (a session, a message, a vocabulary build), and bad answers.
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardSetupView.h"
#include "DesignKit/InlineErrorView.h"
#include "FlashcardTestSupport.h"
#include "support/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;
using Mode = FlashcardSetupView::DeckMode;
using namespace flashcardtest;

namespace {
// The three fake endpoints the deck loads use. The due and all-cards paths share a prefix, so each
// route names its full path.
const QString kBootstrap = QStringLiteral("/api/bootstrap");
const QString kDue = QStringLiteral("/api/study-content/flashcards/due");
const QString kAll = QStringLiteral("/api/study-content/flashcards");
// The per-course vocabulary path. Concatenating an empty id yields "/api/courses//vocabulary", the
// case the blank-id rows exercise.
QString vocabPath(const QString& id) {
    return "/api/courses/" + id + "/vocabulary";
}
QString generatePath(const QString& id) {
    return "/api/courses/" + id + "/vocabulary/generate";
}

// Three courses cover the naming cases. c1 has a name and document d1. c2 has no name, so the
// picker shows "Untitled course". The third has a blank id, and the form still keeps it:
// startsWithCoursesAndDefaults counts 3.
QByteArray bootstrap() {
    return json(QJsonObject{
        {"courses",
         QJsonArray{QJsonObject{{"course_id", "c1"}, {"course_name", "BIO 101"}, {"document_id", "d1"}},
                    QJsonObject{{"course_id", "c2"}},
                    QJsonObject{{"course_id", ""}, {"course_name", "Blank id"}}}},
        {"documents", QJsonArray{}}});
}

// Wraps cards the way a listing answer looks, with count and total both set to the number of cards
// given.
QByteArray cardList(const QJsonArray& cards) {
    return json(QJsonObject{{"flashcards", cards}, {"count", cards.size()}, {"total", cards.size()}});
}

// One canned backend answer for a loadDeck row. It is registered with FakeBackend::on before the
// form is built.
struct Route {
    QByteArray method;
    QString path;
    int status;
    QByteArray body;
};
} // namespace
// Needed so QList<Route> can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Route)

class FlashcardSetupTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;

    // Records calls to the form's session-start callback, so a test can check whether a session
    // began and with what. It must outlive the view, since the callback captures it by reference.
    struct Started {
        int count = 0;
        QString title;
        QList<NetworkKit::Flashcard> cards;
        bool reviewable = false;
    };

    // A form on screen with its course list loaded.
    std::unique_ptr<FlashcardSetupView> shownForm(Started& started) {
        // The callback copies its title, cards and reviewable flag into started and bumps count. A
        // count above 1 would show a second session start.
        auto view = std::make_unique<FlashcardSetupView>(
            SessionScope::make(), [&started](QString t, QList<NetworkKit::Flashcard> c, bool r) {
                ++started.count;
                started.title = t;
                started.cards = c;
                started.reviewable = r;
            });
        view->resize(700, 800);
        view->show();
        // QTRY_VERIFY expands to a bare return on failure, which cannot compile in a function
        // returning unique_ptr, so it runs inside a void lambda. It waits until either the course
        // list arrives or an error message is set, so failing bootstrap tests return too.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!view->courses().isEmpty() || view->errorMessage(), 20000); }();
        return view;
    }

private slots:
    // Application-wide setup shared by the flashcard tests, done once before any test function.
    void initTestCase() { initApp(); }
    void init() {
        // Clears stored settings so the prompt switch starts from its default (checked) in every
        // test.
        QSettings().clear();
        // A fresh backend per test drops the routes and recorded requests of the previous test.
        // Bootstrap gets a default answer, and a test may register the path again to serve
        // something else, as noCourses does.
        backend = std::make_unique<FakeBackend>();
        pointClientsAt(*backend);
        backend->on("GET", kBootstrap, Reply::json(bootstrap()));
    }
    // Resets the client factory to an empty one so later code does not reach the destroyed
    // backend.
    void cleanupTestCase() { setClientFactoryForTesting({}); }

    void startsWithCoursesAndDefaults() {
        Started started;
        auto view = shownForm(started);
        QCOMPARE(view->courses().size(), 3);
        // The first course in the bootstrap answer is selected by default; the default mode is
        // due-first.
        QCOMPARE(view->selectedCourseId(), std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(view->deckMode(), Mode::dueFirst);
        QVERIFY(view->startButton()->isEnabled());
        QCOMPARE(view->startButton()->text(), QStringLiteral("Start studying"));
        // Due-first studies across all courses, so the course picker stays hidden until by-course
        // is chosen.
        QVERIFY(!view->coursePicker()->isVisible());
        QCOMPARE(view->deckFooter()->text(),
                 QStringLiteral("Shows cards due for review across all courses."));
        QVERIFY(view->promptSwitch()->isChecked());

        view->setDeckMode(Mode::byCourse);
        QVERIFY(view->coursePicker()->isVisible());
        // Index 1 is c2, which has no course_name.
        QCOMPARE(view->coursePicker()->itemText(1), QStringLiteral("Untitled course"));
        QCOMPARE(view->coursePicker()->currentText(), QStringLiteral("BIO 101"));
        // The switch writes the shared side-order setting.
        view->promptSwitch()->click();
        QCOMPARE(QSettings().value("flashcardPromptWithBack").toBool(), false);
        QCOMPARE(view->promptFooter()->text(),
                 QStringLiteral("You'll see the term first, then flip for the definition."));
    }

    void noCourses() {
        // Overrides the default bootstrap route with an empty course list.
        backend->on("GET", kBootstrap, Reply::json(QByteArray(R"({"courses":[],"documents":[]})")));
        FlashcardSetupView view(SessionScope::make(), [](QString, QList<NetworkKit::Flashcard>, bool) {});
        view.show();
        // Waits for the bootstrap request itself, because with no courses and no error,
        // shownForm's wait condition would never become true.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kBootstrap).size(), 1, 20000);
        view.setDeckMode(Mode::byCourse);
        QTRY_VERIFY_WITH_TIMEOUT(view.noCoursesLabel()->isVisible(), 20000);
        QCOMPARE(view.noCoursesLabel()->text(), QStringLiteral("Add a course from Library in the sidebar first."));
        // By-course mode with no courses cannot start, but due-first does not need a course, so
        // switching back re-enables Start.
        QVERIFY(!view.startButton()->isEnabled());
        view.setDeckMode(Mode::dueFirst);
        QVERIFY(view.startButton()->isEnabled());
    }

    void courseListFailureAndRetry() {
        // The first bootstrap answer is a 500 and the second succeeds, so only the retry sees
        // courses.
        backend->onSequence("GET", kBootstrap,
                            {Reply::json(QByteArray("oops"), 500), Reply::json(bootstrap())});
        Started started;
        auto view = shownForm(started);
        // The message joins a prefix with the status code and the raw body "oops".
        QCOMPARE(view->errorMessage(),
                 std::optional<QString>(QStringLiteral("Couldn't load courses: Request failed (500). oops")));
        QVERIFY(view->errorView() && view->errorView()->retryButton());
        view->errorView()->retryButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(view->courses().size(), 3, 20000);
        // Retry reloads the list only; the message stays until the next deck load.
        QCOMPARE(backend->requestsTo(kBootstrap).size(), 2);
        QVERIFY(view->errorMessage());
        // Two requests in total means Retry sent only the second bootstrap call and no deck load.
        QCOMPARE(backend->requests().size(), 2);
    }

    void loadDeck_data() {
        // Mode is stored as an int and cast back in loadDeck. message is compared as a prefix.
        // offer is whether the form should offer a vocabulary build afterwards.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("course");
        QTest::addColumn<QList<Route>>("routes");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::addColumn<QString>("title");   // empty: no session
        QTest::addColumn<QStringList>("cardIds");
        QTest::addColumn<int>("generateRequests");
        QTest::addColumn<bool>("offer");

        // A vocabulary answer with no terms, shared by the rows that trigger a build.
        const QByteArray empty = vocabularyJson({});
        QTest::newRow("due, empty")
            << int(Mode::dueFirst) << "c1" << QList<Route>{{"GET", kDue, 200, cardList({})}}
            << "No cards due right now. Try “By course” or create flashcards on the web app."
            << "" << QStringList() << 0 << false;
        // Due cards keep the server's order: "z" before "a".
        QTest::newRow("due, in the server's order")
            << int(Mode::dueFirst) << "c1"
            << QList<Route>{{"GET", kDue, 200, cardList({cardJson("z"), cardJson("a")})}} << ""
            << "Due cards" << QStringList{"z", "a"} << 0 << false;
        // A review names its card by id: a repeated id is studied once, as its first card.
        QTest::newRow("due, a repeated id once")
            << int(Mode::dueFirst) << "c1"
            << QList<Route>{{"GET", kDue, 200, cardList({cardJson("z"), cardJson("a"), cardJson("z")})}} << ""
            << "Due cards" << QStringList{"z", "a"} << 0 << false;
        // The duplicate saved card "a" is dropped. The vocabulary term Cell then becomes a card
        // with id "vocab_Cell" after the saved cards.
        QTest::newRow("by course: a repeated saved card once")
            << int(Mode::byCourse) << "c1"
            << QList<Route>{{"GET", kAll, 200, cardList({cardJson("a", "c1"), cardJson("a", "c1")})},
                            {"GET", vocabPath("c1"), 200, vocabularyJson({"Cell"})}}
            << ""
            << "BIO 101" << QStringList{"a", "vocab_Cell"} << 0 << false;
        // A failed due load puts up the status and body; no vocabulary build is offered.
        QTest::newRow("due fails") << int(Mode::dueFirst) << "c1" << QList<Route>{{"GET", kDue, 500, "boom"}}
                                   << "Request failed (500). boom"
                                   << "" << QStringList() << 0 << false;
        // Course c1 owns document d1. Cards a to d name c1 or d1 in one of cardJson's two fields
        // and are kept. e (c2) and f (neither) are dropped. Terms become "vocab_" + term. Dup is
        // skipped because saved card vocab_Dup already has that id. Twin appears twice, since
        // terms are not deduplicated among themselves.
        QTest::newRow("by course: filter and merge")
            << int(Mode::byCourse) << "c1"
            << QList<Route>{{"GET", kAll, 200,
                             cardList({cardJson("a", "c1"), cardJson("b", "", "c1"), cardJson("c", "d1"),
                                       cardJson("d", "", "d1"), cardJson("e", "c2"), cardJson("f"),
                                       cardJson("vocab_Dup", "c1")})},
                            {"GET", vocabPath("c1"), 200, vocabularyJson({"Dup", "Twin", "Twin"})}}
            << ""
            << "BIO 101" << QStringList{"a", "b", "c", "d", "vocab_Dup", "vocab_Twin", "vocab_Twin"} << 0
            << false;
        // With no saved cards and a vocabulary 404, the load fails, yet a build is still offered.
        QTest::newRow("by course: vocabulary 404")
            << int(Mode::byCourse) << "c1"
            << QList<Route>{{"GET", kAll, 200, cardList({})}, {"GET", vocabPath("c1"), 404, "{}"}}
            << "Couldn't load this course's vocabulary: the server couldn't find it."
            << "" << QStringList() << 0 << true;
        // No saved cards and an empty vocabulary start one build (a POST to generate), reported as
        // information rather than failure.
        QTest::newRow("by course: empty vocabulary builds it")
            << int(Mode::byCourse) << "c1"
            << QList<Route>{{"GET", kAll, 200, cardList({})},
                            {"GET", vocabPath("c1"), 200, empty},
                            {"POST", generatePath("c1"), 200, R"({"status":"queued","job_id":"j1"})"}}
            << "No flashcards or vocabulary for this course yet. We've started preparing it — check back in "
               "a minute."
            << "" << QStringList() << 1 << true;
        // In by-course mode, an answer lacking the term list is treated like an empty vocabulary
        // and starts a build.
        QTest::newRow("by course: vocabulary without its list builds it")
            << int(Mode::byCourse) << "c1"
            << QList<Route>{{"GET", kAll, 200, cardList({})},
                            {"GET", vocabPath("c1"), 200, R"({"status":"ok"})"},
                            {"POST", generatePath("c1"), 200, "{}"}}
            << "No flashcards or vocabulary for this course yet. We've started preparing it — check back in "
               "a minute."
            << "" << QStringList() << 1 << true;
        // Saved cards alone are enough for a session; the vocabulary failure is then not reported.
        QTest::newRow("by course: saved cards, vocabulary fails")
            << int(Mode::byCourse) << "c1"
            << QList<Route>{{"GET", kAll, 200, cardList({cardJson("a", "c1")})},
                            {"GET", vocabPath("c1"), 500, "down"}}
            << ""
            << "BIO 101" << QStringList{"a"} << 0 << false;
        QTest::newRow("vocabulary: empty builds it")
            << int(Mode::vocabulary) << "c1"
            << QList<Route>{{"GET", vocabPath("c1"), 200, empty}, {"POST", generatePath("c1"), 200, "{}"}}
            << "No vocabulary for this course yet. We've started preparing it — check back in a minute."
            << "" << QStringList() << 1 << true;
        // A 429 from the build request gets its own message. The generate option stays offered, so
        // the error view carries no Retry.
        QTest::newRow("vocabulary: build answered 429")
            << int(Mode::vocabulary) << "c1"
            << QList<Route>{{"GET", vocabPath("c1"), 200, empty}, {"POST", generatePath("c1"), 429, "{}"}}
            << "We're already preparing a lot of content for you. Try again in a few minutes."
            << "" << QStringList() << 1 << true;
        // Terms keep their surrounding spaces in the card id. The title wraps the course name in
        // Unicode directional isolate marks (U+2068, U+2069) before " · Vocabulary".
        QTest::newRow("vocabulary: cards and title")
            << int(Mode::vocabulary) << "c2"
            << QList<Route>{{"GET", vocabPath("c2"), 200, vocabularyJson({" Cell ", "Osmosis"})}} << ""
            << "\u2068Untitled course\u2069 · Vocabulary" << QStringList{"vocab_ Cell ", "vocab_Osmosis"} << 0
            << false;
        // Unlike by-course mode, vocabulary mode reports a missing term list as a parse failure
        // and does not build.
        QTest::newRow("vocabulary: answer without its list")
            << int(Mode::vocabulary) << "c1"
            << QList<Route>{{"GET", vocabPath("c1"), 200, R"({"status":"ok"})"}}
            << "Couldn't read the server response:"
            << "" << QStringList() << 0 << false;
        // A selected id that is not in the course list makes loadDeck do nothing: no request,
        // message or session.
        QTest::newRow("stale selection") << int(Mode::byCourse) << "gone" << QList<Route>{} << ""
                                         << "" << QStringList() << 0 << false;
        // The blank id fails when the vocabulary path is built, not on the wire. By-course still
        // fetched all cards first and then offers a build.
        QTest::newRow("by course: blank course id")
            << int(Mode::byCourse) << "" << QList<Route>{{"GET", kAll, 200, cardList({})}}
            << "Couldn't load this course's vocabulary: invalid path segment"
            << "" << QStringList() << 0 << true;
        // In vocabulary mode the same path error surfaces as a failed request with status -1, and
        // no build is offered.
        QTest::newRow("vocabulary: blank course id")
            << int(Mode::vocabulary) << "" << QList<Route>{} << "Request failed (-1). invalid path segment"
            << "" << QStringList() << 0 << false;
    }
    void loadDeck() {
        QFETCH(int, mode);
        QFETCH(QString, course);
        QFETCH(QList<Route>, routes);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QStringList, cardIds);
        QFETCH(int, generateRequests);
        QFETCH(bool, offer);

        // Unregistered paths are simply not served. The stale-selection row registers none and
        // checks that nothing is requested.
        for (const Route& r : routes)
            backend->on(r.method, r.path, Reply::json(r.body, r.status));
        Started started;
        auto view = shownForm(started);
        view->setDeckMode(Mode(mode));
        view->setSelectedCourseId(course);
        // Forgets the bootstrap request so the checks below see only what loadDeck sent.
        backend->clearRequests();

        // Runs the load task through kvtest::runTask, and the checks below read its final state.
        kvtest::runTask([&] { return view->loadDeck(); });

        // After any outcome the form must be idle, with Start restored to its normal label.
        QVERIFY(!view->isLoading());
        QVERIFY(!view->isGeneratingVocab());
        QCOMPARE(view->startButton()->text(), QStringLiteral("Start studying"));
        if (message.isEmpty())
            QCOMPARE(view->errorMessage(), std::nullopt);
        else
            QVERIFY2(view->errorMessage() && view->errorMessage()->startsWith(message),
                     qPrintable(view->errorMessage().value_or("(none)")));
        // A message view exists exactly when a message is expected.
        QCOMPARE(view->messageView() != nullptr, !message.isEmpty());
        // Outcomes that are not failures read as information; a failure offers Retry only when
        // Retry repeats the load that failed (a failed vocabulary build keeps Generate instead).
        const bool information =
            message.startsWith(QStringLiteral("No cards due")) || message.contains(QStringLiteral("started preparing"));
        if (!message.isEmpty()) {
            // Informational outcomes ("No cards due", "started preparing") show no error view. For
            // real failures, Retry appears only when no build is offered; when one is, the
            // generate control takes its place.
            QCOMPARE(view->errorView() == nullptr, information);
            if (!information)
                QCOMPARE(view->errorView()->retryButton() != nullptr, !offer);
        }
        QCOMPARE(started.count, title.isEmpty() ? 0 : 1);
        if (!title.isEmpty()) {
            QCOMPARE(started.title, title);
            // Every session started here is reviewable.
            QVERIFY(started.reviewable);
            QStringList ids;
            for (const auto& c : started.cards)
                ids << c.id;
            QCOMPARE(ids, cardIds);
        }
        int generates = 0;
        // Each build request must carry an empty JSON object as its body.
        for (const auto& r : backend->requests())
            if (r.method == "POST") {
                ++generates;
                QCOMPARE(r.body, QByteArray("{}"));
            }
        QCOMPARE(generates, generateRequests);
        QCOMPARE(view->offerVocabGeneration(), offer);
        // The generation section's visibility follows offerVocabGeneration.
        QCOMPARE(view->generationSection()->isVisible(), offer);
        if (course == QLatin1String("gone"))
            QVERIFY(backend->requests().isEmpty());
    }

    void generateButtonStartsAnotherBuild() {
        backend->on("GET", vocabPath("c1"), Reply::json(vocabularyJson({})));
        // A 300 ms delay on the build answer keeps the form busy long enough to observe the
        // loading and "Starting…" states.
        Reply slow = Reply::json(QByteArray("{}"));
        slow.delayMs = 300;
        backend->on("POST", generatePath("c1"), slow);
        Started started;
        auto view = shownForm(started);
        view->setDeckMode(Mode::vocabulary);
        view->startButton()->click();
        // The click starts loading synchronously, so Start is already disabled and relabelled
        // right after it.
        QVERIFY(view->isLoading());
        QVERIFY(!view->startButton()->isEnabled());
        QCOMPARE(view->startButton()->text(), QStringLiteral("Loading…"));
        // The empty vocabulary then triggers the build, during which the generate button is
        // disabled.
        QTRY_VERIFY_WITH_TIMEOUT(view->isGeneratingVocab(), 20000);
        QVERIFY(!view->generateButton()->isEnabled());
        QCOMPARE(view->generateButton()->text(), QStringLiteral("Starting…"));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        // Once loading ends, the generate button is usable again for a manual build.
        QVERIFY(view->generateButton()->isEnabled());
        QCOMPARE(view->generateButton()->text(), QStringLiteral("Generate vocabulary"));
        view->generateButton()->click();
        // The manual click sends a second build request, and its outcome rewrites the same
        // information message.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(generatePath("c1")).size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isGeneratingVocab(), 20000);
        QCOMPARE(
            *view->errorMessage(),
            QStringLiteral(
                "No vocabulary for this course yet. We've started preparing it — check back in a minute."));
    }

    // A double-click on "Generate vocabulary" asks for one build, also when the backend has
    // answered the first click (and the button is enabled again) before the second press comes.
    void aDoubleClickAsksForOneBuild() {
        backend->on("GET", vocabPath("c1"), Reply::json(vocabularyJson({})));
        backend->on("POST", generatePath("c1"), Reply::json(QByteArray("{}")));
        Started started;
        auto view = shownForm(started);
        view->setDeckMode(Mode::vocabulary);
        view->startButton()->click();
        // Waits for the automatic build from the empty vocabulary to finish and the generate
        // button to appear.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && view->generateButton()->isVisible(), 20000);
        const qsizetype builds = backend->requestsTo(generatePath("c1")).size();
        QCOMPARE(builds, 1);
        QPushButton* target = view->generateButton();
        QVERIFY(target->isEnabled());
        // The lambda runs between the two presses of the double-click. It waits until the first
        // press's build has been answered and the button is enabled again, so the second press
        // meets an idle form.
        kvtest::doubleClickThroughWindow(target, [&] {
            // The first click's answers are in and the button is enabled again.
            QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(generatePath("c1")).size(), builds + 1, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && !view->isGeneratingVocab() && target->isEnabled(), 20000);
        });
        // A failing QTRY inside the lambda only returns from the lambda, so the test stops here
        // instead.
        QVERIFY(!QTest::currentTestFailed());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && !view->isGeneratingVocab(), 20000);
        // Flushes any event still queued from the second press, so a late second build would be
        // counted below.
        QCoreApplication::processEvents();
        QCOMPARE(backend->requestsTo(generatePath("c1")).size(), builds + 1);
        // No build path may start a session.
        QCOMPARE(started.count, 0);
        // Two separate clicks still ask twice.
        kvtest::clickThroughWindow(target);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(generatePath("c1")).size(), builds + 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && !view->isGeneratingVocab(), 20000);
        // No request may still be running when the test ends and the backend is destroyed.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
    }
};

// Creates the application and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(FlashcardSetupTest)
#include "tst_flashcardsetup.moc"
