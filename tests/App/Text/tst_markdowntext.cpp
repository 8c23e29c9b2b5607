// The markdown block grammar, the inline rule (styling and escaping), plain-text conversion, the
// rendered view (markers, indentation, links that open only on a click or Return and only for
// http(s), one accessible element per block)
// and the notes section card, with gallery images in light and dark.
#include "App/Text/MarkdownText.h"
#include "App/Text/NotesSection.h"
#include "DesignKit/Color.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Tokens.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

using B = MarkdownBlock;
// Tests the markdown view in layers, from the pure parts to the widget. The block parser, the
// plain-text conversion and the inline HTML rule are checked as functions on table-driven rows. A
// MarkdownText widget is then shown and checked block by block against the parser's own output:
// its text blocks, accessible children, geometry, markers and links must match. Later tests cover
// sizing (height for width and a capped size hint), mouse and keyboard link handling through a
// replaceable link opener, the NotesSection card around the view, and a gallery render.
Q_DECLARE_METATYPE(QList<MarkdownBlock>)

namespace QTest {
// QTest calls this to print a block list when a QCOMPARE fails. kinds is indexed by int(b.kind),
// so it must stay in the same order as the Kind enum. QTest frees the returned string with
// delete[], which is why it comes from qstrdup.
template <> inline char* toString(const QList<MarkdownBlock>& blocks) {
    QStringList parts;
    for (const MarkdownBlock& b : blocks) {
        static const char* kinds[] = {"heading", "bullet", "ordered", "paragraph"};
        parts << QStringLiteral("%1(level %2, number %3, depth %4, \"%5\")")
                     .arg(QLatin1String(kinds[int(b.kind)]))
                     .arg(b.level)
                     .arg(b.number)
                     .arg(b.depth)
                     .arg(b.text);
    }
    return qstrdup(parts.join(QStringLiteral(", ")).toUtf8().constData());
}
} // namespace QTest

namespace {
// Holds every block kind at once: headings at three levels, ordered items with nested bullets at
// depths 1 and 2, inline bold, italic, code and strikethrough, one https link, and a script tag
// that must stay text. Several tests reuse it as the realistic case.
const QString kSample = QStringLiteral(
    "# Cell respiration\n"
    "Cells turn **glucose** into *usable* energy; see [the primer](https://example.com/primer).\n"
    "## Stages\n"
    "1. Glycolysis in the `cytoplasm`\n"
    "2. Krebs cycle\n"
    "  - happens in the mitochondrial matrix\n"
    "    - yields NADH and FADH₂\n"
    "3. Electron transport chain\n"
    "### Watch out\n"
    "- ~~Fermentation~~ is not a stage\n"
    "- <script>alert('x')</script> stays text\n");
} // namespace

class TestMarkdownText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QList<MarkdownBlock>>("blocks");
        // Each row pairs one source with the exact block list that parse must return.
        auto row = [](const char* name, const QString& src, QList<MarkdownBlock> blocks) {
            QTest::newRow(name) << src << blocks;
        };
        // Plain lines next to each other join into one paragraph with a single space, and CR
        // before LF is dropped rather than kept in the text.
        row("crlf joins one paragraph", "Line one\r\nLine two", {B::paragraph("Line one Line two")});
        row("blank line splits", "A\n\nB", {B::paragraph("A"), B::paragraph("B")});
        row("empty", "", {});
        row("all blank", "\n \n\t\n", {});
        // A heading needs one to six hashes followed by a space. Anything else, such as no space,
        // a tab or seven hashes, falls back to a paragraph with the hashes kept.
        row("no space after hash", "#Title", {B::paragraph("#Title")});
        row("seven hashes", "####### Seven", {B::paragraph("####### Seven")});
        row("tab after hash", "#\tTab", {B::paragraph("#\tTab")});
        row("only hashes", "###", {B::paragraph("###")});
        row("level six", "###### Six", {B::heading(6, "Six")});
        row("indented heading", "  ## Indented", {B::heading(2, "Indented")});
        row("heading spaces trimmed", "#   Spaced   ", {B::heading(1, "Spaced")});
        // Only one prefix is recognised per line. Once the heading or bullet prefix is taken, a
        // number after it stays part of the text.
        row("heading before numbered", "# 1. Intro", {B::heading(1, "1. Intro")});
        row("dash bullet", "- a", {B::bullet("a", 0)});
        row("star bullet", "* a", {B::bullet("a", 0)});
        row("bullet character", "\u2022 a", {B::bullet("a", 0)});
        row("bullet before numbered", "- 2. Step", {B::bullet("2. Step", 0)});
        row("dash without space", "-a", {B::paragraph("-a")});
        row("plus is no bullet", "+ a", {B::paragraph("+ a")});
        row("lone dash", "-", {B::paragraph("-")});
        row("bold is no bullet", "**bold**", {B::paragraph("**bold**")});
        // Depth comes from leading whitespace at two columns per level, rounded down. One space
        // gives depth 0, two spaces give depth 1, two tabs (four columns) give depth 2.
        row("two spaces nest once", "  - nested", {B::bullet("nested", 1)});
        row("one space does not nest", " - flat", {B::bullet("flat", 0)});
        row("tabs count two", "\t\t- deep", {B::bullet("deep", 2)});
        // Twenty spaces would give depth 10, but the depth is capped at 5.
        row("depth caps at five", QString(20, u' ') + "- far", {B::bullet("far", 5)});
        row("numbered", "1. First", {B::ordered(1, "First", 0)});
        row("parenthesis", "10) Tenth", {B::ordered(10, "Tenth", 0)});
        row("leading zeros", "007. Bond", {B::ordered(7, "Bond", 0)});
        row("indented numbered", "  3) Review", {B::ordered(3, "Review", 1)});
        // An ordered item needs '.' or ')' followed by a space and text. A bare "1.", a tab, a
        // decimal like "1.5" or a missing space all stay paragraphs.
        row("number alone", "1.", {B::paragraph("1.")});
        row("tab after number", "1.\tTab", {B::paragraph("1.\tTab")});
        row("decimal", "1.5 cups", {B::paragraph("1.5 cups")});
        row("no space after number", "2.Intro", {B::paragraph("2.Intro")});
        // Twenty nines do not fit the number type. The line is still an ordered item, with number
        // 0.
        row("overflowing number", QString(20, u'9') + ". Big", {B::ordered(0, "Big", 0)});
        // Characters that count as numbers but are not ASCII digits (circled, Arabic-Indic,
        // fractions, ideographs) still start an ordered item, with number 0.
        row("circled number", "\u2460. Circled", {B::ordered(0, "Circled", 0)});
        row("arabic-indic digit", "\u0663) Three", {B::ordered(0, "Three", 0)});
        row("vulgar fraction", "\u00BD. Half", {B::ordered(0, "Half", 0)});
        row("numeric ideograph", "\u4E09. Three", {B::ordered(0, "Three", 0)});
        // A run of plain lines between list items becomes one paragraph of its own, so the items
        // on either side stay separate blocks.
        row("plain lines between bullets", "- one\nmiddle\nlines\n- two",
            {B::bullet("one", 0), B::paragraph("middle lines"), B::bullet("two", 0)});
        row("heading closes paragraph", "plain\n# Head", {B::paragraph("plain"), B::heading(1, "Head")});
        // Rules, quotes and tables are not part of the grammar. Their lines join into one
        // paragraph like any other plain lines.
        row("other markdown stays text", "---\n> quote\n| a | b |", {B::paragraph("--- > quote | a | b |")});
    }
    void parse() {
        QFETCH(QString, source);
        QFETCH(QList<MarkdownBlock>, blocks);
        QCOMPARE(MarkdownText::parse(source), blocks);
    }

    void plainText_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("plain");
        // The expected values show plainText working line by line: prefixes and strong, code and
        // underline markers are stripped, and each non-empty line is joined to the next with ". ".
        QTest::newRow("notes") << "## Summary\n- **Key** idea\n\n1. Step"
                               << "Summary. Key idea. 1. Step";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank lines") << "\n \n"
                                     << "";
        QTest::newRow("stacked prefixes") << "- * x"
                                          << "x";
        // Only the heading prefix is removed here, so the "- " after it is left in the text.
        QTest::newRow("space left by hashes") << "## - x"
                                              << "- x";
        // A line of hashes alone leaves nothing after stripping, so it adds no sentence.
        QTest::newRow("hashes only") << "####\nA"
                                     << "A";
        // The join adds ". " even after a line that already ends in a full stop, which gives the
        // doubled stop.
        QTest::newRow("doubled full stop") << "Intro.\nNext"
                                           << "Intro.. Next";
        // Paired markers (backticks, double underscores) are removed, but single stars and
        // underscores are left as typed.
        QTest::newRow("markers removed") << "`code` and __under__ and *single* _one_"
                                         << "code and under and *single* _one_";
        QTest::newRow("bullet character") << "\u2022 dot\r\n#NoSpace"
                                          << "dot. NoSpace";
        QTest::newRow("links kept") << "[a](https://b.c)"
                                    << "[a](https://b.c)";
    }
    void plainText() {
        QFETCH(QString, source);
        QFETCH(QString, plain);
        QCOMPARE(MarkdownText::plainText(source), plain);
    }

    void inlineRule_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        // contains and absent are substrings checked against the produced HTML, so each row
        // asserts only on the fragments it lists.
        QTest::newRow("strong") << "a **bold** b" << QStringList{"a <b>bold</b> b"} << QStringList{"**"};
        QTest::newRow("emphasis") << "*em* and _em_" << QStringList{"<i>em</i> and <i>em</i>"}
                                  << QStringList{};
        QTest::newRow("nested") << "***both***" << QStringList{"<i><b>both</b></i>"} << QStringList{"*"};
        QTest::newRow("strikethrough") << "~~gone~~" << QStringList{"<s>gone</s>"} << QStringList{"~"};
        // Inside a code span, HTML characters are escaped and the double stars are not styled.
        QTest::newRow("code escapes")
            << "`a<b> & **c**`" << QStringList{"a&lt;b&gt; &amp; **c**</code>"} << QStringList{"<b>c"};
        QTest::newRow("markup escaped") << "<script>alert(1)</script> <img src=x onerror=y>"
                                        << QStringList{"&lt;script&gt;alert(1)&lt;/script&gt;", "&lt;img"}
                                        << QStringList{"<script", "<img"};
        QTest::newRow("quotes and ampersands")
            << "\"x\" & y" << QStringList{"&quot;x&quot; &amp; y"} << QStringList{};
        QTest::newRow("https link") << "[site](https://example.com/a?b=1&c=2)"
                                    << QStringList{"<a href=\"https://example.com/a?b=1&amp;c=2\"",
                                                   ">site</a>"}
                                    << QStringList{};
        // The link title is dropped, and only the URL goes into href.
        QTest::newRow("link with title") << "[x](https://a.org \"Title\")"
                                         << QStringList{"<a href=\"https://a.org\""} << QStringList{"Title"};
        // A quote inside the URL must not end the href attribute and start a new attribute.
        QTest::newRow("attribute breakout")
            << "[x](https://a.org/\"onmouseover=\"y)" << QStringList{} << QStringList{"\"onmouseover"};
        // Only http(s) targets become anchors. javascript:, relative paths and file: URLs are
        // shown as their label text only, or as plain text for autolinks.
        QTest::newRow("javascript link is text")
            << "[bad](javascript:alert(1))" << QStringList{"bad"} << QStringList{"<a", "javascript"};
        QTest::newRow("relative link is text") << "[rel](/path)" << QStringList{"rel"} << QStringList{"<a"};
        QTest::newRow("autolink") << "see <https://x.org/p>" << QStringList{"<a href=\"https://x.org/p\""}
                                  << QStringList{};
        QTest::newRow("file autolink is text")
            << "<file:///etc/passwd>" << QStringList{"file:///etc/passwd"} << QStringList{"<a"};
        // The inline rule knows nothing of blocks. Hashes, dashes and the newline pass through as
        // they are.
        QTest::newRow("block syntax literal")
            << "# not a heading\n- nor a bullet" << QStringList{"# not a heading\n- nor a bullet"}
            << QStringList{};
        // Runs of spaces survive because the output carries white-space:pre-wrap.
        QTest::newRow("whitespace kept")
            << "a   b" << QStringList{"a   b", "white-space:pre-wrap"} << QStringList{};
        // Stars with spaces on both sides and underscores inside a word do not open emphasis.
        QTest::newRow("spaced stars") << "2 * 3 * 4" << QStringList{"2 * 3 * 4"} << QStringList{"<i>"};
        QTest::newRow("intraword underscores")
            << "snake_case_name" << QStringList{"snake_case_name"} << QStringList{"<i>"};
        // Backslash escapes print the character and the backslash disappears.
        QTest::newRow("escaped stars")
            << "\\*literal\\*" << QStringList{"*literal*"} << QStringList{"<i>", "\\"};
        // Delimiters that never close stay literal instead of styling the rest of the line.
        QTest::newRow("unclosed") << "**open and `tick" << QStringList{"**open and `tick"}
                                  << QStringList{"<b>", "<code"};
    }
    void inlineRule() {
        QFETCH(QString, source);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        const InlineText result = MarkdownText::inlineText(source);
        // Every row here must be accepted for styling. The rejected path is checked separately
        // below.
        QVERIFY(result.styled);
        for (const QString& s : contains)
            QVERIFY2(result.html.contains(s), qPrintable(result.html));
        for (const QString& s : absent)
            QVERIFY2(!result.html.contains(s), qPrintable(result.html));
    }

    void rejectedTextIsShownRaw() {
        // The lone high surrogate 0xD800 makes the string invalid UTF-16, so inlineText gives up
        // on styling. The expected HTML shows the stars left in place while the tag is still
        // escaped.
        const QString broken = QStringLiteral("**x** ") + QChar(0xD800) + QStringLiteral(" <b>");
        const InlineText result = MarkdownText::inlineText(broken);
        QVERIFY(!result.styled);
        QVERIFY(result.html.contains(QStringLiteral("**x**")));
        QVERIFY(result.html.contains(QStringLiteral("&lt;b&gt;")));
    }

    void rendersOneTextBlockPerBlock() {
        MarkdownText view(kSample);
        view.resize(500, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The parser's output is the reference. The view must produce exactly one text block and
        // one accessible child per parsed block, in the same order, so index i lines up across all
        // three.
        const QList<MarkdownBlock> blocks = MarkdownText::parse(kSample);
        QCOMPARE(view.blocks(), blocks);
        QCOMPARE(view.document()->blockCount(), blocks.size());
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&view);
        QCOMPARE(a11y->childCount(), blocks.size());
        const QColor brand = DesignKit::Color::brandPrimary(&view);
        int previousBottom = -1;
        for (int i = 0; i < blocks.size(); ++i) {
            const MarkdownBlock& b = blocks[i];
            const QTextBlock textBlock = view.document()->findBlockByNumber(i);
            QAccessibleInterface* element = a11y->child(i);
            QVERIFY(element);
            QCOMPARE(a11y->indexOfChild(element), i);
            // Blocks stack top to bottom without overlapping, in the order written.
            const QRect rect = view.blockRect(i);
            QVERIFY(rect.top() > previousBottom);
            previousBottom = rect.bottom();
            // The accessible rectangle is the block rectangle moved into screen coordinates.
            QCOMPARE(element->rect(), QRect(view.mapToGlobal(rect.topLeft()), rect.size()));
            if (b.kind == B::Kind::heading) {
                QCOMPARE(element->role(), QAccessible::Heading);
                QCOMPARE(element->text(QAccessible::Name), MarkdownText::plainText(b.text));
                // A heading must stand out by a larger point size or a heavier weight. Either one
                // is enough.
                QVERIFY(textBlock.charFormat().fontPointSize() > view.font().pointSizeF() ||
                        textBlock.charFormat().fontWeight() > QFont::Normal);
            } else {
                QCOMPARE(element->role(), QAccessible::StaticText);
            }
            if (b.kind == B::Kind::bullet || b.kind == B::Kind::ordered) {
                // The marker is the number and '.' for ordered items, a filled bullet at depth 0
                // and a hollow bullet below it, whatever character the source used.
                const QString marker = b.kind == B::Kind::ordered ? QString::number(b.number) + u'.'
                                       : b.depth == 0             ? QStringLiteral("\u2022")
                                                                  : QStringLiteral("\u25E6");
                // The marker, in the brand colour, hangs at the item's indentation; the text
                // starts after it and wrapped lines line up under the text, not the marker.
                QVERIFY(textBlock.text().startsWith(marker));
                // Only the first fragment, the marker, is checked for the brand colour.
                QCOMPARE(textBlock.begin().fragment().charFormat().foreground().color(), brand);
                // The accessible name leaves out the marker and reads only the item's text.
                QCOMPARE(element->text(QAccessible::Name), textBlock.text().mid(marker.size()));
                const QTextBlockFormat format = textBlock.blockFormat();
                // The marker starts at depth × 16 pixels: a hanging indent of negative textIndent
                // cancels part of leftMargin. For depth 2 the sum is 32.
                QCOMPARE(format.leftMargin() + format.textIndent(), b.depth * 16.0);
                const QTextLine firstLine = textBlock.layout()->lineAt(0);
                // The first character after the marker sits within a pixel of leftMargin, which is
                // also where wrapped lines start.
                QVERIFY(qAbs(firstLine.cursorToX(marker.size()) - format.leftMargin()) < 1.0);
            }
        }
        // The script line arrives as text, never as markup; only the https link is a link.
        QCOMPARE(a11y->child(int(blocks.size()) - 1)->text(QAccessible::Name),
                 QStringLiteral("<script>alert('x')</script> stays text"));
        // The sample's only https link is listed. The script line adds none.
        QCOMPARE(view.links(), QStringList{"https://example.com/primer"});
        // Only a view with a link takes keyboard focus.
        QCOMPARE(view.focusPolicy(), Qt::StrongFocus);
        // Editing re-renders from scratch.
        view.setMarkdown(QStringLiteral("just one"));
        QCOMPARE(view.document()->blockCount(), 1);
        QCOMPARE(a11y->childCount(), 1);
        QCOMPARE(a11y->child(0)->text(QAccessible::Name), QStringLiteral("just one"));
        // With its only link gone, the view stops taking focus.
        QCOMPARE(view.focusPolicy(), Qt::NoFocus);
        view.setMarkdown(QString());
        QCOMPARE(a11y->childCount(), 0);
        // An empty document has no blocks and a height of zero at any width.
        QCOMPARE(view.heightForWidth(500), 0);
    }

    // The view is as tall as its wrapped text at any width, so a card never cuts its last line.
    void heightFollowsTheWidth() {
        // The section is asked for its height at each width, so the test covers the card's
        // height-for-width as well as the view's.
        NotesSection section(QStringLiteral("Summary"), QStringLiteral("doc.text"), new MarkdownText(kSample));
        auto* view = qobject_cast<MarkdownText*>(section.sectionContent());
        for (int width : {520, 260}) {
            section.resize(width, section.heightForWidth(width));
            section.show();
            QVERIFY(QTest::qWaitForWindowExposed(&section));
            // Layout settles asynchronously after a resize, so the comparison is retried until the
            // view's height matches its own heightForWidth.
            QTRY_COMPARE_WITH_TIMEOUT(view->height(), view->heightForWidth(view->width()), 20000);
            const QRect last = view->blockRect(int(view->blocks().size()) - 1);
            // The last block must end inside the view, so no line is cut.
            QVERIFY(last.bottom() < view->height());
        }
        // Half the width wraps more lines, so it must need more height.
        QVERIFY(view->heightForWidth(260) > view->heightForWidth(520));
    }

    // As a wrapped label: as wide as its widest line, at most about eighty characters, whichever
    // width the view was last measured or drawn at.
    void sizeHintIsTheNaturalWidthUpToTheCap_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("wide");
        // The cap is 80 average characters of the body font, the same formula the test below uses.
        const int cap = QFontMetrics(DesignKit::AppFont::body()).averageCharWidth() * 80;
        const QFontMetricsF metrics(DesignKit::AppFont::body());
        // Words up to a line a little wider than the cap, but not by much.
        QString justOver;
        // Words are added until the line's advance is more than 2% past the cap. The loop ends on
        // the first word that crosses, so the line is only just over.
        for (int i = 0; metrics.horizontalAdvance(justOver) <= cap * 1.02; ++i)
            justOver += QStringLiteral("word%1 ").arg(i % 10);
        const QString sentence = QStringLiteral("Cells turn glucose into usable energy in several stages. ");
        QTest::newRow("short line") << QStringLiteral("Cells divide.") << false;
        QTest::newRow("blocks under the cap")
            << QStringLiteral("## Stages\n- Glycolysis\n- The Krebs cycle, in the mitochondrial matrix\n1. Last") << false;
        QTest::newRow("long paragraph") << sentence.repeated(8) << true;
        QTest::newRow("line just over the cap") << justOver.trimmed() << true;
        QTest::newRow("long heading") << QStringLiteral("# ") + sentence.repeated(4) << true;
        QTest::newRow("long item") << QStringLiteral("- ") + sentence.repeated(4) << true;
    }
    void sizeHintIsTheNaturalWidthUpToTheCap() {
        QFETCH(QString, source);
        QFETCH(bool, wide);
        const int cap = QFontMetrics(DesignKit::AppFont::body()).averageCharWidth() * 80;
        MarkdownText fresh(source);
        const QSize hint = fresh.sizeHint();
        if (wide) {
            // Any content whose natural line is wider than the cap reports exactly the cap.
            QCOMPARE(hint.width(), cap);
        } else {
            QVERIFY2(hint.width() > 0 && hint.width() < cap, qPrintable(QString::number(hint.width())));
            // Nothing wraps at the natural width: one line per line of the source.
            QCOMPARE(fresh.heightForWidth(hint.width()), fresh.heightForWidth(4 * cap));
        }
        QCOMPARE(hint.height(), fresh.heightForWidth(hint.width()));
        // A fresh view of the same source is measured at a narrow width and a very wide one, then
        // drawn at that width. sizeHint must match the fresh hint every time, so the hint does not
        // depend on earlier measuring or painting.
        for (int width : {120, 4 * cap}) {
            MarkdownText view(source);
            view.heightForWidth(width);
            QCOMPARE(view.sizeHint(), hint);
            view.resize(width, view.heightForWidth(width));
            view.grab(); // drawn at that width
            QCOMPARE(view.sizeHint(), hint);
        }
    }

    void linksOpenOnlyOnAClick_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("opened");
        QTest::newRow("https") << "[Open the primer](https://example.com/primer)"
                               << "https://example.com/primer";
        QTest::newRow("javascript") << "[Open the primer](javascript:alert(1))"
                                    << "";
        QTest::newRow("file") << "[Open the primer](file:///etc/passwd)"
                              << "";
    }
    void linksOpenOnlyOnAClick() {
        QFETCH(QString, source);
        QFETCH(QString, opened);
        QList<QUrl> urls;
        // Opening is routed to this lambda so the test records URLs instead of launching a
        // browser.
        DesignKit::ExternalLinks::setOpenerForTesting([&](const QUrl& u) { urls.append(u); });
        MarkdownText view(source);
        view.resize(400, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The whole source is one link, so a point 8 pixels in and halfway down the text lands on
        // the link text.
        const QPoint onText(8, view.heightForWidth(view.width()) / 2);
        QTest::mouseMove(&view, onText);
        QCOMPARE(urls.size(), 0); // hovering opens nothing
        QTest::mouseClick(&view, Qt::LeftButton, {}, onText);
        if (opened.isEmpty())
            QCOMPARE(urls.size(), 0);
        else
            QCOMPARE(urls, QList<QUrl>{QUrl(opened)});
        // A press that ends off the link opens nothing.
        QTest::mousePress(&view, Qt::LeftButton, {}, onText);
        // The release lands near the right edge, past the end of the short link text.
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(view.width() - 2, onText.y()));
        // The count stays where the click left it: one for https, zero otherwise.
        QCOMPARE(urls.size(), opened.isEmpty() ? 0 : 1);
        // Resetting the opener keeps later code from calling a lambda that refers to this test's
        // local list.
        DesignKit::ExternalLinks::setOpenerForTesting({});
    }

    // Tab walks the links in reading order before it leaves the view; Return opens the one
    // that has focus.
    void keyboardWalksTheLinks() {
        QList<QUrl> urls;
        // The opener records what Return opens.
        DesignKit::ExternalLinks::setOpenerForTesting([&](const QUrl& u) { urls.append(u); });
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("Before"), &window);
        auto* view = new MarkdownText(QStringLiteral("- [One](https://a.org/1) and [Two](https://a.org/2)\n\n"
                                                     "A paragraph with [Three](https://a.org/3)"),
                                      &window);
        auto* after = new QPushButton(QStringLiteral("After"), &window);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(view);
        column->addWidget(after);
        window.resize(400, 300);
        window.show();
        // Key events need an active window. Exposed alone is not enough.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(view->hasFocus());
        // Tabbing into the view lands on the first link in reading order, not on the view as a
        // whole.
        QCOMPARE(view->focusedLink(), 0);
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(view->focusedLink(), 1);
        QTest::keyClick(view, Qt::Key_Return);
        // Return opens the second link, index 1, which sits in the same list item as the first.
        QCOMPARE(urls, QList<QUrl>{QUrl(QStringLiteral("https://a.org/2"))});
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(view->focusedLink(), 2);
        QTest::keyClick(view, Qt::Key_Tab);
        // A Tab past the third and last link leaves the view for the next widget.
        QVERIFY(after->hasFocus());
        QTest::keyClick(after, Qt::Key_Backtab);
        QVERIFY(view->hasFocus());
        // Backtab coming back from the next widget lands on the last link.
        QCOMPARE(view->focusedLink(), 2);
        DesignKit::ExternalLinks::setOpenerForTesting({});
    }

    void notesSectionIsOneHeadingCard() {
        NotesSection section(QStringLiteral("Key concepts"), QStringLiteral("lightbulb.fill"),
                             new MarkdownText(QStringLiteral("- one")));
        section.resize(400, 200);
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        // The header is queried through the accessibility layer, as a screen reader would see it.
        QAccessibleInterface* header = QAccessible::queryAccessibleInterface(section.header());
        QCOMPARE(header->role(), QAccessible::Heading);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("Key concepts"));
        // The symbol is not announced as a child of the header, so only the title is read.
        QCOMPARE(header->childCount(), 0); // the symbol is not announced on its own
        QCOMPARE(section.padding(), 16.0);
        QCOMPARE(section.radius(), 12.0);
        QVERIFY(!section.isElevated());
        QVERIFY(qobject_cast<MarkdownText*>(section.sectionContent()));
        // The title is taken to be the header's last QLabel. Its text format must be plain, so any
        // markup in a title shows as typed.
        auto* title = section.header()->findChildren<QLabel*>().last();
        QCOMPARE(title->textFormat(), Qt::PlainText);
    }

    void gallery() {
        // The builder lambda makes a fresh widget holding two cards at a width of 560: one with
        // the full sample and one with bold terms in separate paragraphs.
        gallery::render(
            QStringLiteral("markdown-notes"),
            [] {
                auto* w = new QWidget;
                auto* l = new QVBoxLayout(w);
                l->setContentsMargins(0, 0, 0, 12);
                l->setSpacing(16);
                l->addWidget(new NotesSection(QStringLiteral("Summary"), QStringLiteral("doc.text"),
                                              new MarkdownText(kSample)));
                l->addWidget(new NotesSection(
                    QStringLiteral("Key terms"), QStringLiteral("character.book.closed"),
                    new MarkdownText(QStringLiteral(
                        "**ATP** — the cell's energy currency.\n\n**NADH** — an electron carrier."))));
                return w;
            },
            560);
    }
};

QTEST_MAIN(TestMarkdownText)
#include "tst_markdowntext.moc"
