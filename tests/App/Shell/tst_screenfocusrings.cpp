// The one focus look on the buttons screens draw with their own style sheets (sign-in's links and
// buttons, the quiz count's − and +, a calendar row, the reading guide's style picker, a question's
// answer toggle, the onboarding bar, the mnemonic result's buttons), through painted pixels: the
// kit ring round the button while the focus came from the keyboard, and nothing else changed (no
// border, underline or tint of the screen's own); no ring and no change at all for the pointer.
// The section list's current row shows the same ring when Tab reaches the list, and none after a click.
#include "App/Core/SessionScope.h"
#include "App/Mnemonics/MnemonicGenerationSheet.h"
#include "App/Planning/CalendarFeedSection.h"
#include "App/Profile/OnboardingFlowView.h"
#include "App/Quiz/QuizSetupView.h"
#include "App/Reading/QuestionRow.h"
#include "App/Reading/ReadingGuideView.h"
#include "App/Shell/RootSidebar.h"
#include "App/Shell/SignInView.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "FakeAuthLayer.h"
#include "support/PaintedPixels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

int channelDistance(QRgb a, QRgb b) {
    return std::max(
        {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Builds a screen (owned by `keep`) and hands back one of its buttons.
using ButtonOf = std::function<QAbstractButton*(std::unique_ptr<QWidget>& keep)>;

template <typename Screen, typename Make, typename Pick> ButtonOf buttonOf(Make make, Pick pick) {
    return [make, pick](std::unique_ptr<QWidget>& keep) -> QAbstractButton* {
        Screen* screen = make();
        keep.reset(screen);
        return pick(screen);
    };
}

NetworkKit::DocumentItem document() {
    NetworkKit::DocumentItem d;
    d.id = QStringLiteral("d42");
    d.courseId = QStringLiteral("c7");
    d.title = QStringLiteral("The Cell Membrane");
    d.filename = QStringLiteral("cell-membrane.pdf");
    return d;
}

FakeAuthLayer& auth() {
    static FakeAuthLayer layer;
    return layer;
}

} // namespace

Q_DECLARE_METATYPE(ButtonOf)

class TestScreenFocusRings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        DesignKit::installDesktopHabits();
        QApplication::setPalette(DesignKit::appPalette(false));
    }

    void theKitRingAndNothingElse_data() {
        QTest::addColumn<ButtonOf>("buttonOf");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            const char* a = dark ? "dark" : "light";
            QTest::addRow("sign-in, Sign in (%s)", a)
                << buttonOf<SignInView>([] { return new SignInView(&auth()); },
                                        [](SignInView* s) {
                                            s->primaryButton()->setEnabled(
                                                true); // as with an email and password
                                            return s->primaryButton();
                                        })
                << dark;
            QTest::addRow("sign-in, Continue with Google (%s)", a)
                << buttonOf<SignInView>([] { return new SignInView(&auth()); },
                                        [](SignInView* s) { return s->googleButton(); })
                << dark;
            QTest::addRow("sign-in, the mode link (%s)", a)
                << buttonOf<SignInView>([] { return new SignInView(&auth()); },
                                        [](SignInView* s) { return s->modeLink(); })
                << dark;
            QTest::addRow("sign-in, the support link (%s)", a)
                << buttonOf<SignInView>([] { return new SignInView(&auth()); },
                                        [](SignInView* s) { return s->supportLink(); })
                << dark;
            QTest::addRow("quiz setup, more questions (%s)", a)
                << buttonOf<QuizSetupView>(
                       [] { return new QuizSetupView(SessionScope::make(), [](auto&&...) {}); },
                       [](QuizSetupView* s) { return s->moreButton(); })
                << dark;
            QTest::addRow("quiz setup, fewer questions (%s)", a)
                << buttonOf<QuizSetupView>(
                       [] { return new QuizSetupView(SessionScope::make(), [](auto&&...) {}); },
                       [](QuizSetupView* s) { return s->fewerButton(); })
                << dark;
            QTest::addRow("calendar feed, add row (%s)", a)
                << buttonOf<CalendarFeedSection>(
                       [] { return new CalendarFeedSection(SessionScope::make(), nullptr); },
                       [](CalendarFeedSection* s) { return s->addRow(); })
                << dark;
            QTest::addRow("reading guide, style picker (%s)", a)
                << buttonOf<ReadingGuideView>(
                       [] { return new ReadingGuideView(SessionScope::make(), document()); },
                       [](ReadingGuideView* s) { return s->stylePicker(); })
                << dark;
            QTest::addRow("question, Show answer (%s)", a)
                << buttonOf<QuestionRow>(
                       [] {
                           NetworkKit::GRComprehensionQuestion q;
                           q.question = QStringLiteral("What does the membrane let through?");
                           q.expectedAnswer = QStringLiteral("Small, uncharged molecules.");
                           return new QuestionRow(q);
                       },
                       [](QuestionRow* s) { return s->toggleButton(); })
                << dark;
            QTest::addRow("onboarding, Skip (%s)", a)
                << buttonOf<OnboardingFlowView>(
                       [] { return new OnboardingFlowView(SessionScope::make(), {}); },
                       [](OnboardingFlowView* s) { return s->skipButton(); })
                << dark;
            QTest::addRow("onboarding, Back (%s)", a)
                << buttonOf<OnboardingFlowView>(
                       [] { return new OnboardingFlowView(SessionScope::make(), {}); },
                       [](OnboardingFlowView* s) { return s->backButton(); })
                << dark;
            QTest::addRow("mnemonic, Try another (%s)", a)
                << buttonOf<MnemonicGenerationSheet>(
                       [] { return new MnemonicGenerationSheet(SessionScope::make(), {}, {}); },
                       [](MnemonicGenerationSheet* s) { return s->tryAnotherButton(); })
                << dark;
            QTest::addRow("mnemonic, the result card (%s)", a)
                << buttonOf<MnemonicGenerationSheet>(
                       [] { return new MnemonicGenerationSheet(SessionScope::make(), {}, {}); },
                       [](MnemonicGenerationSheet* s) { return s->resultCard(); })
                << dark;
        }
    }
    void theKitRingAndNothingElse() {
        QFETCH(ButtonOf, buttonOf);
        QFETCH(bool, dark);
        QApplication::setPalette(DesignKit::appPalette(dark));
        auto restore = qScopeGuard([] { QApplication::setPalette(DesignKit::appPalette(false)); });
        std::unique_ptr<QWidget> screen;
        QAbstractButton* button = buttonOf(screen);
        QVERIFY(button);

        // The button as its screen made it (its own style sheet, its overlay), on a plain window
        // with a neighbour to take the focus from it.
        QWidget window;
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        auto* other = new QPushButton(QStringLiteral("Elsewhere"));
        column->addWidget(other);
        button->setParent(&window);
        column->addWidget(button);
        button->show();
        window.resize(360, std::max(160, button->sizeHint().height() + 80));
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::OtherFocusReason);
        const QColor backdrop = window.palette().color(QPalette::Window);
        const QImage idle = kvtest::paintedImage(button, backdrop);
        const int w = idle.width();
        const int h = idle.height();
        QVERIFY(w > 10 && h > 10);

        // Focus from the pointer: nothing shows.
        button->setFocus(Qt::MouseFocusReason);
        QVERIFY(button->hasFocus());
        QVERIFY(!window.testAttribute(Qt::WA_KeyboardFocusChange));
        const QImage byPointer = kvtest::paintedImage(button, backdrop);
        int changedByPointer = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (channelDistance(byPointer.pixel(x, y), idle.pixel(x, y)) > 3)
                    ++changedByPointer;
        QCOMPARE(changedByPointer, 0);

        // Focus from the keyboard: the kit ring along the edges (the brand colour at 60 % over what
        // was there) …
        other->setFocus(Qt::TabFocusReason);
        button->setFocus(Qt::TabFocusReason);
        window.setAttribute(Qt::WA_KeyboardFocusChange);
        QVERIFY(button->hasFocus());
        const QImage focused = kvtest::paintedImage(button, backdrop);
        QColor ring = DesignKit::Color::brandPrimary(window.palette());
        ring.setAlphaF(0.6f);
        for (const QPoint at : {QPoint(w / 2, 0), QPoint(w / 2, 1), QPoint(w / 2, h - 1), QPoint(0, h / 2),
                                QPoint(w - 2, h / 2)}) {
            const QRgb want = kvtest::over(ring, QColor(idle.pixel(at))).rgb();
            QVERIFY2(channelDistance(focused.pixel(at), want) <= 3,
                     qPrintable(QStringLiteral("at (%1, %2): %3, want %4")
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(QColor(focused.pixel(at)).name(), QColor(want).name())));
        }
        // … that stands out plainly from the button, a filled one too …
        int plain = 0;
        for (int y = 0; y < 4; ++y)
            if (channelDistance(focused.pixel(w / 2, y), idle.pixel(w / 2, y)) >= 60)
                ++plain;
        QVERIFY2(plain > 0, "the ring hardly differs from the button");
        // … and nothing changed inside it (the corners' curve aside): no border, underline or tint.
        const int band = 4;
        const int corner = 14;
        int changedInside = 0;
        for (int y = band; y < h - band; ++y)
            for (int x = band; x < w - band; ++x) {
                const bool inCorner = (x < corner || x >= w - corner) && (y < corner || y >= h - corner);
                if (!inCorner && channelDistance(focused.pixel(x, y), idle.pixel(x, y)) > 3)
                    ++changedInside;
            }
        QCOMPARE(changedInside, 0);
    }

    // The section list shows the kit ring round its current row while it has the focus from the
    // keyboard (Tab reaches it between a section's controls), and no ring after a click.
    void theSidebarShowsTheRingOnlyFromTheKeyboard_data() {
        QTest::addColumn<bool>("ring"); // reached by Tab; else clicked
        QTest::newRow("Tab") << true;
        QTest::newRow("a click on the selected row") << false;
    }
    void theSidebarShowsTheRingOnlyFromTheKeyboard() {
        QFETCH(bool, ring);
        QWidget window;
        auto* other = new QPushButton(QStringLiteral("Elsewhere"), &window);
        auto* sidebar = new RootSidebar(&window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(other);
        column->addWidget(sidebar);
        window.resize(260, 560);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus(Qt::OtherFocusReason);
        QListWidget* list = sidebar->list();
        const QRect row = list->visualItemRect(sidebar->item(RootTab::study));
        const QImage before = list->viewport()->grab().toImage();
        if (ring)
            QTest::keyClick(other, Qt::Key_Tab);
        else
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_VERIFY(list->hasFocus());
        QTest::mouseMove(&window, other->geometry().center()); // no hover pill in the picture
        const QImage after = list->viewport()->grab().toImage();
        const qreal dpr = after.devicePixelRatio();
        // The pill's outline: its left and right ends, half-way down the row.
        int changed = 0;
        const int y = int(row.center().y() * dpr);
        for (int x0 : {row.left() + 10, row.right() - 14})
            for (int x = int(x0 * dpr); x < int((x0 + 4) * dpr); ++x)
                changed += channelDistance(before.pixel(x, y), after.pixel(x, y)) > 40 ? 1 : 0;
        if (ring)
            QVERIFY2(changed >= 2, qPrintable(QString::number(changed)));
        else
            QCOMPARE(changed, 0);
    }
};

QTEST_MAIN(TestScreenFocusRings)
#include "tst_screenfocusrings.moc"
