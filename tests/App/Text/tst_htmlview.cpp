// The HTML view's page composition and rules, without starting the web engine.
#include "App/Text/HTMLView.h"
#include "App/Text/MnemonicContentView.h"

#include <QLabel>
#include <QtTest>

using Decision = HTMLView::NavigationDecision;
// Registers these types with the meta-type system so QTest data columns and QFETCH can carry them;
// without it, addColumn<std::optional<qreal>> and the enum columns do not compile.
Q_DECLARE_METATYPE(std::optional<qreal>)
Q_DECLARE_METATYPE(HTMLView::NavigationDecision)
Q_DECLARE_METATYPE(QWebEnginePage::NavigationType)

class TestHTMLView : public QObject {
    Q_OBJECT
private slots:
    // pageHead is compared character for character, so any change to the template's CSS has to be
    // mirrored here; pageTail starts with a newline so that a fragment's last line is never joined
    // to "</body>".
    void pageTemplateIsExact() {
        // Each entry is one output line; adjacent string literals inside an entry concatenate, so
        // the long body rule is still a single line.
        const QStringList lines{
            "<!DOCTYPE html>",
            "<html>",
            "<head>",
            "<meta charset=\"utf-8\">",
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">",
            "<style>",
            "body { margin: 0; padding: 0; background: transparent; font-family: -apple-system, "
            "BlinkMacSystemFont, "
            "\"Apple Color Emoji\", sans-serif; color: #111; -webkit-text-size-adjust: 100%; }",
            "  @media (prefers-color-scheme: dark) {",
            "    body { color: #f5f5f5; }",
            "    div[style*=\"background\"] { background-color: #1c1c1e !important; }",
            "  }",
            "  img, svg { max-width: 100%; height: auto; }",
            "table { width: 100%; font-size: 14px; border-collapse: collapse; table-layout: fixed; }",
            "td, th { word-break: break-word; overflow-wrap: anywhere; }",
            "  pre, code { overflow-x: auto; max-width: 100%; white-space: pre-wrap; word-break: break-word; "
            "}",
            "</style>",
            "</head>",
            "<body>",
        };
        // join('\n') puts no newline after the final "<body>", hence the extra '\n': the head ends
        // on a line break before the fragment starts.
        QCOMPARE(HTMLView::pageHead(), lines.join('\n') + '\n');
        QCOMPARE(HTMLView::pageTail(), QStringLiteral("\n</body>\n</html>"));
        // The emoji family must come before the generic family that ends the fallback chain.
        QVERIFY(HTMLView::pageHead().indexOf("\"Apple Color Emoji\"") <
                HTMLView::pageHead().indexOf("sans-serif"));
    }

    // composePage is plain concatenation: an empty fragment gives exactly head plus tail, and
    // markup, entities and script tags in the fragment pass through unescaped and unstripped.
    void composition() {
        QCOMPARE(HTMLView::composePage(QString()), HTMLView::pageHead() + HTMLView::pageTail());
        const QString fragment = QStringLiteral("<p>a &amp; b</p><script>alert(1)</script>");
        QCOMPARE(HTMLView::composePage(fragment), HTMLView::pageHead() + fragment + HTMLView::pageTail());
    }

    // The expression takes the largest of four scroll and offset heights of body and root element,
    // so whichever of them reports the taller size wins.
    void heightScriptIsExact() {
        QCOMPARE(
            HTMLView::heightScript(),
            QStringLiteral(
                "Math.max(\n    document.body.scrollHeight,\n    document.documentElement.scrollHeight,\n"
                "    document.body.offsetHeight,\n    document.documentElement.offsetHeight\n)"));
    }

    // Numeric results (int, double, qint64) become a height raised to at least 44 with no upper
    // cap: 12 gives 44, 0.0 gives 44, 1200 stays 1200. Anything else yields no height: numeric
    // text such as "300", an invalid variant, a list, NaN and infinity.
    void heightFromResult_data() {
        QTest::addColumn<QVariant>("result");
        QTest::addColumn<std::optional<qreal>>("height");
        QTest::newRow("small is raised to 44") << QVariant(12) << std::optional<qreal>(44);
        QTest::newRow("zero") << QVariant(0.0) << std::optional<qreal>(44);
        QTest::newRow("1200 has no upper bound") << QVariant(1200) << std::optional<qreal>(1200);
        QTest::newRow("double") << QVariant(301.5) << std::optional<qreal>(301.5);
        QTest::newRow("64-bit integer") << QVariant(qint64(90)) << std::optional<qreal>(90);
        QTest::newRow("text") << QVariant("300") << std::optional<qreal>();
        QTest::newRow("nothing") << QVariant() << std::optional<qreal>();
        QTest::newRow("list") << QVariant(QVariantList{1}) << std::optional<qreal>();
        QTest::newRow("not a number") << QVariant(qQNaN()) << std::optional<qreal>();
        QTest::newRow("infinite") << QVariant(qInf()) << std::optional<qreal>();
    }
    void heightFromResult() {
        QFETCH(QVariant, result);
        QFETCH(std::optional<qreal>, height);
        QCOMPARE(HTMLView::heightFromResult(result), height);
    }

    // The rows fix these rules. A data URL is allowed only as a typed main-frame load while our
    // own load is pending. Clicked http and https links open externally, even from frames. Other
    // clicked schemes are refused. Redirects, frame loads and form submissions are refused even
    // for https.
    void navigation_data() {
        using P = QWebEnginePage;
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<P::NavigationType>("type");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("ownLoadPending");
        QTest::addColumn<Decision>("decision");
        // A data URL of the kind a composed page is loaded as.
        const QUrl page("data:text/html;charset=UTF-8,%3Cp%3Ehi");
        QTest::newRow("our own page load")
            << page << P::NavigationTypeTyped << true << true << Decision::allow;
        // With no own load pending, even a main-frame data load is refused.
        QTest::newRow("a second data load afterwards")
            << page << P::NavigationTypeRedirect << true << false << Decision::refuse;
        QTest::newRow("data page in a frame")
            << page << P::NavigationTypeTyped << false << true << Decision::refuse;
        // A pending own load does not cover a click: only the typed load counts as the view's own.
        QTest::newRow("clicked data link")
            << page << P::NavigationTypeLinkClicked << true << true << Decision::refuse;
        QTest::newRow("clicked https link") << QUrl("https://example.com/a") << P::NavigationTypeLinkClicked
                                            << true << false << Decision::openExternally;
        QTest::newRow("clicked http link") << QUrl("http://example.com/a") << P::NavigationTypeLinkClicked
                                           << true << false << Decision::openExternally;
        QTest::newRow("clicked link in a frame")
            << QUrl("https://example.com") << P::NavigationTypeLinkClicked << false << false
            << Decision::openExternally;
        QTest::newRow("clicked file link") << QUrl("file:///etc/passwd") << P::NavigationTypeLinkClicked
                                           << true << false << Decision::refuse;
        QTest::newRow("clicked javascript link")
            << QUrl("javascript:alert(1)") << P::NavigationTypeLinkClicked << true << false
            << Decision::refuse;
        // A redirect to the web is refused even while a load is pending, since only data URLs are
        // allowed through then.
        QTest::newRow("meta refresh to the web")
            << QUrl("https://example.com") << P::NavigationTypeRedirect << true << true << Decision::refuse;
        QTest::newRow("frame loading the web")
            << QUrl("https://example.com") << P::NavigationTypeOther << false << true << Decision::refuse;
        // Form submissions are refused even to https and even from the main frame.
        QTest::newRow("form submission") << QUrl("https://example.com") << P::NavigationTypeFormSubmitted
                                         << true << false << Decision::refuse;
    }
    void navigation() {
        QFETCH(QUrl, url);
        QFETCH(QWebEnginePage::NavigationType, type);
        QFETCH(bool, mainFrame);
        QFETCH(bool, ownLoadPending);
        QFETCH(Decision, decision);
        QCOMPARE(HTMLView::decideNavigation(url, type, mainFrame, ownLoadPending), decision);
    }

    // Only data URLs and exactly about:blank are allowed; every other scheme is refused, including
    // loopback http, file, other about pages and websockets.
    void subResources_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("inline image") << QUrl("data:image/png;base64,iVBORw0KGgo=") << true;
        QTest::newRow("remote image") << QUrl("https://tracker.example.com/p.gif") << false;
        QTest::newRow("plain http") << QUrl("http://127.0.0.1:8080/x.css") << false;
        QTest::newRow("local file") << QUrl("file:///home/me/.ssh/id_rsa") << false;
        QTest::newRow("about:blank") << QUrl("about:blank") << true;
        QTest::newRow("other about page") << QUrl("about:config") << false;
        QTest::newRow("websocket") << QUrl("wss://example.com") << false;
    }
    void subResources() {
        QFETCH(QUrl, url);
        QFETCH(bool, allowed);
        QCOMPARE(HTMLView::allowsResource(url), allowed);
    }

    // The Coordinator calls its loader only when loadIfChanged gets HTML different from the last
    // page it loaded, and returns true exactly then; before any load, loadedDocumentHTML is
    // nullopt.
    void unchangedPagesAreNotReloaded() {
        QStringList loads;
        HTMLView::Coordinator coordinator([&](const QString& page) { loads.append(page); });
        QCOMPARE(coordinator.loadedDocumentHTML(), std::nullopt);
        const QString page = HTMLView::composePage("<p>mitochondria</p>");
        QVERIFY(coordinator.loadIfChanged(page));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!coordinator.loadIfChanged(page));
        QCOMPARE(loads.size(), 1);
        // A one-letter case change is enough to count as a new page.
        QVERIFY(coordinator.loadIfChanged(HTMLView::composePage("<p>mitochondriA</p>"))); // one character
        QCOMPARE(loads.size(), 2);
        // Only the last loaded page is remembered, so returning to an earlier page loads it again.
        QVERIFY(coordinator.loadIfChanged(page)); // back to the first text: a real change again
        QCOMPARE(loads.size(), 3);
        QCOMPARE(coordinator.loadedDocumentHTML(), std::optional<QString>(page));
    }

    // A '<' makes content HTML only with a non-empty run before a later '>': "a < b > c" counts,
    // while "a <> b" and an unclosed "a < b" do not.
    void mnemonicContent_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("html");
        QTest::newRow("a tag") << "Use <b>ROY G BIV</b>" << true;
        QTest::newRow("plain text") << "ROY G BIV: red, orange" << false;
        QTest::newRow("less-than without closing bracket") << "a < b" << false;
        QTest::newRow("empty brackets are no tag") << "a <> b" << false;
        QTest::newRow("comparison both ways") << "a < b > c" << true;
    }
    // Checks both the classification and which widget gets built: HTML goes to the guide factory
    // exactly once, with the raw content, and plain text becomes a QLabel.
    void mnemonicContent() {
        QFETCH(QString, content);
        QFETCH(bool, html);
        QCOMPARE(MnemonicContentView::looksLikeHTML(content), html);

        QStringList handedToGuide;
        // The factory is a static hook; this recording one returns a bare QWidget, so no web
        // engine starts.
        MnemonicContentView::setGuideViewFactory([&](const QString& raw, QWidget* parent) {
            handedToGuide.append(raw);
            return new QWidget(parent);
        });
        MnemonicContentView view(content);
        // Cleared right after construction so that no later code calls a lambda that captures this
        // local list.
        MnemonicContentView::setGuideViewFactory({});
        QCOMPARE(handedToGuide, html ? QStringList{content} : QStringList{});
        auto* label = qobject_cast<QLabel*>(view.contentWidget());
        QCOMPARE(label != nullptr, !html);
        if (label) {
            QCOMPARE(label->text(), content);
            // Plain-text format keeps angle brackets in the content from being read as markup.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
            QVERIFY(label->alignment() & Qt::AlignLeading);
        }
    }
};

// QTEST_MAIN creates the application and runs every private slot; the .moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestHTMLView)
#include "tst_htmlview.moc"
