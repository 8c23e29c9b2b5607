// The screen kit rendered offscreen in the light and the dark palette (PNGs under
// $KV_TEST_OUTPUT/gallery): a pushed page with Back, title and toolbar buttons, a sheet over its
// window, segmented controls, search fields and a toast.
#include "DesignKit/Color.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/SearchField.h"
#include "DesignKit/SegmentedControl.h"
#include "DesignKit/Sheet.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Toast.h"
#include "DesignKit/Tokens.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QToolButton>
#include <QtTest>

using namespace DesignKit;

namespace {

// Builds an unparented, word-wrapping label with its text format forced to plain, so characters
// such as < or & in the text are drawn as written; the font defaults to the body font.
QLabel* plain(const QString& text, const QFont& font = AppFont::body()) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(font);
    return l;
}

// A page with a heading and a few lines, as a detail screen would show.
QWidget* detailPage(const QString& title) {
    // The title argument only becomes the window title; the heading and body lines are the same
    // for every page. The trailing stretch keeps both lines at the top when the page is taller
    // than its text.
    auto* page = new QWidget;
    page->setWindowTitle(title);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 20, 32, 20);
    column->setSpacing(8);
    column->addWidget(plain(QStringLiteral("Week 3 · Mitochondria"), AppFont::title()));
    column->addWidget(
        plain(QStringLiteral("Membranes, the electron transport chain and the energy budget of a cell."),
              AppFont::body()));
    column->addStretch(1);
    return page;
}

// The icon is tinted once, here, with the brand colour read from tintFrom, so the button takes
// that widget's palette at creation. The tool tip and the accessible name both carry the name,
// since the button shows no text.
QToolButton* iconButton(const QString& symbol, const QString& name, QWidget* tintFrom) {
    auto* b = new QToolButton;
    b->setAutoRaise(true);
    b->setIcon(Symbols::icon(symbol, Color::brandPrimary(tintFrom)));
    b->setIconSize(QSize(18, 18));
    b->setToolTip(name);
    b->setAccessibleName(name);
    return b;
}

// Composites a grabbed sheet over a copy of a grabbed window. The whole window is dimmed (alpha
// 120 in dark, 70 in light), the sheet is centred horizontally 36 px from the top, a soft shadow
// is laid under it, and the sheet is clipped to 12 px rounded corners. With a 760 px window and a
// 440 px sheet, the sheet lands at x = (760 - 440) / 2 = 160.
QImage drawSheetOver(const QImage& window, const QImage& sheet, bool dark) {
    QImage out = window;
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(out.rect(), QColor(0, 0, 0, dark ? 120 : 70));
    const QPoint at((out.width() - sheet.width()) / 2, 36);
    // Six rounded rectangles, each grown by i on every side and moved 4 px down, are each filled
    // with alpha 10. Where they overlap the alpha adds up, so the shadow is darkest next to the
    // sheet (up to six layers) and fades out over 6 px.
    for (int i = 6; i > 0; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(QRectF(QRect(at, sheet.size())).adjusted(-i, -i + 4, i, i + 4), 12 + i, 12 + i);
        p.fillPath(shadow, QColor(0, 0, 0, 10));
    }
    // The clip is set only after the shadow is filled, so it trims the sheet image's square
    // corners without cutting off the shadow.
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QRect(at, sheet.size())), 12, 12);
    p.setClipPath(clip);
    p.drawImage(at, sheet);
    return out;
}

} // namespace

class TestScreenKitGallery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fusion draws the same on every platform, so the pictures don't depend on the host's native
    // style.
    void initTestCase() {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        ReducedMotion::instance().setOverrideForTesting(true); // pictures of settled states
    }
    // Passing nullopt clears the override set in initTestCase.
    void cleanupTestCase() { ReducedMotion::instance().setOverrideForTesting(std::nullopt); }

    // gallery::render builds the widget from the factory at a width of 720 and returns one image
    // per palette. The two must differ, so a palette switch that changes nothing fails the test.
    void pushedPage() {
        const auto images = gallery::render(
            QStringLiteral("navigation-pushed"),
            [] {
                auto* root = detailPage(QStringLiteral("Library"));
                auto* stack = new NavigationStack(root);
                stack->setFixedHeight(300);
                auto* page = detailPage(QStringLiteral("Cell Biology"));
                // The refresh action is a coroutine that finishes at once; only the control's
                // button is wanted, for the toolbar.
                auto* refresh = new RefreshControl(page, []() -> QCoro::Task<> { co_return; });
                NavigationStack::setToolbarItems(
                    page, {refresh->button(), iconButton(QStringLiteral("square.and.arrow.up"),
                                                         QStringLiteral("Share"), stack)});
                // Toolbar items are set on the page before it is pushed onto the stack over the
                // root page.
                stack->push(page);
                return stack;
            },
            720);
        QCOMPARE(images.size(), 2);
        QVERIFY(images.at(0) != images.at(1));
    }

    // This test doesn't use gallery::render because the sheet is presented over a shown window.
    // Each palette gets its own window, both widgets are grabbed, and drawSheetOver composites
    // them into sheet-light.png and sheet-dark.png under gallery::outputDir().
    void sheetOverWindow() {
        for (bool dark : {false, true}) {
            QWidget window;
            window.setPalette(appPalette(dark));
            window.setAutoFillBackground(true);
            auto* l = new QVBoxLayout(&window);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(new NavigationStack(detailPage(QStringLiteral("Library"))));
            window.resize(760, 480);
            window.show();

            auto* sheet = new Sheet(&window);
            sheet->setPalette(appPalette(dark));
            sheet->setTitle(QStringLiteral("New Course"));
            sheet->addCancelButton();
            sheet->setPrimaryButton(QStringLiteral("Save"));
            auto* form = new QWidget;
            auto* fl = new QFormLayout(form);
            fl->setContentsMargins(24, 20, 24, 20);
            fl->setSpacing(12);
            auto* name = new QLineEdit;
            name->setPlaceholderText(QStringLiteral("Course name"));
            fl->addRow(QStringLiteral("Name"), name);
            auto* term = new SegmentedControl(
                {QStringLiteral("Fall"), QStringLiteral("Spring"), QStringLiteral("Summer")});
            fl->addRow(QStringLiteral("Term"), term);
            sheet->setContent(form);
            sheet->resize(440, 240);
            sheet->present();
            // Lets the pending events from show() and present() run before grabbing; with reduced
            // motion forced on, the sheet is already in its final place.
            QCoreApplication::processEvents();
            const QImage image = drawSheetOver(window.grab().toImage(), sheet->grab().toImage(), dark);
            QVERIFY(image.save(gallery::outputDir() +
                               QStringLiteral("/sheet-%1.png")
                                   .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            // The sheet is dismissed before the loop iteration ends and destroys the window, which
            // is a local.
            sheet->dismiss();
        }
    }

    // The first control starts on its middle segment (index 1). The second mixes segments with and
    // without symbols and disables the third by its index. AlignLeft keeps the second control at
    // its own width instead of the column's.
    void segmentedControls() {
        gallery::render(QStringLiteral("segmented-control"), [] {
            auto* w = new QWidget;
            auto* column = new QVBoxLayout(w);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(16);
            auto* difficulty = new SegmentedControl(
                {QStringLiteral("Easy"), QStringLiteral("Medium"), QStringLiteral("Hard")});
            difficulty->setCurrentIndex(1);
            column->addWidget(difficulty);
            auto* view = new SegmentedControl;
            view->addSegment(QStringLiteral("Cards"), QStringLiteral("rectangle.on.rectangle"));
            view->addSegment(QStringLiteral("List"), QStringLiteral("list.bullet.rectangle"));
            view->addSegment(QStringLiteral("Disabled"));
            view->setSegmentEnabled(2, false);
            column->addWidget(view, 0, Qt::AlignLeft);
            return w;
        });
    }

    // One field is left empty so its placeholder shows, and one holds text.
    void searchFields() {
        gallery::render(QStringLiteral("search-field"), [] {
            auto* w = new QWidget;
            auto* column = new QVBoxLayout(w);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(12);
            column->addWidget(new SearchField(QStringLiteral("Search documents")));
            auto* filled = new SearchField;
            filled->setText(QStringLiteral("mitochondria"));
            column->addWidget(filled);
            return w;
        });
    }

    // The toast is deferred with a zero-delay single shot, so it is shown from the event loop
    // after the factory has returned the host. With host as the context object, the call is
    // dropped if the host is destroyed first. The fixed height and the auto-filled background give
    // the toast an opaque page to sit on.
    void toast() {
        gallery::render(QStringLiteral("toast"), [] {
            auto* host = detailPage(QStringLiteral("Library"));
            host->setFixedHeight(200);
            host->setAutoFillBackground(true);
            QTimer::singleShot(0, host, [host] {
                Toast::showMessage(host, QStringLiteral("Saved to your library"),
                                   QStringLiteral("checkmark.circle"));
            });
            return host;
        });
    }
};

// QTEST_MAIN creates a QApplication here, which the widgets and QApplication::setStyle need.
QTEST_MAIN(TestScreenKitGallery)
#include "tst_screenkitgallery.moc"
