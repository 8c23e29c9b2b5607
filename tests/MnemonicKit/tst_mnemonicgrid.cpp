// Tables and grid or flex-row containers read as grid blocks, and the steps they are made of.
#include "GuideText.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/MnemonicHTMLParserDetail.h"

#include <QtTest>

using MnemonicKit::CardBlock;
namespace Parser = MnemonicKit::MnemonicHTMLParser;

using OptionalText = std::optional<QString>;
using OptionalBlock = std::optional<CardBlock>;
using OptionalCount = std::optional<qint64>;

// Each _data function feeds its test rows of input and expected result; the matching test fetches
// them and calls one MnemonicHTMLParser step.
class TestMnemonicGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // styleValue looks for the property in style declarations and returns its value trimmed,
    // ending at a semicolon or a closing quote. The property name matches in any case, while the
    // value keeps its case (Column). A property name that only appears inside an attribute name
    // such as data-display does not match. An empty value gives an empty text rather than nothing.
    // A bare declaration with no tag around it is still read, and spaces and parentheses inside
    // the value are kept.
    void styleValue_data() {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<OptionalText>("expected");
        QTest::newRow("in a style attribute")
            << "display"
            << "<div style=\"display: grid; gap: 4px\">" << OptionalText("grid");
        QTest::newRow("stops at the closing quote") << "display"
                                                    << "<div style='display:flex'>" << OptionalText("flex");
        QTest::newRow("after a semicolon, any case")
            << "flex-direction"
            << "<div style=\"display:flex;FLEX-DIRECTION : Column \">" << OptionalText("Column");
        QTest::newRow("not inside data-display") << "display"
                                                 << "<div data-display=\"grid\">" << OptionalText();
        QTest::newRow("data-display skipped, style read")
            << "display"
            << "<div data-display=\"grid\" style=\"display:flex\">" << OptionalText("flex");
        QTest::newRow("empty value") << "display"
                                     << "<div style=\"display: ;\">" << OptionalText("");
        QTest::newRow("absent") << "grid-template-columns"
                                << "<div style=\"display:grid\">" << OptionalText();
        QTest::newRow("at the very start") << "display"
                                           << "display:grid" << OptionalText("grid");
        QTest::newRow("template with repeat")
            << "grid-template-columns"
            << "<div style=\"grid-template-columns: repeat(2, 1fr) 200px;\">"
            << OptionalText("repeat(2, 1fr) 200px");
    }
    // QCOMPARE on optionals tells nothing apart from an empty text and prints either one through
    // the GuideText specialisations.
    void styleValue() {
        QFETCH(QString, property);
        QFETCH(QString, tag);
        QFETCH(OptionalText, expected);
        QCOMPARE(Parser::styleValue(property, tag), expected);
    }

    // A container counts as a grid for display grid or inline-grid. It also counts for flex or
    // inline-flex when flex-direction is absent, row or row-reverse, but not column or
    // column-reverse. Keywords match in any case. Only the style attribute counts, so a class or
    // data-display that says grid does not.
    void isGridContainer_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("expected");
        QTest::newRow("grid") << "<div style=\"display:grid\">" << true;
        QTest::newRow("inline-grid") << "<div style=\"display: inline-grid\">" << true;
        QTest::newRow("flex row by default") << "<div style=\"display:flex\">" << true;
        QTest::newRow("inline-flex row-reverse")
            << "<div style=\"display:inline-flex;flex-direction:row-reverse\">" << true;
        QTest::newRow("flex column") << "<div style=\"display:flex; flex-direction: column\">" << false;
        QTest::newRow("flex column-reverse")
            << "<div style=\"display:FLEX; flex-direction: COLUMN-REVERSE\">" << false;
        QTest::newRow("block") << "<div style=\"display:block\">" << false;
        QTest::newRow("no display") << "<div class=\"grid\">" << false;
        QTest::newRow("data-display only") << "<div data-display=\"grid\">" << false;
        QTest::newRow("empty tag") << "" << false;
    }
    void isGridContainer() {
        QFETCH(QString, tag);
        QFETCH(bool, expected);
        QCOMPARE(Parser::isGridContainer(tag), expected);
    }

    // columnCount sums grid-template-columns: each repeat(n, ...) adds n and each remaining piece
    // split on white space adds one, so "repeat(2, 1fr) 200px" gives 2 + 1 = 3. A repeat of zero
    // or an empty value still gives 1. Without the property, the count is the number of cells, or
    // 1 when there are none. A repeat whose count is not digits, like auto-fill, stays as text and
    // its three pieces count one each. A repeat whose digits don't fit a qint64 adds nothing. A
    // sum past the qint64 maximum gives nothing, while max - 1 plus one track gives exactly the
    // maximum.
    void columnCount_data() {
        QTest::addColumn<QString>("templateColumns"); // a null text: no such property
        QTest::addColumn<int>("cells");
        QTest::addColumn<OptionalCount>("expected");
        QTest::newRow("repeat plus a track") << "repeat(2, 1fr) 200px" << 9 << OptionalCount(3);
        QTest::newRow("four tracks") << "1fr 1fr 1fr 1fr" << 2 << OptionalCount(4);
        QTest::newRow("repeat of zero") << "repeat(0, 1fr)" << 5 << OptionalCount(1);
        QTest::newRow("auto-fill counts its pieces")
            << "repeat(auto-fill, minmax(100px, 1fr))" << 7 << OptionalCount(3);
        QTest::newRow("empty value") << "" << 4 << OptionalCount(1);
        QTest::newRow("absent: the cells") << QString() << 4 << OptionalCount(4);
        QTest::newRow("absent, no cells") << QString() << 0 << OptionalCount(1);
        QTest::newRow("two repeats, case-insensitive")
            << "REPEAT( 3 , 1fr) repeat(2,100px)" << 1 << OptionalCount(5);
        QTest::newRow("tabs and line feeds split") << "1fr\t2fr\n3fr" << 1 << OptionalCount(3);
        QTest::newRow("digits too long add nothing")
            << "repeat(99999999999999999999, 1fr) 1fr" << 1 << OptionalCount(1);
        QTest::newRow("not capped") << "repeat(100000, 1fr)" << 2 << OptionalCount(100000);
        QTest::newRow("overflow gives nothing")
            << "repeat(9223372036854775807, 1fr) repeat(9223372036854775807, 1fr)" << 2 << OptionalCount();
        QTest::newRow("overflow by a track")
            << "repeat(9223372036854775807, 1fr) 1fr" << 2 << OptionalCount();
        QTest::newRow("largest count") << "repeat(9223372036854775806, 1fr) 1fr" << 2
                                       << OptionalCount(std::numeric_limits<qint64>::max());
    }
    void columnCount() {
        QFETCH(QString, templateColumns);
        QFETCH(int, cells);
        QFETCH(OptionalCount, expected);
        // A null text picks a flex tag with no grid-template-columns at all, so the cell count is
        // used. An empty but non-null text gives a grid tag whose property is present with an
        // empty value. That is why those two rows give 4 and 1 for the same four cells.
        const QString tag = templateColumns.isNull()
                                ? QStringLiteral("<div style=\"display:flex\">")
                                : QStringLiteral("<div style=\"display:grid; grid-template-columns: %1\">")
                                      .arg(templateColumns);
        QCOMPARE(Parser::columnCount(tag, cells), expected);
    }

    // A repeat() that only appears once an inner one is replaced by a space still counts, as
    // each search starts again from the beginning.
    void columnCountSearchesAgain() {
        // The first search finds repeat(2,x) and adds 2. Replacing it with a space leaves repeat(
        // 3,y), which the next search finds for 3 more, 5 in all.
        QCOMPARE(Parser::columnCount(u"<div style=\"grid-template-columns: repeat(repeat(2,x)3,y)\">", 1),
                 OptionalCount(5));
    }

    // topLevelChildren splits HTML into its top-level elements and the runs of loose text between
    // them. Inline markup such as <b> stays within the text run, and pre and output count as text
    // too, so the two of them make one piece. White space between children, and runs with nothing
    // visible (br, &nbsp;, img), are dropped. A child left unclosed runs to the end, and a closer
    // need not name the tag it closes. A closer with no opener is plain text, and tag names match
    // in any case.
    void topLevelChildren_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("loose text is a child")
            << "Intro <b>x</b><div>A</div> tail" << QStringList{"Intro <b>x</b>", "<div>A</div>", " tail"};
        QTest::newRow("white space between children") << "<div>a</div>\n  <p>b</p>\n"
                                                      << QStringList{"<div>a</div>", "<p>b</p>"};
        QTest::newRow("last child unclosed") << "<div>a</div><div>b" << QStringList{"<div>a</div>", "<div>b"};
        QTest::newRow("loose text before an unclosed child listed once")
            << "<div>a</div> mid <div>b" << QStringList{"<div>a</div>", " mid ", "<div>b"};
        QTest::newRow("stray closer is content") << "a</div>b" << QStringList{"a</div>b"};
        QTest::newRow("nested and mixed kinds")
            << "<section><div>x</div></section><ul><li>1</li></ul>"
            << QStringList{"<section><div>x</div></section>", "<ul><li>1</li></ul>"};
        QTest::newRow("closers need not match")
            << "<span>a</div><p>b</p>" << QStringList{"<span>a</div>", "<p>b</p>"};
        QTest::newRow("pre and output are content")
            << "<pre>x</pre><output>y</output>" << QStringList{"<pre>x</pre><output>y</output>"};
        QTest::newRow("headings") << "<H2>T</H2>body" << QStringList{"<H2>T</H2>", "body"};
        QTest::newRow("invisible loose text dropped")
            << "<br>&nbsp;<div>a</div><img src=x>" << QStringList{"<div>a</div>"};
        QTest::newRow("no tags") << "just text" << QStringList{"just text"};
        QTest::newRow("nothing visible") << "  <br/> " << QStringList{};
    }
    void topLevelChildren() {
        QFETCH(QString, html);
        QFETCH(QStringList, expected);
        QCOMPARE(Parser::topLevelChildren(html), expected);
    }

    // tableBlock turns a table into a grid block with as many columns as its widest row. Header
    // cells are wrapped in ** unless already bold, and an empty header stays empty. Rows whose
    // cells are all blank are dropped and short rows are padded with empty cells, so H1,H2 / a /
    // blank gives **H1**, **H2**, a, "" in 2 columns. thead, tbody, tfoot and attributes are
    // accepted. Cell content is converted to markdown, with i as * and with br, p or div breaks as
    // line feeds, and colspan is ignored.
    void tableBlock_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<OptionalBlock>("expected");
        QTest::newRow("header bold once, blank row dropped, short row padded")
            << "<table><tr><th>H1</th><th>H2</th></tr><tr><td>a</td></tr><tr><td> </td></tr></table>"
            << OptionalBlock(CardBlock::grid({"**H1**", "**H2**", "a", ""}, 2));
        QTest::newRow("bold header not wrapped twice, empty header stays empty")
            << "<table><tr><TH><strong>Term</strong></TH><th></th><th>x</th></tr></table>"
            << OptionalBlock(CardBlock::grid({"**Term**", "", "**x**"}, 3));
        QTest::newRow("sections, attributes, leading white space")
            << "\n  <table class=t><thead><tr class=h><th scope=col>K</th></tr></thead>"
               "<tbody><tr><td><i>v</i><br>w</td></tr></tbody><tfoot><tr><td>f</td></tr></tfoot></table>"
            << OptionalBlock(CardBlock::grid({"**K**", "*v*\nw", "f"}, 1));
        // A td runs to the first </td>, so "a</th><td>b" becomes one cell, while a row whose td
        // only meets </th> has no cell and is dropped.
        QTest::newRow("cell closed by the other kind is no cell")
            << "<table><tr><td>a</th></tr><tr><td>b</td></tr></table>"
            << OptionalBlock(CardBlock::grid({"b"}, 1));
        QTest::newRow("a cell runs to the first closer of its kind")
            << "<table><tr><td>a</th><td>b</td></tr></table>"
            << OptionalBlock(CardBlock::grid({"a \u2014 b"}, 1));
        QTest::newRow("cells are converted with line feeds")
            << "<table><tr><td><p>one</p><p>two</p></td><td><div>x</div><div>y</div></td></tr></table>"
            << OptionalBlock(CardBlock::grid({"one\ntwo", "x\ny"}, 2));
        QTest::newRow("spans ignored")
            << "<table><tr><td colspan=2>wide</td></tr><tr><td>a</td><td>b</td></tr></table>"
            << OptionalBlock(CardBlock::grid({"wide", "", "a", "b"}, 2));
        // Nothing comes back when no cell has visible text or the table has no rows or only a
        // caption. The same holds when the table is not the outermost element, the tag only starts
        // with table, or a row is unclosed.
        QTest::newRow("no text") << "<table><tr><td> </td><td>&nbsp;</td></tr><tr></tr></table>"
                                 << OptionalBlock();
        QTest::newRow("empty table") << "<table></table>" << OptionalBlock();
        QTest::newRow("caption only") << "<table><caption>Key</caption></table>" << OptionalBlock();
        QTest::newRow("div around a table")
            << "<div><table><tr><td>a</td></tr></table></div>" << OptionalBlock();
        QTest::newRow("tablet is no table") << "<tablet><tr><td>a</td></tr></tablet>" << OptionalBlock();
        QTest::newRow("unclosed row") << "<table><tr><td>a</td>" << OptionalBlock();
    }
    void tableBlock() {
        QFETCH(QString, html);
        QFETCH(OptionalBlock, expected);
        QCOMPARE(Parser::tableBlock(html), expected);
    }

    // gridBlock needs a div whose style makes it a grid container. Its top-level children become
    // cells converted to markdown, kept in place even when empty. The column count comes from
    // columnCount, so a flex row without a template gets one column per child. The count may
    // exceed the cells (4 columns over 2 cells) with no padding. A single child, children that are
    // all blank, an overflowing column count or a tag other than div give nothing.
    void gridBlock_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<OptionalBlock>("expected");
        QTest::newRow("grid of three")
            << "<div style=\"display:grid; grid-template-columns: repeat(3, 1fr)\">"
               "<div>A</div><div><b>B</b></div><div>C</div></div>"
            << OptionalBlock(CardBlock::grid({"A", "**B**", "C"}, 3));
        QTest::newRow("flex row: a column per child")
            << "<div style=\"display:flex\"><div>L</div><div>R</div></div>"
            << OptionalBlock(CardBlock::grid({"L", "R"}, 2));
        QTest::newRow("flex column gives nothing")
            << "<div style=\"display:flex; flex-direction: column\"><div>L</div><div>R</div></div>"
            << OptionalBlock();
        QTest::newRow("inline-grid")
            << "<div style=\"display:inline-grid\"><span>a</span><span>b</span></div>"
            << OptionalBlock(CardBlock::grid({"a", "b"}, 2));
        QTest::newRow("data-display only")
            << "<div data-display=\"grid\"><div>a</div><div>b</div></div>" << OptionalBlock();
        QTest::newRow("single child")
            << "<div style=\"display:grid\"><div>only</div></div>" << OptionalBlock();
        QTest::newRow("all children empty")
            << "<div style=\"display:grid\"><div> </div><div><br></div></div>" << OptionalBlock();
        QTest::newRow("empty cells keep their places, loose text is a cell")
            << "<div style=\"display:grid;grid-template-columns:1fr 1fr\">Intro "
               "<b>x</b><div></div><div>A</div></div>"
            << OptionalBlock(CardBlock::grid({"Intro **x**", "", "A"}, 2));
        QTest::newRow("columns beyond the cells")
            << "<div style=\"display:grid;grid-template-columns:repeat(4,1fr)\">"
               "<p>a</p><p>b</p></div>"
            << OptionalBlock(CardBlock::grid({"a", "b"}, 4));
        QTest::newRow("cells converted with line feeds")
            << "<div style=\"display:flex\"><div><p>one</p><p>two</p></div><div>x</div></div>"
            << OptionalBlock(CardBlock::grid({"one\ntwo", "x"}, 2));
        QTest::newRow("overflowing columns give nothing")
            << "<div style=\"display:grid;grid-template-columns:repeat(9223372036854775807,1fr) "
               "repeat(9223372036854775807,1fr)\"><div>a</div><div>b</div></div>"
            << OptionalBlock();
        QTest::newRow("not a div") << "<table style=\"display:grid\"><tr><td>a</td><td>b</td></tr></table>"
                                   << OptionalBlock();
    }
    void gridBlock() {
        QFETCH(QString, html);
        QFETCH(OptionalBlock, expected);
        QCOMPARE(Parser::gridBlock(html), expected);
    }
};

// No widgets are involved, so the QCoreApplication from QTEST_GUILESS_MAIN is enough.
QTEST_GUILESS_MAIN(TestMnemonicGrid)
#include "tst_mnemonicgrid.moc"
