// Guide HTML to the cards' markdown dialect, with the paragraph separator and the cell separator.
#include "GuideText.h"
#include "MnemonicKit/MnemonicHTMLParser.h"
#include "MnemonicKit/MnemonicHTMLParserDetail.h"

#include <QtTest>

namespace Parser = MnemonicKit::MnemonicHTMLParser;

// Each test drives the markdown conversion or the detail tag-rewrite helpers. Most rows are run
// twice, once with the blank-line div separator and once with the single line break, so behaviour
// that depends on the separator shows as a difference between the two expected columns.
class TestMnemonicMarkdown : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every row lists the input and the expected text for each separator. Where the two columns
    // agree, the result does not depend on the separator. Where they differ, a div, a p, an h4 to
    // h6 heading or a collapsed blank-line run became the separator.
    void markdown_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("paragraphs"); // div separator "\n\n"
        QTest::addColumn<QString>("cell");       // div separator "\n"

        // Empty input must give empty output for both separators, not a lone separator.
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // Tags and white space alone leave nothing. The br and the div ends would otherwise leave
        // line breaks, so the result comes out trimmed to empty.
        QTest::newRow("only tags and white space") << "<div> <br> </div>\n\t<span></span>"
                                                   << ""
                                                   << "";
        QTest::newRow("paragraphs") << "<p>Hello</p><p>World</p>"
                                    << "Hello\n\nWorld"
                                    << "Hello\nWorld";
        QTest::newRow("list") << "<ul><li>One</li><li>Two</li></ul>"
                              << "- One\n- Two"
                              << "- One\n- Two";
        // An item whose tags are never closed still becomes a list line, and an ordered list gets
        // the same "- " bullet as an unordered one.
        QTest::newRow("ordered list, unclosed item") << "<ol><li>x"
                                                     << "- x"
                                                     << "- x";
        // Cells of a row are joined by space, em dash, space. Each row ends in one line break
        // whatever the separator, so table output is the same in both columns.
        QTest::newRow("table rows")
            << "<table><tr><td>A</td><td>B</td></tr><tr><td>C</td><td>D</td></tr></table>"
            << "A \u2014 B\nC \u2014 D"
            << "A \u2014 B\nC \u2014 D";
        // A table whose only cell is empty leaves no dash and no line.
        QTest::newRow("one empty cell") << "<table><tr><td></td></tr></table>"
                                        << ""
                                        << "";
        // Headings h4 to h6 become bold text followed by the separator. The b and i tags become
        // double and single asterisks inline.
        QTest::newRow("h4 bold, inline styles") << "<h4>Head</h4>text <b>bold</b> <i>it</i>"
                                                << "**Head**\n\ntext **bold** *it*"
                                                << "**Head**\ntext **bold** *it*";
        // An h2 is not one of the rewritten headings, so it is dropped like any other tag and
        // leaves a single space between its text and the body.
        QTest::newRow("h1 to h3 are no headings") << "<h2>Title</h2>Body"
                                                  << "Title Body"
                                                  << "Title Body";
        // Tag names match in any case, with attributes and with spaces before the closing bracket.
        QTest::newRow("strong, em, h6 with attributes")
            << "<STRONG class=a>S</Strong> <em style=x>E</EM><h6 id=q>Six</h6 >"
            << "**S** *E*\n\n**Six**"
            << "**S** *E*\n**Six**";
        // A bare br gives one line break whatever its case, with or without the slash.
        QTest::newRow("br in any case") << "a<br>b<BR/>c<br />d"
                                        << "a\nb\nc\nd"
                                        << "a\nb\nc\nd";
        // A br that carries attributes is not taken as a break. It is removed like an unknown tag
        // and leaves a space.
        QTest::newRow("br with attributes is a space") << "a<br class=x>b"
                                                       << "a b"
                                                       << "a b";
        // Tags whose names only begin like br, b, i, p or ul are unknown tags, so each one turns
        // into a space.
        QTest::newRow("br, body, img, pre, param are not bold, italic or paragraphs")
            << "<body>x</body><img src=i.png>y<pre>z</pre><param name=p>w"
            << "x y z w"
            << "x y z w";
        // Entities are decoded after the tags are rewritten, so "&lt;b&gt;" ends as the literal
        // text "<b>" rather than bold.
        QTest::newRow("decoded tag stays text") << "&lt;b&gt; x"
                                                << "<b> x"
                                                << "<b> x";
        // Decoding is a single pass: "&amp;lt;" gives "&lt;" and is not decoded again into "<".
        QTest::newRow("entity decoded once") << "&amp;lt;"
                                             << "&lt;"
                                             << "&lt;";
        QTest::newRow("divs") << "<div>x</div><div>y</div>"
                              << "x\n\ny"
                              << "x\ny";
        // Four line feeds in a row shrink to one separator, so with "\n" the blank line disappears
        // completely.
        QTest::newRow("blank lines collapse") << "Line one\n\n\n\nLine two"
                                              << "Line one\n\nLine two"
                                              << "Line one\nLine two";
        // A dash at the end of a line is removed together with the spaces before it, whether it
        // was typed or came from &mdash;.
        QTest::newRow("trailing dash typed") << "A line \u2014\nnext"
                                             << "A line\nnext"
                                             << "A line\nnext";
        QTest::newRow("trailing dash from entity") << "A line &mdash;  "
                                                   << "A line"
                                                   << "A line";
        // A "<" with no ">" after it is not a tag and stays as text.
        QTest::newRow("lone angle bracket") << "a < b"
                                            << "a < b"
                                            << "a < b";
        // A "<" followed later by a ">" is read as one tag running from "1 " to "2". The text "2
        // and 3 " between them is lost, leaving "1 2".
        QTest::newRow("angle brackets around text make a tag") << "1 < 2 and 3 > 2"
                                                               << "1 2"
                                                               << "1 2";
        // An unclosed b keeps only its opening asterisks; no closing pair is added.
        QTest::newRow("unclosed bold") << "<b>bold"
                                       << "**bold"
                                       << "**bold";
        // A no-break space becomes a plain space before runs of spaces collapse, so the edges trim
        // away and the inner run becomes one space.
        QTest::newRow("spaces and nbsp collapse") << "&nbsp;&nbsp;a \t b&nbsp;"
                                                  << "a b"
                                                  << "a b";
        QTest::newRow("header cell bold inside a row")
            << "<table><tr><th><b>H</b></th><td>v</td></tr></table>"
            << "**H** \u2014 v"
            << "**H** \u2014 v";
        // A CR LF pair passes through unchanged with both separators.
        QTest::newRow("CRLF kept") << "a\r\nb"
                                   << "a\r\nb"
                                   << "a\r\nb";

        // ICU's \s takes the no-break space, and a CR LF pair is one line end for (?m).
        QTest::newRow("ICU: no-break space inside br") << "a<br\u00A0/>b"
                                                       << "a\nb"
                                                       << "a\nb";
        // The &mdash; between the two CR LF pairs makes a line holding only a trailing dash. That
        // line is emptied, which leaves two CR LF pairs back to back.
        QTest::newRow("ICU: dash line between CR LF") << "x\r\n&mdash;\r\ny"
                                                      << "x\r\n\r\ny"
                                                      << "x\r\n\r\ny";

        // Rows whose last cells are empty lose every trailing separator, and a row of empty
        // cells leaves no dash.
        QTest::newRow("trailing empty cell") << "<table><tr><td>A</td><td></td></tr></table>"
                                             << "A"
                                             << "A";
        // However many empty cells close a row, every trailing dash goes, not just the last one.
        QTest::newRow("three trailing empty cells")
            << "<table><tr><td>A</td><td></td><td></td><td></td></tr></table>"
            << "A"
            << "A";
        // Empty cells alone give an empty result: no dash and no line.
        QTest::newRow("row of two empty cells") << "<table><tr><td></td><td></td></tr></table>"
                                                << ""
                                                << "";
        // An empty cell in the middle keeps both of its separators because a filled cell follows
        // it.
        QTest::newRow("empty middle cell kept") << "<table><tr><td>A</td><td></td><td>C</td></tr></table>"
                                                << "A \u2014 \u2014 C"
                                                << "A \u2014 \u2014 C";
        // The empty row leaves a blank line between A and B. That blank line collapses like any
        // other, into the separator.
        QTest::newRow("empty row between rows")
            << "<table><tr><td>A</td></tr><tr><td></td><td></td></tr><tr><td>B</td></tr></table>"
            << "A\n\nB"
            << "A\nB";
        // Only the short row loses its trailing dash; the full row above it is unchanged.
        QTest::newRow("second row short")
            << "<table><tr><td>A</td><td>B</td></tr><tr><td>C</td><td></td></tr></table>"
            << "A \u2014 B\nC"
            << "A \u2014 B\nC";
    }
    // Each row is converted twice: the paragraphs column is checked with the blank-line separator
    // and the cell column with the single line break.
    void markdown() {
        QFETCH(QString, html);
        QFETCH(QString, paragraphs);
        QFETCH(QString, cell);
        QCOMPARE(Parser::markdown(html, u"\n\n"), paragraphs);
        QCOMPARE(Parser::markdown(html, u"\n"), cell);
    }

    // The one-pass tag rewrite gives what the patterns give one after the other, for tags of
    // every shape the patterns tell apart.
    void tagRewriteInOnePass_data() {
        QTest::addColumn<QString>("html");
        // The helper adds only the input column. The expectation is not stored in the row but
        // worked out in the test by the step-by-step rewrite.
        const auto row = [](const char* name, const QString& html) { QTest::newRow(name) << html; };
        // Every tag the rewrite knows appears once here, along with span, hr and a comment, which
        // it does not rewrite.
        row("every rewritten tag",
            QString::fromUtf16(u"<strong>a</strong><b>b</b><em>c</em><i>d</i><h4>e</h4><h5>f</h5><h6>g</h6><ul><li>h</li></ul>"
            u"<ol><li>i</ol><table><thead><tr><th>j</th><td>k</td></tr></thead><tbody></tbody></table>"
            u"l<br>m<br/>n<br />o<p>p</p><div>q</div><span>r</span><hr><!-- s -->"));
        // Tabs, line breaks and spaces inside tags, and names in mixed case.
        row("case and spacing", QString::fromUtf16(u"< B >x</ b ><STRONG\tclass=a>y</Strong\n><Em>z</ EM><  br  / >"
                                 u"<P\r\nid=x>w</p ><DIV>v</DiV >"));
        // Names that share a prefix with a rewritten tag, or with a heading level outside h4 to
        // h6, must be treated as unknown tags by both rewrites.
        row("names that only start alike",
            QString::fromUtf16(u"<bold>a</bold><bx>b</bx><b_x>c</b_x><b-x>d</b-x><h7>e</h7><h45>f</h45><li2>g</li2>"
            u"<tr1>h</tr1><pre>i</pre><param>j</param><divx>k</divx><body>l</body><image>m"));
        // Closers carrying attributes or slashes, and openers written with an extra slash.
        row("closers with attributes or slashes",
            QString::fromUtf16(u"</b class=x>a</i/>b</li x>c</tr x>d</td x>e</p x>f</div x>g</ul x>h</table x>i"
            u"<b/>j<br/x>k<br//>l<ul/>m"));
        // Empty brackets, a doctype, a processing instruction, and names that start with a digit
        // or an underscore.
        row("empty and odd tags", QString::fromUtf16(u"<>a< >b</>c<//>d<!doctype html>e<?x?>f<1>g<_>h"));
        // A tag that is never closed by ">" must stay text in both rewrites.
        row("no closing bracket", QString::fromUtf16(u"<b>a <i b c"));
        row("bracket inside a tag", QString::fromUtf16(u"<b <i>>x</b>y<p a<b>z"));
        row("angle brackets around text", QString::fromUtf16(u"1 < 2 and 3 > 2 <b>x</b>"));
        // Non-ASCII white space and letters placed inside tag names and attributes.
        row("non-ASCII inside tags", QString::fromUtf16(u"a<br\u00A0/>b<b\u00A0class=x>c</b\u2003>d<\u017Ftrong>e<p title=\u00E9>f"));
        // ASCII and C1 control characters placed where white space or a closing bracket would be.
        row("control characters inside tags", QString::fromUtf16(u"<br\v>a<b\f>b</p\u001F>c<div\u0085>d"));
        row("line breaks inside tags", QString::fromUtf16(u"<div\nstyle=x\n>a</div\n>b<br\n/\n>c"));
    }
    // The one-pass rewrite must equal the sequence of patterns for each separator. The third
    // separator holds "$1" and a backslash, so any difference in how the separator is inserted
    // shows up here.
    void tagRewriteInOnePass() {
        QFETCH(QString, html);
        using namespace MnemonicKit::MnemonicHTMLParser::detail;
        for (const QStringView separator : {QStringView(u"\n\n"), QStringView(u"\n"), QStringView(u" $1\\ ")})
            QCOMPARE(rewriteTags(html, separator), rewriteTagsStepByStep(html, separator));
    }

    // The div separator is inserted literally: "$1" or a backslash is no group reference.
    void separatorIsLiteral() {
        QCOMPARE(Parser::markdown(u"a<div>b</div>c", u" $1\\ "), QStringLiteral("a $1\\ b $1\\ c"));
        // Text in the input that looks like group references is left alone, while the b tag around
        // it still becomes bold.
        QCOMPARE(Parser::markdown(u"$1 \\1 <b>x</b>", u"\n\n"), QStringLiteral("$1 \\1 **x**"));
    }

    // A row of thousands of empty trailing cells ends the clean-up after a bounded number of
    // passes instead of one pass per cell.
    void manyTrailingEmptyCells() {
        // One row: a filled cell followed by 5000 empty ones.
        QString row = QStringLiteral("<table><tr><td>A</td>");
        for (int i = 0; i < 5000; ++i)
            row += QStringLiteral("<td></td>");
        row += QStringLiteral("</tr></table>");
        // Uses the single line-break separator, so any extra row or paragraph break would show as
        // a line feed.
        const QString text = Parser::markdown(row, u"\n");
        // Only the start is checked. The assertion requires at least one dash to remain after A,
        // unlike the short rows above that come out as plain "A".
        QVERIFY(text.startsWith(QStringLiteral("A \u2014")));
        // No line feed means the long row was neither split nor followed by an extra break.
        QVERIFY(!text.contains(u'\n'));
    }
};

// Builds a main function around a QCoreApplication, so these tests need no GUI.
QTEST_GUILESS_MAIN(TestMnemonicMarkdown)
#include "tst_mnemonicmarkdown.moc"
