// The screen kit offscreen: the navigation stack (events, keys, titles, lookup, page tasks), the
// sheet (dismissal rules, stacks inside it, the cover), the refresh control, the segmented
// control's keyboard and accessibility, the search field, toasts and the destructive
// confirmation.
#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/Confirmation.h"
#include "DesignKit/ConfettiBurst.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/Scrim.h"
#include "DesignKit/SearchField.h"
#include "DesignKit/SegmentedControl.h"
#include "DesignKit/Sheet.h"
#include "DesignKit/SingleActivation.h"
#include "DesignKit/Toast.h"
#include "DesignKit/Tokens.h"
#include "Platform/Async.h"
#include "support/HeldKeyInput.h"
#include "support/PaintedPixels.h"
#include "support/SteppedAnimationTime.h"
#include "support/WindowInput.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QHBoxLayout>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyleHints>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace DesignKit;
using namespace std::chrono_literals;

namespace {

// A page that logs the show and hide events it gets.
class Page : public QWidget {
public:
    // Sets the window title from the name because the navigation bar's title label follows the top
    // page's window title. The layout is created here so tests can add widgets through
    // page->layout(). The log is not owned. Each test declares its log before its Window, so the
    // log outlives the pages the window deletes.
    Page(QString name, QStringList* log) : name(std::move(name)), log(log) {
        setWindowTitle(this->name);
        new QVBoxLayout(this);
    }
    QString name;
    QStringList* log;

protected:
    // Each entry reads "<name> shown" or "<name> hidden". The tests compare the order of these
    // entries, so a push must log the new page's show before the covered page's hide.
    void showEvent(QShowEvent*) override { log->append(name + QStringLiteral(" shown")); }
    void hideEvent(QHideEvent*) override { log->append(name + QStringLiteral(" hidden")); }
};

// A page that starts a long job on its own, as screens load on appearing.
class LoadingPage : public QWidget {
public:
    // The job starts as soon as the page is built and sleeps for a minute while watching its stop
    // token. The stop callback sets the shared flag once a stop is requested. The flag is shared
    // so the test can still read it after the page has been deleted.
    explicit LoadingPage(std::shared_ptr<bool> cancelled) {
        job.start([cancelled](std::stop_token st) -> QCoro::Task<> {
            std::stop_callback onStop(st, [cancelled] { *cancelled = true; });
            co_await kv::sleepFor(60s, st);
        });
    }
    // A member, so the job lives and ends with the page; poppedPageCancelsItsTasks expects the
    // stop to arrive only when the page is finally deleted.
    kv::TaskHandle job;
};

// A page that supplies its own toolbar items through the provider interface instead of having them
// set from outside. Each call returns a new unparented button named "provided"; the toolbar test
// finds it by that name inside the stack's toolbar slot.
class ProvidingPage : public QWidget, public NavigationToolbarProvider {
public:
    QList<QWidget*> toolbarItems() override {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("provided"));
        return {b};
    }
};

// A shown, active window holding `content`.
struct Window {
    // Owns the top-level window; destroying the Window deletes it and, through the layout, the
    // content it holds.
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    // Zero margins make the content fill the window exactly, which tests rely on when they compare
    // a page frame's geometry with the stack's rect or the scrim's geometry with the window rect.
    // The default size is 640 by 420.
    explicit Window(QWidget* content, QSize size = {640, 420}) {
        auto* l = new QVBoxLayout(widget.get());
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(content);
        widget->resize(size);
        widget->show();
        // Makes the window active so focus moves and key clicks reach it. Tests that send input
        // through the window handle still wait with qWaitForWindowActive before they start.
        QApplication::setActiveWindow(widget.get());
    }
};

// Pages and sheets are removed with deferred deletion. Sending the DeferredDelete events runs
// those deletions now, and processEvents then handles whatever the deletions posted. Tests check a
// QPointer before and after this call to prove that a deletion waits for the event loop instead of
// happening inside the call.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class TestScreenKit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests and sets up the process-wide state every test shares.
    void initTestCase() {
        // Key events played here come as an X server sends them (support/HeldKeyInput.h).
        DesignKit::setKeyPlatformForTesting(DesignKit::KeyPlatform::x11);
        // The Fusion style and the app palette make widget sizes and painted colours the same on
        // every machine; sheetDimsTheWindowBehindIt reads painted pixel colours.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(appPalette(false));
        installHeldKeyWatcher(); // as the app does at start
    }
    // Reduced motion is forced on before each test so pushes and pops finish at once. Tests that
    // need a visible slide turn it off themselves.
    void init() { ReducedMotion::instance().setOverrideForTesting(true); }
    // Drops the override and runs pending deletions so that widgets one test scheduled for
    // deletion never live on into the next test.
    void cleanup() {
        ReducedMotion::instance().setOverrideForTesting(std::nullopt);
        flushDeletes();
    }

    // --- NavigationStack ---------------------------------------------------------------------

    void pushPopAndPopToRootSendShowAndHideEvents() {
        // The log is declared before the Window, so it is still alive when the window's
        // destruction sends the pages their last events.
        QStringList log;
        auto* root = new Page(QStringLiteral("root"), &log);
        auto* stack = new NavigationStack(root);
        Window w(stack);
        // The spies are made after the stack, so only changes made by this test are counted.
        QSignalSpy depth(stack, &NavigationStack::depthChanged);
        QSignalSpy popped(stack, &NavigationStack::popped);
        // Showing the window already logged "root shown"; clearing the log leaves only what the
        // push causes.
        log.clear();

        // A QPointer turns null once the page is deleted, which is how the test proves the page is
        // deleted later and not inside pop().
        QPointer<Page> detail = new Page(QStringLiteral("detail"), &log);
        stack->push(detail);
        QCOMPARE(stack->depth(), 2);
        QCOMPARE(stack->top(), detail.data());
        QCOMPARE(stack->root(), root);
        // With reduced motion there is no slide, so the new page is shown and the root is hidden
        // within the push call itself.
        QCOMPARE(log, QStringList({"detail shown", "root hidden"}));
        QVERIFY(!root->isVisible());

        log.clear();
        QVERIFY(stack->pop());
        QCOMPARE(log, QStringList({"root shown", "detail hidden"}));
        QCOMPARE(stack->top(), root);
        QCOMPARE(popped.count(), 1);
        QVERIFY(detail); // deleted later, not inside the call
        flushDeletes();
        QVERIFY(detail.isNull());

        // Nothing to pop at the root.
        log.clear();
        // pop() at the root returns false and must send no show or hide events.
        QVERIFY(!stack->pop());
        QCOMPARE(stack->depth(), 1);
        QVERIFY(log.isEmpty());

        // popToRoot removes every page above the root; only the root is shown again.
        QPointer<Page> a = new Page(QStringLiteral("a"), &log);
        QPointer<Page> b = new Page(QStringLiteral("b"), &log);
        stack->push(a);
        stack->push(b);
        QCOMPARE(stack->depth(), 3);
        log.clear();
        // Pops both pages at once; "a" was already covered by "b", so it gets no new show, and
        // only "b" and the root get events.
        stack->popToRoot();
        QCOMPARE(stack->depth(), 1);
        QVERIFY(log.contains("root shown"));
        QVERIFY(log.contains("b hidden"));
        QVERIFY(!log.contains("a shown"));
        flushDeletes();
        QVERIFY(a.isNull() && b.isNull());
        // depthChanged fires once per change: the push to 2, the pop to 1, the pushes of a and b
        // to 2 and 3, and popToRoot to 1, which makes five. The refused pop at the root adds
        // nothing, and popToRoot counts once, not once per page.
        QCOMPARE(depth.count(), 5); // 2, 1, 2, 3, 1
    }

    void aPageBuiltInPlaceStartsInsideTheStack() {
        // Motion is on so the push slides, which the test needs in order to check a second push
        // made mid-slide.
        ReducedMotion::instance().setOverrideForTesting(false);
        QStringList log;
        auto* root = new Page(QStringLiteral("root"), &log);
        auto* stack = new NavigationStack(root);
        Window w(stack);
        log.clear();

        // The page is made with its final parent: inside the window, below the bar, never moved.
        QWidget* parentAtBirth = nullptr;
        bool insideAtBirth = false;
        Page* built = nullptr;
        // The builder form of push hands the builder the frame the page will live in. The builder
        // must parent its page there and return it, or return null to build nothing.
        stack->push([&](QWidget* parent) {
            parentAtBirth = parent;
            // Records, at the moment of the call, whether the frame is already inside the stack,
            // so the page is never created outside and moved in later.
            insideAtBirth = stack->isAncestorOf(parent);
            built = new Page(QStringLiteral("built"), &log);
            built->setParent(parent);
            return built;
        });
        QVERIFY(insideAtBirth);
        QCOMPARE(stack->top(), built);
        QCOMPARE(built->parentWidget(), parentAtBirth);
        QCOMPARE(stack->titleLabel()->text(), QStringLiteral("built"));
        QVERIFY(stack->backButton()->isVisible());
        QVERIFY(log.contains("built shown"));
        // The bar comes before the page in the focus order, as for a page pushed whole.
        QVERIFY(parentAtBirth->children().indexOf(stack->bar()) < parentAtBirth->children().indexOf(built));

        // A push asked for while it slides in finishes that slide, then builds its page on top.
        QVERIFY(stack->isAnimating());
        QWidget* late = nullptr;
        // The slide from the first push is still running; the stack must end it before it calls
        // this builder.
        stack->push([&](QWidget* parent) {
            late = new Page(QStringLiteral("late"), &log);
            late->setParent(parent);
            return late;
        });
        QVERIFY(late);
        QCOMPARE(stack->depth(), 3);
        QCOMPARE(stack->top(), late);
        // The first page's frame has jumped to its final place, covering the whole stack, before
        // the second page was built.
        QCOMPARE(built->parentWidget()->geometry(), stack->rect()); // the first slide ended in place

        // A builder that makes nothing leaves the stack as it was.
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 20000);
        // Counts the page frames, found by their object name, before the null builder runs. An
        // equal count afterwards shows that no empty frame was left behind.
        const int frames = int(stack->findChildren<QWidget*>(QStringLiteral("navigationPage")).size());
        stack->push([](QWidget*) -> QWidget* { return nullptr; });
        QCOMPARE(stack->depth(), 3);
        QCOMPARE(stack->top(), late);
        QCOMPARE(int(stack->findChildren<QWidget*>(QStringLiteral("navigationPage")).size()), frames);
    }

    void coveredPageHidesOnlyOnceTheSlideEnds() {
        ReducedMotion::instance().setOverrideForTesting(false);
        QStringList log;
        auto* root = new Page(QStringLiteral("root"), &log);
        auto* stack = new NavigationStack(root);
        Window w(stack);
        log.clear();
        auto* detail = new Page(QStringLiteral("detail"), &log);
        stack->push(detail);
        QVERIFY(stack->isAnimating());
        // During the slide the covered page stays visible, because it still shows beside the page
        // coming in.
        QVERIFY(root->isVisible());
        // Waits in real time, for up to 20 s, for the slide to end on its own.
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 20000);
        QVERIFY(!root->isVisible());
        // Once the slide ends, the pushed page's frame covers the whole stack.
        QCOMPARE(detail->parentWidget()->geometry(), stack->rect());

        // A pop during a slide finishes the slide first.
        stack->push(new Page(QStringLiteral("third"), &log));
        QVERIFY(stack->isAnimating());
        // The slide to "third" finishes first and this pop then removes "third", so the top is
        // detail again straight away.
        stack->pop();
        QCOMPARE(stack->top(), detail);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->isAnimating(), 20000);
        QVERIFY(detail->isVisible());
    }

    // Input while a page slides in, motion on and the slide held at a chosen point: only the
    // repeat of the click that started the slide is dropped. Keys reach the page sliding in (it
    // has the focus), a release reaches the widget that got its press, a later click acts, and a
    // push from code lands on top of the one still sliding.
    void inputDuringASlide_data() {
        // Each row's input string is a script that the if-chain in inputDuringASlide plays; the
        // other columns are the counts and text expected afterwards.
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("fieldFirst"); // what the page sliding in focuses
        QTest::addColumn<int>("opened");      // clicks on the root's "Open"
        QTest::addColumn<int>("acted");       // clicks on the new page's button
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("depth");
        // A click on Open pushes a page whose line edit takes the focus. "bio" typed mid-slide
        // lands in that field, and nothing on the new page is clicked.
        QTest::newRow("typing into the page sliding in") << "click Open, type" << true << 1 << 0 << "bio" << 2;
        // The second press of the double-click falls on the page sliding in and is dropped. Open
        // therefore counts once and the depth stays 2.
        QTest::newRow("typing after a double-click that opened it")
            << "double-click Open, type" << true << 1 << 0 << "bio" << 2;
        // The button comes first and holds the focus, so Space clicks it once even while the page
        // slides.
        QTest::newRow("Space on its focused button") << "click Open, Space" << false << 1 << 1 << "" << 2;
        // The page is pushed from code, so Open is never clicked. The press on Act comes 210 ms
        // into the slide and the release comes after the slide, and together they still make one
        // click.
        QTest::newRow("press 210 ms into a slide from code, release after it")
            << "push, press Act at 210 ms, end slide, release" << false << 0 << 1 << "" << 2;
        // Open takes the press before any slide starts. Its release arrives during the code push's
        // slide and still clicks Open, so two pages are pushed and the depth is 3.
        QTest::newRow("press before a slide from code, release during it")
            << "press Open, push, release" << false << 1 << 0 << "" << 3;
        // Two pushes from code while the first one slides both land, giving a depth of 3.
        QTest::newRow("two pushes at once") << "push, push" << false << 0 << 0 << "" << 3;
    }
    void inputDuringASlide() {
        QFETCH(QString, input);
        QFETCH(bool, fieldFirst);
        QFETCH(int, opened);
        QFETCH(int, acted);
        QFETCH(QString, typed);
        QFETCH(int, depth);
        ReducedMotion::instance().setOverrideForTesting(false);
        // A fixed 400 ms double-click interval keeps the rows' timings the same on every desktop.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        // The slide's progress is driven by time.advance below: 210 ms leaves it running and a
        // further 100 ms ends it, as the asserts in the rows check.
        kvtest::SteppedAnimationTime time;

        QStringList log;
        auto* root = new Page(QStringLiteral("root"), &log);
        auto* open = new QPushButton(QStringLiteral("Open"), root);
        root->layout()->addWidget(open);
        auto* stack = new NavigationStack(root);
        int openedCount = 0;
        int actedCount = 0;
        // Keeps a guard on every page made, so the end of the test can check that none was deleted
        // while it was still in the stack.
        QList<QPointer<QWidget>> made;
        QPointer<QLineEdit> field;
        QPointer<QPushButton> act;
        // fieldFirst decides whether the line edit or the button comes first in the page's layout;
        // the rows expect that widget to hold the focus once the page is pushed.
        const auto makePage = [&] {
            auto* page = new Page(QStringLiteral("detail"), &log);
            auto* f = new QLineEdit;
            auto* b = new QPushButton(QStringLiteral("Act"));
            page->layout()->addWidget(fieldFirst ? static_cast<QWidget*>(f) : b);
            page->layout()->addWidget(fieldFirst ? static_cast<QWidget*>(b) : f);
            // The count is captured by reference, and the page is the connection's context, so the
            // connection ends when the page is deleted.
            connect(b, &QPushButton::clicked, page, [&] { ++actedCount; });
            // Always points at the most recently made page's widgets; with two pushes they are the
            // second page's.
            field = f;
            act = b;
            made.append(page);
            return page;
        };
        // Clicking Open counts the click and pushes a fresh page, and the stack is the
        // connection's context.
        connect(open, &QPushButton::clicked, stack, [&] {
            ++openedCount;
            stack->push(makePage());
        });
        Window w(stack);
        // Key clicks are sent to the window and reach the focus widget, so the window must be
        // active before any input is sent.
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        QWindow* window = w.widget->windowHandle();
        // Open starts with the focus, so a dropped press that still moved the focus would show up
        // in the focus checks.
        open->setFocus();
        // A point on Open in window coordinates, as the window-level QTest mouse calls need.
        const QPoint openAt = kvtest::windowPoint(open);
        // Asserts that the slide is still running, so the three letters are typed into a page that
        // is still moving.
        const auto type = [&] {
            QVERIFY(stack->isAnimating());
            for (const char c : {'b', 'i', 'o'})
                QTest::keyClick(window, c);
        };

        if (input == "click Open, type") {
            QTest::mouseClick(window, Qt::LeftButton, {}, openAt);
            type();
        } else if (input == "double-click Open, type") {
            QTest::mouseDClick(window, Qt::LeftButton, {}, openAt);
            type();
            QCOMPARE(QApplication::focusWidget(), field.data()); // the dropped press took no focus
        } else if (input == "click Open, Space") {
            QTest::mouseClick(window, Qt::LeftButton, {}, openAt);
            QVERIFY(stack->isAnimating());
            QCOMPARE(QApplication::focusWidget(), act.data());
            QTest::keyClick(window, Qt::Key_Space);
        } else if (input == "push, press Act at 210 ms, end slide, release") {
            stack->push(makePage());
            // Stops the slide partway, so the press below comes while the page is still moving.
            time.advance(210);
            QVERIFY(stack->isAnimating());
            const QPoint at = kvtest::windowPoint(act);
            // The point is where the moving frame has Act at that moment, so the press really
            // lands on it mid-slide.
            QVERIFY2(at.x() < w.widget->width(), "the button is in sight");
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            // 100 ms more ends the slide, so the release arrives after the slide with the press
            // made during it.
            time.advance(100);
            QVERIFY(!stack->isAnimating());
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        } else if (input == "press Open, push, release") {
            // Open takes the press before any slide exists; the push from code then starts a slide
            // before the release arrives.
            QTest::mousePress(window, Qt::LeftButton, {}, openAt);
            stack->push(makePage());
            QVERIFY(stack->isAnimating());
            QTest::mouseRelease(window, Qt::LeftButton, {}, openAt);
        } else if (input == "push, push") {
            stack->push(makePage());
            QVERIFY(stack->isAnimating());
            stack->push(makePage());
        } else {
            QFAIL("unknown input");
        }

        QCOMPARE(openedCount, opened);
        QCOMPARE(actedCount, acted);
        // The field is null only when no page was made; every row here makes at least one.
        QCOMPARE(field ? field->text() : QString(), typed);
        QCOMPARE(stack->depth(), depth);
        flushDeletes();
        for (const auto& page : made) // a page is never deleted behind its caller's back
            QVERIFY(page && stack->pages().contains(page.data()));
        // Lets any remaining slide end before the window and its pages are destroyed.
        time.advance(1000);
        QVERIFY(!stack->isAnimating());
    }

    // The repeat of the click that started a slide is dropped, forward and back: a double-click
    // opens one page, and a double-click on Back goes back once (the second press would land on
    // the Back of the page uncovered). Clicks after the double-click interval act again.
    void aDoubleClickDuringASlideActsOnce() {
        ReducedMotion::instance().setOverrideForTesting(false);
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        kvtest::SteppedAnimationTime time;
        QStringList log;
        auto* root = new Page(QStringLiteral("root"), &log);
        auto* open = new QPushButton(QStringLiteral("Open"), root);
        root->layout()->addWidget(open);
        auto* stack = new NavigationStack(root);
        int opened = 0;
        connect(open, &QPushButton::clicked, stack, [&] {
            ++opened;
            stack->push(new Page(QStringLiteral("detail"), &log));
        });
        Window w(stack);
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        QWindow* window = w.widget->windowHandle();

        // The first press and release click Open and push the page. The second press falls on the
        // page sliding in and must not reach anything, so Open counts once.
        QTest::mouseDClick(window, Qt::LeftButton, {}, kvtest::windowPoint(open));
        QCOMPARE(opened, 1);
        QCOMPARE(stack->depth(), 2);
        // A whole second is far longer than the slide, so the stack is at rest before the next
        // push.
        time.advance(1000);
        stack->push(new Page(QStringLiteral("third"), &log));
        time.advance(1000);
        QCOMPARE(stack->depth(), 3);

        const QPoint back = kvtest::windowPoint(stack->backButton());
        // The first click of the double-click pops to depth 2. The second press would land on the
        // uncovered page's Back and is dropped, so the depth stays 2 even after the slide has
        // ended.
        QTest::mouseDClick(window, Qt::LeftButton, {}, back);
        QVERIFY(stack->isAnimating());
        QCOMPARE(stack->depth(), 2);
        time.advance(1000);
        QCOMPARE(stack->depth(), 2);
        QTest::mouseClick(window, Qt::LeftButton, {}, back); // a click of its own
        QCOMPARE(stack->depth(), 1);
        time.advance(1000);
        // A click on Open long after the double-click is a click of its own, so Open's count rises
        // to 2.
        QTest::mouseClick(window, Qt::LeftButton, {}, kvtest::windowPoint(open));
        QCOMPARE(opened, 2);
    }

    // A double-click on a row that pushes a page, or on Back, acts once, whether the slide still
    // runs when the second press comes, has ended, or never ran (reduced motion): the second press
    // never reaches what now lies under the pointer. A click of its own after it acts.
    void aDoubleClickThatPushesOrPopsActsOnce_data() {
        QTest::addColumn<bool>("motion");
        QTest::addColumn<int>("gapMs");  // between the two presses
        QTest::addColumn<QString>("on"); // "row" or "Back"
        // 2 motion settings times 2 gaps times 2 targets make 8 rows. The name gives depth 1 for
        // the row, which sits on the root, and depth 3 for Back, which the test reaches by pushing
        // twice.
        for (const bool motion : {true, false}) {
            // Both gaps lie inside the 400 ms double-click interval. Whether the slide is still
            // running at the second press is worked out from the standard motion's duration in the
            // test.
            for (const int gap : {100, 330}) {
                for (const char* on : {"row", "Back"}) {
                    QTest::addRow("%s at depth %d, %d ms apart, %s", on, qstrcmp(on, "row") == 0 ? 1 : 3, gap,
                                  motion ? "motion" : "reduced motion")
                        << motion << gap << QString::fromLatin1(on);
                }
            }
        }
    }
    void aDoubleClickThatPushesOrPopsActsOnce() {
        QFETCH(bool, motion);
        QFETCH(int, gapMs);
        QFETCH(QString, on);
        // With motion off there is no slide at all, which covers the "never ran" case.
        ReducedMotion::instance().setOverrideForTesting(!motion);
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        kvtest::SteppedAnimationTime time;

        // Every page has one row at the same place; clicking it pushes the next page.
        QStringList log;
        QList<QPushButton*> rows;
        QList<int> clicks;
        NavigationStack* stack = nullptr;
        // A std::function, not a plain lambda, because the row's click handler calls makePage
        // again and a lambda cannot name itself. The handler reaches it through the by-reference
        // capture.
        const std::function<Page*()> makePage = [&] {
            // Every page puts one 160 px row at the right edge of its first line. Every row
            // therefore sits at the same window point, and the second press of a double-click
            // lands on the row of the page just pushed.
            auto* page = new Page(QStringLiteral("page %1").arg(rows.size()), &log);
            auto* line = new QHBoxLayout;
            line->addStretch(1);
            auto* row = new QPushButton(QStringLiteral("Row %1").arg(rows.size()));
            row->setFixedWidth(160);
            line->addWidget(row);
            static_cast<QVBoxLayout*>(page->layout())->addLayout(line);
            // The expanding spacer keeps the row at the top of the page instead of letting it
            // drift to the vertical middle.
            page->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
            const int index = int(rows.size());
            rows.append(row);
            clicks.append(0);
            // The index is captured by value, so each row counts into its own entry of clicks,
            // while stack and makePage are reached by reference.
            connect(row, &QPushButton::clicked, page, [&, index] {
                ++clicks[index];
                stack->push(makePage());
            });
            return page;
        };
        // The stack is assigned before any row can be clicked, since the handlers reach it through
        // the captured reference.
        stack = new NavigationStack(makePage());
        Window w(stack);
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        QWindow* window = w.widget->windowHandle();

        QPoint at;
        if (on == "row") {
            at = kvtest::windowPoint(rows.at(0));
        } else {
            // Two pushes bring the depth to 3, and the time step below ends their slides, so Back
            // is at rest before it is double-clicked.
            stack->push(makePage());
            stack->push(makePage());
            time.advance(1000);
            QCOMPARE(stack->depth(), 3);
            at = kvtest::windowPoint(stack->backButton());
        }
        // Clicks twice at the same point, gapMs apart. The callback runs between the clicks and
        // moves the animation clock by the same gap, so the slide and the pointer stay in step.
        kvtest::clickThenClickAt(window, at, at, gapMs, [&] { time.advance(gapMs); });
        // For example, with motion and a 100 ms gap the slide is still running at the second press
        // only if the standard duration is longer than 100 ms; with reduced motion nothing ever
        // slides.
        QCOMPARE(stack->isAnimating(), motion && gapMs < Motion::standard().durationMs());
        time.advance(1000);
        QVERIFY(!stack->isAnimating());

        // The second press fell on what the first one brought there, and did nothing.
        QWidget* under = w.widget->childAt(at);
        // The point now holds the pushed page's row (row case) or the uncovered page's Back (Back
        // case), and neither may have reacted.
        if (on == "row") {
            // Row 0 was clicked once and row 1, which lay under the second press, never; the list
            // has two entries because exactly one page was pushed.
            QCOMPARE(clicks, (QList<int>{1, 0}));
            QCOMPARE(stack->depth(), 2);
            QCOMPARE(under, rows.at(1));
        } else {
            QCOMPARE(stack->depth(), 2);
            QVERIFY(under == stack->backButton() || stack->backButton()->isAncestorOf(under));
        }
        // In both cases the top page is page 1: in the row case it was just pushed with its row
        // focused, and in the Back case the focus returns to its row when page 2 goes.
        QCOMPARE(QApplication::focusWidget(), rows.at(1)); // the dropped press took no focus

        // A click of its own acts.
        kvtest::clickThroughWindow(under);
        // A fresh click on the same widget acts: the row pushes a third page, and Back pops to the
        // root.
        QCOMPARE(stack->depth(), on == "row" ? 3 : 1);
        time.advance(1000);
    }

    // A press far from the last one is a click of its own: it acts, takes the focus, and what is
    // typed next lands there, also while the slide that the last click started still runs.
    void aClickElsewhereDuringASlideActs_data() {
        QTest::addColumn<bool>("motion");
        QTest::addColumn<int>("interval"); // the double-click interval
        // The third row keeps the slide running but stretches the double-click interval to 1 s, so
        // the second press lands well inside it.
        QTest::newRow("210 ms into the slide") << true << 400;
        QTest::newRow("210 ms later, reduced motion") << false << 400;
        QTest::newRow("1 s double-click interval, 210 ms into the slide") << true << 1000;
    }
    void aClickElsewhereDuringASlideActs() {
        QFETCH(bool, motion);
        QFETCH(int, interval);
        ReducedMotion::instance().setOverrideForTesting(!motion);
        QStyleHints* hints = QGuiApplication::styleHints();
        // Puts the interval back to 400 ms even if a failing check ends the test early.
        const auto restore = qScopeGuard([hints] { hints->setMouseDoubleClickInterval(400); });
        hints->setMouseDoubleClickInterval(interval);
        kvtest::SteppedAnimationTime time;

        QStringList log;
        auto* root = new Page(QStringLiteral("root"), &log);
        auto* open = new QPushButton(QStringLiteral("Open"));
        open->setFixedWidth(120);
        root->layout()->addWidget(open);
        auto* detail = new Page(QStringLiteral("detail"), &log);
        auto* first = new QPushButton(QStringLiteral("Act")); // takes the focus as the page comes in
        first->setFixedWidth(120);
        detail->layout()->addWidget(first);
        auto* line = new QHBoxLayout;
        line->addStretch(1);
        // The stretch pushes the search field to the far right of an 800 px window, far from Open
        // on the left.
        auto* search = new SearchField;
        search->setFixedWidth(200);
        line->addWidget(search);
        static_cast<QVBoxLayout*>(detail->layout())->addLayout(line);
        auto* stack = new NavigationStack(root);
        connect(open, &QPushButton::clicked, stack, [&] { stack->push(detail); });
        Window w(stack, {800, 420});
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        QWindow* window = w.widget->windowHandle();

        const QPoint openAt = kvtest::windowPoint(open);
        QTest::mouseClick(window, Qt::LeftButton, {}, openAt);
        // After a click, QTest moves its event clock a double-click interval ahead so that
        // separate clicks never pair up. Taking that back makes the next press come only its own
        // delay after this click, as a real quick second click would.
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        QCOMPARE(stack->top(), detail);
        // The page's button takes the focus as soon as the page is pushed, even while it slides
        // in.
        QCOMPARE(QApplication::focusWidget(), first);
        time.advance(210);
        QCOMPARE(stack->isAnimating(), motion);
        const QPoint searchAt = kvtest::windowPoint(search);
        // At least 500 px apart, which is far beyond the double-click distance, so this press has
        // to count as a click of its own.
        QVERIFY(QLineF(openAt, searchAt).length() >= 500);
        QVERIFY(w.widget->rect().contains(searchAt));
        // The second click comes 210 ms after the first, inside the double-click interval in every
        // row, yet it must still act and take the focus.
        QTest::mouseClick(window, Qt::LeftButton, {}, searchAt, 210);
        QCOMPARE(QApplication::focusWidget(), search);
        for (const char c : {'b', 'i', 'o'})
            QTest::keyClick(window, c);
        QCOMPARE(search->text(), QStringLiteral("bio"));
        // The press that went to the search field must leave the focused button unpressed.
        QCOMPARE(first->isDown(), false);
        time.advance(1000);
        // The click on the field neither pushed nor popped a page.
        QCOMPARE(stack->depth(), 2);
    }

    // Controls that appear when "Start" is clicked: "Stop" in its place and "Skip" far from it,
    // both guarded. Only the press that ends a double-click begun on "Start" (near it, within the
    // double-click interval, with no press between) is dropped; any other press acts.
    void onlyTheSecondPressOfADoubleClickIsDropped_data() {
        QTest::addColumn<int>("interval");   // the double-click interval
        QTest::addColumn<QString>("second"); // where the second press goes
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<int>("stopped");
        QTest::addColumn<int>("skipped");
        // Stop and Skip counts per row. A second press half the distance off, or 800 ms into a 1 s
        // interval, is still part of the double-click and is dropped. Four times the distance off,
        // a press in between, the pointer leaving and coming back, or 450 ms against a 400 ms
        // interval all make a click of their own.
        QTest::newRow("double-click") << 400 << "Stop" << 100 << 0 << 0;
        QTest::newRow("double-click, second press a little off") << 400 << "near Stop" << 330 << 0 << 0;
        QTest::newRow("second press beyond the double-click distance") << 400 << "off Stop" << 100 << 1 << 0;
        QTest::newRow("Skip 300 ms later, far away") << 400 << "Skip" << 300 << 0 << 1;
        QTest::newRow("a press elsewhere between") << 400 << "elsewhere, Stop" << 100 << 1 << 0;
        QTest::newRow("the pointer went away and back between") << 400 << "away and back, Stop" << 100 << 1 << 0;
        QTest::newRow("Stop after the interval") << 400 << "Stop" << 450 << 1 << 0;
        QTest::newRow("1 s interval, Skip at 800 ms") << 1000 << "Skip" << 800 << 0 << 1;
        QTest::newRow("1 s interval, double-click at 800 ms") << 1000 << "Stop" << 800 << 0 << 0;
    }
    void onlyTheSecondPressOfADoubleClickIsDropped() {
        QFETCH(int, interval);
        QFETCH(QString, second);
        QFETCH(int, gapMs);
        QFETCH(int, stopped);
        QFETCH(int, skipped);
        QStyleHints* hints = QGuiApplication::styleHints();
        const auto restore = qScopeGuard([hints] { hints->setMouseDoubleClickInterval(400); });
        hints->setMouseDoubleClickInterval(interval);
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        auto* start = new QPushButton(QStringLiteral("Start"));
        auto* stop = new QPushButton(QStringLiteral("Stop"));
        auto* skip = new QPushButton(QStringLiteral("Skip"));
        for (QPushButton* b : {start, stop, skip})
            b->setFixedWidth(120);
        row->addWidget(start);
        row->addWidget(stop);
        row->addStretch(1);
        row->addWidget(skip);
        stop->hide();
        skip->hide();
        // Marks Stop and Skip as controls that ignore the second press carried over from the click
        // that revealed them.
        ignoreCarriedClick(stop);
        ignoreCarriedClick(skip);
        int stopCount = 0;
        int skipCount = 0;
        // Start's click hides Start and shows Stop in its place and Skip at the far end, past the
        // stretch.
        connect(start, &QPushButton::clicked, box, [&] {
            start->hide();
            stop->show();
            skip->show();
        });
        connect(stop, &QPushButton::clicked, box, [&] { ++stopCount; });
        connect(skip, &QPushButton::clicked, box, [&] { ++skipCount; });
        Window w(box, {700, 80});
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        QWindow* window = w.widget->windowHandle();
        // Start's point, where Stop stands once Start is hidden.
        const QPoint at = kvtest::windowPoint(start);
        const int distance = hints->mouseDoubleClickDistance();

        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        // Undoes QTest's own gap after a click, so the second press comes just gapMs after the
        // first.
        QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
        // Runs the pending layout now, so Stop has moved into Start's place before the second
        // press is aimed at it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(stop->isVisible() && skip->isVisible());
        QPoint secondAt = at;
        int gap = gapMs;
        if (second == "near Stop") {
            // Half the double-click distance right and up, still within the distance, so the press
            // still pairs with the first.
            secondAt += QPoint(distance / 2, -distance / 2);
        } else if (second == "off Stop") {
            // Four times the distance, which is beyond it yet still on the 120 px wide Stop, so
            // the press is a new click.
            secondAt += QPoint(4 * distance, 0);
        } else if (second == "Skip") {
            secondAt = kvtest::windowPoint(skip);
            QVERIFY(QLineF(at, secondAt).length() >= 500);
        } else if (second == "elsewhere, Stop") {
            // A click elsewhere in the box halfway through the gap, with its own clock correction;
            // the remaining gap keeps the total at gapMs, for example 50 ms plus 50 ms for a 100
            // ms row.
            QTest::mouseClick(window, Qt::LeftButton, {}, kvtest::windowPoint(box, {350, 40}), gapMs / 2);
            QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
            gap = gapMs - gapMs / 2;
        } else if (second == "away and back, Stop") {
            // The pointer leaves and returns with no press in between, and that alone breaks the
            // pairing.
            QTest::mouseMove(window, kvtest::windowPoint(box, {350, 40}));
            QTest::mouseMove(window, at);
        }
        // Makes sure the second press hits the intended control, so a count of zero comes from the
        // guard and not from a miss.
        QCOMPARE(w.widget->childAt(secondAt), second == "Skip" ? skip : stop);
        QTest::mouseClick(window, Qt::LeftButton, {}, secondAt, gap);
        QCOMPARE(stopCount, stopped);
        QCOMPARE(skipCount, skipped);
    }

    void aDoubleClickActsOnce_data() {
        QTest::addColumn<bool>("once");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("interval"); // the desktop's double-click interval, ms
        QTest::addColumn<int>("clicked");
        // A plain QPushButton acts on both clicks of a double-click. With activateOncePerClick it
        // acts once unless the second click lands 20 px off, which is beyond the double-click
        // distance. Presses 3 px off inside the interval, including 800 ms into a 1 s interval,
        // count once.
        QTest::newRow("plain button") << false << "double-click" << 400 << 2;
        QTest::newRow("once per click") << true << "double-click" << 400 << 1;
        QTest::newRow("once per click, a click 300 ms later, off the first")
            << true << "click, click 20 px off 300 ms later" << 400 << 2;
        QTest::newRow("once per click, a click 200 ms later, 3 px off")
            << true << "click, click 3 px off 200 ms later" << 400 << 1;
        QTest::newRow("once per click, a click 330 ms later, 3 px off")
            << true << "click, click 3 px off 330 ms later" << 400 << 1;
        QTest::newRow("once per click, 1 s interval, a click 800 ms later, 3 px off")
            << true << "click, click 3 px off 800 ms later" << 1000 << 1;
        QTest::newRow("once per click, 1 s interval, a click 800 ms later, off the first")
            << true << "click, click 20 px off 800 ms later" << 1000 << 2;
    }
    void aDoubleClickActsOnce() {
        QFETCH(bool, once);
        QFETCH(QString, input);
        QFETCH(int, interval);
        QFETCH(int, clicked);
        // Saves the desktop's interval and puts it back afterwards, whatever the row set.
        const int before = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const auto restore =
            qScopeGuard([before] { QGuiApplication::styleHints()->setMouseDoubleClickInterval(before); });
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval);
        auto* button = new QPushButton(QStringLiteral("Add"));
        if (once)
            activateOncePerClick(button);
        int clicks = 0;
        connect(button, &QPushButton::clicked, button, [&] { ++clicks; });
        Window w(button);
        QVERIFY(QTest::qWaitForWindowExposed(w.widget.get()));
        // Plays the row's input against the button: a first click, then the second action the
        // string describes.
        kvtest::clickThenSecondAction(w.widget->windowHandle(), kvtest::windowPoint(button), input, button);
        QCOMPARE(clicks, clicked);
        kvtest::clickThroughWindow(button); // a later click still counts
        QCOMPARE(clicks, clicked + 1);
        kvtest::doubleClickThroughWindow(button); // and the next double-click is one again
        // Afterwards one more click adds 1, and a double-click adds 1 to a guarded button or 2 to
        // a plain one, which gives clicked + 2 or clicked + 3.
        QCOMPARE(clicks, clicked + (once ? 2 : 3));
    }

    // A control that appears under the pointer, or changes its role where it stands, ignores
    // the second press of the double-click that made it so; a click of its own and a key act.
    void aControlThatAppearsUnderThePointer_data() {
        // "unmarked" rows also use the show-in-place layout, but Stop is never marked with
        // ignoreCarriedClick, and they still expect the second press to be dropped.
        QTest::addColumn<QString>("guard"); // "shown", "role" or "none"
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("first"); // what the first control (or role) did
        QTest::addColumn<int>("second");
        QTest::newRow("shown in its place, double-click") << "shown" << "double-click" << 1 << 0;
        QTest::newRow("shown in its place, a later click") << "shown" << "click, click" << 1 << 1;
        QTest::newRow("shown in its place, Space at once") << "shown" << "click, Space" << 1 << 1;
        QTest::newRow("shown in its place, a click 300 ms later, off the first")
            << "shown" << "click, click 20 px off 300 ms later" << 1 << 1;
        QTest::newRow("new role in place, double-click") << "role" << "double-click" << 1 << 0;
        QTest::newRow("new role in place, a later click") << "role" << "click, click" << 1 << 1;
        QTest::newRow("new role in place, Space at once") << "role" << "click, Space" << 1 << 1;
        QTest::newRow("new role in place, a click 300 ms later, off the first")
            << "role" << "click, click 20 px off 300 ms later" << 1 << 1;
        // Whatever a press brings up is guarded, marked or not; plain Qt lets the press through.
        QTest::newRow("shown in its place, unmarked, double-click") << "unmarked" << "double-click" << 1 << 0;
        QTest::newRow("unmarked, a later click") << "unmarked" << "click, click" << 1 << 1;
        QTest::newRow("unmarked, Space at once") << "unmarked" << "click, Space" << 1 << 1;
        QTest::newRow("unmarked, a click 300 ms later, off the first")
            << "unmarked" << "click, click 20 px off 300 ms later" << 1 << 1;
        // With the guard turned off, the second press of the double-click clicks Stop, as in plain
        // Qt.
        QTest::newRow("plain Qt, double-click") << "none" << "double-click" << 1 << 1;
    }
    void aControlThatAppearsUnderThePointer() {
        QFETCH(QString, guard);
        QFETCH(QString, input);
        QFETCH(int, first);
        QFETCH(int, second);
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        // The guard is a global switch, so it is turned back on whatever the row did.
        const auto restore = qScopeGuard([] { setCarriedClickGuardEnabled(true); });
        // Only the "none" row runs without the guard.
        setCarriedClickGuardEnabled(guard != "none");
        auto* box = new QWidget;
        auto* row = new QHBoxLayout(box);
        auto* start = new QPushButton(QStringLiteral("Start"));
        auto* stop = new QPushButton(QStringLiteral("Stop"));
        row->addWidget(start);
        row->addWidget(stop);
        stop->hide();
        int firstCount = 0;
        int secondCount = 0;
        if (guard == "role") {
            // One button whose errand changes with its text.
            connect(start, &QPushButton::clicked, box, [&] {
                if (start->text() == QStringLiteral("Start")) {
                    ++firstCount;
                    setRoleText(start, QStringLiteral("Stop"));
                } else {
                    ++secondCount;
                }
            });
        } else {
            // "Stop" takes the place of "Start".
            if (guard == "shown")
                ignoreCarriedClick(stop);
            connect(start, &QPushButton::clicked, box, [&] {
                ++firstCount;
                start->hide();
                stop->show();
            });
            connect(stop, &QPushButton::clicked, box, [&] { ++secondCount; });
        }
        // A 200 by 80 window, small enough that Stop lands right where Start was.
        Window w(box, {200, 80});
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        QWindow* window = w.widget->windowHandle();
        const QPoint at = kvtest::windowPoint(start);
        // In the "role" rows the second press goes back to the same button; otherwise it goes to
        // Stop.
        QWidget* secondControl = guard == "role" ? start : stop;

        kvtest::clickThenSecondAction(window, at, input, secondControl);
        // The helper can fail inside with its own checks; returning here keeps later checks from
        // adding confusing failures.
        if (QTest::currentTestFailed())
            return;
        // Confirms that the second control sits under the press point, so its count reflects the
        // guard and not a miss.
        QVERIFY(secondControl->geometry().contains(secondControl->parentWidget()->mapFrom(w.widget.get(), at)));
        QCOMPARE(firstCount, first);
        QCOMPARE(secondCount, second);
    }

    // Whatever the pointer never reaches (a toast, the confetti, a widget transparent for the
    // mouse, one lying wholly under the field) arms nothing when it goes between the two presses of
    // a double-click on a field: the word is selected, as in plain Qt. A cover that took the first
    // press still keeps the second from what it uncovers.
    void whatThePointerNeverReachesArmsNothing_data() {
        QTest::addColumn<QString>("overlay");
        QTest::addColumn<bool>("guard");
        QTest::addColumn<int>("interval"); // the platform's double-click interval
        QTest::addColumn<int>("gap");      // between the presses
        QTest::addColumn<bool>("selected");
        // 4 overlays, with and without the guard, at two intervals make 16 rows, all expecting the
        // word to be selected; 150 ms and 900 ms each lie inside their interval.
        for (const char* overlay : {"toast", "confetti", "transparent widget", "under the field"}) {
            for (const bool guard : {true, false}) {
                const QString what = QString::fromLatin1(overlay) + (guard ? "" : ", plain Qt");
                QTest::newRow(qPrintable(what)) << overlay << guard << 400 << 150 << true;
                QTest::newRow(qPrintable(what + ", long double-click interval"))
                    << overlay << guard << 1500 << 900 << true;
            }
        }
        // The other rows run with reduced motion (the toast goes at once); with motion it fades first.
        QTest::newRow("toast, motion") << "toast, motion" << true << 400 << 150 << true;
        QTest::newRow("toast, motion, plain Qt") << "toast, motion" << false << 400 << 150 << true;
        // The cover takes the first press itself, so with the guard the second press must not
        // reach the field; without the guard the word is selected.
        QTest::newRow("cover") << "cover" << true << 400 << 150 << false;
        QTest::newRow("cover, long double-click interval") << "cover" << true << 1500 << 900 << false;
        QTest::newRow("cover, plain Qt") << "cover" << false << 400 << 150 << true;
    }
    void whatThePointerNeverReachesArmsNothing() {
        QFETCH(QString, overlay);
        QFETCH(bool, guard);
        QFETCH(int, interval);
        QFETCH(int, gap);
        QFETCH(bool, selected);
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval);
        const auto restore = qScopeGuard([] {
            setCarriedClickGuardEnabled(true);
            QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        });
        setCarriedClickGuardEnabled(guard);
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        // A field full of words, at least 160 px tall, so an overlay at its centre also lies over
        // it.
        auto* field = new QLineEdit(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta"));
        field->setMinimumHeight(160);
        column->addWidget(field);
        Window w(box, {420, 200});
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));

        // What goes between the presses, over (or under) the field, on the page that holds it.
        QPointer<QWidget> gone;
        // Runs between the two presses and removes whatever overlay the row placed.
        std::function<void()> goAway;
        if (overlay.startsWith(QStringLiteral("toast"))) {
            if (overlay.endsWith(QStringLiteral("motion")))
                ReducedMotion::instance().setOverrideForTesting(false);
            // A toast shown over the box; dismissing it between the presses is the overlay's going
            // away.
            Toast* toast = Toast::showMessage(box, QStringLiteral("Saved to your library"));
            gone = toast;
            goAway = [toast] { toast->dismiss(); };
        } else if (overlay == "confetti") {
            ReducedMotion::instance().setOverrideForTesting(false); // a burst that shows
            auto* confetti = new ConfettiBurst(box);
            confetti->setActive(true);
            gone = confetti;
            goAway = [confetti] { confetti->setActive(false); };
        } else {
            // An 80 by 30 label at the field's centre. It lets the mouse through only in the
            // "transparent widget" row, sits under the field in "under the field", and in "cover"
            // lies raised on top and takes the first press.
            auto* widget = new QLabel(QStringLiteral("Saved"), box);
            widget->setGeometry(QRect(field->geometry().center() - QPoint(40, 15), QSize(80, 30)));
            widget->setAttribute(Qt::WA_TransparentForMouseEvents, overlay == "transparent widget");
            widget->show();
            if (overlay == "under the field")
                widget->lower();
            else
                widget->raise();
            gone = widget;
            goAway = [widget] { widget->hide(); };
        }
        // Waits, because a toast or a burst may appear only after the event loop has run.
        QTRY_VERIFY(gone && gone->isVisible());
        // The overlay's rect in window coordinates; both presses go to its centre.
        const QRect over(gone->mapTo(w.widget.get(), QPoint(0, 0)), gone->size());
        const QPoint at = over.center();
        // The press point also lies over the field, so a paired second press would select a word
        // there.
        QVERIFY(field->geometry().contains(field->parentWidget()->mapFrom(w.widget.get(), at)));

        // The wait inside the callback ends once the overlay is hidden or deleted, before the
        // second press is sent.
        kvtest::clickThenClickAt(w.widget->windowHandle(), at, at, gap, [&] {
            goAway();
            QTRY_VERIFY(!gone || !gone->isVisible());
        });
        // A double-click in a QLineEdit selects the word under the pointer, so selected text shows
        // that the two presses paired and reached the field.
        QCOMPARE(!field->selectedText().isEmpty(), selected);
    }

    // A held Escape goes back one page, however the window system sends its repeats; a new press
    // goes back again.
    void aHeldBackKeyGoesBackOnePage_data() {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("depth");
        // From depth 4, a key held for a second with its repeats goes back one page, to 3. In the
        // second row the two extra entries are a new press and its release, which go back again,
        // to 2.
        QTest::newRow("held 1 s") << kvtest::heldKeyScript(1000) << 3;
        QTest::newRow("held, released, pressed again")
            << kvtest::heldKeyScript(1000) + QStringList{"P 1200", "R 1300"} << 2;
    }
    void aHeldBackKeyGoesBackOnePage() {
        QFETCH(QStringList, script);
        QFETCH(int, depth);
        QStringList log;
        auto* stack = new NavigationStack(new Page(QStringLiteral("root"), &log));
        Window w(stack);
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        for (const char* name : {"first", "second", "third"})
            stack->push(new Page(QString::fromLatin1(name), &log));
        QCOMPARE(stack->depth(), 4);
        // Static, so every row starts its key timestamps a million further on and they never run
        // backwards from one row to the next.
        static quint64 start = 0;
        start += 1'000'000;
        // Plays the script as native X11 key events, matching the key platform chosen in
        // initTestCase.
        kvtest::playKeyScript(w.widget->windowHandle(), Qt::Key_Escape, kvtest::kEscapeKeyCode, start,
                              script);
        QCOMPARE(stack->depth(), depth); // reduced motion: each page goes at once
    }

    void backKeys_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Alt+Left") << QKeySequence(Qt::ALT | Qt::Key_Left);
    }
    void backKeys() {
        QFETCH(QKeySequence, key);
        QStringList log;
        auto* root = new Page(QStringLiteral("root"), &log);
        auto* rootField = new QLineEdit(root);
        root->layout()->addWidget(rootField);
        auto* stack = new NavigationStack(root);
        Window w(stack);
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        // The root's field holds the focus when the detail page is pushed, so the test can check
        // that the focus comes back to it.
        rootField->setFocus();

        // At the root the keys do nothing.
        QTest::keySequence(rootField, key);
        // The key is sent to the root's field and must not pop anything at depth 1.
        QCOMPARE(stack->depth(), 1);

        auto* detail = new Page(QStringLiteral("detail"), &log);
        auto* field = new QLineEdit(detail);
        detail->layout()->addWidget(field);
        stack->push(detail);
        QCOMPARE(QApplication::focusWidget(), field); // focus moves into the new page
        QTest::keySequence(field, key);
        QCOMPARE(stack->depth(), 1);
        QCOMPARE(QApplication::focusWidget(), rootField); // and comes back where it was
    }

    void searchFieldWithTextTakesEscapeFirst() {
        QStringList log;
        auto* stack = new NavigationStack(new Page(QStringLiteral("root"), &log));
        Window w(stack);
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        auto* detail = new Page(QStringLiteral("detail"), &log);
        auto* search = new SearchField(detail);
        detail->layout()->addWidget(search);
        stack->push(detail);
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("cells"));
        // The first Escape only clears the typed text and is used up there; the second, with the
        // field empty, reaches the stack and pops.
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(search->text(), QString());
        QCOMPARE(stack->depth(), 2);
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(stack->depth(), 1);
    }

    void barFollowsThePage() {
        QStringList log;
        auto* root = new Page(QStringLiteral("Library"), &log);
        auto* stack = new NavigationStack(root);
        Window w(stack, {720, 400});
        QCOMPARE(stack->titleLabel()->text(), QStringLiteral("Library"));
        // At the root there is nothing to go back to, so Back is hidden.
        QVERIFY(!stack->backButton()->isVisible());

        auto* detail = new Page(QStringLiteral("Cell Biology"), &log);
        stack->push(detail);
        QAbstractButton* back = stack->backButton();
        QVERIFY(back->isVisible());
        QCOMPARE(back->text(), QStringLiteral("Back"));
        QCOMPARE(back->accessibleName(), QStringLiteral("Back"));
        // The tooltip names the Alt+Left shortcut in the platform's own text form.
        QVERIFY(back->toolTip().contains(
            QKeySequence(Qt::ALT | Qt::Key_Left).toString(QKeySequence::NativeText)));

        // The title label follows the top page's window title as it changes.
        detail->setWindowTitle(QStringLiteral("Cell Biology — Week 3"));
        QCOMPARE(stack->titleLabel()->text(), QStringLiteral("Cell Biology — Week 3"));
        // A covered page's title change reaches its own bar when it is uncovered.
        root->setWindowTitle(QStringLiteral("Documents"));
        QCOMPARE(stack->titleLabel()->text(), QStringLiteral("Cell Biology — Week 3"));

        // Clicks the Back widget directly instead of sending input through the window.
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(stack->depth(), 1);
        QCOMPARE(stack->titleLabel()->text(), QStringLiteral("Documents"));

        // A long title is elided; the accessible name keeps it whole.
        const QString longTitle = QString(QStringLiteral("Very long title ")).repeated(20);
        root->setWindowTitle(longTitle);
        // 20 repeats of the 16-character phrase make 320 characters, far too many for the bar, so
        // the label ends in U+2026.
        QVERIFY(stack->titleLabel()->text().endsWith(QChar(0x2026)));
        QCOMPARE(stack->titleLabel()->accessibleName(), longTitle);
    }

    void toolbarItemsSitInTheTrailingSlot() {
        QStringList log;
        auto* root = new Page(QStringLiteral("root"), &log);
        auto* refresh = new QToolButton;
        refresh->setObjectName(QStringLiteral("refresh"));
        // Items set on a page before it enters a stack are placed in the slot when the stack is
        // built around it.
        NavigationStack::setToolbarItems(root, {refresh});
        auto* stack = new NavigationStack(root);
        Window w(stack);
        QCOMPARE(refresh->parentWidget(), stack->toolbarSlot());
        QVERIFY(refresh->isVisible());

        // Added later, from a page already in the stack.
        auto* more = new QToolButton;
        // Adding to a page already in the stack moves the item into the slot straight away, after
        // the items already there.
        NavigationStack::addToolbarItem(root, more);
        QCOMPARE(more->parentWidget(), stack->toolbarSlot());
        QCOMPARE(NavigationStack::toolbarItems(root), (QList<QWidget*>{refresh, more}));

        // A page that provides its own.
        auto* providing = new ProvidingPage;
        // The stack asks the providing page for its items and shows them in the slot in place of
        // the root's.
        stack->push(providing);
        QVERIFY(stack->toolbarSlot()->findChild<QToolButton*>("provided"));
        QVERIFY(!refresh->isVisible()); // the root's bar is covered with its page
        stack->pop();
        QVERIFY(refresh->isVisible());

        // Leading items show on the root only, where Back would be.
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        // Set after the root is uncovered again, and shown at once, because Back is hidden at the
        // root.
        NavigationStack::setLeadingItems(root, {cancel});
        QVERIFY(cancel->isVisible());
    }

    void ofAndDismissFromANestedChild() {
        QStringList log;
        auto* stack = new NavigationStack(new Page(QStringLiteral("root"), &log));
        Window w(stack);
        auto* detail = new Page(QStringLiteral("detail"), &log);
        auto* inner = new QWidget(detail);
        auto* button = new QPushButton(inner);
        stack->push(detail);
        // of() finds the stack both from a button two levels inside the page and from the page
        // itself; the window, which lies outside any stack, gives null.
        QCOMPARE(NavigationStack::of(button), stack);
        QCOMPARE(NavigationStack::of(detail), stack);
        QCOMPARE(NavigationStack::of(w.widget.get()), nullptr);

        // A page dismisses itself from a button deep inside it; the root cannot be dismissed.
        QVERIFY(NavigationStack::dismiss(button));
        // dismiss() from the nested button pops the page that holds it.
        QCOMPARE(stack->depth(), 1);
        QVERIFY(!NavigationStack::dismiss(stack->root()));
        QCOMPARE(stack->depth(), 1);
    }

    void poppedPageCancelsItsTasks() {
        auto cancelled = std::make_shared<bool>(false);
        // A plain root page; only the pushed page owns a task.
        auto* stack = new NavigationStack(new QWidget);
        Window w(stack);
        QPointer<LoadingPage> page = new LoadingPage(cancelled);
        stack->push(page);
        // The job is running while the page is in the stack.
        QVERIFY(page->job.isRunning());
        stack->pop();
        QVERIFY(!*cancelled); // still alive until the event loop deletes it
        flushDeletes();
        QVERIFY(page.isNull());
        // Deleting the popped page stopped its job, and the stop callback set the flag.
        QVERIFY(*cancelled);
    }

    // --- Sheet -------------------------------------------------------------------------------

    void sheetWithDismissalDisabledRefusesEscapeAndClose() {
        Window w(new QWidget);
        // A QPointer, so the test can prove the sheet is deleted after it has been dismissed.
        QPointer<Sheet> sheet = new Sheet(w.widget.get());
        sheet->setTitle(QStringLiteral("New Course"));
        QPushButton* cancel = sheet->addCancelButton();
        QPushButton* save = sheet->setPrimaryButton(QStringLiteral("Save"));
        auto* field = new QLineEdit;
        sheet->setContent(field);
        int saves = 0;
        connect(save, &QPushButton::clicked, [&] { ++saves; });
        QSignalSpy dismissed(sheet.data(), &Sheet::dismissed);
        sheet->present();
        // The sheet is a window of its own with the test window as its parent, so the test waits
        // for it to become active.
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QCOMPARE(sheet->parentWidget(), w.widget.get());
        // WindowModal blocks only the parent window, not the whole application.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(Sheet::of(field), sheet.data());
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));

        // Return clicks the primary button while it is enabled.
        field->setFocus();
        // With the field focused, Return clicks the enabled primary button.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(saves, 1);
        save->setEnabled(false);
        // Once the primary button is disabled, Return does nothing.
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(saves, 1);

        // Disabling dismissal also disables Cancel; Escape is ignored, and close() returns false
        // while the sheet stays up.
        sheet->setDismissDisabled(true);
        QVERIFY(!cancel->isEnabled());
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(sheet->isVisible());
        QVERIFY(!sheet->close());
        QVERIFY(sheet->isVisible());
        QCOMPARE(dismissed.count(), 0);

        sheet->setDismissDisabled(false);
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(dismissed.count(), 1);
        // A second dismiss emits nothing, because the sheet is dismissed only once.
        sheet->dismiss(); // once only
        QCOMPARE(dismissed.count(), 1);
        // The dismissed sheet is deleted later by the event loop.
        flushDeletes();
        QVERIFY(sheet.isNull());
    }

    void sheetDismissesByCancelAndByCode() {
        Window w(new QWidget);
        auto* sheet = new Sheet(w.widget.get());
        QPushButton* cancel = sheet->addCancelButton();
        QSignalSpy dismissed(sheet, &Sheet::dismissed);
        sheet->present();
        // A click on Cancel dismisses the sheet and emits dismissed once.
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(dismissed.count(), 1);

        // dismiss() closes even while the user may not.
        auto* busy = new Sheet(w.widget.get());
        QSignalSpy busyDismissed(busy, &Sheet::dismissed);
        busy->present();
        // Dismissal is disabled only after present(), yet dismiss() from code still closes the
        // sheet.
        busy->setDismissDisabled(true);
        busy->dismiss();
        QCOMPARE(busyDismissed.count(), 1);
        QVERIFY(!busy->isVisible());
    }

    // A sheet dims and blocks the window behind it and sits centred over the section it was opened
    // from (beside the sidebar, below the section's bar), with its edge and shadow on the wash.
    void sheetDimsTheWindowBehindIt() {
        // A shell with a fixed 220 px sidebar on the left and a stretching pane beside it.
        auto* shell = new QWidget;
        auto* row = new QHBoxLayout(shell);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* sidebar = new QWidget;
        sidebar->setFixedWidth(220);
        row->addWidget(sidebar);
        auto* pane = new QWidget;
        // Marks the pane as the section a sheet opened inside it centres over.
        Scrim::markSection(pane);
        auto* column = new QVBoxLayout(pane);
        column->setContentsMargins(0, 0, 0, 0);
        // The pane's bar stays above the sheet, so the sheet's placement is measured from the
        // bar's bottom edge.
        auto* bar = new NavigationBar(pane);
        bar->setTitle(QStringLiteral("Library"));
        column->addWidget(bar);
        auto* inside = new QWidget;
        column->addWidget(inside, 1);
        row->addWidget(pane, 1);
        Window w(shell, {1000, 700});

        auto* content = new QWidget;
        auto* tall = new QVBoxLayout(content);
        // The content asks for 2000 px in a 700 px window; the sheet still has to fit inside the
        // section below the bar.
        tall->addSpacerItem(new QSpacerItem(500, 2000)); // would rather be taller than the window
        // Opened from a widget inside the pane, so the pane is the section it belongs to.
        auto* sheet = new Sheet(inside);
        sheet->setContent(content);
        sheet->present();
        QVERIFY(sheet->windowFlags() & Qt::FramelessWindowHint);
        const QRect paneArea(pane->mapToGlobal(QPoint(0, 0)), pane->size());
        // The section's area without the bar's height at the top. The height is called through
        // QWidget to get the widget's own height.
        const QRect below = paneArea.adjusted(0, bar->QWidget::height(), 0, 0);
        QVERIFY2(below.contains(sheet->geometry()), "inside the section, the bar left readable");
        // Centred over the section to within one pixel, which allows for rounding.
        QVERIFY(qAbs(sheet->geometry().center().x() - paneArea.center().x()) <= 1);
        // The sheet's top sits exactly one panel margin below the bar.
        QCOMPARE(sheet->geometry().top() - below.top(), Scrim::kPanelMargin);

        Scrim* scrim = Scrim::over(w.widget.get());
        QVERIFY(scrim);
        QVERIFY(scrim->isVisible());
        QCOMPARE(scrim->geometry(), w.widget->rect());
        // The scrim takes mouse events, which is what blocks the window behind the sheet.
        QVERIFY(!scrim->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(scrim->panel(), static_cast<QWidget*>(sheet));

        // The wash is even far from the sheet and darker just below its edge (the drop shadow).
        const QImage painted = kvtest::paintedImage(scrim);
        // The sheet's rect in the scrim's coordinates, so its bottom edge can be found in the
        // image.
        const QRect edge(scrim->mapFromGlobal(sheet->geometry().topLeft()), sheet->size());
        // A pixel 5 px from the bottom left corner, far from the sheet, where only the even wash
        // is.
        const QColor far = painted.pixelColor(5, painted.height() - 5);
        // A pixel 6 px below the sheet's bottom edge, in the middle, where the drop shadow falls.
        const QColor shadow = painted.pixelColor(edge.center().x(), edge.bottom() + 6);
        // The shadow must be more than 10 lightness steps darker than the plain wash.
        QVERIFY2(shadow.lightness() < far.lightness() - 10,
                 qPrintable(QStringLiteral("shadow %1, wash %2").arg(shadow.name(), far.name())));

        // It follows the window: a wider window keeps it centred over the (wider) section.
        w.widget->resize(1200, 800);
        QCOMPARE(scrim->geometry(), w.widget->rect());
        QVERIFY(qAbs(sheet->geometry().center().x() - pane->mapToGlobal(pane->rect().center()).x()) <= 1);
        sheet->dismiss();
        // Dismissing the last sheet removes the scrim from the window.
        QVERIFY(!Scrim::over(w.widget.get()));

        // Opened from what holds the sections (the shell, as the interests prompt is), it sits over
        // the section the shell shows.
        auto* prompt = new Sheet(shell);
        prompt->setContent(new QLabel(QStringLiteral("Your interests")));
        prompt->present();
        QVERIFY(qAbs(prompt->geometry().center().x() - pane->mapToGlobal(pane->rect().center()).x()) <= 1);
        // Its top is no higher than the bottom of the pane's bar.
        QVERIFY(prompt->geometry().top() >= pane->mapToGlobal(QPoint(0, bar->QWidget::height())).y());
        prompt->dismiss();
    }

    void sheetHoldingAStackGoesBackBeforeClosing() {
        Window w(new QWidget);
        auto* sheet = new Sheet(w.widget.get());
        QStringList log;
        auto* root = new Page(QStringLiteral("Import"), &log);
        auto* stack = new NavigationStack(root);
        sheet->setContent(stack);
        QSignalSpy dismissed(sheet, &Sheet::dismissed);
        sheet->present();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        auto* detail = new Page(QStringLiteral("Preview"), &log);
        stack->push(detail);

        // Escape inside the sheet's stack pops the page first, and the sheet stays open.
        QTest::keyClick(stack->backButton(), Qt::Key_Escape);
        QCOMPARE(stack->depth(), 1);
        QCOMPARE(dismissed.count(), 0);
        // At the stack's root, Escape dismisses the sheet.
        QTest::keyClick(stack->top(), Qt::Key_Escape);
        QCOMPARE(dismissed.count(), 1);

        // dismiss() on a sheet's root page closes the sheet.
        auto* second = new Sheet(w.widget.get());
        auto* content = new QWidget;
        second->setContent(new NavigationStack(content));
        QSignalSpy secondDismissed(second, &Sheet::dismissed);
        second->present();
        // dismiss() on the root page of a stack held by a sheet closes the sheet and returns true.
        QVERIFY(NavigationStack::dismiss(content));
        QCOMPARE(secondDismissed.count(), 1);
    }

    void fullWindowCoverFillsTheWindow() {
        Window w(new QWidget, {800, 600});
        auto* cover = new Sheet(w.widget.get(), Sheet::Style::fullWindowCover);
        cover->setContent(new QLabel(QStringLiteral("Welcome")));
        cover->present();
        QVERIFY(cover->windowFlags() & Qt::FramelessWindowHint);
        // The cover takes exactly the window's area, in global coordinates.
        QCOMPARE(cover->geometry(), QRect(w.widget->mapToGlobal(QPoint(0, 0)), w.widget->size()));
        // Its bar is hidden because it has no title or buttons.
        QVERIFY(!cover->bar()->isVisible()); // nothing in it
        w.widget->resize(900, 650);
        // The cover follows the window's new size.
        QCOMPARE(cover->size(), QSize(900, 650));
        cover->dismiss();
    }

    // --- RefreshControl ----------------------------------------------------------------------

    void refreshRunsOneTaskAtATime() {
        auto* page = new QWidget;
        auto* stack = new NavigationStack(page);
        Window w(stack);
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        int runs = 0;
        // Each run waits for this gate to fire, so the test decides when a run ends.
        kv::Wakeup gate;
        // Each run counts itself, then waits for the gate.
        auto* refresh = new RefreshControl(page, [&]() -> QCoro::Task<> {
            ++runs;
            co_await kv::nextSignal(&gate, &kv::Wakeup::fired);
        });
        // The button is placed in the bar's toolbar slot, where it can be clicked.
        NavigationStack::setToolbarItems(page, {refresh->button()});
        QToolButton* button = refresh->button();
        QCOMPARE(button->toolTip(), QStringLiteral("Refresh"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Refresh"));
        QVERIFY(!refresh->busyLine()->isVisible());

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QVERIFY(refresh->isRefreshing());
        QVERIFY(refresh->busyLine()->isVisible());
        // The busy line runs along the top of the page across its full width.
        QCOMPARE(refresh->busyLine()->geometry().top(), 0);
        QCOMPARE(refresh->busyLine()->width(), page->width());

        // Triggers while it runs do nothing.
        QVERIFY(!refresh->trigger());
        // F5 is ignored as well while the run is going.
        QTest::keyClick(page, Qt::Key_F5);
        QCOMPARE(runs, 1);

        // Firing the gate ends the run before fire() returns, as the next checks show.
        gate.fire();
        QVERIFY(!refresh->isRefreshing());
        QVERIFY(!refresh->busyLine()->isVisible());

        // F5 while the page is shown starts the next one; not while it is covered.
        QTest::keyClick(page, Qt::Key_F5);
        // F5 on the shown page starts a second run.
        QCOMPARE(runs, 2);
        gate.fire();
        // Ends that run, then covers the page with another, so F5 sent to the top page must not
        // reach the refresh.
        stack->push(new QWidget);
        QTest::keyClick(stack->top(), Qt::Key_F5);
        QCOMPARE(runs, 2);
    }

    void refreshEndsQuietlyOnFailureAndOutlivesItsPage() {
        auto* page = new QWidget;
        Window w(page);
        // The task throws before it ever suspends; the co_return makes the lambda a coroutine.
        auto* failing = new RefreshControl(page, []() -> QCoro::Task<> {
            throw std::runtime_error("offline");
            co_return;
        });
        QVERIFY(failing->trigger());
        // trigger() still reports a start, and the failure ends the refresh without it staying
        // busy.
        QVERIFY(!failing->isRefreshing());

        kv::Wakeup gate;
        auto* gone = new QWidget;
        // The control's page has no parent and is deleted while the refresh is still waiting.
        auto* slow = new RefreshControl(
            gone, [&]() -> QCoro::Task<> { co_await kv::nextSignal(&gate, &kv::Wakeup::fired); });
        QVERIFY(slow->trigger());
        delete gone; // the page goes while its refresh runs
        gate.fire(); // the refresh ends without touching the control
    }

    // --- SegmentedControl --------------------------------------------------------------------

    void segmentKeys_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // Segment 2 of 0…3 is disabled and skipped.
        QTest::newRow("right") << 0 << int(Qt::Key_Right) << 1;
        QTest::newRow("down") << 0 << int(Qt::Key_Down) << 1;
        QTest::newRow("right skips disabled") << 1 << int(Qt::Key_Right) << 3;
        QTest::newRow("left skips disabled") << 3 << int(Qt::Key_Left) << 1;
        QTest::newRow("up") << 1 << int(Qt::Key_Up) << 0;
        QTest::newRow("left at first stays") << 0 << int(Qt::Key_Left) << 0;
        QTest::newRow("right at last stays") << 3 << int(Qt::Key_Right) << 3;
        QTest::newRow("home") << 3 << int(Qt::Key_Home) << 0;
        QTest::newRow("end") << 0 << int(Qt::Key_End) << 3;
    }
    void segmentKeys() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        auto* control = new SegmentedControl({QStringLiteral("Easy"), QStringLiteral("Medium"),
                                              QStringLiteral("Hard"), QStringLiteral("Mixed")});
        // Disables "Hard", at index 2, for every row.
        control->setSegmentEnabled(2, false);
        Window w(control);
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        // The start index is set before the spy exists, so only the key's change is counted.
        control->setCurrentIndex(start);
        QSignalSpy activated(control, &SegmentedControl::activated);
        // Focuses the starting segment as a Tab would.
        control->segmentButton(start)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control->segmentButton(start), Qt::Key(key));
        QCOMPARE(control->currentIndex(), expected);
        // activated fires only when the key actually changed the selection.
        QCOMPARE(activated.count(), expected == start ? 0 : 1);
        QCOMPARE(QApplication::focusWidget(), control->segmentButton(expected)); // focus follows
        // Only the selected segment is in the tab order.
        for (int i = 0; i < control->count(); ++i)
            QCOMPARE(bool(control->segmentButton(i)->focusPolicy() & Qt::TabFocus), i == expected);
    }

    void segmentsAreAccessibleRadioButtons() {
        auto* control = new SegmentedControl;
        control->setAccessibleName(QStringLiteral("Question type"));
        control->addSegment(QStringLiteral("Multiple choice"));
        control->addSegment(QStringLiteral("True or false"));
        // The third segment has no label, only an icon name and the accessible text "List".
        control->addSegment({}, QStringLiteral("list.bullet"), QStringLiteral("List"));
        Window w(control);
        QSignalSpy changed(control, &SegmentedControl::currentIndexChanged);
        QSignalSpy activated(control, &SegmentedControl::activated);
        QCOMPARE(control->currentIndex(), 0);

        QTest::mouseClick(control->segmentButton(2), Qt::LeftButton);
        QCOMPARE(control->currentIndex(), 2);
        // Clicking the selected segment again does not deselect it.
        QTest::mouseClick(control->segmentButton(2), Qt::LeftButton); // stays selected
        QVERIFY(control->segmentButton(2)->isChecked());
        control->setCurrentIndex(1);
        control->setCurrentIndex(7); // out of range: ignored
        // The click to 2 and setCurrentIndex(1) make two changes; the repeat click and the
        // out-of-range 7 add none. activated counts only the user's click, not the change from
        // code.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(activated.count(), 1);

        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(control);
        QVERIFY(group);
        QCOMPARE(group->role(), QAccessible::Grouping);
        QCOMPARE(group->text(QAccessible::Name), QStringLiteral("Question type"));
        // One radio button child per segment, named from its label or its accessible text.
        QCOMPARE(group->childCount(), 3);
        const QStringList names{"Multiple choice", "True or false", "List"};
        for (int i = 0; i < 3; ++i) {
            QAccessibleInterface* segment = group->child(i);
            QCOMPARE(segment->role(), QAccessible::RadioButton);
            QCOMPARE(segment->text(QAccessible::Name), names.at(i));
            QVERIFY(segment->state().checkable);
            // Only segment 1, selected by setCurrentIndex(1), reports itself checked.
            QCOMPARE(bool(segment->state().checked), i == 1);
        }
        // Pressing through the accessibility action selects.
        group->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The press action selects segment 0 as a click would.
        QCOMPARE(control->currentIndex(), 0);
    }

    // --- SearchField -------------------------------------------------------------------------

    void searchFieldBasics() {
        auto* search = new SearchField(QStringLiteral("Search documents"));
        Window w(search);
        QCOMPARE(search->placeholderText(), QStringLiteral("Search documents"));
        QCOMPARE(search->accessibleName(), QStringLiteral("Search documents"));
        // A field made without a placeholder gets "Search" as its accessible name.
        QCOMPARE(SearchField().accessibleName(), QStringLiteral("Search"));
        // The clear action shows only while the field holds text.
        QVERIFY(!search->clearAction()->isVisible());
        search->setText(QStringLiteral("mito"));
        QVERIFY(search->clearAction()->isVisible());
        search->clearAction()->trigger();
        QCOMPARE(search->text(), QString());
        QVERIFY(!search->clearAction()->isVisible());
        search->setText(QStringLiteral("mito"));
        // Escape clears the text as the clear action does.
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(search->text(), QString());
    }

    // --- Toast -------------------------------------------------------------------------------

    void toastReplacesAndAnnounces() {
        auto* host = new QWidget;
        auto* field = new QLineEdit(host);
        Window w(host);
        QVERIFY(QTest::qWaitForWindowActive(w.widget.get()));
        field->setFocus();
        // Listens on the announcer singleton for every toast that is announced.
        QSignalSpy announced(&AccessibilityAnnouncer::instance(), &AccessibilityAnnouncer::announced);

        // Shown with a text and an icon name; it becomes the host's current toast.
        QPointer<Toast> first =
            Toast::showMessage(host, QStringLiteral("Saved"), QStringLiteral("checkmark.circle"));
        QCOMPARE(Toast::current(host), first.data());
        QVERIFY(first->isVisible());
        // The toast lies inside the host, above its bottom edge and horizontally centred.
        QVERIFY(first->geometry().bottom() < host->height());
        QVERIFY(first->geometry().center().x() - host->width() / 2 <= 1);

        // A second toast replaces the first: the first is hidden at once and deleted later.
        QPointer<Toast> second = Toast::showMessage(host, QStringLiteral("Deleted <b>x</b>"));
        QCOMPARE(Toast::current(host), second.data());
        QVERIFY(!first->isVisible());
        flushDeletes();
        QVERIFY(first.isNull());
        // Both toasts were announced, and the second's text was announced as given, markup
        // included.
        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.at(1).at(0).toString(), QStringLiteral("Deleted <b>x</b>"));
        QCOMPARE(QApplication::focusWidget(), field); // never steals focus

        // It goes by itself once its time is up.
        QPointer<Toast> brief = Toast::showMessage(host, QStringLiteral("Copied"), {}, 20ms);
        QSignalSpy finished(brief.data(), &Toast::finished);
        // finished fires once; the wait allows up to 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(Toast::current(host), nullptr);
        // After finishing, the host has no current toast and the toast is deleted.
        QTRY_VERIFY_WITH_TIMEOUT(brief.isNull(), 20000);
    }

    // --- Destructive confirmation ------------------------------------------------------------

    void destructiveConfirmation_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("delete") << true;
        QTest::newRow("cancel") << false;
    }
    void destructiveConfirmation() {
        QFETCH(bool, confirm);
        Window w(new QWidget);
        int confirmed = 0;
        // Returns the message box it shows. The callback runs only when the destructive button is
        // chosen.
        QPointer<QMessageBox> box = confirmDestructive(w.widget.get(), QStringLiteral("Delete Document?"),
                                                       QStringLiteral("<i>notes.pdf</i> will be removed."),
                                                       QStringLiteral("Delete"), [&] { ++confirmed; });
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QPushButton* destructive = destructiveButton(box);
        QCOMPARE(destructive->text(), QStringLiteral("Delete"));
        QCOMPARE(box->buttonRole(destructive), QMessageBox::DestructiveRole);
        // Cancel is the default button, so Return does not delete. Escape also maps to Cancel.
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(box->escapeButton(), box->defaultButton());
        // The informative label shows its text as plain text, so the <i> tags are shown as written
        // and not applied.
        QCOMPARE(box->findChild<QLabel*>("qt_msgbox_informativelabel")->textFormat(), Qt::PlainText);

        // Clicks Delete or Cancel, depending on the row.
        QTest::mouseClick(confirm ? destructive : box->defaultButton(), Qt::LeftButton);
        QCOMPARE(confirmed, confirm ? 1 : 0);
        flushDeletes();
        // The box is deleted after either choice.
        QVERIFY(box.isNull());
    }
};

// Builds the QApplication and runs every private slot of the test class; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestScreenKit)
#include "tst_screenkit.moc"
