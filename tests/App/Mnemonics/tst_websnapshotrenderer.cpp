// The snapshot renderer with the real web engine, offscreen: sizes, colours, the cut at the
// maximum height, page scripts and remote loads kept off, and every way a render can end.
#include "App/Mnemonics/WebSnapshotRenderer.h"
#include "App/Text/HTMLView.h"
#include "support/FakeBackend.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

#include <cmath>
#include <csignal>

using namespace std::chrono_literals;

namespace {

std::optional<QImage> renderNow(WebSnapshotRenderer& renderer, const QString& fragment) {
    // The default deadline is meant for a student's machine; a sanitizer build on a loaded machine
    // can take longer to start the web engine. A test that sets its own deadline keeps it.
    if (renderer.timeout() == WebSnapshotRenderer::kDefaultTimeout)
        renderer.setTimeout(180s);
    return QCoro::waitFor(renderer.render(fragment));
}

// The colour at a logical point of the image.
QColor colourAt(const QImage& image, qreal x, qreal y) {
    const qreal r = image.devicePixelRatio();
    return image.pixelColor(int(x * r), int(y * r));
}

bool isNear(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Whether any pixel of the image is near `colour`.
bool contains(const QImage& image, const QColor& colour) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2)
        for (int x = 0; x < rgb.width(); x += 2)
            if (isNear(rgb.pixelColor(x, y), colour, 40))
                return true;
    return false;
}

QString outputDir() {
    QString base = qEnvironmentVariable("KV_TEST_OUTPUT");
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/kv-test-output");
    QDir().mkpath(base);
    return base;
}

const QColor red(255, 0, 0);
const QColor white(255, 255, 255);

} // namespace

class TestWebSnapshotRenderer : public QObject {
    Q_OBJECT
private slots:
    void snapshotHeightRules_data() {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<qreal>("height");
        QTest::newRow("a number") << QVariant(1040.0) << qreal(1040);
        QTest::newRow("an integer") << QVariant(500) << qreal(500);
        QTest::newRow("a fraction rounds up") << QVariant(100.2) << qreal(101);
        QTest::newRow("short page") << QVariant(40) << qreal(80);
        QTest::newRow("no result (script error)") << QVariant() << qreal(320);
        QTest::newRow("not a number") << QVariant(QStringLiteral("1000")) << qreal(320);
        QTest::newRow("NaN") << QVariant(std::nan("")) << qreal(320);
        QTest::newRow("a hostile height") << QVariant(1e12) << qreal(16384);
    }
    void snapshotHeightRules() {
        QFETCH(QVariant, result);
        QFETCH(qreal, height);
        QCOMPARE(WebSnapshotRenderer::snapshotHeight(result), height);
    }

    void pageIsThePaddedFragmentInTheViewTemplate() {
        const QString fragment = QStringLiteral("<p>A & B</p>");
        QCOMPARE(WebSnapshotRenderer::composePage(fragment),
                 HTMLView::pageHead() + QStringLiteral("<div style=\"padding:20px;\"><p>A & B</p></div>") +
                     QStringLiteral("\n</body>\n</html>"));
    }

    void emptyFragmentGivesTheMinimumHeight() {
        WebSnapshotRenderer renderer(480);
        renderer.setPixelRatio(1);
        const std::optional<QImage> image = renderNow(renderer, QString());
        QVERIFY(image);
        QCOMPARE(image->deviceIndependentSize(), QSizeF(480, 80));
        QVERIFY(isNear(colourAt(*image, 240, 40), white));
        QVERIFY(!renderer.isRendering());
        QVERIFY(!renderer.webView()); // released once answered

        // A denser screen gets a sharper image of the same logical size.
        WebSnapshotRenderer sharp(480);
        sharp.setPixelRatio(3); // capped at 2
        const std::optional<QImage> dense = renderNow(sharp, QString());
        QVERIFY(dense);
        QCOMPARE(dense->size(), QSize(960, 160));
        QCOMPARE(dense->devicePixelRatio(), 2.0);
    }

    void tallRedBlockIsDrawnWithItsPadding() {
        WebSnapshotRenderer renderer(480);
        renderer.setPixelRatio(1);
        const std::optional<QImage> image =
            renderNow(renderer, QStringLiteral("<div style=\"height:1000px;background:#ff0000\"></div>"));
        QVERIFY(image);
        QCOMPARE(image->deviceIndependentSize().width(), 480.0);
        QVERIFY2(std::abs(image->deviceIndependentSize().height() - 1040) <= 2,
                 qPrintable(QString::number(image->deviceIndependentSize().height())));
        // The block fills the padded box: 20 points of white around it, red inside to its ends.
        QVERIFY(isNear(colourAt(*image, 240, 25), red));
        QVERIFY(isNear(colourAt(*image, 240, 520), red));
        QVERIFY(isNear(colourAt(*image, 25, 1010), red));
        QVERIFY(isNear(colourAt(*image, 455, 1010), red));
        QVERIFY(isNear(colourAt(*image, 10, 520), white));
        QVERIFY(isNear(colourAt(*image, 470, 520), white));
        QVERIFY(isNear(colourAt(*image, 240, 10), white));
    }

    // Text wraps at the image's width when measured, so the image ends exactly where the page
    // does: a block after a long paragraph sits fully inside it, just above the bottom padding.
    void measuredAtTheImageWidth() {
        WebSnapshotRenderer renderer(480);
        renderer.setPixelRatio(1);
        QString words;
        for (int i = 0; i < 120; ++i)
            words += QStringLiteral("mitochondria ribosome ");
        const std::optional<QImage> image = renderNow(
            renderer,
            QStringLiteral("<p>%1</p><div style=\"height:40px;background:#ff0000\"></div>").arg(words));
        QVERIFY(image);
        const qreal h = image->deviceIndependentSize().height();
        QVERIFY2(h > 600, qPrintable(QString::number(h)));
        QVERIFY(isNear(colourAt(*image, 240, h - 22), red));
        QVERIFY(isNear(colourAt(*image, 240, h - 58), red));
        QVERIFY(isNear(colourAt(*image, 240, h - 10), white));
    }

    void pageScriptsNeverRun() {
        WebSnapshotRenderer renderer(480);
        const std::optional<QImage> image = renderNow(
            renderer,
            QStringLiteral("<p>static text</p>"
                           "<script>document.body.style.background = '#0000ff';"
                           "document.body.style.height = '3000px';</script>"
                           "<img src=\"data:,\" onerror=\"document.body.style.background='#0000ff'\">"));
        QVERIFY(image);
        QVERIFY(image->deviceIndependentSize().height() < 200);
        QVERIFY(!contains(*image, QColor(0, 0, 255)));
    }

    void remoteLoadsAndNavigationsAreRefused() {
        kvtest::FakeBackend backend;
        const QString base = backend.baseUrl().toString();
        WebSnapshotRenderer renderer(480);
        const std::optional<QImage> image = renderNow(
            renderer, QStringLiteral("<img src=\"%1/pixel.png\"><link rel=\"stylesheet\" href=\"%1/x.css\">"
                                     "<iframe src=\"%1/frame\"></iframe>"
                                     "<div style=\"height:50px;background-image:url(%1/bg.png)\"></div>"
                                     "<meta http-equiv=\"refresh\" content=\"0;url=%1/away\">"
                                     "<p style=\"color:#ff0000\">still drawn</p>")
                          .arg(base));
        // A refused navigation after our load does not end the render.
        QVERIFY(image);
        QVERIFY(contains(*image, red));
        QTest::qWait(300);
        QCOMPARE(backend.requests().size(), 0);
    }

    void veryTallPagesAreCut() {
        WebSnapshotRenderer renderer(480);
        renderer.setPixelRatio(1);
        const std::optional<QImage> image =
            renderNow(renderer, QStringLiteral("<div style=\"height:40000px;background:#ff0000\"></div>"));
        QVERIFY(image);
        QCOMPARE(image->deviceIndependentSize(), QSizeF(480, 16384));
        QVERIFY(isNear(colourAt(*image, 240, 30), red));
        QVERIFY(isNear(colourAt(*image, 240, 8000), red));
        QVERIFY(isNear(colourAt(*image, 240, 16380), red));
    }

    void timeOutGivesNoneAndTheLateEndChangesNothing() {
        WebSnapshotRenderer renderer(480);
        renderer.setTimeout(1ms);
        QSignalSpy ended(&renderer, &WebSnapshotRenderer::renderEnded);
        const QString fragment = QStringLiteral("<div style=\"height:300px;background:#ff0000\"></div>");
        QVERIFY(!renderNow(renderer, fragment));
        QVERIFY(!renderer.webView());
        // Whatever the abandoned page would still have reported has no effect.
        QTest::qWait(1000);
        QCOMPARE(ended.size(), 1);
        QVERIFY(!renderer.isRendering());

        // The renderer is usable again.
        renderer.setTimeout(WebSnapshotRenderer::kDefaultTimeout);
        const std::optional<QImage> image = renderNow(renderer, fragment);
        QVERIFY(image);
        QCOMPARE(image->deviceIndependentSize().height(), 340.0);
    }

    void pageOverTheLoadLimitGivesNone() {
        WebSnapshotRenderer renderer(480);
        QSignalSpy ended(&renderer, &WebSnapshotRenderer::renderEnded);
        QVERIFY(!renderNow(renderer, QString(3 * 1024 * 1024, u'x')));
        QVERIFY(!renderNow(renderer, QStringLiteral("<p>%1</p>").arg(QString(700 * 1024, QChar(0x00E9)))));
        QVERIFY(ended.size() >= 1);
    }

    // The web process killed mid-render: that render gives none, the abandoned page goes away and
    // the next render works. The process is killed while the page loads, before anything could ask
    // it to print (QtWebEngine itself does not survive losing the process in the middle of a print).
    void crashedWebProcessGivesNone() {
        WebSnapshotRenderer renderer(480);
        renderer.setPixelRatio(1);
        renderer.setTimeout(180s);
        std::optional<std::optional<QImage>> result;
        auto task = renderer.render(QStringLiteral("<div style=\"height:40000px;background:#ff0000\"></div>"))
                        .then([&](std::optional<QImage> image) { result = std::move(image); });
        // The render began at once; its stages advance only on this thread's event loop, so while
        // its page has not reported the end of the load, no print has been asked for.
        const QPointer<QWebEngineView> view = renderer.webView();
        QVERIFY(view);
        QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
        QVERIFY(QTest::qWaitFor([&] { return !loaded.isEmpty() || view->page()->renderProcessPid() > 0; },
                                60000));
        QVERIFY(loaded.isEmpty());
        QCOMPARE(::kill(pid_t(view->page()->renderProcessPid()), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QVERIFY(!*result);
        QVERIFY(!renderer.isRendering());
        QVERIFY(!renderer.webView());
        QTRY_VERIFY_WITH_TIMEOUT(!view, 20000);

        const std::optional<QImage> next =
            renderNow(renderer, QStringLiteral("<div style=\"height:100px;background:#ff0000\"></div>"));
        QVERIFY(next);
        QCOMPARE(next->deviceIndependentSize(), QSizeF(480, 140));
        QVERIFY(isNear(colourAt(*next, 240, 70), red));
    }

    void rendersRunOneAtATime() {
        WebSnapshotRenderer renderer(480);
        renderer.setPixelRatio(1);
        std::optional<std::optional<QImage>> first, second;
        auto a = renderer.render(QStringLiteral("<div style=\"height:200px\"></div>")).then([&](auto image) {
            first = std::move(image);
        });
        auto b = renderer.render(QStringLiteral("<div style=\"height:400px\"></div>")).then([&](auto image) {
            second = std::move(image);
        });
        QVERIFY(renderer.isRendering());
        QTRY_VERIFY_WITH_TIMEOUT(first.has_value() && second.has_value(), 30000);
        QVERIFY(*first && *second);
        QCOMPARE((*first)->deviceIndependentSize().height(), 240.0);
        QCOMPARE((*second)->deviceIndependentSize().height(), 440.0);
    }

    void rendererGoneMidRenderGivesNone() {
        auto* renderer = new WebSnapshotRenderer(480);
        std::optional<std::optional<QImage>> running, waiting;
        auto a = renderer->render(QStringLiteral("<p>one</p>")).then([&](auto image) {
            running = std::move(image);
        });
        auto b = renderer->render(QStringLiteral("<p>two</p>")).then([&](auto image) {
            waiting = std::move(image);
        });
        delete renderer;
        QTRY_VERIFY_WITH_TIMEOUT(running.has_value() && waiting.has_value(), 20000);
        QVERIFY(!*running && !*waiting);
        QTest::qWait(300); // late callbacks of the deleted page find nobody
    }

    // The image a student would share: the guide's coloured cards on white, 480 wide.
    void guideSnapshot() {
        QFile fixture(QFINDTESTDATA("fixtures/snapshot_guide.html"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        WebSnapshotRenderer renderer(480);
        renderer.setPixelRatio(2);
        const std::optional<QImage> image = renderNow(renderer, QString::fromUtf8(fixture.readAll()));
        QVERIFY(image);
        QCOMPARE(image->deviceIndependentSize().width(), 480.0);
        QVERIFY(image->deviceIndependentSize().height() > 400);
        QVERIFY(image->save(outputDir() + QStringLiteral("/snapshot_guide.png")));
        // White padding, then the first card's pastel blue.
        QVERIFY(isNear(colourAt(*image, 10, 10), white, 4));
        QVERIFY(isNear(colourAt(*image, 240, 10), white, 4));
        QVERIFY(isNear(colourAt(*image, 240, 26), QColor(0xe3, 0xf2, 0xfd), 6));
        QVERIFY(contains(*image, QColor(0xfc, 0xe4, 0xec)));
        QVERIFY(contains(*image, QColor(0xe8, 0xf5, 0xe9)));
    }
};

QTEST_MAIN(TestWebSnapshotRenderer)
#include "tst_websnapshotrenderer.moc"
