// The HTML view with the real web engine, offscreen: height measurement, single loads, page
// scripts kept off and remote resources blocked.
#include "App/Text/HTMLView.h"
#include "App/Text/MnemonicView.h"
#include "DesignKit/ExternalLinks.h"
#include "support/FakeBackend.h"

#include <QScrollArea>
#include <QScrollBar>

#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

namespace {
// Waits until the view has measured and the last of the three measurements is in.
qreal settledHeight(HTMLView& view, QSignalSpy& spy, int measurements = 3) {
    if (!QTest::qWaitFor([&] { return spy.size() >= measurements; }, 15000))
        return -1;
    QTest::qWait(50);
    return view.contentHeight();
}
} // namespace

class TestHTMLViewEngine : public QObject {
    Q_OBJECT
private slots:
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
        QTRY_VERIFY(!text.isEmpty());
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
        QTRY_COMPARE(opened, QList<QUrl>{QUrl("https://example.com/why")});
        QCOMPARE(linkOpened.size(), 1);

        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 90)); // a local file: refused
        QTest::qWait(300);
        QCOMPARE(opened.size(), 1);

        QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(20, 150)); // would open a new window
        QTRY_COMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), QUrl("https://example.com/new"));

        // The page itself never navigated away: refused navigations end without a new page.
        QTest::qWait(200);
        for (const QList<QVariant>& finished : loads)
            QCOMPARE(finished.at(0).toBool(), false);
        QCOMPARE(view.webView()->page()->url().scheme(), QStringLiteral("data"));
        QString text;
        view.webView()->page()->toPlainText([&](const QString& t) { text = t; });
        QTRY_VERIFY(text.contains("why"));
        DesignKit::ExternalLinks::setOpenerForTesting({});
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
        QTRY_VERIFY(area.verticalScrollBar()->value() > 0);
    }

    void goneBeforeTheLastMeasurement() {
        QWidget host;
        auto* view = new HTMLView(QStringLiteral("<p>short lived</p>"), &host);
        QSignalSpy measured(view, &HTMLView::contentHeightChanged);
        host.show();
        QVERIFY(measured.wait(15000));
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
        QVERIFY(QTest::qWaitFor([&] { return heights.size() >= 3; }, 15000));
        QTRY_VERIFY(view.height() >= 200 && view.height() < 240);

        // New HTML: a fresh web view, the old height kept until the new page is measured.
        HTMLView* before = view.htmlView();
        const int kept = view.height();
        heights.clear();
        view.setHtml(QStringLiteral("<div style=\"height: 420px\">longer guide</div>"));
        QVERIFY(view.htmlView() != before);
        QCOMPARE(view.height(), kept);
        QVERIFY(QTest::qWaitFor([&] { return heights.size() >= 3; }, 15000));
        QTRY_VERIFY(view.height() >= 420 && view.height() < 460);
    }
};

QTEST_MAIN(TestHTMLViewEngine)
#include "tst_htmlview_engine.moc"
