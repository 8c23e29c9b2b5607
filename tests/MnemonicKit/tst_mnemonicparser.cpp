// The guide parser: sections, summary, cards, titles, tips and bodies; golden guides; hostile input.
#include "GuideText.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/MnemonicHTMLParserDetail.h"

#include <QFile>
#include <QtTest>

#include <thread>

#include <time.h>

using namespace MnemonicKit;
namespace Parser = MnemonicKit::MnemonicHTMLParser;
namespace Steps = MnemonicKit::MnemonicHTMLParser::detail;

using OptionalText = std::optional<QString>;
using Blocks = QList<CardBlock>;

namespace {

// The tip defaults to absent and the accent to neutral, so most rows name only the title and
// blocks.
Card card(OptionalText title, Blocks blocks, OptionalText tip = std::nullopt,
          MnemonicAccent accent = MnemonicAccent::neutral) {
    return Card(std::move(title), std::move(blocks), std::move(tip), accent);
}

CardBlock md(const QString& text) {
    return CardBlock::markdown(text);
}

// The file is looked up under fixtures/ with QFINDTESTDATA and read as UTF-8. A missing file stops
// the whole run through qFatal instead of failing a single row.
QString fixture(const QString& name) {
    QFile file(QFINDTESTDATA(QStringLiteral("fixtures/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

// `depth` grid wrappers, each with one child, around `core`.
QString nestedGrids(int depth, const QString& core) {
    // Each level adds a 26-character opener and a 6-character closer, 32 in all, so 40 per level
    // reserves enough for the whole string.
    QString html;
    html.reserve(depth * 40 + core.size());
    for (int i = 0; i < depth; ++i)
        html += QStringLiteral("<div style=\"display:grid\">");
    html += core;
    for (int i = 0; i < depth; ++i)
        html += QStringLiteral("</div>");
    return html;
}

// This thread's processor time in nanoseconds: unlike the wall clock, it does not grow when
// other programs keep the machine busy.
qint64 threadTime() {
    // CLOCK_THREAD_CPUTIME_ID counts only the CPU time of the calling thread.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    // Seconds are scaled to nanoseconds in 64 bits before tv_nsec is added, so long runs do not
    // overflow.
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The fastest of five runs, in nanoseconds of processor time.
qint64 fastestRun(const std::function<void()>& run) {
    // Starts at the largest value, so the first run always replaces it.
    qint64 best = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 5; ++i) {
        const qint64 start = threadTime();
        run();
        // Keeping the minimum drops runs that were slowed by scheduling or cold caches.
        best = qMin(best, threadTime() - start);
    }
    return best;
}

} // namespace

// Covers the guide parser end to end, its detail steps one at a time, the stored golden guides,
// and inputs built to be hostile or very large.
class TestMnemonicParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<ParsedMnemonicGuide>("expected");

        // An empty input gives no cards and no summary.
        QTest::newRow("empty") << "" << ParsedMnemonicGuide{};
        QTest::newRow("no div") << "<h3>Title</h3><p>Para</p>" << ParsedMnemonicGuide{};
        // Only top-level divs become sections, and the text between and around them is dropped.
        QTest::newRow("text outside sections is never read")
            << "Before<div><h3>T</h3>x</div>Between<div>y</div>After"
            << ParsedMnemonicGuide{{card("T", {md("x")}), card({}, {md("y")})}, {}};
        // A wrapper holding two headings and no inner div gives no card at all.
        QTest::newRow("wrapper with two headings and no inner div")
            << "<div><h3>A</h3><h3>B</h3></div>" << ParsedMnemonicGuide{};
        // With one heading, the heading is the title and the inner div and the p merge into one
        // markdown block separated by a blank line.
        QTest::newRow("wrapper with one heading is one card")
            << "<div><h3>A</h3><div>x</div><p>y</p></div>"
            << ParsedMnemonicGuide{{card("A", {md("x\n\ny")})}, {}};
        // Headings are counted case-sensitively, so this wrapper counts one heading and forms a
        // card. The title still comes from the capital H3, and "B" falls into the body.
        QTest::newRow("capital H3 is not counted") << "<div><H3>A</H3><h3>B</h3><div>x</div></div>"
                                                   << ParsedMnemonicGuide{{card("A", {md("B\n\nx")})}, {}};
        // A heading that begins with "How to use", in any case, marks the summary. With nothing
        // after the heading, the heading itself is the summary.
        QTest::newRow("summary heading only")
            << "<div><h3>How to Use These Mnemonics:</h3></div>"
            << ParsedMnemonicGuide{{}, QStringLiteral("How to Use These Mnemonics:")};
        // When text follows the heading, that text alone is the summary.
        QTest::newRow("summary is the text after the heading")
            << "<div><h3>How to Use These Mnemonics:</h3><p>Say it daily.</p></div>"
            << ParsedMnemonicGuide{{}, QStringLiteral("Say it daily.")};
        // Only the first such section is the summary; a later one is an ordinary card with that
        // heading as its title.
        QTest::newRow("first how-to-use section is the summary, a later one a card")
            << "<div><h3>How to use the acronym</h3></div><div><h3>How to Use These Mnemonics</h3>x</div>"
            << ParsedMnemonicGuide{{card("How to Use These Mnemonics", {md("x")})},
                                   QStringLiteral("How to use the acronym")};
        QTest::newRow("no heading: untitled card")
            << "<div>Body</div>" << ParsedMnemonicGuide{{card({}, {md("Body")})}, {}};
        // A heading with nothing after it gives a titled card with no blocks.
        QTest::newRow("heading only: no blocks")
            << "<div><h3>T</h3></div>" << ParsedMnemonicGuide{{card("T", {})}, {}};
        // A heading that is blank once its tags are gone gives no title.
        QTest::newRow("empty heading: no title")
            << "<div><h3> <br> </h3>x</div>" << ParsedMnemonicGuide{{card({}, {md("x")})}, {}};
        QTest::newRow("empty section") << "<div> </div>" << ParsedMnemonicGuide{};
        // A yellow box holding only white space yields neither a tip nor a card.
        QTest::newRow("only an empty yellow box")
            << "<div><div style=\"background:#FFF9C4\"> </div></div>" << ParsedMnemonicGuide{};
        // Only the section's own style sets the accent, from background or background-color. The
        // nested orange box leaves card c neutral; eight digits still read yellow; three digits
        // read neutral.
        QTest::newRow("accents from the section's own tag")
            << "<div style=\"background: #e3f2fd\">a</div><div style=\"background-color: FFF9C4\">b</div>"
               "<div>c<div style=\"background:#FFF3E0\">d</div></div><div "
               "style=\"background:#FFF9C4CC\">e</div>"
               "<div style=\"background: #FFF\">f</div>"
            << ParsedMnemonicGuide{{card({}, {md("a")}, {}, MnemonicAccent::blue),
                                    card({}, {md("b")}, {}, MnemonicAccent::yellow), card({}, {md("c\n\nd")}),
                                    card({}, {md("e")}, {}, MnemonicAccent::yellow), card({}, {md("f")})},
                                   {}};
        // The yellow box becomes the tip. The emoji, "Tip" and the colon are stripped, and the box
        // leaves the body.
        QTest::newRow("yellow tip box")
            << "<div><h3>T</h3><div style=\"background:#fff9c4\">\U0001F4A1 Tip: say it twice</div>x</div>"
            << ParsedMnemonicGuide{{card("T", {md("x")}, QStringLiteral("say it twice"))}, {}};
        // A yellow box with no tip word is still the tip, with its tags removed.
        QTest::newRow("yellow box without a tip word")
            << "<div><div style=\"background-color:#FFF9C4\">Think of a <b>rainbow</b></div></div>"
            << ParsedMnemonicGuide{{card({}, {}, QStringLiteral("Think of a rainbow"))}, {}};
        // "Remember!" becomes the tip, but the word stays in it because "!" is not one of the
        // marks that allow stripping it.
        QTest::newRow("tip word needs a colon, hyphen or space after it")
            << "<div><div>Remember!</div></div>"
            << ParsedMnemonicGuide{{card({}, {}, QStringLiteral("Remember!"))}, {}};
        // "hint -" is stripped, leaving "cut here". In "tipping point" a letter follows "tip", so
        // nothing is stripped.
        QTest::newRow("tip words")
            << "<div>a<div>Exam hint - cut here</div></div><div>b<div>tipping point</div></div>"
            << ParsedMnemonicGuide{{card({}, {md("a")}, QStringLiteral("cut here")),
                                    card({}, {md("b")}, QStringLiteral("tipping point"))},
                                   {}};
        // Only the first box becomes the tip; the second joins the body with its "Tip:" text kept.
        QTest::newRow("only the first tip box")
            << "<div><div>Tip: one</div><div>Tip: two</div></div>"
            << ParsedMnemonicGuide{{card({}, {md("Tip: two")}, "one")}, {}};
        // A p starting with "Tip:" is not a tip box, and neither is a yellow box nested two levels
        // down. Both join the body.
        QTest::newRow("tip paragraph, nested yellow box: body")
            << "<div><p>Tip: p</p><div><div style=\"background:#FFF9C4\">Think</div></div></div>"
            << ParsedMnemonicGuide{{card({}, {md("Tip: p\n\nThink")})}, {}};
        // A div nested one level inside the section's direct child, starting with a tip word,
        // still becomes the tip.
        QTest::newRow("a top-level div whose text starts with a tip word")
            << "<div><div><div>Tip: nested</div></div>x</div>"
            << ParsedMnemonicGuide{{card({}, {md("x")}, QStringLiteral("nested"))}, {}};
        // The trademark sign and the grinning face with one space after it are removed; © and the
        // arrow are kept.
        QTest::newRow("emoji in text")
            << "<div><b>Mnemonic\u2122</b> \u00A9 \u2192 \U0001F600  x</div>"
            << ParsedMnemonicGuide{{card({}, {md("**Mnemonic** \u00A9 \u2192 x")})}, {}};
        // The stray closer is skipped. The final div is never closed, so its section is dropped.
        QTest::newRow("stray closer ignored, unclosed last section lost")
            << "</div><div>A</div><div>B" << ParsedMnemonicGuide{{card({}, {md("A")})}, {}};
        // A nested plain div splits the surrounding text into paragraphs joined by blank lines.
        QTest::newRow("ordinary div joins the text around it")
            << "<div>one<div>note</div>two</div>"
            << ParsedMnemonicGuide{{card({}, {md("one\n\nnote\n\ntwo")})}, {}};
        // A table splits the text into a block before it, a grid with as many columns as cells in
        // a row, and a block after it.
        QTest::newRow("table between text runs")
            << "<div>one<table><tr><td>a</td><td>b</td></tr></table>two</div>"
            << ParsedMnemonicGuide{{card({}, {md("one"), CardBlock::grid({"a", "b"}, 2), md("two")})}, {}};
        // Every copy of the title heading is removed from the body. The spaces left behind
        // collapse to "a b".
        QTest::newRow("heading replaced everywhere")
            << "<div><h3>T</h3>a<h3>T</h3>b</div><div>c</div>"
            << ParsedMnemonicGuide{{card("T", {md("a b")}), card({}, {md("c")})}, {}};
        // The div inside the comment opens a section, which makes the real div a nested one. The
        // outer section is never closed, so nothing results.
        QTest::newRow("tags in comments are tags")
            << "<!-- <div> --><div><h3>Lost</h3></div>" << ParsedMnemonicGuide{};
        // A self-closing div opens a section, and the first closer ends it.
        QTest::newRow("self-closing div opens")
            << "<div/>x</div><div>y</div>"
            << ParsedMnemonicGuide{{card({}, {md("x")}), card({}, {md("y")})}, {}};
        // Tag and style matching ignore case, and the CR LF pairs around the text are trimmed
        // away.
        QTest::newRow("case and CRLF")
            << "<DIV Style=\"BACKGROUND:#E8F5E9\">\r\n<H3>Big</H3>\r\nline</Div >"
            << ParsedMnemonicGuide{{card("Big", {md("line")}, {}, MnemonicAccent::green)}, {}};
        QTest::newRow("unknown entities stay")
            << "<div>caf&eacute; &#x27;</div>"
            << ParsedMnemonicGuide{{card({}, {md("caf&eacute; &#x27;")})}, {}};
    }
    // Besides equality, hasCards must agree with whether any cards are expected.
    void parse() {
        QFETCH(QString, html);
        QFETCH(ParsedMnemonicGuide, expected);
        const ParsedMnemonicGuide guide = Parser::parse(html);
        QCOMPARE(guide, expected);
        QCOMPARE(guide.hasCards(), !expected.cards.isEmpty());
    }

    void goldenGuides_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("pastel sections") << "pastel-sections";
        QTest::newRow("wrapped guide") << "wrapped-guide";
    }
    // Set KV_UPDATE_GOLDEN=1 to rewrite the golden files after a deliberate change.
    void goldenGuides() {
        // The parsed guide is turned into JSON text and compared byte for byte with the stored
        // golden file of the same name.
        QFETCH(QString, name);
        const ParsedMnemonicGuide guide = Parser::parse(fixture(name + QStringLiteral(".html")));
        const QByteArray actual = describe(toJson(guide));
        const QString goldenPath = QFINDTESTDATA(QStringLiteral("golden/") + name + QStringLiteral(".json"));
        if (qEnvironmentVariableIntValue("KV_UPDATE_GOLDEN")) {
            // The file is written next to the golden directory found by QFINDTESTDATA, so a new
            // name gets a new file.
            QFile out(QFileInfo(QFINDTESTDATA("golden")).absoluteFilePath() + u'/' + name +
                      QStringLiteral(".json"));
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(actual);
            // Skipping keeps a rewrite run from being reported as a passing comparison.
            QSKIP("golden file rewritten");
        }
        QFile golden(goldenPath);
        QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(name));
        QCOMPARE(QString::fromUtf8(actual), QString::fromUtf8(golden.readAll()));
        // Parsing again gives equal cards with new ids.
        const ParsedMnemonicGuide again = Parser::parse(fixture(name + QStringLiteral(".html")));
        QCOMPARE(again, guide);
        // Equal guides still carry fresh ids: ids are new on every parse and take no part in
        // equality.
        QVERIFY(again.cards.first().id != guide.cards.first().id);
    }

    // Top-level elements of the listed names, with their offset, length and text.
    void topLevelElements() {
        const QString html = QStringLiteral("x<div a><table></div></table>y<DIV/>z</div ><table>open");
        // The first element does not end at its inner "</div>"; it runs to "</table>", 28 units
        // from offset 1. The trailing "<table>open" is never closed and is not returned.
        const QList<Steps::Element> elements = Steps::topLevelElements(html, {"div", "table"});
        QCOMPARE(elements.size(), 2);
        QCOMPARE(elements[0], (Steps::Element{1, 28, "<div a><table></div></table>"}));
        QCOMPARE(elements[1], (Steps::Element{30, 14, "<DIV/>z</div >"}));
        QCOMPARE(html.mid(elements[1].location, elements[1].length), elements[1].text);
        // Offsets count UTF-16 code units: an emoji before the element counts two.
        const QList<Steps::Element> afterEmoji = Steps::topLevelElements(u"\U0001F600<div>a</div>", {"div"});
        QCOMPARE(afterEmoji.size(), 1);
        QCOMPARE(afterEmoji[0].location, 2);
        // The stray leading closer, the text between sections and the unclosed final div are all
        // left out.
        QCOMPARE(Steps::splitSections(u"</div><div>a</div>x<div><div>b</div></div><div>"),
                 QStringList({"<div>a</div>", "<div><div>b</div></div>"}));
    }

    // Counts non-overlapping, case-sensitive matches. An empty needle counts zero rather than one
    // per position.
    void countOccurrences_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact case") << "<h3"
                                    << "<h3><H3><h3 x>" << 2;
        // In "aaaaa", matches start at offsets 0 and 2; the last "a" is left over, so the count is
        // 2.
        QTest::newRow("non-overlapping") << "aa"
                                         << "aaaaa" << 2;
        QTest::newRow("empty needle") << ""
                                      << "abc" << 0;
        QTest::newRow("absent") << "<h3"
                                << "" << 0;
    }
    void countOccurrences() {
        QFETCH(QString, needle);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(Steps::countOccurrences(needle, text), expected);
    }

    // Neighbouring markdown blocks merge with a blank line between them, and a grid breaks the
    // run. Six blocks here become three.
    void mergeMarkdownBlocks() {
        const CardBlock grid = CardBlock::grid({"g"}, 1);
        QCOMPARE(Steps::mergeMarkdownBlocks({md("a"), md("b"), grid, md("c"), md("d"), md("e")}),
                 (Blocks{md("a\n\nb"), grid, md("c\n\nd\n\ne")}));
        QCOMPARE(Steps::mergeMarkdownBlocks({}), Blocks{});
    }

    // A table that gives no grid and holds no div opens to the same text: it joins the text
    // instead of being opened again and again.
    void tableWithoutGridJoinsText_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<Blocks>("expected");
        // The empty table leaves nothing between "a" and "b", not even a space.
        QTest::newRow("empty table") << "a<table></table>b" << Blocks{md("ab")};
        QTest::newRow("blank cells") << "<table><tr><td> </td><td>&nbsp;</td></tr></table>" << Blocks{};
        QTest::newRow("caption words stay") << "<table><caption>Key</caption></table>" << Blocks{md("Key")};
        // A flex-column wrapper around such a table gives the same single markdown block.
        QTest::newRow("wrapped in a flex column")
            << "<div style=\"display:flex;flex-direction:column\"><table><caption>Key</caption></table></div>"
            << Blocks{md("Key")};
    }
    void tableWithoutGridJoinsText() {
        QFETCH(QString, html);
        QFETCH(Blocks, expected);
        QCOMPARE(Steps::extractBlocks(html), expected);
    }

    // The wrapper is opened and its children read one by one: two markdown blocks with a
    // two-column grid between them.
    void wrappersAreOpened() {
        // A flex column around a grid and text: its parts are read one by one.
        const QString html =
            QStringLiteral("<div style=\"display:flex; flex-direction:column\"><p>intro</p>"
                           "<div style=\"display:grid\"><div>A</div><div>B</div></div><p>outro</p></div>");
        QCOMPARE(Steps::extractBlocks(html),
                 (Blocks{md("intro"), CardBlock::grid({"A", "B"}, 2), md("outro")}));
        // A style display of grid or flex counts in any case and with spaces around the colon, as
        // does a table tag.
        QVERIFY(Steps::holdsGridOrTable(u"<div><div class=x style=\"DISPLAY : Flex\">"));
        QVERIFY(Steps::holdsGridOrTable(u"<p><TABLE>"));
        // "display:grid" as plain text counts for nothing, and a "tablet" tag is not a table.
        QVERIFY(!Steps::holdsGridOrTable(u"<div>display:grid</div>"));
        QVERIFY(!Steps::holdsGridOrTable(u"<tablet><div data-x>"));
    }

    // Ten thousand single-child grid wrappers: the descent stops at a fixed depth, and what lies
    // deeper joins the text.
    void deepNesting() {
        // A section whose heading is followed by ten thousand nested grid wrappers.
        const QString html = QStringLiteral("<div><h3>Deep</h3>") +
                             nestedGrids(10000, QStringLiteral("core")) + QStringLiteral("</div>");
        const ParsedMnemonicGuide guide = Parser::parse(html);
        QCOMPARE(guide, (ParsedMnemonicGuide{{card("Deep", {md("core")})}, {}}));

        // At exactly maxBlockDepth wrappers the inner table is still a grid; one level deeper it
        // is read as text.
        const QString justBelow =
            nestedGrids(Steps::maxBlockDepth, QStringLiteral("<table><tr><td>x</td></tr></table>"));
        QCOMPARE(Steps::extractBlocks(justBelow), Blocks{CardBlock::grid({"x"}, 1)});
        const QString tooDeep =
            nestedGrids(Steps::maxBlockDepth + 1, QStringLiteral("<table><tr><td>x</td></tr></table>"));
        QCOMPARE(Steps::extractBlocks(tooDeep), Blocks{md("x")});

        // Ten thousand tables, rows and cells that are never closed must still give a card.
        QString tables;
        for (int i = 0; i < 10000; ++i)
            tables += QStringLiteral("<table><tr><td>");
        tables += u'x';
        QVERIFY(Parser::parse(QStringLiteral("<div>") + tables + QStringLiteral("</div>")).hasCards());
    }

    // Input that is no guide at all still returns, and never throws.
    void badInputReturns_data() {
        QTest::addColumn<QString>("html");
        QTest::newRow("unclosed tags") << "<div><h3>T<table><tr><td>a<div style=\"display:grid\"><div>b";
        QTest::newRow("stray closers") << "</div></table></tr></td></h3><div>x</div></div></div>";
        QTest::newRow("tags in attributes") << "<div title=\"<div>\"><h3 title='</h3>'>T</h3></div>";
        QTest::newRow("lone surrogates") << QStringLiteral("<div>") + QChar(0xD800) + QStringLiteral("<h3>") +
                                                QChar(0xDFFF) + QStringLiteral("</h3></div>");
        QTest::newRow("angle brackets only") << QString(20000, u'<');
        QTest::newRow("closing angle brackets only") << QString(20000, u'>');
        QTest::newRow("many openings, no closing") << QStringLiteral("<div><h3").repeated(5000);
        QTest::newRow("headings sharing one closer") << QStringLiteral("<div>") +
                                                            QStringLiteral("<h3").repeated(20000) +
                                                            QStringLiteral("</h3></div>");
        QTest::newRow("cells sharing one closer") << QStringLiteral("<div><table><tr>") +
                                                         QStringLiteral("<td").repeated(20000) +
                                                         QStringLiteral("</td></tr></table></div>");
        QTest::newRow("carriage returns around a dash")
            << QStringLiteral("<div>") + QString(20000, u'\r') + QStringLiteral("&mdash;x</div>");
        QTest::newRow("style without end")
            << QStringLiteral("<div><div style=\"display:grid;grid-template-columns:") +
                   QStringLiteral("repeat(2,").repeated(5000);
        QTest::newRow("many repeats")
            << QStringLiteral("<div><div style=\"display:grid;grid-template-columns:") +
                   QStringLiteral("repeat(1,1fr) ").repeated(5000) +
                   QStringLiteral("\"><div>a</div><div>b</div></div></div>");
    }
    // Whatever the input, a title or tip that is present is never empty, a grid has at least one
    // column, and a markdown block is never empty.
    void badInputReturns() {
        QFETCH(QString, html);
        const ParsedMnemonicGuide guide = Parser::parse(html);
        for (const Card& c : guide.cards) {
            QVERIFY(!c.title || !c.title->isEmpty());
            QVERIFY(!c.tip || !c.tip->isEmpty());
            for (const CardBlock& block : c.blocks)
                QVERIFY(block.isGrid() ? block.columns() >= 1 : !block.text().isEmpty());
        }
        // The other entry points are run on the same input only to see them return.
        Parser::markdown(html, u"\n");
        Parser::plainText(html);
        Parser::topLevelChildren(html);
    }

    // More than a handful of repeat() groups is no real layout: the grid is given up and the
    // container's children are read one by one.
    void tooManyRepeatGroups() {
        // One repeat group over the limit gives no column count.
        const QString repeats = QStringLiteral("repeat(1,1fr) ").repeated(Steps::maxRepeatGroups + 1);
        QCOMPARE(
            Parser::columnCount(QStringLiteral("<div style=\"grid-template-columns:%1\">").arg(repeats), 2),
            std::optional<qint64>());
        const QString fewer = QStringLiteral("repeat(1,1fr) ").repeated(Steps::maxRepeatGroups);
        // At the limit each repeat(1,1fr) adds one column, so the count equals maxRepeatGroups.
        QCOMPARE(
            Parser::columnCount(QStringLiteral("<div style=\"grid-template-columns:%1\">").arg(fewer), 2),
            std::optional<qint64>(Steps::maxRepeatGroups));
    }

    // Ten times the input takes about ten times as long, for an ordinary guide and for inputs
    // built to make a regular expression backtrack. A quadratic step would take a hundred times.
    void workGrowsLinearly_data() {
        // Each row gives a prefix, a unit repeated copies times, and a suffix. The test then
        // parses that string and the one with ten times as many copies.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("suffix");
        const QString div = QStringLiteral("<div>");
        const QString endDiv = QStringLiteral("</div>");
        QTest::newRow("guide sections")
            << QString() << fixture(QStringLiteral("pastel-sections.html")) << 4 << QString();
        // Unclosed brackets placed after the last complete tag, then before a tag end.
        QTest::newRow("angle brackets after the last tag end")
            << div + u'x' << QStringLiteral("<<<<<<<<<<") << 2000 << endDiv;
        QTest::newRow("angle brackets before a tag end")
            << div << QStringLiteral("<<<<<<<<<<") << 2000 << endDiv;
        QTest::newRow("headings sharing a closer")
            << div << QStringLiteral("<h3<h3<h3") << 2000 << QStringLiteral("</h3>") + endDiv;
        QTest::newRow("opening divs without end") << div << QStringLiteral("<div<div ") << 2000 << endDiv;
        QTest::newRow("cells sharing a closer")
            << QStringLiteral("<div><table><tr>") << QStringLiteral("<td<td<td") << 1000
            << QStringLiteral("</td></tr></table></div>");
        // No-break spaces mixed with carriage returns at the ends of lines.
        QTest::newRow("line ends in white space")
            << div << QStringLiteral("\u00A0\r\u00A0\r") << 3000 << endDiv;
        QTest::newRow("trailing separators") << div << QStringLiteral(" \u2014") << 6000 << endDiv;
        // Each unit is 502 characters, so ten copies are already a long input.
        QTest::newRow("runs of spaces") << div << QStringLiteral("< ") + QString(500, u' ') << 10 << endDiv;
    }
    void workGrowsLinearly() {
        QFETCH(QString, prefix);
        QFETCH(QString, unit);
        QFETCH(int, copies);
        QFETCH(QString, suffix);
        const QString small = prefix + unit.repeated(copies) + suffix;
        const QString large = prefix + unit.repeated(copies * 10) + suffix;
        const qint64 smallTime = fastestRun([&] { Parser::parse(small); });
        const qint64 largeTime = fastestRun([&] { Parser::parse(large); });
        // qMax keeps the division valid when the small run measures zero.
        const double ratio = double(largeTime) / double(qMax<qint64>(smallTime, 1));
        qInfo("%s: %.1f ms for %lld characters, %.1f ms for ten times as many (x%.1f)",
              QTest::currentDataTag(), smallTime / 1e6, qlonglong(small.size()), largeTime / 1e6, ratio);
        // 40 leaves room for noise above the ideal ratio of 10 while still catching a quadratic
        // step, which gives about 100.
        QVERIFY2(ratio < 40,
                 qPrintable(QStringLiteral("ten times the input took %1 times as long").arg(ratio)));
    }

    // A guide of a megabyte parses whole.
    void megabyteGuide() {
        const QString sections = fixture(QStringLiteral("pastel-sections.html"));
        // Adding one copy to the whole-number quotient makes the total exceed a million
        // characters.
        const int copies = int(1'000'000 / sections.size()) + 1;
        const ParsedMnemonicGuide guide = Parser::parse(sections.repeated(copies));
        const ParsedMnemonicGuide one = Parser::parse(sections);
        // Only the first "how to use" section is the summary; the later copies' become cards.
        QCOMPARE(one.cards.size(), 3);
        // One copy gives three cards and the summary. Every later copy's summary section becomes a
        // card, so with three copies there are 4 × 3 − 1 = 11.
        QCOMPARE(guide.cards.size(), 4 * copies - 1);
        QCOMPARE(guide.cards.mid(0, 3), one.cards);
        // The second copy's first three cards equal the first copy's, so the how-to-use section
        // comes last in each copy.
        QCOMPARE(guide.cards.mid(3, 3), one.cards);
        QCOMPARE(guide.cards.last().title, std::optional(QStringLiteral("How to Use These Mnemonics:")));
        QCOMPARE(guide.summary, one.summary);
    }

    // Parsing on several threads at once gives what the main thread gives: nothing is shared.
    void parsesOnThreads() {
        // Both fixtures, plus a table with a header cell and a hundred nested grid wrappers.
        const QStringList inputs{fixture(QStringLiteral("pastel-sections.html")),
                                 fixture(QStringLiteral("wrapped-guide.html")),
                                 QStringLiteral("<div><h3>T</h3><table><tr><th>a</th></tr></table>") +
                                     nestedGrids(100, QStringLiteral("x")) + QStringLiteral("</div>")};
        // Expected results are worked out on the main thread before any other thread starts.
        QList<ParsedMnemonicGuide> expected;
        for (const QString& input : inputs)
            expected.append(Parser::parse(input));

        // Atomic because all four threads may increment it at once.
        std::atomic<int> mismatches = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 12; ++round) {
                    // Offsetting by the thread index starts each thread on a different input, so
                    // different inputs are parsed at the same time.
                    const int i = (t + round) % inputs.size();
                    if (Parser::parse(inputs[i]) != expected[i])
                        ++mismatches;
                }
            });
        }
        // All threads must finish before the count is read.
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
    }
};

// Builds a main function around a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestMnemonicParser)
#include "tst_mnemonicparser.moc"
