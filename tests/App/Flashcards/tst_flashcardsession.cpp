// The study session offscreen: turning and side order, layouts, hints and read-aloud, reviews
// against a fake backend (body, path, failures, one review at a time, late answers), synonym
// generation, completion, the Cards section's phases and the vocabulary study sheet.
#include "App/Core/OrientationGate.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardCardView.h"
#include "App/Flashcards/FlashcardSessionView.h"
#include "App/Flashcards/FlashcardSetupView.h"
#include "App/Flashcards/FlashcardsView.h"
#include "App/Flashcards/VocabFlashcardStudySheet.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Sheet.h"
#include "FlashcardTestSupport.h"
#include "support/HeldKeyInput.h"
#include "support/WindowInput.h"

#include "StudyKit/EdgeSpeechController.h"
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStyleHints>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using DesignKit::HapticFeedback;
using DesignKit::HapticImpactStyle;
using DesignKit::HapticNotificationType;
using kvtest::FakeBackend;
using kvtest::Reply;
using NetworkKit::Flashcard;
using namespace flashcardtest;

namespace {
// This is the decoded endpoint path. The fake backend is registered and queried with it, while
// vocabularyIdGoesIntoThePathAsOneSegment checks the percent-encoded form the client puts on the
// wire through rawPath.
QString reviewPath(const QString& id) {
    return "/api/study-content/flashcards/" + id + "/review";
}
// Body of every successful review reply; the session advances once it gets it.
const QByteArray kReviewed = R"({"status":"reviewed"})";

// The back holds an "In context:" example, so whatever is shown, spoken or sent as the back of
// this card is "Cell division".
Flashcard mitosis() {
    Flashcard c = card("c1", "Mitosis", "Cell division In context: the cell splits");
    return c;
}

// A session in its own window, active, at `size`.
struct Shown {
    // The window owns the session through Qt parenting, so resetting it destroys the session and
    // whatever the session holds.
    std::unique_ptr<QWidget> window;
    FlashcardSessionView* session = nullptr;
    // Counts calls of the exit callback that show() hands to the session, which it runs after the
    // last grade or on Back.
    int exits = 0;
};
} // namespace

class FlashcardSessionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;

    // Each session gets a fresh scope and the title "Due cards". The exit lambda captures s by
    // reference, so the Shown must outlive its window, which holds because window is its own
    // member. The window is activated and waited for because the session's keyboard shortcuts only
    // fire in an active window.
    void show(Shown& s, QList<Flashcard> cards, QSize size = {520, 900}) {
        s.window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(s.window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The fourth argument, true, is the same in every session built in these tests.
        s.session = new FlashcardSessionView(SessionScope::make(), QStringLiteral("Due cards"),
                                             std::move(cards), true, [&s] { ++s.exits; });
        layout->addWidget(s.session);
        s.window->resize(size);
        s.window->show();
        QApplication::setActiveWindow(s.window.get());
        // QVERIFY here returns only from show(), so a window that never activates fails the test
        // but lets the calling slot go on running.
        QVERIFY(QTest::qWaitForWindowActive(s.window.get()));
    }

private slots:
    // Runs once before all tests. The key platform, the settings file, reduced motion and the
    // held-key watcher stay in force for every slot that follows.
    void initTestCase() {
        // Key events played here come as an X server sends them (support/HeldKeyInput.h).
        DesignKit::setKeyPlatformForTesting(DesignKit::KeyPlatform::x11);
        initApp();
        // Reduced motion is on by default; aBriskGradeAfterTurningIsSent is the only slot that
        // turns it off, and it puts it back on when it ends.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        DesignKit::installHeldKeyWatcher(); // as the app does at start
    }
    // Runs before each test. Clearing QSettings resets the stored side order
    // ("flashcardPromptWithBack"), so every session starts back first. A new backend with no
    // routes or recorded requests is created and the clients are pointed at its address.
    void init() {
        QSettings().clear();
        backend = std::make_unique<FakeBackend>();
        pointClientsAt(*backend);
    }
    // Resetting the factory keeps later code from building clients aimed at a backend that no
    // longer exists.
    void cleanupTestCase() { setClientFactoryForTesting({}); }

    // With the settings cleared the side order starts with the back, so the first side shown is
    // "Answer", holding the cut text rather than the whole back.
    void backFirstThenFlip() {
        FakeSpeech speech;
        HapticsRecorder haptics;
        Shown s;
        show(s, {mitosis(), card("vocab_Osmosis", "Osmosis", "Water crossing a membrane")});
        FlashcardSessionView* v = s.session;
        // Landscape is allowed while a session is on screen; the check after the window is reset
        // shows it is allowed no longer once the session is gone.
        QVERIFY(OrientationGate::allowsLandscape());
        QCOMPARE(v->progressLabel()->text(), QStringLiteral("1 / 2"));
        QCOMPARE(v->cardView()->sideLabel(), QStringLiteral("Answer"));
        QCOMPARE(v->cardView()->displayedText(), QStringLiteral("Cell division"));
        QCOMPARE(v->cardView()->accessibleName(), QStringLiteral("Answer side"));
        QVERIFY(v->captionLabel()->isVisible());
        QCOMPARE(v->captionLabel()->text(), QStringLiteral("Click the card or press Space to flip"));
        QVERIFY(!v->gradingBar()->isVisible());

        // A click on the card turns it with one light impact haptic and brings up the grade bar in
        // place of the caption.
        QTest::mouseClick(v->cardView(), Qt::LeftButton, {}, v->cardView()->rect().center());
        QCOMPARE(haptics.fired, QList<HapticFeedback>{HapticFeedback::impact(HapticImpactStyle::light)});
        QCOMPARE(v->cardView()->sideLabel(), QStringLiteral("Question"));
        QCOMPARE(v->cardView()->displayedText(), QStringLiteral("Mitosis"));
        QVERIFY(v->gradingBar()->isVisible());
        QVERIFY(!v->captionLabel()->isVisible());
        QCOMPARE(v->gradeButton(0)->accessibleName(), QStringLiteral("Rate this card as again"));

        // Space turns it back without a haptic, also while "Again" has the focus, and grades nothing.
        haptics.fired.clear();
        v->gradeButton(0)->setFocus();
        // Space is sent to the focused "Again" button, yet it turns the card back instead of
        // pressing the button, so no review goes out.
        QTest::keyClick(v->gradeButton(0), Qt::Key_Space);
        QVERIFY(!v->showBack());
        QVERIFY(haptics.fired.isEmpty());
        QVERIFY(!v->gradingBar()->isVisible());
        QTest::keyClick(v->cardView(), Qt::Key_Space);
        QVERIFY(v->showBack());
        // The short wait gives a stray review time to reach the fake backend before the backend is
        // checked for requests.
        QTest::qWait(50);
        QVERIFY(backend->requests().isEmpty());

        // The read-aloud buttons speak the cut sides, whichever side shows.
        QCOMPARE(v->readBackButton()->accessibleName(), QStringLiteral("Read answer aloud"));
        v->readBackButton()->click();
        QVERIFY(speech.last);
        // The back is read in its cut form even while the front shows, so the example after "In
        // context:" is never spoken.
        QCOMPARE(speech.last->spoken.last().text, QStringLiteral("Cell division"));
        v->readBothButton()->click();
        QCOMPARE(speech.last->spoken.last().text, QStringLiteral("Mitosis"));
        // Reading both sides speaks the front first and leaves the cut back waiting in the queue.
        QCOMPARE(v->speech()->queue(), QStringList{QStringLiteral("Cell division")});

        s.window.reset();
        // Resetting the window destroys the session, and the landscape permission goes with it.
        QVERIFY(!OrientationGate::allowsLandscape());
    }

    // The side-order button flips the order and starts the current card again on its new first
    // side, keeping the index, hiding the grade bar and storing the choice in settings.
    void sideOrderToggle() {
        Shown s;
        show(s, {mitosis()});
        FlashcardSessionView* v = s.session;
        v->flipCard();
        QVERIFY(v->gradingBar()->isVisible());
        QCOMPARE(v->sideOrderButton()->accessibleName(), QStringLiteral("Study term first"));
        v->sideOrderButton()->click();
        QVERIFY(!v->promptWithBack());
        QVERIFY(!v->showBack());
        QCOMPARE(v->cardView()->sideLabel(), QStringLiteral("Question"));
        QVERIFY(!v->gradingBar()->isVisible());
        QVERIFY(v->captionLabel()->isVisible());
        QCOMPARE(v->index(), 0);
        QCOMPARE(v->sideOrderButton()->accessibleName(), QStringLiteral("Study definition first"));
        // The choice is stored under "flashcardPromptWithBack"; init() clears it again before the
        // next test.
        QCOMPARE(QSettings().value("flashcardPromptWithBack").toBool(), false);
        // The next session starts with the term.
        FlashcardSessionView next(SessionScope::make(), QStringLiteral("Next"), {mitosis()}, true, [] {});
        QCOMPARE(next.sideLabel(), QStringLiteral("Question"));
    }

    // A 900 × 500 session is wide enough for the card-only layout, where the counter, the
    // read-aloud row, the caption and the hint slot all stay hidden, even though this card has a
    // hint.
    void wideShowsOnlyTheCard() {
        Flashcard hinted = mitosis();
        hinted.hint = QStringLiteral("Splits in two");
        Shown s;
        show(s, {hinted}, {900, 500});
        FlashcardSessionView* v = s.session;
        QVERIFY(v->isWideLayout());
        QVERIFY(v->cardView()->isVisible());
        // The static_casts give the initializer list a single element type, QWidget*.
        for (QWidget* w : {static_cast<QWidget*>(v->progressLabel()), v->readAloudRow(),
                           static_cast<QWidget*>(v->captionLabel()), v->hintSlot(), v->gradingBar()})
            QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
        v->flipCard();
        // In the card-only layout turning brings up the grade bar but still not the read-aloud
        // row.
        QVERIFY(v->gradingBar()->isVisible());
        QVERIFY(!v->readAloudRow()->isVisible());
        // Square is tall: everything comes back, state untouched.
        s.window->resize(700, 700);
        // The relayout after a resize runs through the event loop, so the check polls; the turned
        // state survives the change.
        QTRY_VERIFY_WITH_TIMEOUT(v->readAloudRow()->isVisible(), 20000);
        QVERIFY(v->showBack());
        QVERIFY(v->progressLabel()->isVisible());
    }

    // Desktop windows from the smallest the app allows keep the whole session: the counter, the
    // hint, the read-aloud row; nothing under the pointer moves when the grade bar appears; the
    // keys 1 to 4 grade a turned card.
    void desktopSizesKeepEverything_data() {
        QTest::addColumn<QSize>("size");
        // 1180 × 730 and 1000 × 650 are whole windows; the third row is the size the section's
        // pane gets, as its comment says.
        QTest::newRow("default window") << QSize(1180, 730);
        QTest::newRow("smallest window") << QSize(1000, 650);
        // The section's pane in the smallest window: 1000 × 700 less the sidebar and the bar.
        QTest::newRow("smallest window's section") << QSize(770, 648);
    }
    void desktopSizesKeepEverything() {
        QFETCH(QSize, size);
        backend->on("POST", reviewPath("c1"), Reply::json(kReviewed));
        Flashcard hinted = mitosis();
        hinted.hint = QStringLiteral("Splits in two");
        Shown s;
        show(s, {hinted, card("c2", "Meiosis", "Two divisions")}, size);
        FlashcardSessionView* v = s.session;
        // Posting layout requests is not enough; flushing them here makes positions and sizes
        // final before anything is measured.
        const auto settle = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); };
        settle();
        QVERIFY(!v->isWideLayout());
        for (QWidget* w : {static_cast<QWidget*>(v->progressLabel()), v->readAloudRow(),
                           static_cast<QWidget*>(v->captionLabel()), v->hintSlot()})
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
        QCOMPARE(v->progressLabel()->text(), QStringLiteral("1 / 2"));
        QCOMPARE(v->gradeButton(2)->toolTip(),
                 QStringLiteral("Schedules the card for the next normal interval. (key 3)"));

        // Maps a widget's top-left corner into window coordinates, so positions taken before and
        // after the flip can be compared.
        const auto where = [&](QWidget* w) { return w->mapTo(s.window.get(), QPoint()); };
        const QPoint readRow = where(v->readAloudRow());
        const QRect card = QRect(where(v->cardView()), v->cardView()->size());
        // Turning must not move the read-aloud row or the card by a single pixel, which shows the
        // grade bar takes space that was already set aside for it.
        v->flipCard();
        settle();
        QVERIFY(v->gradingBar()->isVisible());
        QCOMPARE(where(v->readAloudRow()), readRow);
        QCOMPARE(QRect(where(v->cardView()), v->cardView()->size()), card);
        // Every grade button whole, clear of the window's bottom edge.
        for (int q = 0; q < 4; ++q) {
            const int bottom = where(v->gradeButton(q)).y() + v->gradeButton(q)->height();
            // Each grade button must end at least 16 px above the window's bottom edge; the
            // failure message names the button and where it ends.
            QVERIFY2(bottom <= s.window->height() - 16,
                     qPrintable(QStringLiteral("%1 ends at %2 of %3")
                                    .arg(v->gradeButton(q)->text())
                                    .arg(bottom)
                                    .arg(s.window->height())));
        }

        // The key goes to the QWindow so it travels the same path as real input and reaches the
        // window's shortcuts. Key 3 is the third grade, sent as quality 2, since keys 1 to 4 map
        // to 0 to 3.
        QTest::keyClick(s.window->windowHandle(), Qt::Key_3);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(reviewPath("c1")).size(), 1, 20000);
        QCOMPARE(backend->requestsTo(reviewPath("c1")).first().json().object().value("quality").toInt(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(v->index(), 1, 20000);
        // After the review the session is on the second card's front, where grade keys do nothing,
        // so no review for c2 is sent.
        QTest::keyClick(s.window->windowHandle(), Qt::Key_1); // the front side shows: no grade
        QTest::qWait(50);
        QCOMPARE(backend->requestsTo(reviewPath("c2")).size(), 0);
    }

    // A held key acts once, however the window system sends its repeats: Space turns the card
    // once, a grade key sends one review; a new press after the release acts again.
    void aHeldKeyActsOnce_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("turns");
        QTest::addColumn<int>("reviews");
        // Appended to a held-key script, these two entries add a second, separate press and its
        // release after the held one.
        const QStringList again{"P 1200", "R 1300"};
        // A held Space turns the card once and sends nothing; a held 3 on a turned card sends one
        // review and turns nothing.
        QTest::newRow("Space held 1 s") << int(Qt::Key_Space) << kvtest::heldKeyScript(1000) << 1 << 0;
        QTest::newRow("Space held, released, pressed again")
            << int(Qt::Key_Space) << kvtest::heldKeyScript(1000) + again << 2 << 0;
        QTest::newRow("3 held 1 s on a turned card")
            << int(Qt::Key_3) << kvtest::heldKeyScript(1000) << 0 << 1;
    }
    void aHeldKeyActsOnce() {
        QFETCH(int, key);
        QFETCH(QStringList, script);
        QFETCH(int, turns);
        QFETCH(int, reviews);
        backend->on("POST", reviewPath("c1"), Reply::json(kReviewed));
        Shown s;
        show(s, {mitosis(), card("c2", "Meiosis", "Two divisions")});
        FlashcardSessionView* v = s.session;
        // The grade-key row needs a turned card, since grade keys do nothing while the front
        // shows.
        if (key != Qt::Key_Space)
            v->flipCard();
        int turned = 0;
        // Counts each activation of the flip shortcut, so repeats that reach the shortcut would be
        // counted as extra turns.
        connect(v->flipShortcut(), &QShortcut::activated, this, [&] { ++turned; });
        // The static start grows by a million for each data row, so the event timestamps of one
        // row always come after those of the rows before it.
        static quint64 start = 0;
        start += 1'000'000;
        // Each key is played with its own native key code, so the events match what an X server
        // sends.
        kvtest::playKeyScript(s.window->windowHandle(), key,
                              key == Qt::Key_Space ? kvtest::kSpaceKeyCode : kvtest::kDigit3KeyCode, start,
                              script);
        // Only the grade row waits for the review to finish; the Space rows send nothing and have
        // nothing to wait for.
        if (reviews) {
            QTRY_COMPARE_WITH_TIMEOUT(v->index(), 1, 20000);
            QVERIFY(!v->isSubmitting());
        }
        QCOMPARE(turned, turns);
        QCOMPARE(backend->requestsTo(reviewPath("c1")).size(), reviews);
        QCOMPARE(backend->requestsTo(reviewPath("c2")).size(), 0);
    }

    // The card-only layout of a short window still says when a review failed.
    void aFailedReviewShowsInTheCompactLayout() {
        // Every review of c1 fails with status 500 and the body "busy".
        backend->on("POST", reviewPath("c1"), Reply::json(QByteArray("busy"), 500));
        Shown s;
        // 900 × 420 gives the card-only layout, which the next line checks.
        show(s, {mitosis()}, {900, 420});
        FlashcardSessionView* v = s.session;
        QVERIFY(v->isWideLayout());
        v->flipCard();
        // rate(0) grades directly as "Again", without going through a button or a key.
        v->rate(0);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isSubmitting(), 20000);
        // The error view must exist and be visible even though this layout hides most of the
        // session's other widgets.
        QVERIFY(v->errorView() && v->errorView()->isVisible());
    }

    // A failed review's message moves no grade button: a second click where the first one was
    // grades the same again, in the tall and the card-only layouts.
    void aFailedReviewMovesNoGrade_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        // The rows cover the tall, the smallest-window and the card-only layouts, each with a
        // different grade where that matters.
        QTest::newRow("tall, Again") << QSize(520, 900) << 0;
        QTest::newRow("smallest window, Hard") << QSize(1000, 650) << 1;
        QTest::newRow("card only, Again") << QSize(900, 420) << 0;
        QTest::newRow("card only, Easy") << QSize(900, 420) << 3;
    }
    void aFailedReviewMovesNoGrade() {
        QFETCH(QSize, size);
        QFETCH(int, quality);
        // The first review fails and the second succeeds, so the second click both repeats the
        // grade and moves the session on.
        backend->onSequence("POST", reviewPath("c1"),
                            {Reply::json(QByteArray("busy"), 500), Reply::json(kReviewed)});
        Flashcard hinted = mitosis();
        hinted.hint = QStringLiteral("Splits in two");
        Shown s;
        show(s, {hinted, card("c2", "Meiosis", "Two divisions")}, size);
        FlashcardSessionView* v = s.session;
        // Layout requests and other events can post one another, so four rounds of flushing let
        // the layout come to rest before geometry is read.
        const auto settle = [] {
            for (int i = 0; i < 4; ++i) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
            }
        };
        // Window-relative rectangles of all four grade buttons, compared before and after the
        // error message appears.
        const auto grades = [&] {
            QList<QRect> out;
            for (int q = 0; q < 4; ++q)
                out << QRect(v->gradeButton(q)->mapTo(s.window.get(), QPoint()), v->gradeButton(q)->size());
            return out;
        };
        v->flipCard();
        settle();
        const QList<QRect> before = grades();
        // The point is taken once and reused, so the second click falls where the first one did
        // whatever has moved since.
        const QPoint at = kvtest::windowPoint(v->gradeButton(quality));

        // The click goes to the window, so hit-testing decides which widget gets it, as it would
        // for a real pointer.
        QTest::mouseClick(s.window->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(reviewPath("c1")).size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isSubmitting(), 20000);
        QVERIFY(v->errorView() && v->errorView()->isVisible());
        settle();
        // The error message must not have shifted or resized any grade button.
        QCOMPARE(grades(), before);
        // The message is on screen, clear of the grade bar.
        const QRect error(v->errorView()->mapTo(s.window.get(), QPoint()), v->errorView()->size());
        QVERIFY(s.window->rect().contains(error));
        // The message must lie inside the window and must not cover any part of the grade bar.
        QVERIFY(!error.intersects(QRect(v->gradingBar()->mapTo(s.window.get(), QPoint()), v->gradingBar()->size())));

        QTest::mouseClick(s.window->windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(reviewPath("c1")).size(), 2, 20000);
        for (const kvtest::RecordedRequest& sent : backend->requestsTo(reviewPath("c1")))
            QCOMPARE(sent.json().object().value("quality").toInt(), quality);
        QTRY_COMPARE_WITH_TIMEOUT(v->index(), 1, 20000);
    }

    // Turning the card with a click and grading it with another soon after, far from the first,
    // is two clicks, not a double-click: the grade acts and one review is sent.
    void aBriskGradeAfterTurningIsSent_data() {
        QTest::addColumn<bool>("motion");
        QTest::newRow("motion") << true;
        // One row runs with motion and one with reduced motion, since an animation could change
        // where the grade button is at the moment of the second click.
        QTest::newRow("reduced motion") << false;
    }
    void aBriskGradeAfterTurningIsSent() {
        QFETCH(bool, motion);
        // The override takes "reduced", the opposite of this row's flag; the scope guard sets it
        // back to reduced when the slot ends, pass or fail.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(!motion);
        const auto restore =
            qScopeGuard([] { DesignKit::ReducedMotion::instance().setOverrideForTesting(true); });
        // With a 400 ms interval, a second click 300 ms later falls inside the double-click time.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        backend->on("POST", reviewPath("c1"), Reply::json(kReviewed));
        Shown s;
        show(s, {mitosis(), card("c2", "Meiosis", "Two divisions")});
        FlashcardSessionView* v = s.session;
        QWindow* window = s.window->windowHandle();
        const QPoint cardAt = kvtest::windowPoint(v->cardView());

        QTest::mouseClick(window, Qt::LeftButton, {}, cardAt);
        // QTest moves its own clock on by one double-click interval after each click. Taking that
        // back makes the grade click really land 300 ms after the turn, inside the interval, so
        // the test covers the brisk case.
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        QVERIFY(v->gradingBar()->isVisible());
        // Flushing layout first makes the grade button's position final before it is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QPoint goodAt = kvtest::windowPoint(v->gradeButton(2));
        const qreal apart = QLineF(cardAt, goodAt).length(); // far beyond the double-click distance
        QVERIFY2(apart >= 500, qPrintable(QString::number(apart)));
        // The last argument is the 300 ms delay before this click.
        QTest::mouseClick(window, Qt::LeftButton, {}, goodAt, 300);

        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(reviewPath("c1")).size(), 1, 20000);
        QCOMPARE(backend->requestsTo(reviewPath("c1")).first().json().object().value("quality").toInt(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(v->index(), 1, 20000);
        QVERIFY(!v->isSubmitting());
        // Exactly one request in total: the second click did not also act as a double-click that
        // turns or grades again.
        QCOMPARE(backend->requests().size(), 1);
    }

    void hintReveal() {
        HapticsRecorder haptics;
        Flashcard c = card("fc2", "Which way does water move?", "Toward more solute.");
        c.hint = QStringLiteral("Water follows solute");
        c.hintSource = QStringLiteral("mnemonic");
        // The second card differs only in the case of its hint source; the test never moves on to
        // it.
        Flashcard plain = c;
        plain.hintSource = QStringLiteral("Mnemonic");
        Shown s;
        show(s, {c, plain});
        FlashcardSessionView* v = s.session;
        // The hint button is shown on the front of a card that has a hint.
        QVERIFY(v->hintButton()->isVisible());
        QCOMPARE(v->hintButton()->text(), QStringLiteral("Need a hint?"));
        v->hintButton()->click();
        // Opening the hint fires one selection haptic.
        QCOMPARE(haptics.fired, QList<HapticFeedback>{HapticFeedback::selection()});
        // The hint's parts are found by object name inside the hint slot, so renaming "hintText"
        // or "hintSource" breaks this lookup.
        auto* text = v->hintSlot()->findChild<QLabel*>("hintText");
        QVERIFY(text->isVisible());
        QCOMPARE(text->text(), QStringLiteral("Water follows solute"));
        QCOMPARE(text->accessibleName(), QStringLiteral("Hint: Water follows solute"));
        QVERIFY(v->hintSlot()->findChild<QWidget*>("hintSource")->isVisible());
        // Turning closes the hint slot.
        v->flipCard();
        QVERIFY(!v->hintSlot()->isVisible());
        QVERIFY(!v->showHint());
    }

    void reviewSendsTheCutTexts() {
        backend->on("POST", reviewPath("c1"), Reply::json(kReviewed));
        HapticsRecorder haptics;
        Shown s;
        show(s, {mitosis()});
        s.session->flipCard();
        // A grade button press fires a selection haptic, and the buttons are disabled at once
        // while the review is under way.
        s.session->gradeButton(2)->click();
        QCOMPARE(haptics.fired, QList<HapticFeedback>{HapticFeedback::selection()});
        QVERIFY(!s.session->gradeButton(0)->isEnabled());
        // Grading the only card ends the session through the exit callback.
        QTRY_COMPARE_WITH_TIMEOUT(s.exits, 1, 20000);
        const auto sent = backend->requestsTo(reviewPath("c1"));
        QCOMPARE(sent.size(), 1);
        // Exactly these three members (the codec writes object members in key order).
        QCOMPARE(sent.first().json().object(),
                 QJsonObject({{"quality", 2}, {"front", "Mitosis"}, {"back", "Cell division"}}));
        // The token comes from the test client factory's provider, which always returns "t".
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer t"));
        // The last card ends the session once; the completion view is not shown.
        QTest::qWait(50);
        QCOMPARE(s.exits, 1);
        QVERIFY(!s.session->completionView()->isVisible());
    }

    void vocabularyIdGoesIntoThePathAsOneSegment() {
        // The id holds a space, a slash and a question mark; the route is registered under the
        // decoded path.
        backend->on("POST", reviewPath("vocab_a b/c?"), Reply::json(kReviewed));
        Shown s;
        show(s, {card("vocab_a b/c?", "a b/c?", "odd"), mitosis()});
        s.session->flipCard();
        s.session->rate(3);
        QTRY_COMPARE_WITH_TIMEOUT(s.session->index(), 1, 20000);
        QCOMPARE(backend->requests().size(), 1);
        // On the wire the whole id is one path segment: the space is %20, the slash %2F and the
        // question mark %3F, so the slash adds no segment and the question mark starts no query.
        QCOMPARE(backend->requests().first().rawPath,
                 QByteArray("/api/study-content/flashcards/vocab_a%20b%2Fc%3F/review"));
        // The next card starts on its first side.
        QVERIFY(!s.session->showBack());
        QCOMPARE(s.session->progressLabel()->text(), QStringLiteral("2 / 2"));
        QVERIFY(!s.session->isSubmitting());
    }

    void failedReviewsKeepTheCard_data() {
        // status, body and the start of the message the session must show for that reply.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("500") << 500 << QByteArray("busy") << "Request failed (500). busy";
        // A 2xx reply whose body is an array and not an object is a decoding failure; the parser's
        // detail follows the text given here.
        QTest::newRow("2xx array") << 200 << QByteArray("[]") << "Couldn't read the server response: ";
        // A 401 gets its own message and no retry button, like the other two rows.
        QTest::newRow("401") << 401 << QByteArray("{}") << "Your sign-in had to be renewed. Try again.";
    }
    void failedReviewsKeepTheCard() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        backend->on("POST", reviewPath("c1"), Reply::json(body, status));
        Shown s;
        show(s, {mitosis(), card("c2", "Meiosis", "Two divisions")});
        FlashcardSessionView* v = s.session;
        v->flipCard();
        v->rate(0);
        QTRY_VERIFY_WITH_TIMEOUT(!v->isSubmitting(), 20000);
        // Only the start is compared, since the decoding row's message goes on with the parser's
        // own wording.
        QVERIFY(v->errorMessage() && v->errorMessage()->startsWith(message));
        // A failed review keeps the card: the same index, still turned, and the grades still
        // enabled.
        QCOMPARE(v->index(), 0);
        QVERIFY(v->showBack());
        QVERIFY(v->gradeButton(1)->isEnabled());
        auto* shown = qobject_cast<DesignKit::InlineErrorView*>(v->errorView());
        QVERIFY(shown && shown->isVisible());
        // The inline error offers no retry; grading again is the way to retry.
        QVERIFY(!shown->retryButton());
        // A failed review does not end the session, even on its only graded card.
        QCOMPARE(s.exits, 0);
        // The next grade clears the message when it starts.
        backend->on("POST", reviewPath("c1"), Reply::json(kReviewed));
        v->rate(2);
        // The message is cleared as soon as the new grade starts, before any reply has come back.
        QCOMPARE(v->errorMessage(), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(v->index(), 1, 20000);
    }

    void doubleGradeSendsOneReview() {
        Reply slow = Reply::json(kReviewed);
        // The 200 ms delay keeps the first review pending while the other grades arrive.
        slow.delayMs = 200;
        backend->on("POST", reviewPath("c1"), slow);
        backend->on("POST", reviewPath("c2"), slow);
        Shown s;
        show(s, {mitosis(), card("c2", "Meiosis", "Two divisions"), card("c3", "Third", "Card")});
        FlashcardSessionView* v = s.session;
        v->flipCard();
        // Two grades in one turn of the event loop.
        v->rate(2);
        v->rate(3);
        // A grade-button click during the pending review is ignored in the same way as the second
        // rate().
        v->gradeButton(1)->click();
        QTRY_COMPARE_WITH_TIMEOUT(v->index(), 1, 20000);
        // The wait runs past the reply delay, so a second review, had one been sent, would already
        // show on the backend.
        QTest::qWait(300);
        QCOMPARE(backend->requests().size(), 1);
        QCOMPARE(v->index(), 1);
        QVERIFY(!v->isSubmitting());
    }

    // Due cards with a repeated id, from the setup form to the last grade: the count is what is
    // studied, and each review names the card that was graded.
    void aRepeatedDueCardIsStudiedAndGradedOnce() {
        // A third due card reuses the id c1 with a different front.
        QJsonObject again = cardJson("c1");
        again.insert("front", "Second copy");
        // The setup view asks for bootstrap data before it enables Start; empty lists are enough
        // here.
        backend->on("GET", "/api/bootstrap", Reply::json(QByteArray(R"({"courses":[],"documents":[]})")));
        backend->on(
            "GET", "/api/study-content/flashcards/due",
            Reply::json(json(QJsonObject{{"flashcards", QJsonArray{cardJson("c1"), cardJson("c2"), again}},
                                         {"count", 3},
                                         {"total", 3}})));
        backend->on("POST", reviewPath("c1"), Reply::json(kReviewed));
        backend->on("POST", reviewPath("c2"), Reply::json(kReviewed));
        FlashcardsView cards(SessionScope::make());
        cards.resize(600, 900);
        cards.show();
        QTRY_VERIFY_WITH_TIMEOUT(cards.setupView()->startButton()->isEnabled(), 20000);
        cards.setupView()->startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(cards.phase(), FlashcardsView::Phase::studying, 20000);
        FlashcardSessionView* session = cards.sessionView();
        // The repeated id is studied once, so the counter reads 2; the first copy is the one kept,
        // as "Front of c1" in graded shows.
        QCOMPARE(session->progressLabel()->text(), QStringLiteral("1 / 2"));
        QStringList graded;
        for (int i = 0; i < 2; ++i) {
            // Each grade waits for the previous review to finish, since a grade made while one is
            // still pending is ignored.
            QTRY_VERIFY_WITH_TIMEOUT(!session->isSubmitting(), 20000);
            graded << session->currentCard()->front;
            session->flipCard();
            session->rate(2);
        }
        // After the last card the section goes back to its setup phase.
        QTRY_COMPARE_WITH_TIMEOUT(cards.phase(), FlashcardsView::Phase::setup, 20000);
        QCOMPARE(graded, (QStringList{"Front of c1", "Front of c2"}));
        QStringList reviews;
        // Only POSTs are reviews; the bootstrap and due-card GETs are left out.
        for (const auto& r : backend->requests())
            if (r.method == "POST")
                reviews << r.path + u' ' + r.json().object().value("front").toString();
        QCOMPARE(reviews,
                 (QStringList{reviewPath("c1") + " Front of c1", reviewPath("c2") + " Front of c2"}));
    }

    void lateAnswerReachesOnlyItsOwnSession() {
        Reply slow = Reply::json(kReviewed);
        // 400 ms keeps the first session's review pending through Exit and the start of a new
        // session.
        slow.delayMs = 400;
        backend->on("POST", reviewPath("c1"), slow);
        FlashcardsView cards(SessionScope::make());
        cards.resize(600, 900);
        backend->on("GET", "/api/bootstrap", Reply::json(QByteArray(R"({"courses":[],"documents":[]})")));
        cards.show();
        // startStudying begins a session directly, without the setup form, and sets the window
        // title to the deck title.
        cards.startStudying(QStringLiteral("Due cards"), {mitosis(), card("c2", "Meiosis", "Two")}, true);
        QCOMPARE(cards.windowTitle(), QStringLiteral("Due cards"));
        // A QPointer turns null when the first session is deleted, which the poll after the second
        // start waits for.
        QPointer<FlashcardSessionView> first = cards.sessionView();
        first->flipCard();
        first->rate(2);
        // Exiting while the review is still pending goes straight back to setup and puts back the
        // section's title.
        first->exitButton()->click();
        QCOMPARE(cards.phase(), FlashcardsView::Phase::setup);
        QCOMPARE(cards.windowTitle(), QStringLiteral("Flashcards"));
        cards.startStudying(QStringLiteral("Again"), {mitosis(), card("c2", "Meiosis", "Two")}, true);
        FlashcardSessionView* second = cards.sessionView();
        QVERIFY(second != first);
        // The old session is deleted before its review answer comes back.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(reviewPath("c1")).size(), 1, 20000);
        // 600 ms runs past the 400 ms reply, so the late answer has arrived by the time of the
        // checks that follow.
        QTest::qWait(600);
        QCOMPARE(cards.phase(), FlashcardsView::Phase::studying);
        QCOMPARE(cards.sessionView(), second);
        // The late answer does not advance, lock or put an error on the new session that started
        // on the same card.
        QCOMPARE(second->index(), 0);
        QVERIFY(!second->isSubmitting());
        QCOMPARE(second->errorMessage(), std::nullopt);
    }

    void synonymGeneration() {
        Flashcard vocab = card("vocab_Carrier protein", "Carrier protein", "Moves molecules");
        vocab.courseId = QStringLiteral("c1");
        // The enrichment path is built from the card's course id, c1.
        const QString path = QStringLiteral("/api/courses/c1/vocabulary/enrich-synonyms");
        // The first request fails and the second returns two terms that differ only in case; only
        // the exact "Carrier protein" carries synonyms and related terms.
        backend->onSequence(
            "POST", path,
            {Reply::json(QByteArray("nope"), 500),
             Reply::json(json(QJsonObject{
                 {"vocabulary",
                  QJsonArray{QJsonObject{{"term", "carrier protein"}, {"definition", "x"}},
                             QJsonObject{{"term", "Carrier protein"},
                                         {"definition", "x"},
                                         {"synonyms", QJsonArray{QJsonObject{
                                                          {"synonym", "transporter"},
                                                          {"example_sentence", "A glucose transporter."}}}},
                                         {"antonyms", QJsonArray{}},
                                         {"related_terms", QJsonArray{"Channel protein"}}}}}}))});
        HapticsRecorder haptics;
        Shown s;
        show(s, {vocab});
        FlashcardSessionView* v = s.session;
        v->flipCard();
        // The generate button shows on the back of a vocabulary card that has a course id.
        QVERIFY(v->generateSynonymsButton()->isVisible());
        QCOMPARE(v->generateSynonymsButton()->text(), QStringLiteral("Generate synonyms"));
        v->generateSynonymsButton()->click();
        QCOMPARE(haptics.fired, QList<HapticFeedback>{HapticFeedback::selection()});
        // While the request runs the button reads "Generating…" and is disabled, so it cannot
        // start a second one.
        QCOMPARE(v->generateSynonymsButton()->text(), QStringLiteral("Generating…"));
        QVERIFY(!v->generateSynonymsButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!v->isEnriching(), 20000);
        auto* error = v->synonymsSlot()->findChild<QLabel*>("enrichError");
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Couldn't generate synonyms. Please try again."));
        // After a failure the panel stays closed and the inline error asks the student to try
        // again.
        QVERIFY(!v->showSynonyms());

        v->generateSynonymsButton()->click();
        // The old error is hidden the moment the retry starts, not when its answer arrives.
        QVERIFY(!error->isVisible()); // cleared as soon as it starts
        QTRY_VERIFY_WITH_TIMEOUT(!v->isEnriching(), 20000);
        QVERIFY(v->showSynonyms());
        QVERIFY(v->synonymsPanel()->isVisible());
        QVERIFY(!v->generateSynonymsButton()->isVisible());
        QStringList texts;
        for (QLabel* l : v->synonymsPanel()->findChildren<QLabel*>())
            texts << l->text();
        QVERIFY(texts.contains("transporter"));
        QVERIFY(texts.contains("A glucose transporter."));
        QVERIFY(texts.contains("Related: Channel protein"));
        // Both returned terms are kept; the panel shows the exact-case match, the one with the
        // transporter synonym.
        QCOMPARE(v->generatedEnrichment().size(), 2);
        // The panel closes on the next turn and opens again through "Show synonyms".
        v->flipCard();
        // Turning twice brings the back again with the panel closed, and "Show synonyms" now takes
        // the generate button's place.
        v->flipCard();
        QVERIFY(!v->showSynonyms());
        QVERIFY(v->showSynonymsButton()->isVisible());
    }

    void emptyDeckShowsCompletion() {
        HapticsRecorder haptics;
        Shown s;
        // With no cards the session opens straight to the completion view, with no counter and no
        // card.
        show(s, {});
        FlashcardSessionView* v = s.session;
        QVERIFY(v->completionView()->isVisible());
        QVERIFY(!v->progressLabel()->isVisible());
        QVERIFY(!v->cardView()->isVisible());
        QVERIFY(v->doneRevealed());
        QCOMPARE(v->completionView()->findChild<QLabel*>("completionTitle")->text(),
                 QStringLiteral("All caught up"));
        // The success haptic is polled for, so it may come after the view appears.
        QTRY_COMPARE_WITH_TIMEOUT(haptics.fired,
                     QList<HapticFeedback>{HapticFeedback::notification(HapticNotificationType::success)}, 20000);
        // Space still works on the completion view; Back ends the session with a light impact.
        QTest::keyClick(s.window.get(), Qt::Key_Space);
        haptics.fired.clear();
        v->completionBackButton()->click();
        // Back fires one light impact and runs the exit callback once.
        QCOMPARE(haptics.fired, QList<HapticFeedback>{HapticFeedback::impact(HapticImpactStyle::light)});
        QCOMPARE(s.exits, 1);
    }

    void emptySideSpeaksNothing() {
        FakeSpeech speech;
        Shown s;
        // The back holds only an example, so after the cut it is empty and the back side shows no
        // text.
        show(s, {card("c1", "Front", "In context: only an example")});
        QCOMPARE(s.session->cardView()->displayedText(), QString());
        s.session->readBack();
        // The engine is still made, but nothing is handed to it to speak.
        QVERIFY(speech.last);
        QVERIFY(speech.last->spoken.isEmpty());
    }

    // Making a speech engine keeps the window busy for a moment: a session after another reuses
    // its engine, stopped and silent; sessions open at the same time each have one of their own.
    void sessionsShareOneSpeechEngine() {
        // Counts engines made and keeps weak pointers to them. keptLikeRealOnes asks for the
        // factory's engines to be kept and handed out again like real ones.
        struct CountingSpeech {
            int made = 0;
            QList<QPointer<kv::FakeSpeechSynthesizer>> engines;
            CountingSpeech() {
                kv::SpeechSynthesizer::setFactoryForTesting(
                    [this] {
                        ++made;
                        auto s = std::make_unique<kv::FakeSpeechSynthesizer>();
                        engines << s.get();
                        return s;
                    },
                    kv::SpeechSynthesizer::TestEngines::keptLikeRealOnes);
            }
            ~CountingSpeech() { kv::SpeechSynthesizer::setFactoryForTesting({}); }
        };
        auto speech = std::make_unique<CountingSpeech>();
        {
            Shown first;
            show(first, {mitosis()});
            first.session->readBack();
            QCOMPARE(speech->made, 1);
            QVERIFY(speech->engines.first()->isSpeaking());
        }
        QPointer<kv::FakeSpeechSynthesizer> engine = speech->engines.first();
        QVERIFY(engine);
        QVERIFY(!engine->isSpeaking());
        // The released engine lives on but has been told to stop, and that was its last call.
        QCOMPARE(engine->calls.last(), QStringLiteral("stop"));

        Shown second;
        show(second, {mitosis()});
        // The second session reuses the released engine instead of making a new one.
        QCOMPARE(speech->made, 1);
        second.session->readBack();
        QCOMPARE(engine->spoken.last().text, QStringLiteral("Cell division"));
        QVERIFY(second.session->speech()->isSpeaking());
        // finishCurrent ends the fake's current utterance, and the session then reports it is no
        // longer speaking.
        engine->finishCurrent();
        QVERIFY(!second.session->speech()->isSpeaking());

        Shown third;
        show(third, {mitosis()});
        // The second session still holds its engine, so the third, open at the same time, gets a
        // second engine.
        QCOMPARE(speech->made, 2);
        third.session->readBack();
        QCOMPARE(speech->engines.last()->spoken.size(), 1);
        // The third session speaks only on its own engine; the second's stays silent.
        QVERIFY(!second.session->speech()->isSpeaking());

        // Engines made before the factory changed are not handed out again.
        third.window.reset();
        second.window.reset();
        // Destroying CountingSpeech resets the factory, after which the kept engine is deleted, so
        // the weak pointer is null.
        speech.reset();
        QVERIFY(!engine);
    }

    void vocabularySheet() {
        // The sheet is presented over a real main window, which must be exposed before present()
        // runs.
        QMainWindow window;
        window.resize(1000, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A screen keeps the deck it presents and clears it when the sheet goes.
        std::optional<VocabFlashcardDeck> vocabDeck = VocabFlashcardDeck(
            QStringLiteral("The Cell Membrane") + QStringLiteral(" · Key terms"),
            {{QStringLiteral("Osmosis"), QStringLiteral("Water moving across a membrane")}});
        // Counts calls of the close callback, which must run exactly once for each sheet whether
        // it closes through Exit or is dismissed.
        int closed = 0;
        // The sheet goes away on its own after it closes, so a QPointer is used to see it go.
        QPointer<DesignKit::Sheet> sheet =
            VocabFlashcardStudySheet::present(&window, SessionScope::make(), *vocabDeck, [&] {
                ++closed;
                vocabDeck.reset();
            });
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), 20000);
        auto* content = qobject_cast<VocabFlashcardStudySheet*>(sheet->content());
        QVERIFY(content);
        // The deck title reaches both the session and the navigation stack's title label
        // unchanged.
        QCOMPARE(content->session()->courseTitle(), QStringLiteral("The Cell Membrane · Key terms"));
        QCOMPARE(content->stack()->titleLabel()->text(), QStringLiteral("The Cell Membrane · Key terms"));
        QVERIFY(content->session()->reviewable());
        // The card's id starts with "vocab_" and settings are cleared, so the first side shown is
        // "Definition".
        QCOMPARE(content->session()->sideLabel(), QStringLiteral("Definition"));
        QVERIFY(content->session()->exitButton()->isVisible());
        content->session()->exitButton()->click();
        // Exit runs the close callback at once, before the sheet is gone.
        QCOMPARE(closed, 1);
        QVERIFY(!vocabDeck);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 20000);

        // Dismissing the sheet (Escape) clears the deck as well, once.
        vocabDeck =
            VocabFlashcardDeck(QStringLiteral("Again · Key terms"), {{QStringLiteral("Cell"), QString()}});
        sheet = VocabFlashcardStudySheet::present(&window, SessionScope::make(), *vocabDeck, [&] {
            ++closed;
            vocabDeck.reset();
        });
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), 20000);
        // reject() dismisses the sheet, the same way Escape does.
        sheet->reject();
        QCOMPARE(closed, 2);
        QVERIFY(!vocabDeck);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 20000);
    }
};

// QTEST_MAIN creates the application and runs each slot; init and cleanup wrap every test, and
// initTestCase and cleanupTestCase wrap the whole run.
QTEST_MAIN(FlashcardSessionTest)
#include "tst_flashcardsession.moc"
