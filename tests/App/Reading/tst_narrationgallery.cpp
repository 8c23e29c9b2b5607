// Pictures of the "Listen" screen (preparing, playing, finished, unavailable) and of the card that
// opens it, light and dark, under $KV_TEST_OUTPUT/gallery for a person to look at.
#include "../../DesignKit/Gallery.h"
#include "App/Core/SessionScope.h"
#include "App/Reading/DocumentNarrationCard.h"
#include "App/Reading/DocumentNarrationScreen.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "NarrationRig.h"

#include <QtTest>

using Phase = DocumentNarrationPlayer::Phase;

// A single rig serves every test; `init` resets it so that one test's answers and players do not
// leak into the next.
class NarrationGalleryTest : public QObject {
    Q_OBJECT
    narration::Rig rig;

    // The screen on a stack, once its player reached `until`, then `prepare`d.
    QWidget* screen(Phase::Kind until, const std::function<void(DocumentNarrationScreen*)>& prepare = {}) {
        // The navigation stack is the widget that gets rendered, and it is given a fixed 640×600
        // size so every picture has the same frame.
        auto* stack = new DesignKit::NavigationStack(new QWidget);
        stack->setFixedSize(640, 600);
        // The title is long, so the picture shows how the screen lays out a heading that does not
        // fit on one line.
        auto* s = new DocumentNarrationScreen(
            QStringLiteral("doc-1"),
            QStringLiteral(
                "The Cell Membrane and the many ways molecules cross it: diffusion, osmosis and active "
                "transport across the lipid bilayer"),
            new DocumentNarrationPlayer(SessionScope::make()));
        stack->push(s);
        // Starting the narration triggers the submit request that the rig answers.
        s->startNarration();
        // For the loading picture there is no wait, so the screen is captured while the submit is
        // still unanswered.
        if (until != Phase::loading)
            QTest::qWaitFor([&] { return s->player()->phase().kind == until; }, 20000);
        // `prepare` runs only after the phase was reached, so it can act on a playing player.
        if (prepare)
            prepare(s);
        return stack;
    }

private slots:
    void initTestCase() {
        narration::Rig::setUpOnce();
        // Reduced motion is forced on so animations cannot leave each picture in a different
        // frame.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }
    void cleanupTestCase() { narration::Rig::tearDownOnce(); }
    void init() { rig.reset(); }

    void preparing() {
        rig.answerSubmit(rig.playlist(4), 200, 60000);
        const auto images = gallery::render(
            QStringLiteral("narration-preparing"), [&] { return screen(Phase::loading); }, 700);
        // Two images are expected, one light and one dark.
        QCOMPARE(images.size(), 2);
    }

    void playing() {
        rig.answerSubmit(rig.playlist(4));
        const auto images = gallery::render(
            QStringLiteral("narration-playing"),
            [&] {
                return screen(Phase::playing, [this](DocumentNarrationScreen* s) {
                    // The speed is set to 1.25× so the speed control in the picture shows a value
                    // other than the default.
                    s->player()->setSpeed(StudyKit::PlaybackSpeed::x125);
                    // Finishing the first item moves playback to index 1, and the wait makes sure
                    // the screen has caught up before the time is set.
                    rig.player()->finishCurrent();
                    QTRY_COMPARE_WITH_TIMEOUT(s->player()->currentIndex(), 1, 20000);
                    rig.player()->duration = 10;
                    rig.player()->time = 4;
                    // With a duration of 10 and a time of 4, the tick makes the progress show 4 of
                    // 10.
                    rig.player()->tick();
                });
            },
            700);
        QCOMPARE(images.size(), 2);
    }

    void finished() {
        rig.answerSubmit(rig.playlist(2));
        const auto images = gallery::render(
            QStringLiteral("narration-finished"),
            [&] {
                return screen(Phase::playing, [this](DocumentNarrationScreen* s) {
                    rig.player()->finishCurrent();
                    // The playlist has two items, so finishing both ends the narration and the
                    // player reaches the finished phase.
                    rig.player()->finishCurrent();
                    QTRY_COMPARE_WITH_TIMEOUT(s->player()->phase().kind, Phase::finished, 20000);
                });
            },
            700);
        QCOMPARE(images.size(), 2);
    }

    void unavailable() {
        // A 404 answer to the submit leaves the player in the failed phase, which the screen shows
        // as unavailable.
        rig.answerSubmit(QJsonObject{{"detail", "not found"}}, 404);
        const auto images = gallery::render(
            QStringLiteral("narration-unavailable"), [&] { return screen(Phase::failed); }, 700);
        QCOMPARE(images.size(), 2);
    }

    void card() {
        NetworkKit::DocumentItem document;
        document.id = QStringLiteral("d1");
        const auto images = gallery::render(QStringLiteral("narration-card"), [&] {
            auto* page = new QWidget;
            auto* l = new QVBoxLayout(page);
            l->addWidget(new DocumentNarrationCard(SessionScope::make(), document));
            // The second card takes focus, so the picture shows a focused card next to an
            // unfocused one.
            auto* focused = new DocumentNarrationCard(SessionScope::make(), document);
            l->addWidget(focused);
            focused->setFocus();
            return page;
        });
        QCOMPARE(images.size(), 2);
    }
};

QTEST_MAIN(NarrationGalleryTest)
#include "tst_narrationgallery.moc"
