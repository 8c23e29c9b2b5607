// The desktop habits never do worse than plain Qt: one table of input as a person gives it (real
// timings, X key codes and symbols, Shift and its rollover, the events' own times), each row run
// through a real window twice, once with the habits installed as main() installs them and once
// with plain Qt, comparing what happened: clicks, toggles, text typed, the focus, pages pushed,
// shortcuts. The outcome is the same in every row but those a habit exists for (a held key acts
// once; the second press of a double-click does nothing on what the first press changed), which
// say what the habits do instead.
//
// A row is a surface (the widgets, built afresh for each run, kit parts where the habits are on
// and their plain Qt counterparts where a kit part is itself a habit) and an Input:
//
//     addRow("Space, Tab 10 ms later: button", controlThenField(Control::button),
//            Input().tap("Space", 0).tap("Tab", 40 + 10));
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/FormControls.h"
#include "DesignKit/FormSection.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "support/HeldKeyInput.h"
#include "support/WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The widgets of one run and what happened to them, in order.
struct Surface {
    QStringList events; // clicks, pages, shortcuts, dialogs closing
    std::unique_ptr<QWidget> window;
    void note(const QString& what) { events << what; }
};

// Builds the widgets into a surface; `habits`: whether the kit's own parts may be used (a
// NavigationStack guards against a carried click itself), else their plain Qt counterparts.
using Build = std::function<void(Surface& surface, bool habits)>;

QString nameOf(const QObject* object) {
    if (!object)
        return QStringLiteral("nothing");
    if (!object->objectName().isEmpty())
        return object->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(object); button && !button->text().isEmpty())
        return button->text();
    return QString::fromLatin1(object->metaObject()->className());
}

// One input, step by step at its time in ms from the start. Built in the order of time; a key
// pressed or released while Shift is down comes under Shift (its symbol and text change, its key
// code does not).
class Input {
public:
    struct Step {
        int at = 0;
        std::optional<kvtest::KeyStroke> key; // else a mouse press or release
        QEvent::Type mouse = QEvent::None;
        QString target; // the widget the mouse goes to, where it stood as the input began
    };

    Input& press(const QString& key, int at, bool flagged = false) { return stroke(key, QEvent::KeyPress, at, flagged); }
    Input& release(const QString& key, int at, bool flagged = false) {
        return stroke(key, QEvent::KeyRelease, at, flagged);
    }
    // Pressed at `at`, up `holdMs` later.
    Input& tap(const QString& key, int at, int holdMs = 40) { return press(key, at).release(key, at + holdMs); }
    // One key after another, each down 40 ms and the next pressed `gapMs` after it came up.
    Input& type(const QString& text, int at, int gapMs) {
        for (const QChar c : text) {
            tap(QString(c), at);
            at += 40 + gapMs;
        }
        return *this;
    }
    // Which native codes macOS key events carry: Qt 6.4 gives every one the scan code 1 and the
    // virtual key code; later releases give the scan code 0; an event may carry no codes at all.
    enum class MacCodes { scanCodeOne, scanCodeZero, none };

    // Key events from here on as macOS gives them (kvtest::asOnMacOS): the key named by its virtual
    // key code, with the scan code `codes` says; held keys repeat as macOS repeats them.
    Input& onMacOS(MacCodes codes = MacCodes::scanCodeOne) {
        m_macOS = true;
        m_macCodes = codes;
        return *this;
    }
    // Held for `ms`, repeated as an X server (or macOS) repeats it (kvtest::heldKeyScript).
    Input& hold(const QString& key, int at, int ms) {
        for (const QString& step : m_macOS ? kvtest::heldKeyScriptOnMacOS(ms) : kvtest::heldKeyScript(ms)) {
            const QStringList parts = step.split(u' ');
            stroke(key, parts[0].startsWith(u'P') ? QEvent::KeyPress : QEvent::KeyRelease, at + parts[1].toInt(),
                   parts[0].endsWith(u'*'));
        }
        return *this;
    }
    // A click on `target` (a widget's name), or where it stood as the input began.
    Input& click(const QString& target, int at, int holdMs = 30) {
        m_steps.append({at, std::nullopt, QEvent::MouseButtonPress, target});
        m_steps.append({at + holdMs, std::nullopt, QEvent::MouseButtonRelease, target});
        return *this;
    }

    const QList<Step>& steps() const { return m_steps; }
    bool macOS() const { return m_macOS; }

private:
    Input& stroke(const QString& key, QEvent::Type type, int at, bool flagged) {
        if (key == u"Shift")
            m_shift = type == QEvent::KeyPress;
        if (key == u"Cmd")
            m_cmd = type == QEvent::KeyPress;
        kvtest::KeyStroke k = kvtest::usKeyStroke(key, type, m_shift, 0, flagged);
        if (m_cmd)
            k.modifiers |= Qt::ControlModifier;
        if (m_macOS) {
            k = kvtest::asOnMacOS(key, k);
            if (m_macCodes != MacCodes::scanCodeOne)
                k.keyCode = 0;
            if (m_macCodes == MacCodes::none)
                k.keySymbol = 0;
        }
        m_steps.append({at, k, QEvent::None, {}});
        return *this;
    }

    QList<Step> m_steps;
    bool m_shift = false;
    bool m_cmd = false;
    bool m_macOS = false;
    MacCodes m_macCodes = MacCodes::scanCodeOne;
};

// Times far apart from one run to the next, so that no two runs make a double-click or a repeat.
int nextStart() {
    static int start = 10'000'000;
    start += 100'000;
    return start;
}

// Plays `input` into the surface's window at its real timings: between steps the event loop runs
// (timers fire, a held release is judged) for as long as the gap, and steps already due go at once,
// back to back, as the window system hands on events that waited in its queue.
void play(Surface& surface, const Input& input) {
    QWidget* window = surface.window.get();
    QHash<QString, QPoint> where;
    for (const Input::Step& step : input.steps())
        if (!step.target.isEmpty() && !where.contains(step.target)) {
            auto* target = window->findChild<QWidget*>(step.target);
            QVERIFY2(target, qPrintable(step.target));
            where.insert(step.target, kvtest::windowPoint(target));
        }
    const int start = nextStart();
    QElapsedTimer clock;
    clock.start();
    for (const Input::Step& step : input.steps()) {
        if (const qint64 wait = step.at - clock.elapsed(); wait > 0) {
            QEventLoop loop;
            QTimer::singleShot(int(wait), Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        }
        QWindow* handle = window->windowHandle();
        if (step.key) {
            kvtest::KeyStroke key = *step.key;
            key.timestamp = quint64(start + step.at);
            kvtest::sendKeyToWindow(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : handle, key);
        } else {
            kvtest::leftButtonAt(handle, step.mouse, where.value(step.target), start + step.at);
        }
    }
}

// What happened, as one line both runs are compared by.
QString outcome(const Surface& surface) {
    QStringList parts;
    if (!surface.events.isEmpty())
        parts << surface.events.join(QStringLiteral(", "));
    const QWidget* window = surface.window.get();
    for (const auto* field : window->findChildren<QLineEdit*>())
        parts << QStringLiteral("%1 \"%2\"").arg(nameOf(field), field->text());
    for (const auto* button : window->findChildren<QAbstractButton*>())
        if (button->isCheckable())
            parts << nameOf(button) + (button->isChecked() ? QStringLiteral(" on") : QStringLiteral(" off"));
    for (const auto* list : window->findChildren<QListWidget*>())
        parts << QStringLiteral("%1 row %2").arg(nameOf(list)).arg(list->currentRow());
    parts << QStringLiteral("focus ") + nameOf(window->isVisible() ? QApplication::focusWidget() : nullptr);
    return parts.join(QStringLiteral("; "));
}

// Runs `input` on a fresh surface, with the habits or with plain Qt, and says what happened.
QString run(const Build& build, const Input& input, bool habits) {
    if (habits)
        DesignKit::installDesktopHabits();
    else
        DesignKit::removeDesktopHabits();
    // The habits take keys as the platform the input comes from gives them.
    DesignKit::setKeyPlatformForTesting(input.macOS() ? DesignKit::KeyPlatform::other : DesignKit::KeyPlatform::x11);
    Surface surface;
    build(surface, habits);
    QWidget* window = surface.window.get();
    QWidget* firstFocus = window->focusWidget();
    for (auto* button : window->findChildren<QAbstractButton*>())
        QObject::connect(button, &QAbstractButton::clicked, window,
                         [&surface, button] { surface.note(QStringLiteral("click ") + nameOf(button)); });
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return QStringLiteral("window never active");
    if (firstFocus && !firstFocus->hasFocus())
        return QStringLiteral("focus not on ") + nameOf(firstFocus);
    play(surface, input);
    // Settled once no button is still down (a release of Space may wait a moment for its repeat).
    const auto buttonDown = [window] {
        const auto buttons = window->findChildren<QAbstractButton*>();
        return std::any_of(buttons.cbegin(), buttons.cend(), [](const QAbstractButton* b) { return b->isDown(); });
    };
    if (!QTest::qWaitFor([&] { return !buttonDown(); }, 20000))
        return QStringLiteral("a button stayed down");
    QCoreApplication::processEvents();
    const QString result = outcome(surface);
    window->hide();
    return result;
}

// --- Surfaces ---------------------------------------------------------------------------------

QVBoxLayout* columnIn(Surface& surface, QWidget* window = nullptr) {
    surface.window.reset(window ? window : new QWidget);
    surface.window->resize(360, 320);
    return new QVBoxLayout(surface.window.get());
}

enum class Control { button, checkBox, kitSwitch };

// A focused control and a field after it.
Build controlThenField(Control kind) {
    return [kind](Surface& surface, bool) {
        QVBoxLayout* column = columnIn(surface);
        QAbstractButton* control = nullptr;
        if (kind == Control::button) {
            control = DesignKit::makePrimaryButton(QStringLiteral("Got it — next"));
        } else if (kind == Control::checkBox) {
            auto* box = new QCheckBox(QStringLiteral("Definition first"));
            DesignKit::useKitStyle(box);
            control = box;
        } else {
            control = new FormSwitch(QStringLiteral("Daily reminders"));
        }
        control->setFocusPolicy(Qt::StrongFocus);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        column->addWidget(control);
        column->addWidget(field);
        control->setFocus(Qt::TabFocusReason);
    };
}

// A search field (focused) and a card after it that grades on the key 3, which takes no repeats.
Build searchThenGrade() {
    return [](Surface& surface, bool) {
        QVBoxLayout* column = columnIn(surface);
        auto* search = new QLineEdit;
        search->setObjectName(QStringLiteral("search"));
        auto* card = new QPushButton(QStringLiteral("Card"));
        column->addWidget(search);
        column->addWidget(card);
        auto* grade = new QShortcut(QKeySequence(Qt::Key_3), surface.window.get());
        grade->setAutoRepeat(false);
        QObject::connect(grade, &QShortcut::activated, surface.window.get(),
                         [&surface] { surface.note(QStringLiteral("grade 3")); });
        search->setFocus(Qt::TabFocusReason);
    };
}

Build field() {
    return [](Surface& surface, bool) {
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        columnIn(surface)->addWidget(field);
        field->setFocus(Qt::TabFocusReason);
    };
}

Build list() {
    return [](Surface& surface, bool) {
        auto* list = new QListWidget;
        list->setObjectName(QStringLiteral("list"));
        for (int i = 0; i < 60; ++i)
            list->addItem(QStringLiteral("Deck %1").arg(i));
        list->setCurrentRow(0);
        columnIn(surface)->addWidget(list);
        list->setFocus(Qt::TabFocusReason);
    };
}

// A dialog whose default button is OK; the focus on its field, or on its own button `Next`.
Build dialog(bool focusOnField) {
    return [focusOnField](Surface& surface, bool) {
        auto* dialog = new QDialog;
        QVBoxLayout* column = columnIn(surface, dialog);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        auto* next = new QPushButton(QStringLiteral("Next"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
        buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
        column->addWidget(field);
        column->addWidget(next);
        column->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [&surface](int result) { surface.note(QStringLiteral("finished %1").arg(result)); });
        (focusOnField ? static_cast<QWidget*>(field) : next)->setFocus(Qt::TabFocusReason);
    };
}

// A field (focused) and a menu command "Go" on Ctrl+3 (Cmd+3 on macOS) that takes no repeats, as the
// window's Go, Refresh and Settings commands are.
Build fieldWithCommand() {
    return [](Surface& surface, bool) {
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        columnIn(surface)->addWidget(field);
        auto* go = new QAction(QStringLiteral("Go"), surface.window.get());
        go->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_3));
        go->setAutoRepeat(false);
        surface.window->addAction(go);
        QObject::connect(go, &QAction::triggered, surface.window.get(),
                         [&surface] { surface.note(QStringLiteral("go 3")); });
        field->setFocus(Qt::TabFocusReason);
    };
}

// The dialog of dialog(false) (the focus on its button Next) with a command "Preview" on Ctrl+Return
// (Cmd+Return on macOS) that takes no repeats, as Load notecards has.
Build dialogWithPreview() {
    return [](Surface& surface, bool habits) {
        dialog(false)(surface, habits);
        auto* preview = new QAction(QStringLiteral("Preview"), surface.window.get());
        preview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
        preview->setAutoRepeat(false);
        surface.window->addAction(preview);
        QObject::connect(preview, &QAction::triggered, surface.window.get(),
                         [&surface] { surface.note(QStringLiteral("preview")); });
    };
}

// A row that pushes a page (named "open") whose button ("inside") covers the place where the row
// was. In a NavigationStack with the habits, in a QStackedWidget in plain Qt.
Build rowThatPushes() {
    return [](Surface& surface, bool habits) {
        QVBoxLayout* column = columnIn(surface);
        auto* root = new QWidget;
        auto* rows = new QVBoxLayout(root);
        auto* open = new FormButtonRow(QStringLiteral("book"), QStringLiteral("Open"), FormButtonRow::Trailing::chevron);
        open->setObjectName(QStringLiteral("open"));
        rows->addWidget(open);
        rows->addStretch();
        auto* page = new QWidget(surface.window.get());
        page->hide();
        page->setObjectName(QStringLiteral("page"));
        auto* inside = new QPushButton(QStringLiteral("Inside"));
        inside->setObjectName(QStringLiteral("inside"));
        inside->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        (new QVBoxLayout(page))->addWidget(inside);
        std::function<void()> push;
        if (habits) {
            auto* stack = new DesignKit::NavigationStack(root);
            column->addWidget(stack);
            push = [stack, page] { stack->push(page); };
        } else {
            auto* stack = new QStackedWidget;
            stack->addWidget(root);
            column->addWidget(stack);
            push = [stack, page] {
                stack->addWidget(page);
                stack->setCurrentWidget(page);
            };
        }
        QObject::connect(open, &QAbstractButton::clicked, surface.window.get(), [&surface, push] {
            push();
            surface.note(QStringLiteral("page pushed"));
        });
    };
}

} // namespace

Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Input)

class TestHabitsVsPlainQt : public QObject {
    Q_OBJECT

    // One row: what to build, the input, and (only where a habit exists to differ) the outcome the
    // habits give instead of plain Qt's.
    static void addRow(const char* name, const Build& surface, const Input& input, const QString& habitsDiffer = {}) {
        QTest::newRow(name) << surface << input << habitsDiffer;
    }

private slots:
    void initTestCase() {
        // Slides would make what is under the pointer depend on the machine's speed.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }
    void cleanupTestCase() {
        DesignKit::removeDesktopHabits();
        DesignKit::setKeyPlatformForTesting(std::nullopt);
    }

    void sameAsPlainQt_data() {
        QTest::addColumn<Build>("surface");
        QTest::addColumn<Input>("input");
        QTest::addColumn<QString>("habitsDiffer"); // empty: the outcome of plain Qt

        // Space comes up, then Tab (or a click elsewhere) follows within the moment a release of
        // Space waits for its repeat, or after it.
        const std::pair<const char*, Control> controls[] = {
            {"button", Control::button}, {"check box", Control::checkBox}, {"switch", Control::kitSwitch}};
        for (const auto& [what, control] : controls) {
            for (const int gap : {0, 10, 40, 70})
                addRow(qPrintable(QStringLiteral("Space, Tab %1 ms later: %2").arg(gap).arg(what)),
                       controlThenField(control), Input().tap("Space", 0).tap("Tab", 40 + gap));
            addRow(qPrintable(QStringLiteral("Space, a click on the field 10 ms later: %1").arg(what)),
                   controlThenField(control), Input().tap("Space", 0).click("field", 50));
        }

        // "3)" typed, Shift down before the 3 comes up (its release then names "#") or after, then
        // the card graded with 3.
        // "3" down, Shift down before it comes up (its release then names "#"), "0", then Tab to the
        // card and 3.
        const auto rolloverThenGrade = [](Input input) {
            return input.press("3", 0)
                .press("Shift", 60)
                .release("3", 80)
                .press("0", 120)
                .release("0", 160)
                .release("Shift", 190)
                .tap("Tab", 300)
                .tap("3", 400);
        };
        addRow("\"3)\" with Shift rollover, then 3 on a grade", searchThenGrade(), rolloverThenGrade(Input()));
        addRow("\"3)\" without rollover, then 3 on a grade", searchThenGrade(),
               Input()
                   .tap("3", 0)
                   .press("Shift", 60)
                   .tap("0", 120)
                   .release("Shift", 190)
                   .tap("Tab", 300)
                   .tap("3", 400));

        // Brisk typing: a double letter's second press 5 ms after the first came up.
        for (const char* word : {"ll", "ee", "committee"})
            addRow(qPrintable(QStringLiteral("\"%1\" typed 5 ms apart").arg(word)), field(),
                   Input().type(QString::fromLatin1(word), 0, 5));

        // Held keys that repeat where plain Qt repeats them.
        addRow("a letter held in a field", field(), Input().hold("a", 0, 1000));
        addRow("an arrow held in a list", list(), Input().hold("Down", 0, 1000));
        addRow("Return in a dialog's field", dialog(true), Input().tap("Return", 0));

        // Clicks after a click that pushed a page: a click of its own acts on the page, a double-
        // click's second press does not.
        for (const int gap : {400, 600})
            addRow(qPrintable(QStringLiteral("a click %1 ms after a push").arg(gap)), rowThatPushes(),
                   Input().click("open", 0).click("open", gap));
        for (const int gap : {80, 300})
            addRow(qPrintable(QStringLiteral("a double-click %1 ms apart on a row that pushes").arg(gap)),
                   rowThatPushes(), Input().click("open", 0).click("open", gap),
                   QStringLiteral("page pushed, click open; focus inside"));

        // Key events as macOS gives them: every scan code 1, the physical key known by its virtual
        // key code. A key down meanwhile is another key.
        addRow("macOS: Cmd+3 on a command that takes no repeats", fieldWithCommand(),
               Input().onMacOS().press("Cmd", 0).tap("3", 60).release("Cmd", 160).tap("Cmd", 300).tap("3", 400));
        addRow("macOS: 3 on a grade while a letter is down", searchThenGrade(),
               Input().onMacOS().tap("Tab", 0).press("a", 100).tap("3", 150).release("a", 250));
        addRow("macOS: Return on a button while a letter is down", dialog(false),
               Input().onMacOS().press("x", 0).tap("Return", 50).release("x", 200));
        addRow("macOS: \"3)\" with Shift rollover, then 3 on a grade", searchThenGrade(),
               rolloverThenGrade(Input().onMacOS()));
        addRow("macOS: \"ee\" typed 5 ms apart", field(), Input().onMacOS().type(QStringLiteral("ee"), 0, 5));
        addRow("macOS: Space, Tab 10 ms later: button", controlThenField(Control::button),
               Input().onMacOS().tap("Space", 0).tap("Tab", 50));
        addRow("macOS: Return held 1 s on a button", dialog(false), Input().onMacOS().hold("Return", 0, 1000),
               QStringLiteral("click Next; field \"\"; focus Next"));
        // macOS sends no key-up for a key let go while Command is down: the key is pressed afresh.
        addRow("macOS: Cmd+Return (no key-up of Return), then Return on a button", dialogWithPreview(),
               Input().onMacOS().press("Cmd", 0).press("Return", 50).release("Cmd", 150).tap("Return", 300));
        addRow("macOS: Cmd+3 twice (no key-up of 3) on a command that takes no repeats", fieldWithCommand(),
               Input().onMacOS().press("Cmd", 0).press("3", 60).press("3", 200).release("Cmd", 300));
        // Later Qt releases give macOS key events the scan code 0; an event may carry no codes.
        for (const auto& [what, codes] : {std::pair{"scan code 0", Input::MacCodes::scanCodeZero},
                                          std::pair{"no native codes", Input::MacCodes::none}}) {
            const QString on = QStringLiteral("macOS, %1: ").arg(QLatin1String(what));
            addRow(qPrintable(on + QStringLiteral("\"3)\" with Shift rollover, then 3 on a grade")), searchThenGrade(),
                   rolloverThenGrade(Input().onMacOS(codes)));
            addRow(qPrintable(on + QStringLiteral("Cmd+3 on a command that takes no repeats")), fieldWithCommand(),
                   Input().onMacOS(codes).press("Cmd", 0).tap("3", 60).release("Cmd", 160).tap("Cmd", 300).tap("3", 400));
            addRow(qPrintable(on + QStringLiteral("\"ee\" typed 5 ms apart")), field(),
                   Input().onMacOS(codes).type(QStringLiteral("ee"), 0, 5));
            addRow(qPrintable(on + QStringLiteral("Return held 1 s on a button")), dialog(false),
                   Input().onMacOS(codes).hold("Return", 0, 1000), QStringLiteral("click Next; field \"\"; focus Next"));
        }

        // A held key acts once.
        addRow("Return held 1 s on a button", dialog(false), Input().hold("Return", 0, 1000),
               QStringLiteral("click Next; field \"\"; focus Next"));
        addRow("Space held 1 s on a button", controlThenField(Control::button), Input().hold("Space", 0, 1000),
               QStringLiteral("click Got it — next; field \"\"; focus Got it — next"));
    }
    void sameAsPlainQt() {
        QFETCH(Build, surface);
        QFETCH(Input, input);
        QFETCH(QString, habitsDiffer);
        const QString plain = run(surface, input, false);
        const QString habits = run(surface, input, true);
        if (habitsDiffer.isEmpty()) {
            QCOMPARE(habits, plain);
        } else {
            QCOMPARE(habits, habitsDiffer);
            QVERIFY2(plain != habitsDiffer, qPrintable(QStringLiteral("plain Qt does the same: ") + plain));
        }
    }
};

QTEST_MAIN(TestHabitsVsPlainQt)
#include "tst_habitsvsplainqt.moc"
