// Every shared widget rendered offscreen in the light and the dark palette (PNGs under
// $KV_TEST_OUTPUT/gallery), plus what the pictures alone cannot show: skeleton line counts, the
// shimmer standing still under reduced motion, and the confetti switching itself off.
#include "DesignKit/AvatarView.h"
#include "DesignKit/BrandMark.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Card.h"
#include "DesignKit/ConfettiBurst.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/OnboardingGradient.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Shimmer.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/SymbolDrawings.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace DesignKit;

namespace {
// The new widget's layout takes the children. The widget itself is returned without a parent, so
// whatever receives it becomes its owner.
QWidget* column(std::initializer_list<QWidget*> children, int spacing = 16) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 12); // room for the last card's shadow
    l->setSpacing(spacing);
    for (QWidget* c : children)
        l->addWidget(c);
    return w;
}

// Text is shown as plain text, so characters such as "<" in it are never read as markup. Lines
// wrap.
QLabel* plain(const QString& text, const QFont& font = AppFont::body()) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(font);
    return l;
}

// Share of pixels in `image` that differ between two renders.
double differingShare(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return 1.0;
    qint64 diff = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++diff;
    return double(diff) / (a.width() * a.height());
}
} // namespace

class TestDesignGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reduced motion is off at the start and after every test, so a test that turns it on cannot
    // affect the ones that follow.
    void initTestCase() { ReducedMotion::instance().setOverrideForTesting(false); }
    void cleanup() { ReducedMotion::instance().setOverrideForTesting(false); }

    // The returned images hold one render per appearance. The assertion below needs only that the
    // two differ.
    void buttonsAndCards() {
        const auto images = gallery::render(QStringLiteral("buttons-cards"), [] {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(makePrimaryButton(QStringLiteral("Start quiz")));
            h->addWidget(makeSecondaryButton(QStringLiteral("Review later")));
            h->addStretch();
            auto* cardBody =
                column({plain(QStringLiteral("Week 3 · Cell biology"), AppFont::headline()),
                        plain(QStringLiteral("Mitochondria, membranes and the energy budget of a cell."),
                              AppFont::footnote())},
                       4);
            auto* elevatedBody = plain(QStringLiteral("Elevated card"), AppFont::headline());
            return column({row, makePrimaryButton(QStringLiteral("Continue"), true),
                           makeSecondaryButton(QStringLiteral("Skip for now"), true),
                           card(cardBody, 16, 12, false), card(elevatedBody, 14, 14, true)});
        });
        // The brand fill differs between the appearances.
        QVERIFY(images[0] != images[1]);
    }

    void avatarsEmptyStateAndInlineError() {
        // Edge cases such as long initials, an empty string and a lone space are rendered for
        // viewing only, with no assertions.
        gallery::render(QStringLiteral("avatars"), [] {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->addWidget(new AvatarView(QStringLiteral("KV"), std::nullopt, 28));
            h->addWidget(new AvatarView(QStringLiteral("MJ"), std::nullopt, 56));
            h->addWidget(new AvatarView(QStringLiteral("Very long initials"), std::nullopt, 56));
            h->addWidget(new AvatarView(QString(), std::nullopt, 56));
            h->addWidget(new AvatarView(QStringLiteral(" "), std::nullopt, 56));
            h->addStretch();
            return row;
        });
        gallery::render(QStringLiteral("empty-state"), [] {
            auto* view = new EmptyStateView(
                QStringLiteral("doc.text"), QStringLiteral("No documents yet"),
                QStringLiteral("Upload a syllabus, lecture notes or slides and they will show up here."),
                makePrimaryButton(QStringLiteral("Upload a document")));
            view->setMinimumHeight(300);
            return view;
        });
        gallery::render(QStringLiteral("inline-error"), [] {
            // One error view with a Retry callback and one without.
            return column({new InlineErrorView(
                               QStringLiteral("Couldn't load your documents: The request timed out."), [] {}),
                           new InlineErrorView(QStringLiteral("Short."))});
        });
    }

    // A requested count below 1, whether zero or negative, draws one line.
    void skeletonsDrawTheirLines_data() {
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("drawn");
        QTest::newRow("two") << 2 << 2;
        QTest::newRow("five") << 5 << 5;
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -3 << 1;
    }
    // Each line must be 12 px high and as wide as the row, with 8 px between lines. Five lines
    // give 5×12 + 4×8 = 92.
    void skeletonsDrawTheirLines() {
        QFETCH(int, requested);
        QFETCH(int, drawn);
        SkeletonRow row(requested);
        QCOMPARE(row.lines(), drawn);
        QCOMPARE(row.shapes().size(), drawn);
        row.resize(300, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        for (SkeletonShape* line : row.shapes()) {
            QCOMPARE(line->height(), 12);
            QCOMPARE(line->width(), 300);
        }
        QCOMPARE(row.sizeHint().height(), drawn * 12 + (drawn - 1) * 8);
    }

    void skeletonGalleryAndShimmer() {
        // Renders at a width of 480. The hook waits 500 ms before capture, so the shimmer is
        // caught partway through its sweep.
        gallery::render(
            QStringLiteral("skeletons"),
            [] {
                return column({new SkeletonRow(2), new SkeletonRow(3), new SkeletonCard(96)});
            },
            480, [](QWidget*) { QTest::qWait(500); }); // mid-sweep
        SkeletonCard card(80);
        QCOMPARE(card.cardHeight(), 80.0);
        card.resize(300, 80);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        // Once the card is shown, its clock must start running and its phase must rise past -0.9.
        QTRY_VERIFY_WITH_TIMEOUT(card.shape()->clock().isRunning(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(card.shape()->clock().phase() > -0.9, 20000);
    }

    // With reduced motion on, two captures 300 ms apart must be identical, the phase must stay at
    // kStartPhase and the clock must not run.
    void reducedMotionStillsTheShimmer() {
        ReducedMotion::instance().setOverrideForTesting(true);
        SkeletonRow row(2);
        row.resize(300, row.sizeHint().height());
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        const QImage first = row.grab().toImage();
        QTest::qWait(300);
        const QImage later = row.grab().toImage();
        QCOMPARE(row.shapes().first()->clock().phase(), ShimmerClock::kStartPhase);
        QVERIFY(!row.shapes().first()->clock().isRunning());
        QCOMPARE(differingShare(first, later), 0.0);
        // Turning reduced motion off while shown starts the sweep.
        ReducedMotion::instance().setOverrideForTesting(false);
        QTRY_VERIFY_WITH_TIMEOUT(row.shapes().first()->clock().isRunning(), 20000);
    }

    // shimmer(&label, false) attaches an effect that is switched off. Calling it again with true
    // must return that same effect and start its clock.
    void shimmerOnAnyWidget() {
        QLabel label(QStringLiteral("Loading your plan…"));
        label.setFont(AppFont::largeTitle());
        label.setPalette(appPalette(false));
        label.setAutoFillBackground(true);
        ShimmerEffect* off = shimmer(&label, false);
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        QVERIFY(!off->clock().isRunning());
        QCOMPARE(shimmer(&label, true), off); // the same effect, switched on
        label.update();
        QTRY_VERIFY_WITH_TIMEOUT(off->clock().isRunning(), 20000);
    }

    // A burst of 60 pieces lasting 0.6 s covers the whole host and lets clicks through to the
    // button below. It must end on its own no earlier than 590 ms, with exactly two activeChanged
    // signals (on, then off) and no pieces left.
    void confettiSwitchesItselfOff() {
        QWidget host;
        host.resize(400, 300);
        host.setPalette(appPalette(false));
        host.setAutoFillBackground(true);
        auto* below = new QPushButton(QStringLiteral("Below"), &host);
        below->setGeometry(150, 130, 100, 40);
        int clicks = 0;
        connect(below, &QPushButton::clicked, [&] { ++clicks; });
        ConfettiBurst burst(&host, 60, 0.6);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy changes(&burst, &ConfettiBurst::activeChanged);
        QElapsedTimer timer;
        timer.start();
        burst.setActive(true);
        // A second setActive(true) while already active must not add a third activeChanged signal.
        burst.setActive(true); // already on: no second timer
        QCOMPARE(burst.visiblePieceCount(), 60);
        QCOMPARE(burst.geometry(), host.rect());
        QVERIFY(burst.testAttribute(Qt::WA_TransparentForMouseEvents));
        QTest::mouseClick(below, Qt::LeftButton); // touches pass through
        QCOMPARE(clicks, 1);
        QTest::qWait(250);
        const QImage frame = host.grab().toImage();
        // The light frame is saved to the gallery output 250 ms into the burst.
        frame.save(gallery::outputDir() + QStringLiteral("/confetti-light.png"));
        QTRY_VERIFY_WITH_TIMEOUT(!burst.isActive(), 20000);
        QVERIFY2(timer.elapsed() >= 590, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(burst.visiblePieceCount(), 0);
        QCOMPARE(burst.pieceColour(7), burst.pieceColour(0));
    }

    void confettiDarkFrame() {
        QWidget host;
        host.resize(400, 300);
        host.setPalette(appPalette(true));
        host.setAutoFillBackground(true);
        // A 1.8 s burst is captured 400 ms in on the dark palette. It is then ended early, which
        // must clear every piece at once.
        ConfettiBurst burst(&host, 60, 1.8);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        burst.setActive(true);
        QTest::qWait(400);
        host.grab().save(gallery::outputDir() + QStringLiteral("/confetti-dark.png"));
        burst.setActive(false); // the screen may also end it early
        QCOMPARE(burst.visiblePieceCount(), 0);
    }

    // With reduced motion on, the burst draws no pieces and must end before a timer of its full
    // 1.8 s length fires.
    void reducedMotionShortensConfetti() {
        ReducedMotion::instance().setOverrideForTesting(true);
        QWidget host;
        host.resize(300, 200);
        ConfettiBurst burst(&host, 60, 1.8);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        burst.setActive(true);
        // A timer of the full burst's length, started after it: timers that are both due fire in
        // the order of their ends, so the shortened burst ends first however busy the machine.
        bool fullLengthPassed = false;
        QTimer fullLength;
        fullLength.setSingleShot(true);
        connect(&fullLength, &QTimer::timeout, this, [&] { fullLengthPassed = true; });
        fullLength.start(1800);
        // Stays empty if the burst never ends, so comparing it with false checks both that the
        // burst ended and that it ended first.
        std::optional<bool> endedAfterFullLength;
        connect(&burst, &ConfettiBurst::activeChanged, this, [&](bool active) {
            if (!active)
                endedAfterFullLength = fullLengthPassed;
        });
        QCOMPARE(burst.visiblePieceCount(), 0); // nothing is drawn
        QTRY_VERIFY_WITH_TIMEOUT(!burst.isActive(), 20000);
        QCOMPARE(endedAfterFullLength, std::optional<bool>(false));
    }

    // Zero pieces still make a burst that switches itself off.
    void emptyBurstStillEnds() {
        QWidget host;
        ConfettiBurst burst(&host, 0, 0.1);
        burst.setActive(true);
        QCOMPARE(burst.visiblePieceCount(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!burst.isActive(), 20000);
    }

    // Every symbol of the table with its name, to look at side by side: as shown (theme icons where
    // the desktop has them) and as drawn by the app itself (what a desktop without them shows).
    void symbolSheet_data() {
        QTest::addColumn<bool>("drawnOnly");
        QTest::newRow("as shown") << false;
        QTest::newRow("drawn") << true;
    }
    void symbolSheet() {
        QFETCH(bool, drawnOnly);
        // Returns either the pixmap Symbols would show or the app's own drawing on a transparent
        // 24×24 pixmap, depending on the row.
        const auto picture = [drawnOnly](const QString& name, const QColor& colour) {
            if (!drawnOnly)
                return Symbols::pixmap(name, QSize(24, 24), colour);
            QPixmap pm(24, 24);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            SymbolDrawings::draw(p, name, QRectF(0, 0, 24, 24), colour);
            return pm;
        };
        gallery::render(
            drawnOnly ? QStringLiteral("symbols-drawn") : QStringLiteral("symbols"),
            [&] {
                auto* sheet = new QWidget;
                auto* grid = new QGridLayout(sheet);
                grid->setHorizontalSpacing(12);
                grid->setVerticalSpacing(6);
                // Lays the symbols out in four columns: symbol i goes to row i/4 and column i%4,
                // so i=9 lands at row 2, column 1.
                const QStringList names = Symbols::knownSymbols();
                const int columns = 4;
                for (int i = 0; i < names.size(); ++i) {
                    auto* cell = new QWidget;
                    auto* row = new QHBoxLayout(cell);
                    row->setContentsMargins(0, 0, 0, 0);
                    auto* icon = new QLabel;
                    // The symbol name is stored on its icon label so the hook after rendering can
                    // find and tint it. Name labels lack the property and are skipped.
                    icon->setProperty("symbol", names[i]);
                    icon->setFixedSize(24, 24);
                    row->addWidget(icon);
                    auto* name = plain(names[i], AppFont::caption());
                    name->setWordWrap(false);
                    row->addWidget(name, 1);
                    grid->addWidget(cell, i / columns, i % columns);
                }
                return sheet;
            },
            1100,
            [&](QWidget* sheet) {
                // Tinted in the frame's text colour (the sheet has its palette only now).
                for (QLabel* icon : sheet->findChildren<QLabel*>())
                    if (icon->property("symbol").isValid())
                        icon->setPixmap(picture(icon->property("symbol").toString(),
                                                sheet->palette().color(QPalette::WindowText)));
            });
    }

    // Shows the brand mark at two sizes and the onboarding backdrop. The backdrop's centre pixel
    // at y=40 must match in both appearances. The narrow page layout is rendered at a width of
    // 960.
    void brandMarkGradientAndPage() {
        gallery::render(QStringLiteral("brand-mark"), [] {
            auto* row = new QWidget;
            auto* h = new QHBoxLayout(row);
            h->addWidget(new BrandMark(116));
            h->addWidget(new BrandMark(84));
            h->addStretch();
            return row;
        });
        const auto gradient = gallery::render(QStringLiteral("onboarding-gradient"), [] {
            auto* backdrop = new OnboardingBackdrop;
            auto* l = new QVBoxLayout(backdrop);
            l->setContentsMargins(32, 32, 32, 32);
            auto* title = plain(QStringLiteral("What are you studying?"), AppFont::largeTitle());
            l->addWidget(title);
            l->addWidget(plain(QStringLiteral("We tailor explanations to your courses.")));
            backdrop->setMinimumHeight(200);
            return backdrop;
        });
        // The backdrop is the same in both appearances (the frame around it differs).
        QCOMPARE(gradient[0].pixelColor(gradient[0].width() / 2, 40),
                 gradient[1].pixelColor(gradient[1].width() / 2, 40));
        gallery::render(
            QStringLiteral("page-layout"),
            [] {
                auto* body = column({plain(QStringLiteral("Settings"), AppFont::largeTitle()),
                                     card(plain(QStringLiteral("Daily reminders")), 16, 12, false)});
                auto* page = pageLayout(body, PageWidth::narrow);
                page->setMinimumSize(900, 260);
                return page;
            },
            960);
    }
};

QTEST_MAIN(TestDesignGallery)
#include "tst_designgallery.moc"
