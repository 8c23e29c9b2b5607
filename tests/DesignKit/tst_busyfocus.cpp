// Where the focus goes when a control goes busy, a part of a screen hides, or a step appears, through
// a real window offscreen with the desktop habits as main() installs them: a click, then keys as an
// X server sends them. One screen: a field, a part holding "Send", an error box with "Retry", a
// link ("Help") and a destructive button ("Delete"), in that Tab order, each logging its presses.
// Return after each step presses nothing Qt would have passed the focus to.
#include "DesignKit/BusyFocus.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/InlineErrorView.h"
#include "support/HeldKeyInput.h"
#include "support/WindowInput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace DesignKit;

namespace {

// Keys as an X server sends them, on one clock for the whole program.
quint64 g_keyTime = 1'000'000;
// Sends a press and then a release of one named key to the window, not to a widget, so Qt routes
// it to whatever holds the focus. The clock moves 40 ms after the press and 60 ms after the
// release, so each tap is 100 ms after the one before.
void tap(QWindow* window, const QString& name) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        kvtest::sendKeyToWindow(window, kvtest::usKeyStroke(name, type, false, g_keyTime));
        g_keyTime += type == QEvent::KeyPress ? 40 : 60;
    }
}

// One screen with the widgets in Tab order. pressed logs the object name of each button clicked,
// and onSend runs inside Send's click handler.
struct Screen {
    QWidget window;
    QLineEdit* field;
    QWidget* part;
    QPushButton* send;
    InlineErrorView* error;
    QPushButton* help;
    QPushButton* remove;
    QStringList pressed;
    std::function<void()> onSend;

    Screen() {
        window.setObjectName(QStringLiteral("screen"));
        auto* column = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        field->setObjectName(QStringLiteral("field"));
        column->addWidget(field);
        part = new QWidget(&window);
        part->setObjectName(QStringLiteral("part"));
        auto* partColumn = new QVBoxLayout(part);
        send = new QPushButton(QStringLiteral("Send"), part);
        send->setObjectName(QStringLiteral("send"));
        partColumn->addWidget(send);
        column->addWidget(part);
        // The Retry callback hides the error box itself. That is the step the "retry" row checks
        // focus after.
        error = new InlineErrorView(QStringLiteral("Couldn't load."), [this] { error->hide(); }, &window);
        error->setObjectName(QStringLiteral("error"));
        error->retryButton()->setObjectName(QStringLiteral("retry"));
        column->addWidget(error);
        help = new QPushButton(QStringLiteral("Need help?"), &window);
        help->setObjectName(QStringLiteral("help"));
        help->setFlat(true);
        column->addWidget(help);
        remove = new QPushButton(QStringLiteral("Delete"), &window);
        remove->setObjectName(QStringLiteral("delete"));
        column->addWidget(remove);
        // Each button logs its own name. Only Send also runs onSend, so a busy or hide step
        // happens during the click, while Send holds the focus.
        for (QPushButton* b : {send, error->retryButton(), help, remove})
            QObject::connect(b, &QPushButton::clicked, &window, [this, b] {
                pressed << b->objectName();
                if (b == send && onSend)
                    onSend();
            });
        window.resize(360, 320);
    }
    QWindow* handle() { return window.windowHandle(); }
    // Reports the window's focus widget by object name, or "nothing" if it has none.
    QString focus() const {
        const QWidget* f = window.focusWidget();
        return f ? f->objectName() : QStringLiteral("nothing");
    }
};

// Returns false if the window is not active in time, and every caller checks the result with
// QVERIFY.
bool activate(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class BusyFocusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        installDesktopHabits(); // as main() does
    }

    // Each expected string is built from the same pieces the test writes below: what was pressed,
    // then the focus at each stage.
    void theFocusStaysOrGoesWhereTheKeysBelong_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Send clicked and busy, Return, done")
            << "busy" << "pressed send; busy: focus on part; done: focus on send";
        QTest::newRow("Send clicked, busy while the window is in the background, back, Return, done")
            << "busy in the background" << "pressed send; busy: focus on part; done: focus on send";
        QTest::newRow("Retry clicked, its box hidden, Return")
            << "retry" << "pressed retry; focus on screen";
        QTest::newRow("Send clicked, its part hidden for the field, keys typed")
            << "part hidden" << "pressed send; field has \"ab\"; focus on field";
        QTest::newRow("Send clicked and hidden, Return, shown again")
            << "hidden and shown" << "pressed send; hidden: focus on part; shown: focus on send";
        QTest::newRow("a step appears while the focus is parked on its screen")
            << "step, parked" << "pressed send; focus on field";
        QTest::newRow("a step appears after the student moved on")
            << "step, moved on" << "pressed send; focus on delete";
    }
    void theFocusStaysOrGoesWhereTheKeysBelong() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        Screen s;
        QVERIFY(activate(&s.window));
        QStringList outcome;
        // Retry hides its own box during the click. Return then presses nothing, so the log holds
        // only "retry" and the focus rests on the window itself ("screen").
        if (input == u"retry") {
            kvtest::clickThroughWindow(s.error->retryButton());
            tap(s.handle(), QStringLiteral("Return"));
            outcome << QStringLiteral("pressed ") + s.pressed.join(QStringLiteral(", "))
                    << QStringLiteral("focus on ") + s.focus();
            QCOMPARE(outcome.join(QStringLiteral("; ")), expected);
            return;
        }
        // Chooses what Send's click does: disable Send, hide its part with the field as the next
        // focus, or hide Send alone. The parked step row disables Send so that the focus is left
        // parked on the screen.
        if (input == u"busy")
            s.onSend = [&] { setEnabledKeepingFocus(s.send, false); };
        else if (input == u"part hidden")
            s.onSend = [&] { setVisibleKeepingFocus(s.part, false, s.field); };
        else if (input == u"hidden and shown")
            s.onSend = [&] { setVisibleKeepingFocus(s.send, false); };
        else if (input == u"step, parked")
            s.onSend = [&] { setEnabledKeepingFocus(s.send, false); };
        kvtest::clickThroughWindow(s.send);
        // Send is disabled while another window is active, then the screen is brought back, so the
        // focus must survive losing activation.
        if (input == u"busy in the background") {
            QWidget other;
            other.resize(100, 100);
            QVERIFY(activate(&other));
            setEnabledKeepingFocus(s.send, false);
            QVERIFY(activate(&s.window));
        } else if (input == u"step, moved on") {
            kvtest::clickThroughWindow(s.remove);
            s.pressed.removeAll(QStringLiteral("delete"));
        }
        // The typed "a" and "b" must end up in the field, which shows where the focus went after
        // the part was hidden.
        if (input == u"part hidden") {
            tap(s.handle(), QStringLiteral("a"));
            tap(s.handle(), QStringLiteral("b"));
        } else if (!input.startsWith(u"step")) {
            tap(s.handle(), QStringLiteral("Return"));
        }
        outcome << QStringLiteral("pressed ") + s.pressed.join(QStringLiteral(", "));
        // Re-enabling Send must bring the focus back from the part it was parked on.
        if (input.startsWith(u"busy")) {
            outcome << QStringLiteral("busy: focus on ") + s.focus();
            setEnabledKeepingFocus(s.send, true);
            outcome << QStringLiteral("done: focus on ") + s.focus();
        } else if (input == u"part hidden") {
            outcome << QStringLiteral("field has \"%1\"").arg(s.field->text())
                    << QStringLiteral("focus on ") + s.focus();
        } else if (input == u"hidden and shown") {
            outcome << QStringLiteral("hidden: focus on ") + s.focus();
            setVisibleKeepingFocus(s.send, true);
            outcome << QStringLiteral("shown: focus on ") + s.focus();
        } else {
            // The field is the step's: it takes the focus only while that is still on the screen.
            focusNextStep(s.field, s.part);
            outcome << QStringLiteral("focus on ") + s.focus();
        }
        QCOMPARE(outcome.join(QStringLiteral("; ")), expected);
    }
};

QTEST_MAIN(BusyFocusTest)
#include "tst_busyfocus.moc"
