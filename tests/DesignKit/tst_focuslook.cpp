// The one focus look through painted pixels offscreen: the kit ring stands out on a button filled
// with the brand colour as on the others; a round or tool button that was clicked while the
// keyboard had been in use shows the ring alone, without the platform style's box round it; and
// the hand-over of the focus to a section's first control happens while its window is inactive.
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/FormControls.h"
#include "DesignKit/Symbols.h"
#include "support/PaintedPixels.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace {

int channelDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// A window as a screen holds a control: the app's palette, shown and active.
struct Window {
    QWidget window;
    QVBoxLayout* column;
    explicit Window(bool dark) : column(new QVBoxLayout(&window)) {
        window.setPalette(DesignKit::appPalette(dark));
        window.setAutoFillBackground(true);
    }
    bool show(QWidget* control, QSize size) {
        column->addWidget(control);
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }
};

} // namespace

class TestFocusLook : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { DesignKit::installDesktopHabits(); }

    // A keyboard-focused button shows a ring that differs plainly from its own fill: on the
    // filled primary look ("Start focus", "Got it — next", "Next") as on the tinted one.
    void theRingStandsOutFromTheButtonFill_data() {
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("dark");
        QTest::newRow("primary, light") << "primary" << false;
        QTest::newRow("primary, dark") << "primary" << true;
        QTest::newRow("secondary, light") << "secondary" << false;
        QTest::newRow("secondary, dark") << "secondary" << true;
        QTest::newRow("filled by a style sheet (Got it — next), light") << "sheet" << false;
        QTest::newRow("filled by a style sheet (Got it — next), dark") << "sheet" << true;
    }
    void theRingStandsOutFromTheButtonFill() {
        QFETCH(QString, look);
        QFETCH(bool, dark);
        Window w(dark);
        QPushButton* button = nullptr;
        if (look == u"primary") {
            button = DesignKit::makePrimaryButton(QStringLiteral("Start focus"), true);
        } else if (look == u"secondary") {
            button = DesignKit::makeSecondaryButton(QStringLiteral("Reset"), true);
        } else {
            const QColor brand = DesignKit::Color::brandPrimary(w.window.palette());
            button = new QPushButton(QStringLiteral("Got it — next"));
            button->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; color: white; border: 2px solid transparent;"
                               " border-radius: 12px; padding: 12px 12px; }")
                    .arg(brand.name()));
            DesignKit::useKitFocusRing(button, brand, 12);
        }
        QVERIFY(w.show(button, QSize(320, 100)));
        const QColor backdrop = w.window.palette().color(QPalette::Window);
        const QImage idle = kvtest::paintedImage(button, backdrop);
        button->setFocus(Qt::TabFocusReason);
        w.window.setAttribute(Qt::WA_KeyboardFocusChange); // as the Tab key leaves it
        QVERIFY(button->hasFocus());
        const QImage focused = kvtest::paintedImage(button, backdrop);

        // The fill as painted, beside the label; then every pixel of that fill the ring changed
        // plainly.
        const QRgb fill = idle.pixel(8, idle.height() / 2);
        QVERIFY(channelDistance(fill, backdrop.rgb()) > 8); // a filled or tinted look
        int changed = 0;
        for (int y = 0; y < idle.height(); ++y)
            for (int x = 0; x < idle.width(); ++x)
                if (channelDistance(idle.pixel(x, y), fill) <= 8 &&
                    channelDistance(focused.pixel(x, y), idle.pixel(x, y)) >= 60)
                    ++changed;
        // At least a line of one pixel round the whole button.
        const int around = button->width() + button->height();
        QVERIFY2(
            changed >= around,
            qPrintable(
                QStringLiteral("%1 pixels of the fill changed plainly, want %2").arg(changed).arg(around)));
    }

    // A push button a style sheet draws, with the kit ring over it (a screen's link, a filled
    // button): the edge shows that ring alone, the brand colour at 60 % over the button, with no
    // second ring of the application style's drawn just inside it.
    void aStyleSheetButtonShowsTheKitRingOnly_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<bool>("dark");
        const QString link = QStringLiteral("QPushButton { border: none; padding: 4px; color: #3355cc; }");
        const QString tinted = QStringLiteral(
            "QPushButton { background: #e5e5ea; border: none; border-radius: 10px; padding: 12px 16px; }");
        QTest::newRow("a link, light") << link << false;
        QTest::newRow("a link, dark") << link << true;
        QTest::newRow("a tinted button, light") << tinted << false;
        QTest::newRow("a tinted button, dark") << tinted << true;
    }
    void aStyleSheetButtonShowsTheKitRingOnly() {
        QFETCH(QString, sheet);
        QFETCH(bool, dark);
        Window w(dark);
        auto* button = new QPushButton(QStringLiteral("Need help? Contact support"));
        button->setStyleSheet(sheet);
        DesignKit::useKitFocusRing(button, QColor(), 6);
        QVERIFY(w.show(button, QSize(320, 100)));
        const QColor backdrop = w.window.palette().color(QPalette::Window);
        const QImage idle = kvtest::paintedImage(button, backdrop);
        button->setFocus(Qt::TabFocusReason);
        w.window.setAttribute(Qt::WA_KeyboardFocusChange);
        QVERIFY(button->hasFocus());
        const QImage focused = kvtest::paintedImage(button, backdrop);
        QColor ring = DesignKit::Color::brandPrimary(w.window.palette());
        ring.setAlphaF(0.6f);
        const int x = idle.width() / 2;
        for (int y : {0, 1, idle.height() - 2, idle.height() - 1}) {
            const QRgb want = kvtest::over(ring, QColor(idle.pixel(x, y))).rgb();
            QVERIFY2(channelDistance(focused.pixel(x, y), want) <= 3,
                     qPrintable(QStringLiteral("row %1: %2, want %3")
                                    .arg(y)
                                    .arg(QColor(focused.pixel(x, y)).name(), QColor(want).name())));
        }
        // Inside the ring's two pixels, the button as it was.
        for (int y : {2, 3, idle.height() - 4, idle.height() - 3})
            QVERIFY2(channelDistance(focused.pixel(x, y), idle.pixel(x, y)) <= 3,
                     qPrintable(QString::number(y)));
    }

    // A tool or round button clicked with the pointer, which rests on it (the "+" after its menu
    // or sheet, the narration's Play/Pause circle, a card's heart): no box round it from the
    // platform style (its focus outline, its hover box), at most the round ring, shown when the
    // keyboard had been used in the window. A box reaches the button's corners; the ring does not.
    void noBoxRoundAClickedButton_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("keyboardBefore");
        QTest::newRow("the bar's + (a tool button with a style sheet), keyboard used") << "plus" << true;
        QTest::newRow("the bar's +, its sheet closed with the pointer elsewhere")
            << "plus, pointer gone" << false;
        QTest::newRow("Play/Pause (round ring, icon only), keyboard used") << "play" << true;
        QTest::newRow("Play/Pause, only the pointer") << "play" << false;
        QTest::newRow("a heart (round ring, count beside the icon), keyboard used") << "heart" << true;
        QTest::newRow("a heart, only the pointer") << "heart" << false;
    }
    void noBoxRoundAClickedButton() {
        QFETCH(QString, kind);
        QFETCH(bool, keyboardBefore);
        Window w(false);
        auto* button = new QToolButton;
        button->setAutoRaise(true);
        QSize size(320, 120);
        if (kind.startsWith(u"plus")) {
            button->setFocusPolicy(Qt::StrongFocus);
            button->setIcon(
                DesignKit::Symbols::icon(QStringLiteral("plus"), DesignKit::Color::brandPrimary()));
            button->setIconSize(QSize(22, 22));
            button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
        } else if (kind == u"play") {
            button->setFocusPolicy(Qt::StrongFocus);
            button->setIcon(DesignKit::Symbols::icon(QStringLiteral("play.circle.fill"),
                                                     DesignKit::Color::brandPrimary()));
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            button->setIconSize(QSize(56, 56));
            DesignKit::useRoundFocusRing(button);
            size = QSize(320, 160);
        } else {
            // A tool button's own focus policy: Tab reaches it, a click does not move the focus.
            button->setIcon(DesignKit::Symbols::icon(QStringLiteral("heart"), DesignKit::Color::danger()));
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setText(QStringLiteral("12"));
            DesignKit::useRoundFocusRing(button);
        }
        auto* row = new QHBoxLayout;
        row->addWidget(button);
        row->addStretch(1);
        w.column->addLayout(row);
        w.column->addWidget(new QPushButton(QStringLiteral("Elsewhere")));
        w.window.resize(size);
        w.window.show();
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        if (keyboardBefore) {
            button->setFocus(Qt::TabFocusReason);
            w.window.setAttribute(Qt::WA_KeyboardFocusChange); // as the Tab key leaves it
        }
        QTest::mouseClick(button, Qt::LeftButton);
        button->setAttribute(Qt::WA_UnderMouse); // the pointer rests on it after the click…
        // …or the hover state stays behind when a popup or a sheet took the pointer elsewhere.
        const QPoint pointer = kind.endsWith(u"pointer gone") ? QPoint(size.width() - 10, size.height() - 10)
                                                              : button->rect().center();
        QCursor::setPos(w.window.mapToGlobal(
            kind.endsWith(u"pointer gone") ? pointer : button->mapTo(&w.window, pointer)));
        button->update();
        const QColor backdrop = w.window.palette().color(QPalette::Window);
        const QImage clicked = kvtest::paintedImage(button, backdrop);

        // The button's four 4 × 4 corners show the page: nothing is drawn round the ring.
        const int c = 4;
        int inCorners = 0;
        for (const QPoint corner :
             {QPoint(0, 0), QPoint(button->width() - c, 0), QPoint(0, button->height() - c),
              QPoint(button->width() - c, button->height() - c)})
            for (int y = corner.y(); y < corner.y() + c; ++y)
                for (int x = corner.x(); x < corner.x() + c; ++x)
                    if (channelDistance(clicked.pixel(x, y), backdrop.rgb()) > 24)
                        ++inCorners;
        QCOMPARE(inCorners, 0);
    }

    // Go → a section still loading, then the student switches to another window: the first
    // control that shows in the section still takes the section window's focus, and has it when
    // the student comes back.
    void theHandOverWaitsWhileTheWindowIsInactive() {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* sidebar = new QPushButton(QStringLiteral("Library"));
        auto* area = new QWidget;
        auto* inside = new QVBoxLayout(area);
        column->addWidget(sidebar);
        column->addWidget(area);
        window.resize(320, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        sidebar->setFocus(Qt::TabFocusReason);

        DesignKit::focusFirstControlWhenReady(area);
        QCOMPARE(window.focusWidget(), area);

        QWidget other;
        auto* otherColumn = new QVBoxLayout(&other);
        otherColumn->addWidget(new QPushButton(QStringLiteral("Another app")));
        other.resize(200, 100);
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY_WITH_TIMEOUT(!window.isActiveWindow(), 20000);
        QCOMPARE(window.focusWidget(), area);

        auto* first = new QPushButton(QStringLiteral("Search"));
        inside->addWidget(first);
        first->show();
        QTRY_COMPARE_WITH_TIMEOUT(window.focusWidget(), first, 20000);

        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, 20000);
    }
};

QTEST_MAIN(TestFocusLook)
#include "tst_focuslook.moc"
