// The Cards section rendered offscreen in the light and the dark palette (PNGs under
// $KV_TEST_OUTPUT/gallery): the setup form with a message and the build offer, a turned card with
// its grade bar, a hint, the synonyms panel, and the completion view.
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardSessionView.h"
#include "App/Flashcards/FlashcardSetupView.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/ReducedMotion.h"
#include "FlashcardTestSupport.h"

#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;
using NetworkKit::Flashcard;
using namespace flashcardtest;

// Each slot builds a fresh view inside gallery::render and checks it or the images returned.
// initTestCase installs one fake backend that every render uses, so its routes must be in place
// before any view is created.
class FlashcardsGalleryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBackend> backend;

    static void fixed(QWidget* w, QSize size) { w->setFixedSize(size); }

private slots:
    void initTestCase() {
        initApp();
        // Forced on for the whole run, before any view exists, so every view below is built with
        // the override already set.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        // Wipes stored settings so values saved by an earlier run cannot change what these views
        // show.
        QSettings().clear();
        backend = std::make_unique<FakeBackend>();
        // Clients made after this call talk to the fake backend; the routes below answer them.
        pointClientsAt(*backend);
        // Two courses: c1 with a name and c2 with none. The setup form waits for this list before
        // it loads a deck.
        backend->on("GET", "/api/bootstrap",
                    Reply::json(json(QJsonObject{
                        {"courses", QJsonArray{QJsonObject{{"course_id", "c1"},
                                                           {"course_name", "BIO 101 · Cell Biology"}},
                                               QJsonObject{{"course_id", "c2"}}}},
                        {"documents", QJsonArray{}}})));
        // Canned replies for the deck endpoints: a 404 for c1's vocabulary and an empty flashcard
        // list. setupForm expects loadDeck to finish with an error message against these.
        backend->on("GET", "/api/courses/c1/vocabulary", Reply::json(QByteArray("{}"), 404));
        backend->on("GET", "/api/study-content/flashcards",
                    Reply::json(QByteArray(R"({"flashcards":[],"count":0})")));
    }
    // Clears the client factory that pointClientsAt set up, before the backend it points at is
    // destroyed with the test object.
    void cleanupTestCase() { setClientFactoryForTesting({}); }

    void setupForm() {
        // The returned list holds one image per palette, so two are expected for light and dark.
        const auto images = gallery::render(
            QStringLiteral("flashcards-setup"),
            [] {
                auto* v =
                    new FlashcardSetupView(SessionScope::make(), [](QString, QList<Flashcard>, bool) {});
                v->setDeckMode(FlashcardSetupView::DeckMode::byCourse);
                return v;
            },
            640,
            [](QWidget* w) {
                auto* v = static_cast<FlashcardSetupView*>(w);
                // The course list arrives asynchronously from the bootstrap route; loading a deck
                // before it is filled would test a different state.
                QTRY_VERIFY_WITH_TIMEOUT(!v->courses().isEmpty(), 20000);
                // runTask drives loadDeck to completion, so errorMessage is settled when it is
                // checked.
                kvtest::runTask([v] { return v->loadDeck(); });
                QVERIFY(v->errorMessage());
            });
        QCOMPARE(images.size(), 2);
    }

    void turnedCardWithSynonyms() {
        // One card carries a synonym with an example sentence, two related terms and a hint, so
        // the turned, hint and wide renders all have content to draw.
        Flashcard c = card("vocab_Diffusion", "Diffusion",
                           "Net movement of particles from higher to lower concentration.");
        c.synonyms = QList<NetworkKit::SynonymItem>{
            {"spreading", {}, QStringLiteral("The dye's spreading showed diffusion at work."), {}}};
        c.relatedTerms = QStringList{"Osmosis", "Concentration gradient"};
        c.hint = QStringLiteral("Spreads out on its own");
        gallery::render(
            QStringLiteral("flashcards-session-turned"),
            [c] {
                // The same card twice gives the session a second card after the one on screen. The
                // width passed to render is 48 more than the fixed width (560 → 608), the same
                // margin as the other renders.
                auto* v = new FlashcardSessionView(SessionScope::make(), QStringLiteral("BIO 101"), {c, c},
                                                   true, [] {});
                v->setFixedSize(560, 820);
                return v;
            },
            608,
            [](QWidget* w) {
                auto* v = static_cast<FlashcardSessionView*>(w);
                v->flipCard();
                v->revealSynonyms();
                // Gives the view 250 ms after flipping and revealing before render captures it.
                QTest::qWait(250);
            });
        gallery::render(
            QStringLiteral("flashcards-session-hint"),
            [c] {
                auto* v = new FlashcardSessionView(SessionScope::make(), QStringLiteral("BIO 101"), {c}, true,
                                                   [] {});
                v->setFixedSize(560, 820);
                return v;
            },
            608,
            [](QWidget* w) {
                static_cast<FlashcardSessionView*>(w)->revealHint();
                QTest::qWait(250);
            });
        gallery::render(
            QStringLiteral("flashcards-session-wide"),
            [c] {
                auto* v = new FlashcardSessionView(SessionScope::make(), QStringLiteral("BIO 101"), {c}, true,
                                                   [] {});
                v->setFixedSize(900, 500);
                return v;
            },
            948, [](QWidget* w) { static_cast<FlashcardSessionView*>(w)->flipCard(); });
    }

    void completion() {
        gallery::render(
            QStringLiteral("flashcards-completion"),
            [] {
                // An empty card list opens the session directly on the completion view that this
                // render captures.
                auto* v = new FlashcardSessionView(SessionScope::make(), QStringLiteral("Due cards"), {},
                                                   true, [] {});
                v->setFixedSize(560, 600);
                return v;
            },
            608);
    }
};

QTEST_MAIN(FlashcardsGalleryTest)
#include "tst_flashcardsgallery.moc"
