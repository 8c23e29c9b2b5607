// The HTML view with the real web engine, offscreen: height measurement, single loads, page
// scripts kept off and remote resources blocked.
#include "App/Text/HTMLView.h"
#include "App/Text/MnemonicView.h"
#include "DesignKit/Color.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/NavigationStack.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QPointer>
#include <QQuickWindow>
#include <QWindow>

#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

namespace {
// Waits until the view has measured and the last of the three measurements is in.
qreal settledHeight(HTMLView& view, QSignalSpy& spy, int measurements = 3) {
    if (!QTest::qWaitFor([&] { return spy.size() >= measurements; }, 20000))
        return -1;
    return view.contentHeight(); // set before each measurement is announced
}
} // namespace

class TestHTMLViewEngine : public QObject {
    Q_OBJECT
private slots:
    // A window already on screen keeps its native window when its first web view appears: a
    // switch to GPU composition would re-create it, and the student would see it black until the
    // first composited frame.
    void aWebViewKeepsItsWindowAsItWas() {
        QWidget window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPointer<QWindow> native = window.windowHandle();
        QCOMPARE(native->surfaceType(), QSurface::RasterSurface);

        auto* view = new HTMLView(QStringLiteral("<p>first view</p>"), &window);
        QSignalSpy measured(view, &HTMLView::contentHeightChanged);
        view->setGeometry(0, 0, 400, 100);
        view->show();
        QVERIFY(measured.wait(20000));
        // On a display the window stays the one it was. Offscreen there is no GPU composition to
        // fall into, so there the choice of the software renderer is what shows it.
        QVERIFY2(native && window.windowHandle() == native, "the window was re-created");
        QCOMPARE(native->surfaceType(), QSurface::RasterSurface);
        QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    }

    void measuresAndLoadsOnce() {
        QWidget host;
        host.resize(400, 600);
        auto* view = new HTMLView(QStringLiteral("<div style=\"height: 300px\">tall card</div>"), &host);
        view->setGeometry(0, 0, 400, 100);
        QSignalSpy loads(view->webView()->page(), &QWebEnginePage::loadStarted);
        QSignalSpy measured(view, &HTMLView::contentHeightChanged);
        host.show();

        // Three measurements per finished load: at once, after 0.05 s and after 0.5 s.
        const qreal h = settledHeight(*view, measured);
        QVERIFY2(h >= 300 && h < 340, qPrintable(QString::number(h)));
        QCOMPARE(measured.size(), 3);
        QCOMPARE(loads.size(), 1);

        // The toolkit may hand the same fragment over again and again: no reload.
        for (int i = 0; i < 3; ++i)
            view->setHtml(QStringLiteral("<div style=\"height: 300px\">tall card</div>"));
        QTest::qWait(700);
        QCOMPARE(loads.size(), 1);
        QCOMPARE(measured.size(), 3);

        // One character more is a new page.
        measured.clear();
        view->setHtml(QStringLiteral("<div style=\"height: 300px\">tall cards</div>"));
        QVERIFY(settledHeight(*view, measured) >= 300);
        QCOMPARE(loads.size(), 2);
    }

    void shortContentIsAtLeast44AndPageScriptsNeverRun() {
        HTMLView view(QStringLiteral(
            "<span>static text</span>"
            "<script>document.title = 'ran'; document.body.style.height = '2000px';</script>"));
        // The document is never shorter than the view showing it, so start below the minimum.
        view.resize(400, 20);
        QSignalSpy measured(&view, &HTMLView::contentHeightChanged);
        view.show();
        const qreal h = settledHeight(view, measured);
        QCOMPARE(h, 44.0);
        QVERIFY(view.webView()->page()->title() != QStringLiteral("ran"));

        QString text;
        view.webView()->page()->toPlainText([&](const QString& t) { text = t; });
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 20000);
        QVERIFY(text.contains("static text"));
    }

    void remoteResourcesAreBlocked() {
        kvtest::FakeBackend backend;
        const QString base = backend.baseUrl().toString();
        HTMLView view(QStringLiteral("<img src=\"%1/pixel.png\"><link rel=\"stylesheet\" href=\"%1/x.css\">"
                                     "<iframe src=\"%1/frame\"></iframe><p>body</p>")
                          .arg(base));
        view.resize(400, 200);
        QSignalSpy measured(&view, &HTMLView::contentHeightChanged);
        view.show();
        QVERIFY(settledHeight(view, measured) >= 44);
        QTest::qWait(200);
        QCOMPARE(backend.requests().size(), 0);
    }

    void clickedLinksOpenInTheBrowserOnly() {
        QList<QUrl> opened;
        DesignKit::ExternalLinks::setOpenerForTesting([&](const QUrl& url) { opened.append(url); });
        HTMLView view(
            QStringLiteral("<a href=\"https://example.com/why\" style=\"display:block;height:60px\">why</a>"
                           "<a href=\"file:///etc/passwd\" style=\"display:block;height:60px\">file</a>"
                           "<a href=\"https://example.com/new\" target=\"_blank\" "
                           "style=\"display:block;height:60px\">new</a>"));
        view.resize(300, 180);
        QSignalSpy measured(&view, &HTMLView::contentHeightChanged);
        QSignalSpy linkOpened(&view, &HTMLView::linkOpened);
        view.show();
        QVERIFY(settledHeight(view, measured) >= 180);
        QSignalSpy loads(view.webView()->page(), &QWebEnginePage::loadFinished);
        QWidget* surface = view.webView()->focusProxy();
        QVERIFY(surface);

        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 30));
        QTRY_COMPARE_WITH_TIMEOUT(opened, QList<QUrl>{QUrl("https://example.com/why")}, 20000);
        QCOMPARE(linkOpened.size(), 1);

        // A local file is refused: the page handles the clicks in order, so the next link opened
        // is the one clicked after it.
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 90));
        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 150)); // would open a new window
        QTRY_VERIFY_WITH_TIMEOUT(opened.size() >= 2, 20000);
        QCOMPARE(opened, (QList<QUrl>{QUrl("https://example.com/why"), QUrl("https://example.com/new")}));

        // The page itself never navigated away: refused navigations end without a new page.
        QTest::qWait(200);
        for (const QList<QVariant>& finished : loads)
            QCOMPARE(finished.at(0).toBool(), false);
        QCOMPARE(view.webView()->page()->url().scheme(), QStringLiteral("data"));
        QString text;
        view.webView()->page()->toPlainText([&](const QString& t) { text = t; });
        QTRY_VERIFY_WITH_TIMEOUT(text.contains("why"), 20000);
        DesignKit::ExternalLinks::setOpenerForTesting({});
    }

    // The web page keeps most keys, but the back keys still go back from a pushed page it fills.
    void backKeysGoBackFromThePage_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    void backKeysGoBackFromThePage() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        auto* stack = new DesignKit::NavigationStack(new QWidget);
        column->addWidget(stack);
        host.resize(500, 500);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        auto* page = new QWidget;
        auto* view = new HTMLView(QStringLiteral("<p>Kings Play Chess On Fine Green Silk</p>"), page);
        (new QVBoxLayout(page))->addWidget(view);
        QSignalSpy measured(view, &HTMLView::contentHeightChanged);
        stack->push(page);
        QVERIFY(QTest::qWaitFor([&] { return !measured.isEmpty(); }, 20000));
        QWidget* target = view->webView()->focusProxy() ? view->webView()->focusProxy() : view->webView();
        target->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), 20000);
        QTest::keyClick(host.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE_WITH_TIMEOUT(stack->depth(), 1, 20000);
    }

    void wheelScrollsTheHolder() {
        QScrollArea area;
        area.resize(300, 200);
        auto* holder = new QWidget;
        holder->resize(300, 1200);
        auto* view = new HTMLView(QStringLiteral("<p>scroll me</p>"), holder);
        view->setGeometry(0, 0, 300, 300);
        area.setWidget(holder);
        QSignalSpy measured(view, &HTMLView::contentHeightChanged);
        area.show();
        QVERIFY(settledHeight(*view, measured) >= 44);
        QWidget* surface = view->webView()->focusProxy();
        QVERIFY(surface);
        const QPoint at(20, 20);
        QWheelEvent wheel(at, surface->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(surface, &wheel);
        QTRY_VERIFY_WITH_TIMEOUT(area.verticalScrollBar()->value() > 0, 20000);
    }

    void goneBeforeTheLastMeasurement() {
        QWidget host;
        auto* view = new HTMLView(QStringLiteral("<p>short lived</p>"), &host);
        QSignalSpy measured(view, &HTMLView::contentHeightChanged);
        host.show();
        QVERIFY(measured.wait(20000));
        delete view; // the 0.05 s and 0.5 s measurements must find nothing to do
        QTest::qWait(700);
    }

    void mnemonicViewFollowsItsContent() {
        QWidget host;
        host.resize(400, 600);
        MnemonicView view(QStringLiteral("<div style=\"height: 200px\">guide</div>"), 80, &host);
        view.resize(400, 80);
        QCOMPARE(view.height(), 80);
        QSignalSpy heights(&view, &MnemonicView::viewHeightChanged);
        host.show();
        QVERIFY(QTest::qWaitFor([&] { return heights.size() >= 3; }, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(view.height() >= 200 && view.height() < 240, 20000);

        // New HTML: a fresh web view, the old height kept until the new page is measured.
        HTMLView* before = view.htmlView();
        const int kept = view.height();
        heights.clear();
        view.setHtml(QStringLiteral("<div style=\"height: 420px\">longer guide</div>"));
        QVERIFY(view.htmlView() != before);
        QCOMPARE(view.height(), kept);
        QVERIFY(QTest::qWaitFor([&] { return heights.size() >= 3; }, 20000));
        QTRY_VERIFY_WITH_TIMEOUT(view.height() >= 420 && view.height() < 460, 20000);
    }

    // The engine never matches the template's dark media query by itself: under a dark palette
    // the view applies those rules, so text is light and pale cards turn dark; under a light
    // palette the template's own light colours hold. A palette change re-applies them.
    void colourSchemeFollowsThePalette_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light first") << false;
        QTest::newRow("dark first") << true;
    }
    void colourSchemeFollowsThePalette() {
        QFETCH(bool, dark);
        QWidget host;
        host.setPalette(DesignKit::appPalette(dark));
        host.setAutoFillBackground(true);
        host.resize(420, 240);
        auto* view = new HTMLView(
            QStringLiteral(
                "<div style=\"background-color: #fff8dc; height: 80px; font-size: 48px; line-height: 80px\">"
                "\u2588\u2588\u2588</div><p style=\"font-size: 48px; margin: 0\">\u2588\u2588</p>"),
            &host);
        view->setGeometry(0, 0, 420, 240);
        QSignalSpy measured(view, &HTMLView::contentHeightChanged);
        QSignalSpy applied(view, &HTMLView::appearanceApplied);
        host.show();
        QVERIFY(settledHeight(*view, measured) >= 80);
        QTRY_VERIFY_WITH_TIMEOUT(!applied.isEmpty(), 20000);

        const auto near = [](QColor c, QColor want) {
            return qAbs(c.red() - want.red()) <= 8 && qAbs(c.green() - want.green()) <= 8 &&
                   qAbs(c.blue() - want.blue()) <= 8;
        };
        // The page paints the new rules in a later frame: look until it does.
        QString seen;
        const auto looks = [&](bool isDark) {
            const QImage shot = host.grab().toImage();
            const QColor text = shot.pixelColor(12, 40);   // inside the first block of the card
            const QColor card = shot.pixelColor(380, 40);  // the card beside the blocks
            const QColor bare = shot.pixelColor(12, 110);  // a block in the paragraph (no card)
            const QColor page = shot.pixelColor(380, 200); // transparent page: the window shows
            const QColor window = DesignKit::appPalette(isDark).color(QPalette::Window);
            seen = QStringLiteral("text %1 card %2 bare %3 page %4")
                       .arg(text.name(), card.name(), bare.name(), page.name());
            return near(text, isDark ? QColor("#f5f5f5") : QColor("#111111")) &&
                   near(card, isDark ? QColor("#1c1c1e") : QColor("#fff8dc")) &&
                   near(bare, isDark ? QColor("#f5f5f5") : QColor("#111111")) && near(page, window);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(looks(dark), qPrintable(seen), 20000);
        QCOMPARE(view->showsDarkAppearance(), dark);

        // The desktop switches appearance while the fragment is on screen.
        applied.clear();
        host.setPalette(DesignKit::appPalette(!dark));
        QTRY_VERIFY_WITH_TIMEOUT(!applied.isEmpty(), 20000);
        QCOMPARE(applied.last().first().toBool(), !dark);
        QTRY_VERIFY2_WITH_TIMEOUT(looks(!dark), qPrintable(seen), 20000);
    }

    // A fragment with emoji, a pale card and a table, in both appearances (look at the PNGs).
    void gallery() {
        gallery::render(
            QStringLiteral("html-fragment"),
            [] {
                auto* column = new QWidget;
                auto* layout = new QVBoxLayout(column);
                auto* native = new QLabel(QStringLiteral("A native label with emoji: 🎉 📚 ✨ 🧠"));
                native->setTextFormat(Qt::PlainText);
                layout->addWidget(native);
                auto* view = new HTMLView(QStringLiteral(
                    "<h3>Mnemonic: ROY G BIV 🌈</h3>"
                    "<div style=\"background: #eef6ff; padding: 10px; border-radius: 8px\">"
                    "<b>R</b>ed · <b>O</b>range · <b>Y</b>ellow 🍋 · <b>G</b>reen 🌿 · <b>B</b>lue · "
                    "<b>I</b>ndigo · <b>V</b>iolet 💜</div>"
                    "<table><tr><th>Letter</th><th>Colour</th></tr><tr><td>R</td><td>Red "
                    "🍎</td></tr></table>"));
                view->setObjectName(QStringLiteral("fragment"));
                view->setMinimumHeight(200);
                layout->addWidget(view);
                return column;
            },
            520,
            [](QWidget* column) {
                auto* view = column->findChild<HTMLView*>(QStringLiteral("fragment"));
                QSignalSpy measured(view, &HTMLView::contentHeightChanged);
                QTest::qWaitFor([&] { return measured.size() >= 3; }, 20000);
                QTest::qWait(300);
            });
    }
};

QTEST_MAIN(TestHTMLViewEngine)
#include "tst_htmlview_engine.moc"
