// The application-wide desktop habits through real widgets offscreen: Return on a focused push
// button presses it (once, before the screen's own Return), a checkable row or a check box leaves
// Return to the screen, Return in an open combo list only chooses; and one focus look: controls
// that ask the style for a focus frame get the kit's ring, never the platform style's frame.
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationBar.h"
#include "support/HeldKeyInput.h"
#include "support/PaintedPixels.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// A row that is the whole button (like a destination row or an answer), painted plainly.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(bool checkable, QWidget* parent = nullptr) : QAbstractButton(parent) {
        setCheckable(checkable);
        setFocusPolicy(Qt::StrongFocus);
        setText(QStringLiteral("Row"));
    }
    QSize sizeHint() const override { return {200, 40}; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::lightGray); }
};

// A screen with its own Return (a form's "start"), holding one control under test.
struct Screen {
    QWidget window;
    int screenReturns = 0;
    explicit Screen(QWidget* control) {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(control);
        column->addWidget(new QPushButton(QStringLiteral("Elsewhere")));
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
            auto* shortcut = new QShortcut(key, &window);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            QObject::connect(shortcut, &QShortcut::activated, &window, [this] { ++screenReturns; });
        }
        window.resize(320, 160);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

// Counts the focus frames the platform style is asked to draw, per widget.
class RecordingStyle : public QProxyStyle {
public:
    RecordingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    mutable QHash<const QWidget*, int> focusFrames;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect)
            ++focusFrames[widget];
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

class TestDesktopHabits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        DesignKit::installDesktopHabits();
        // Key events played here come as an X server sends them (support/HeldKeyInput.h).
        DesignKit::setKeyPlatformForTesting(DesignKit::KeyPlatform::x11);
    }

    void returnOnAFocusedControl_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("pressed"); // else the screen's own Return sees the key
        QTest::newRow("push button") << "push" << true;
        QTest::newRow("kit primary button") << "primary" << true;
        QTest::newRow("tool button") << "tool" << true;
        QTest::newRow("row that is a button") << "row" << true;
        QTest::newRow("checkable row (an answer)") << "answer" << false;
        QTest::newRow("check box") << "check" << false;
    }
    void returnOnAFocusedControl() {
        QFETCH(QString, kind);
        QFETCH(bool, pressed);
        QAbstractButton* control = nullptr;
        if (kind == u"push")
            control = new QPushButton(QStringLiteral("Previous"));
        else if (kind == u"primary")
            control = DesignKit::makePrimaryButton(QStringLiteral("Got it — next"));
        else if (kind == u"tool")
            control = new QToolButton;
        else if (kind == u"row")
            control = new RowButton(false);
        else if (kind == u"answer")
            control = new RowButton(true);
        else
            control = new QCheckBox(QStringLiteral("Remember"));
        control->setFocusPolicy(Qt::StrongFocus);
        Screen screen(control);
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        int clicks = 0;
        connect(control, &QAbstractButton::clicked, this, [&] { ++clicks; });
        control->setFocus(Qt::TabFocusReason);
        const bool wasChecked = control->isChecked();

        QTest::keyClick(screen.window.windowHandle(), Qt::Key_Return);
        // A held key presses once.
        QTest::keyPress(screen.window.windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
        for (int i = 0; i < 3; ++i) {
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QString(), true);
            QApplication::sendEvent(control, &repeat);
        }
        QTest::keyRelease(screen.window.windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);

        QCOMPARE(clicks, pressed ? 2 : 0);
        QCOMPARE(screen.screenReturns > 0, !pressed);
        QCOMPARE(control->isChecked(), wasChecked);
    }

    // Return or Space held on a focused button presses it once, whether the window system flags
    // its repeats, sends them as release/press pairs of one time or as bare presses; a press after
    // a release presses again, and so does one after the keyboard went to another window and back
    // (the release went there).
    void aHeldKeyPressesOnce_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("script"); // see kvtest::playKeyScript; "F": focus away and back
        QTest::addColumn<bool>("keyCode");       // else the events carry no key code of the window system
        QTest::addColumn<int>("clicks");
        const int ret = Qt::Key_Return;
        QTest::newRow("repeats flagged")
            << ret << QStringList{"P 0", "R* 660", "P* 660", "R* 700", "P* 700", "R 900"} << true << 1;
        QTest::newRow("release/press pairs of one time, unflagged")
            << ret << QStringList{"P 0", "R 660", "P 660", "R 700", "P 700", "R 740", "P 740", "R 900"}
            << true << 1;
        QTest::newRow("pairs 1 and 2 ms apart")
            << ret << QStringList{"P 0", "R 660", "P 661", "R 700", "P 702", "R 900"} << true << 1;
        QTest::newRow("bare presses")
            << ret << QStringList{"P 0", "P 660", "P 700", "P 740", "R 900"} << true << 1;
        QTest::newRow("held 1 s, repeats of every kind") << ret << kvtest::heldKeyScript(1000) << true << 1;
        QTest::newRow("held, released, pressed again")
            << ret << kvtest::heldKeyScript(1000) + QStringList{"P 1200", "R 1300"} << true << 2;
        QTest::newRow("two quick presses") << ret << QStringList{"P 0", "R 60", "P 90", "R 150"} << true << 2;
        QTest::newRow("no key code: a release and a press of one time are two presses")
            << ret << QStringList{"P 0", "R 50", "P 50", "R 100"} << false << 2;
        QTest::newRow("release lost to another window")
            << ret << QStringList{"P 0", "F", "P 3000", "R 3100"} << true << 2;
        const int space = Qt::Key_Space;
        QTest::newRow("Space held 1 s, repeats of every kind")
            << space << kvtest::heldKeyScript(1000) << true << 1;
        QTest::newRow("Space held, released, pressed again")
            << space << kvtest::heldKeyScript(1000) + QStringList{"P 1200", "R 1300"} << true << 2;
        QTest::newRow("Space, two quick presses")
            << space << QStringList{"P 0", "R 60", "P 90", "R 150"} << true << 2;
        QTest::newRow("Space, no key code")
            << space << QStringList{"P 0", "R 50", "P 50", "R 100"} << false << 2;
    }
    void aHeldKeyPressesOnce() {
        QFETCH(int, key);
        QFETCH(QStringList, script);
        QFETCH(bool, keyCode);
        QFETCH(int, clicks);
        auto* button = new QPushButton(QStringLiteral("Got it — next"));
        button->setFocusPolicy(Qt::StrongFocus);
        Screen screen(button);
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        button->setFocus(Qt::TabFocusReason);
        int clicked = 0;
        connect(button, &QAbstractButton::clicked, this, [&] { ++clicked; });
        // Times far from those of the rows before.
        static quint64 start = 0;
        start += 1'000'000;
        const quint32 code = !keyCode                ? 0
                             : key == Qt::Key_Return ? kvtest::kReturnKeyCode
                                                     : kvtest::kSpaceKeyCode;
        QWidget elsewhere;
        for (const QString& step : script) {
            if (step == u"F") {
                elsewhere.show();
                elsewhere.windowHandle()->requestActivate();
                QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
                screen.window.windowHandle()->requestActivate();
                QVERIFY(QTest::qWaitForWindowActive(&screen.window));
                QVERIFY(button->hasFocus());
                continue;
            }
            kvtest::playKeyScript(screen.window.windowHandle(), key, code, start, {step});
        }
        // Space clicks as it comes up, once the button is up again.
        QTRY_VERIFY_WITH_TIMEOUT(!button->isDown(), 20000);
        QCOMPARE(clicked, clicks);
        QCOMPARE(screen.screenReturns, 0);
    }

    // A page's scroll area is no Tab stop: Tab goes from the control before it to the first control
    // in it and on, and Page Down on a control in it still scrolls it.
    void aScrollAreaIsNoTabStop() {
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("Back"), &window);
        auto* area = new QScrollArea(&window);
        auto* page = new QWidget;
        auto* rows = new QVBoxLayout(page);
        auto* first = new QPushButton(QStringLiteral("Reading guide"));
        rows->addWidget(first);
        rows->addSpacing(2000);
        rows->addWidget(new QPushButton(QStringLiteral("Regenerate notes")));
        area->setWidget(page);
        area->setWidgetResizable(true);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(area);
        window.resize(300, 300);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
        QTest::keyClick(first, Qt::Key_PageDown);
        QVERIFY(area->verticalScrollBar()->value() > 0);
    }

    // A held Return whose first press moved the focus on (a button that opens the next page) never
    // acts on what has the focus now, even a control that handles Return itself without asking
    // about held keys; a new press does. Repeats on a control that keeps the focus all arrive.
    void aHeldKeyStaysWithTheControlItFirstPressed_data() {
        QTest::addColumn<bool>("movesOn"); // the first press moves the focus to the counter
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("counted");
        const QStringList held = kvtest::heldKeyScript(1000);
        QTest::newRow("held after a press that moved on") << true << held << 0;
        QTest::newRow("held, released, pressed again") << true << held + QStringList{"P 1200", "R 1300"} << 1;
        QTest::newRow("held on a control that keeps the focus")
            << false << held << int(held.filter(QRegularExpression("^P")).size());
    }
    void aHeldKeyStaysWithTheControlItFirstPressed() {
        QFETCH(bool, movesOn);
        QFETCH(QStringList, script);
        QFETCH(int, counted);
        // A control that takes Return itself and counts every press it gets.
        class ReturnCounter : public QWidget {
        public:
            int presses = 0;
            ReturnCounter() { setFocusPolicy(Qt::StrongFocus); }

        protected:
            void keyPressEvent(QKeyEvent* event) override {
                if (event->key() == Qt::Key_Return)
                    ++presses;
                else
                    QWidget::keyPressEvent(event);
            }
        };
        QWidget window;
        auto* next = new QPushButton(QStringLiteral("Open"), &window);
        auto* counter = new ReturnCounter;
        auto* column = new QVBoxLayout(&window);
        column->addWidget(next);
        column->addWidget(counter);
        connect(next, &QAbstractButton::clicked, counter, [counter] { counter->setFocus(Qt::OtherFocusReason); });
        window.resize(200, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        if (movesOn)
            next->setFocus(Qt::TabFocusReason);
        else
            counter->setFocus(Qt::TabFocusReason);
        static quint64 start = 50'000'000;
        start += 1'000'000;
        kvtest::playKeyScript(window.windowHandle(), Qt::Key_Return, kvtest::kReturnKeyCode, start, script);
        QTRY_VERIFY_WITH_TIMEOUT(!next->isDown(), 20000);
        QVERIFY(counter->hasFocus());
        QCOMPARE(counter->presses, counted);
    }

    // A shortcut that takes no repeats (a QShortcut or QAction with auto-repeat off) acts once for
    // a held key, however the window system sends its repeats; one that takes them still does.
    void aHeldKeyTriggersAShortcutOnce_data() {
        QTest::addColumn<QString>("owner"); // shortcut or action
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("triggers");
        const QStringList held = kvtest::heldKeyScript(1000);
        const QStringList again{"P 1200", "R 1300"};
        QTest::newRow("shortcut") << "shortcut" << false << held << 1;
        QTest::newRow("shortcut, released, pressed again") << "shortcut" << false << held + again << 2;
        QTest::newRow("action") << "action" << false << held << 1;
        QTest::newRow("shortcut that repeats: every press")
            << "shortcut" << true << held << int(held.filter(QRegularExpression("^P")).size());
    }
    void aHeldKeyTriggersAShortcutOnce() {
        QFETCH(QString, owner);
        QFETCH(bool, autoRepeat);
        QFETCH(QStringList, script);
        QFETCH(int, triggers);
        QWidget window;
        window.resize(200, 100);
        int triggered = 0;
        const QKeySequence key(Qt::Key_3);
        if (owner == u"shortcut") {
            auto* shortcut = new QShortcut(key, &window);
            shortcut->setAutoRepeat(autoRepeat);
            connect(shortcut, &QShortcut::activated, this, [&] { ++triggered; });
        } else {
            auto* action = new QAction(QStringLiteral("Grade"), &window);
            action->setShortcut(key);
            action->setAutoRepeat(autoRepeat);
            window.addAction(action);
            connect(action, &QAction::triggered, this, [&] { ++triggered; });
        }
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        static quint64 start = 0;
        start += 1'000'000;
        kvtest::playKeyScript(window.windowHandle(), Qt::Key_3, kvtest::kDigit3KeyCode, start, script);
        QCOMPARE(triggered, triggers);
    }

    // In a dialog Return on a focused button presses that button, not the dialog's default one.
    void returnPressesTheFocusedButtonNotTheDefault() {
        QDialog dialog;
        auto* column = new QVBoxLayout(&dialog);
        auto* remove = new QPushButton(QStringLiteral("Remove"));
        remove->setAutoDefault(false);
        auto* keep = new QPushButton(QStringLiteral("Keep"));
        keep->setDefault(true);
        column->addWidget(remove);
        column->addWidget(keep);
        int removes = 0, keeps = 0;
        connect(remove, &QPushButton::clicked, this, [&] { ++removes; });
        connect(keep, &QPushButton::clicked, this, [&] { ++keeps; });
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        QCOMPARE(removes, 1);
        QCOMPARE(keeps, 0);
        QVERIFY(dialog.isVisible());
    }

    // Space opens the list, Down moves, Return chooses and closes it: nothing else.
    void returnInAnOpenComboListOnlyChooses() {
        auto* combo = new QComboBox;
        combo->addItems({QStringLiteral("BIO 101"), QStringLiteral("HIST 210")});
        combo->setFocusPolicy(Qt::StrongFocus);
        Screen screen(combo);
        QVERIFY(QTest::qWaitForWindowActive(&screen.window));
        combo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen.window.windowHandle(), Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(combo->view()->isVisible(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 20000);
        QWidget* list = QApplication::focusWidget();
        QVERIFY(list);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!combo->view()->isVisible(), 20000);
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(screen.screenReturns, 0);
    }

    // Controls drawn by the style (flat, style-sheet and tool buttons, link buttons, the bar's Back)
    // show the kit's ring while focused from the keyboard, and the platform style draws no frame.
    void oneFocusLook_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("flat button (a sheet's Cancel)") << "flat";
        QTest::newRow("style-sheet button (Try another, Skip)") << "sheet";
        QTest::newRow("tool button (the +)") << "tool";
        QTest::newRow("the bar's Back") << "back";
        QTest::newRow("link button (Retry)") << "link";
    }
    void oneFocusLook() {
        QFETCH(QString, kind);
        auto* recording = new RecordingStyle;
        QApplication::setStyle(DesignKit::makeKitApplicationStyle(recording));
        QWidget window;
        window.setPalette(DesignKit::appPalette(false));
        auto* column = new QVBoxLayout(&window);
        QAbstractButton* control = nullptr;
        if (kind == u"flat") {
            auto* b = new QPushButton(QStringLiteral("Cancel"));
            b->setFlat(true);
            control = b;
        } else if (kind == u"sheet") {
            auto* b = new QPushButton(QStringLiteral("Try another"));
            b->setStyleSheet(QStringLiteral("QPushButton { background: #e8e8f0; color: #333; border: none; "
                                            "border-radius: 10px; padding: 10px 16px; }"));
            control = b;
        } else if (kind == u"tool") {
            auto* b = new QToolButton;
            b->setAutoRaise(true);
            b->setIconSize(QSize(22, 22));
            b->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
            control = b;
        } else if (kind == u"back") {
            auto* bar = new DesignKit::NavigationBar;
            bar->setBackVisible(true);
            column->addWidget(bar);
            control = bar->findChild<QToolButton*>(QStringLiteral("navigationBack"));
        } else {
            auto* error = new DesignKit::InlineErrorView(QStringLiteral("Couldn't load."), [] {});
            column->addWidget(error);
            control = error->findChild<QPushButton*>();
        }
        QVERIFY(control);
        control->setFocusPolicy(Qt::StrongFocus);
        if (!control->parentWidget())
            column->addWidget(control);
        window.resize(320, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        control->setFocus(Qt::TabFocusReason);
        window.setAttribute(Qt::WA_KeyboardFocusChange); // as the Tab key leaves it
        QVERIFY(control->hasFocus());

        QColor ring = DesignKit::Color::brandPrimary(window.palette());
        ring.setAlphaF(0.6f);
        const QColor backdrop = Qt::white;
        const int withFocus = kvtest::paintedPixelsNear(control, ring, backdrop, 40);
        QCOMPARE(recording->focusFrames.value(control), 0);
        control->clearFocus();
        const int withoutFocus = kvtest::paintedPixelsNear(control, ring, backdrop, 40);
        QVERIFY2(withFocus - withoutFocus > 20,
                 qPrintable(QStringLiteral("ring pixels: %1 of %2").arg(withFocus - withoutFocus).arg(withFocus)));
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    // Where content changes under the focus, the first control the student can see takes it; a
    // page's scroll area is no such control.
    void focusFirstControlSkipsWhatShowsNothing() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* area = new QWidget;
        auto* inside = new QVBoxLayout(area);
        auto* hidden = new QPushButton(QStringLiteral("Hidden"));
        hidden->hide();
        auto* disabled = new QPushButton(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        auto* scroll = new QScrollArea;
        auto* first = new QPushButton(QStringLiteral("First"));
        inside->addWidget(hidden);
        inside->addWidget(disabled);
        inside->addWidget(scroll);
        inside->addWidget(first);
        column->addWidget(new QPushButton(QStringLiteral("Outside")));
        column->addWidget(area);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(DesignKit::focusFirstControl(area), first);
        QCOMPARE(QApplication::focusWidget(), first);
        QCOMPARE(DesignKit::focusFirstControl(new QWidget(area)), nullptr);
    }
};

QTEST_MAIN(TestDesktopHabits)
#include "tst_desktophabits.moc"
