// The "Listen" screen and the card that opens it, offscreen in a real navigation stack with the
// narration player against a loopback backend and fake queue players: one request however often
// it appears, silence when left while preparing, what each phase shows, and the card's push.
#include "App/Core/SessionScope.h"
#include "App/Reading/DocumentNarrationCard.h"
#include "App/Reading/DocumentNarrationScreen.h"
#include "App/Reading/PlaybackSpeedControl.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "NarrationRig.h"

#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QToolButton>
#include <QtTest>

using narration::kSubmit;
using Phase = DocumentNarrationPlayer::Phase;

namespace {
// Tests DocumentNarrationScreen and DocumentNarrationCard offscreen inside a real NavigationStack,
// with the narration player served by narration::Rig's loopback backend and fake queue players.
// open() builds a fresh stack and pushes a screen; showing the screen starts the load, and cleanup
// destroys the stack together with everything it holds. The tests cover several things: repeated
// show events still send one request, and hiding while preparing cancels the load without showing
// a failure. Each phase also sets its own controls, main button, header pulse and badge.
// visibleTexts gathers the non-empty text of every label inside root that is visible within root's
// window.
QStringList visibleTexts(const QWidget* root) {
    QStringList out;
    for (const QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root->window()) && !l->text().isEmpty())
            out.append(l->text());
    return out;
}
} // namespace

class DocumentNarrationScreenTest : public QObject {
    Q_OBJECT
    narration::Rig rig;
    // Held so each test's stack, and the screen and player it owns, live until cleanup resets it.
    std::unique_ptr<DesignKit::NavigationStack> stack;

    // The screen pushed on a shown stack (which shows it, and so starts the load).
    DocumentNarrationScreen* open(const QString& title = QStringLiteral("The Cell Membrane")) {
        // A new root widget is used each time, so earlier screens never stay on the stack.
        stack = std::make_unique<DesignKit::NavigationStack>(new QWidget);
        stack->resize(700, 620);
        stack->show();
        // The screen is given a new player built on a fresh session scope; once pushed, the stack
        // is responsible for deleting the screen.
        auto* screen = new DocumentNarrationScreen(QStringLiteral("doc-1"), title,
                                                   new DocumentNarrationPlayer(SessionScope::make()));
        stack->push(screen);
        return screen;
    }

private slots:
    void initTestCase() {
        narration::Rig::setUpOnce();
        // Reduced motion stays on for every test except while phases() turns it off to watch the
        // header pulse.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true); // pages land at once
    }
    void cleanupTestCase() {
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
        narration::Rig::tearDownOnce();
    }
    void init() { rig.reset(); }
    void cleanup() { stack.reset(); }

    void appearingAgainLoadsOnce() {
        rig.answerSubmit(rig.playlist(2));
        DocumentNarrationScreen* screen = open();
        QCOMPARE(screen->windowTitle(), QStringLiteral("Listen"));
        // Two extra show events after the stack's own show must not start a second load.
        QShowEvent again;
        QCoreApplication::sendEvent(screen, &again);
        QCoreApplication::sendEvent(screen, &again);
        QTRY_COMPARE_WITH_TIMEOUT(screen->player()->phase().kind, Phase::playing, 20000);
        // Leaves time for any duplicate submit to arrive before the request count is checked.
        QTest::qWait(50);
        QCOMPARE(rig.backend->requestsTo(kSubmit).size(), 1);
        QCOMPARE(screen->player()->documentTitle(),
                 std::optional<QString>(QStringLiteral("The Cell Membrane")));
    }

    void leavingWhilePreparingShowsNoFailure() {
        // The submit answer is delayed by 600 ms, so the screen can be hidden while the request is
        // still unanswered.
        rig.answerSubmit(rig.playlist(2), 200, 600);
        DocumentNarrationScreen* screen = open();
        QTRY_COMPARE_WITH_TIMEOUT(rig.backend->requestsTo(kSubmit).size(), 1, 20000);
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("Preparing narration…")));
        screen->hide();
        // Hiding cancels the load and clears the load task at once.
        QVERIFY(!screen->player()->loadTask());
        // Waits past the 600 ms delay: the late answer must neither fail the phase nor create a
        // queue player.
        QTest::qWait(900);
        QCOMPARE(screen->player()->phase().kind, Phase::loading);
        QVERIFY(!screen->findChild<DesignKit::EmptyStateView*>());
        QVERIFY(!rig.player());

        // Coming back loads again from the start.
        screen->show();
        QTRY_COMPARE_WITH_TIMEOUT(screen->player()->phase().kind, Phase::playing, 20000);
        QCOMPARE(rig.backend->requestsTo(kSubmit).size(), 2);
    }

    void segmentText_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::newRow("first of five") << 0 << 5 << "Segment 1 of 5";
        QTest::newRow("last of five") << 4 << 5 << "Segment 5 of 5";
        // An index past the end is clamped, so it reads as the last segment.
        QTest::newRow("index past the end") << 5 << 5 << "Segment 5 of 5";
    }
    void segmentText() {
        QFETCH(int, index);
        QFETCH(int, total);
        QFETCH(QString, text);
        QCOMPARE(DocumentNarrationScreen::segmentText(index, total), text);
    }

    // What each phase shows: the controls, the main button, the pulsing header and the badge.
    void phases() {
        rig.answerSubmit(rig.playlist(5));
        // Turns reduced motion off so that the header pulse can be observed; it is turned back on
        // at the end of this test.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(false);
        DocumentNarrationScreen* screen = open();
        // The badge is visible even before the load completes.
        QVERIFY(screen->badge()->isVisible());
        QVERIFY(!screen->isHeaderPulsing());
        QTRY_COMPARE_WITH_TIMEOUT(screen->player()->phase().kind, Phase::playing, 20000);

        auto* segment = screen->findChild<QLabel*>(QStringLiteral("segmentLabel"));
        QVERIFY(segment && segment->isVisible());
        QCOMPARE(segment->text(), QStringLiteral("Segment 1 of 5"));
        QVERIFY(screen->findChild<PlaybackSpeedControl*>()->isVisible());
        QVERIFY(screen->findChild<QProgressBar*>()->isVisible());
        QToolButton* button = screen->mainButton();
        QCOMPARE(screen->mainButtonSymbol(), QStringLiteral("pause.circle.fill"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Pause"));
        QCOMPARE(button->toolTip(), QStringLiteral("Pause"));
        QVERIFY(screen->isHeaderPulsing());
        QVERIFY(screen->badge()->isVisible());

        button->click();
        QCOMPARE(screen->player()->phase().kind, Phase::paused);
        QCOMPARE(screen->mainButtonSymbol(), QStringLiteral("play.circle.fill"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Play"));
        QVERIFY(!screen->isHeaderPulsing());

        button->click();
        QVERIFY(screen->isHeaderPulsing());
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        // Reduced motion stops the pulse even while playing, and turning it off again restores the
        // pulse.
        QVERIFY(!screen->isHeaderPulsing()); // still under reduced motion
        DesignKit::ReducedMotion::instance().setOverrideForTesting(false);
        QVERIFY(screen->isHeaderPulsing());

        // Finishing all five segments moves the screen to the finished phase.
        for (int i = 0; i < 5; ++i)
            rig.player()->finishCurrent();
        QTRY_COMPARE_WITH_TIMEOUT(screen->player()->phase().kind, Phase::finished, 20000);
        QCOMPARE(segment->text(), QStringLiteral("Segment 5 of 5"));
        // The progress bar is at 1000 once every segment has finished.
        QCOMPARE(screen->findChild<QProgressBar*>()->value(), 1000);
        QCOMPARE(screen->mainButtonSymbol(), QStringLiteral("arrow.counterclockwise.circle.fill"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Replay narration"));
        QCOMPARE(button->toolTip(), QStringLiteral("Replay narration"));
        QVERIFY(!screen->isHeaderPulsing());

        button->click(); // replays from the first segment
        QCOMPARE(screen->player()->phase().kind, Phase::playing);
        QCOMPARE(segment->text(), QStringLiteral("Segment 1 of 5"));
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }

    void failureShowsTheUnavailableView() {
        // A 503 on submit should surface as the service-unavailable message inside the screen's
        // empty state view.
        rig.answerSubmit(QJsonObject{{"detail", "boom"}}, 503);
        DocumentNarrationScreen* screen = open();
        QTRY_COMPARE_WITH_TIMEOUT(screen->player()->phase().kind, Phase::failed, 20000);
        auto* unavailable = screen->findChild<DesignKit::EmptyStateView*>();
        QVERIFY(unavailable && unavailable->isVisible());
        QCOMPARE(unavailable->title(), QStringLiteral("Narration unavailable"));
        QCOMPARE(unavailable->message(),
                 QStringLiteral(
                     "The narration service is temporarily unavailable. Please try again in a moment."));
        // On failure the main button is hidden, while the AI-voice badge stays visible with its
        // accessible name.
        QVERIFY(!screen->mainButton()->isVisible());
        QVERIFY(screen->badge()->isVisible());
        QCOMPARE(screen->badge()->accessibleName(), QStringLiteral("This audio uses an AI-generated voice"));
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("AI-generated voice")));
    }

    // Going back stops the narration and lets the desktop's controls go.
    void goingBackStops() {
        rig.answerSubmit(rig.playlist(2));
        DocumentNarrationScreen* screen = open();
        QTRY_COMPARE_WITH_TIMEOUT(screen->player()->phase().kind, Phase::playing, 20000);
        QPointer<kv::FakeAudioQueuePlayer> queue = rig.player();
        QVERIFY(rig.coordinator->source());
        // Popping the screen stops its player: the queue is destroyed and the coordinator and Now
        // Playing entry are cleared.
        QVERIFY(stack->pop());
        QVERIFY(!queue);
        QCOMPARE(rig.coordinator->source(), nullptr);
        QCOMPARE(rig.nowPlaying->nowPlayingInfo(), std::optional<kv::NowPlayingInfo>());
    }

    void cardPushesTheScreen_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click") << false;
        QTest::newRow("Return") << true;
    }
    void cardPushesTheScreen() {
        QFETCH(bool, byKey);
        // The document id contains a space; the route matches on the decoded path, and the raw
        // path checked below shows it is sent percent-encoded.
        rig.backend->on("POST", QStringLiteral("/api/tts/document/d 7"),
                        kvtest::Reply::json(QJsonDocument(rig.playlist(1))));
        NetworkKit::DocumentItem document;
        document.id = QStringLiteral("d 7");
        document.title = QStringLiteral("The Cell Membrane");
        auto* page = new QWidget;
        // The card is parented to the stack's root page, so activating it pushes onto that stack.
        auto* card = new DocumentNarrationCard(SessionScope::make(), document, page);
        stack = std::make_unique<DesignKit::NavigationStack>(page);
        stack->resize(600, 400);
        stack->show();
        QCOMPARE(card->accessibleName(), QStringLiteral("Listen to full document"));
        QCOMPARE(card->accessibleDescription(),
                 QStringLiteral("Plays the whole document aloud in a natural voice"));
        if (byKey) {
            card->setFocus();
            QTest::keyClick(card, Qt::Key_Return);
        } else {
            QTest::mouseClick(card, Qt::LeftButton);
        }
        // A click or a Return key press each push exactly one narration screen on top of the root
        // page.
        QCOMPARE(stack->depth(), 2);
        auto* screen = qobject_cast<DocumentNarrationScreen*>(stack->top());
        QVERIFY(screen);
        QCOMPARE(screen->documentId(), QStringLiteral("d 7"));
        QCOMPARE(screen->title(), QStringLiteral("The Cell Membrane"));
        QTRY_COMPARE_WITH_TIMEOUT(screen->player()->phase().kind, Phase::playing, 20000);
        const auto sent = rig.backend->requestsTo(QStringLiteral("/api/tts/document/d 7"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().rawPath, QByteArray("/api/tts/document/d%207"));
    }
};

QTEST_MAIN(DocumentNarrationScreenTest)
#include "tst_documentnarrationscreen.moc"
