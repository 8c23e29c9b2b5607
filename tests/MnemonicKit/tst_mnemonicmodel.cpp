// Guide values, entity decoding, plain text, div contents, accents and emoji removal.
#include "GuideText.h"
#include "MnemonicKit/MnemonicKit.h"

#include <QSet>
#include <QtTest>

using namespace MnemonicKit;
namespace Parser = MnemonicKit::MnemonicHTMLParser;

// Covers the model types and the smaller text helpers: the entity table and its decoding, plain
// text, div contents, accent colours, joining blocks into text, card equality, and emoji removal.
class TestMnemonicModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The library's version string must read exactly as given.
    void version() { QCOMPARE(QString::fromLatin1(MnemonicKit::version), QStringLiteral("0.1.0")); }

    // Only a fixed set of references is decoded. Each must match case-sensitively and end in a
    // semicolon; anything else stays literally in the text.
    void decode_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // One pass only: "&amp;amp;" becomes "&amp;", not "&".
        QTest::newRow("entity decoded once") << "&amp;amp;"
                                             << "&amp;";
        // The ampersand is replaced after the others, so "&amp;lt;" gives "&lt;" rather than "<".
        QTest::newRow("amp last") << "&amp;lt;"
                                  << "&lt;";
        QTest::newRow("angle brackets") << "&lt;&gt;"
                                        << "<>";
        QTest::newRow("case-sensitive") << "&Amp; &AMP;"
                                        << "&Amp; &AMP;";
        // Numeric references are decoded only where the table lists them: &#39; is, but &#x27;
        // stays as written.
        QTest::newRow("hex reference unknown") << "&#x27;"
                                               << "&#x27;";
        QTest::newRow("named entity unknown") << "caf&eacute;"
                                              << "caf&eacute;";
        // &nbsp; gives a plain U+0020 space, not U+00A0.
        QTest::newRow("nbsp is a plain space") << "a&nbsp;b"
                                               << "a b";
        // &#39; and &apos; both give the ASCII apostrophe; the others give curly quotes.
        QTest::newRow("quotes") << "&quot;&#39;&apos;&lsquo;&rsquo;&ldquo;&rdquo;"
                                << "\"''\u2018\u2019\u201C\u201D";
        QTest::newRow("punctuation") << "&mdash;&ndash;&hellip;&bull;&deg;"
                                     << "\u2014\u2013\u2026\u2022\u00B0";
        QTest::newRow("no semicolon") << "&amp &lt"
                                      << "&amp &lt";
    }
    void decode() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(HTMLEntities::decode(input), expected);
    }

    // The table holds 16 entries with distinct names, and each replacement is a single UTF-16
    // unit.
    void entityTable() {
        const auto& table = HTMLEntities::table();
        QCOMPARE(table.size(), 16);
        QSet<QString> names;
        // The structured binding takes each entry as a name and its replacement.
        for (const auto& [entity, replacement] : table) {
            names.insert(entity);
            QCOMPARE(replacement.size(), 1);
        }
        QCOMPARE(names.size(), 16);
    }

    // Plain text removes tags, decodes entities, collapses white space and trims the edges.
    void plainText_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only a tag") << "<br/>"
                                    << "";
        QTest::newRow("only spaces") << "   "
                                     << "";
        // Each tag becomes a space, so text on either side of b stays separated.
        QTest::newRow("tags become spaces") << "a<b>b</b>c"
                                            << "a b c";
        QTest::newRow("lone angle bracket stays") << "1 < 2"
                                                  << "1 < 2";
        // The line feed counts as collapsible white space and turns into a space, but the carriage
        // return is kept, giving "a\r b".
        QTest::newRow("carriage return kept") << "a\r\nb"
                                              << "a\r b";
        QTest::newRow("spec example") << "<p>Tom &amp; Jerry</p>\n<p>2&deg;</p>"
                                      << "Tom & Jerry 2\u00B0";
        // Decoding comes after tag removal, so a decoded "<b>" survives as text.
        QTest::newRow("decoded tag stays text") << "&lt;b&gt;x"
                                                << "<b>x";
        // A tag that spans a line break is still removed as one tag.
        QTest::newRow("tag across lines") << "a<span\nclass=x>b"
                                          << "a b";
        // "<>" with nothing between the brackets is not a tag.
        QTest::newRow("empty angle pair is no tag") << "a<>b"
                                                    << "a<>b";
        // Inner no-break spaces are not collapsed, yet the next row trims them at the ends.
        // Trimming covers a wider set of spaces than collapsing does.
        QTest::newRow("no-break space not collapsed") << "a\u00A0\u00A0b"
                                                      << "a\u00A0\u00A0b";
        QTest::newRow("trims no-break and line separators") << "\u00A0\u2028x\u3000\u0085"
                                                            << "x";
        // A run of tabs, a space and a line feed becomes one space.
        QTest::newRow("tab run collapsed") << "a\t\t \nb"
                                           << "a b";
        // A lone high surrogate passes through untouched.
        QTest::newRow("lone surrogate kept") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
                                             << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        // A "<" with no ">" after it removes nothing.
        QTest::newRow("unclosed tag swallows nothing") << "a <b"
                                                       << "a <b";
    }
    void plainText() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(Parser::plainText(html), expected);
    }

    // Inner HTML runs from the end of the first opening div to the start of the last closing div.
    // Without any div the input comes back whole.
    void innerHTML_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no div") << "<p>x</p>"
                                << "<p>x</p>";
        QTest::newRow("simple") << "<div class=a>x</div>"
                                << "x";
        QTest::newRow("outside parts dropped") << "pre<div>x</div>post"
                                               << "x";
        // Matching ignores case, and the inner divs between the first opener and the last closer
        // are kept.
        QTest::newRow("first open to last close") << "<DIV><div>a</div>b</div >c</div>"
                                                  << "<div>a</div>b</div >c";
        // With no closer, everything after the opening tag is returned.
        QTest::newRow("unclosed") << "<div>rest <b>x</b>"
                                  << "rest <b>x</b>";
        // A tag whose name only begins with "div" does not count as a div.
        QTest::newRow("divider is no div") << "<divider>x</divider>"
                                           << "<divider>x</divider>";
        // A closer that comes before the first opener is ignored.
        QTest::newRow("close before open ignored") << "</div><div>x"
                                                   << "x";
        // A self-closing div still counts as the opener.
        QTest::newRow("self-closing") << "<div/>x</div>"
                                      << "x";
    }
    void innerHTML() {
        QFETCH(QString, html);
        QFETCH(QString, expected);
        QCOMPARE(Parser::innerHTML(html), expected);
    }

    // Hex accents trim spaces, tabs and no-break spaces (but not line feeds), drop leading hashes,
    // and then need exactly six hex digits in any case. Any other input gives neutral.
    void accentFromHex_data() {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<MnemonicAccent>("expected");
        QTest::newRow("padded with hash") << " #fff3e0 " << MnemonicAccent(MnemonicAccent::orange);
        QTest::newRow("tabs and no-break space")
            << "\t\u00A0E8F5E9\t" << MnemonicAccent(MnemonicAccent::green);
        QTest::newRow("blue") << "e3f2fd" << MnemonicAccent(MnemonicAccent::blue);
        // Both leading hashes are dropped before the digits are read.
        QTest::newRow("purple, two hashes") << "##F3E5F5" << MnemonicAccent(MnemonicAccent::purple);
        QTest::newRow("yellow") << "#FFF9C4" << MnemonicAccent(MnemonicAccent::yellow);
        // The trailing line feed is not trimmed, so the value has seven characters and falls back
        // to neutral.
        QTest::newRow("line feed not trimmed") << "FFF3E0\n" << MnemonicAccent(MnemonicAccent::neutral);
        QTest::newRow("three digits") << "#FFF" << MnemonicAccent(MnemonicAccent::neutral);
        // Eight digits, with an alpha pair, are rejected here even though the first six name a
        // known colour.
        QTest::newRow("eight digits") << "#FFF3E0FF" << MnemonicAccent(MnemonicAccent::neutral);
        QTest::newRow("name") << "orange" << MnemonicAccent(MnemonicAccent::neutral);
        QTest::newRow("empty") << "" << MnemonicAccent(MnemonicAccent::neutral);
    }
    void accentFromHex() {
        QFETCH(QString, hex);
        QFETCH(MnemonicAccent, expected);
        QCOMPARE(MnemonicAccent::fromHex(hex), expected);
    }

    // The order of allCases must match the raw-name list. Each raw name must round-trip through
    // fromRaw, and every case must hash differently.
    void accentRawValues() {
        const QStringList raws{"orange", "green", "blue", "purple", "yellow", "neutral"};
        const QList<MnemonicAccent> all = MnemonicAccent::allCases();
        QCOMPARE(all.size(), raws.size());
        QSet<size_t> hashes;
        for (qsizetype i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i].rawValue(), raws[i]);
            QCOMPARE(MnemonicAccent::fromRaw(raws[i]), std::optional(all[i]));
            hashes.insert(qHash(all[i]));
        }
        QCOMPARE(hashes.size(), all.size());
        // Raw names match case-sensitively; an empty name matches nothing.
        QCOMPARE(MnemonicAccent::fromRaw(u"Orange"), std::nullopt);
        QCOMPARE(MnemonicAccent::fromRaw(u""), std::nullopt);
        QCOMPARE(MnemonicAccent::fromRaw(u"neutral"), std::optional(MnemonicAccent(MnemonicAccent::neutral)));
    }

    // Blocks are joined with blank lines. A grid puts its cells in rows of "columns" cells joined
    // by space, dash, space, with one line feed between rows. Empty markdown and empty grids are
    // left out.
    void joinedText_data() {
        QTest::addColumn<QList<CardBlock>>("blocks");
        QTest::addColumn<QString>("expected");
        // The grid with columns 2 gives "x — y" and then "z" alone on the next row. The empty
        // markdown block at the end adds no separator.
        QTest::newRow("spec example")
            << QList{CardBlock::markdown("A"), CardBlock::grid({"x", "y", "z"}, 2), CardBlock::markdown("")}
            << "A\n\nx \u2014 y\nz";
        QTest::newRow("no blocks") << QList<CardBlock>{} << "";
        // Zero columns is treated like one: each cell gets its own row.
        QTest::newRow("zero columns: a cell a row")
            << QList{CardBlock::grid({"a", "b"}, 0), CardBlock::markdown("t")} << "a\nb\n\nt";
        // When there are more columns than cells, all the cells fall in one row.
        QTest::newRow("more columns than cells") << QList{CardBlock::grid({"a", "b"}, 9)} << "a \u2014 b";
        QTest::newRow("empty grid dropped") << QList{CardBlock::grid({}, 3), CardBlock::markdown("t")} << "t";
        // Empty cells still take their slots: "", "b" gives " — b", and "", "" gives " — ".
        QTest::newRow("empty cells keep their place")
            << QList{CardBlock::grid({"", "b", "", ""}, 2)} << " \u2014 b\n \u2014 ";
    }
    void joinedText() {
        QFETCH(QList<CardBlock>, blocks);
        QFETCH(QString, expected);
        // Only the blocks matter here; the title and tip are absent and the accent is neutral.
        QCOMPARE(Card(std::nullopt, blocks, std::nullopt, MnemonicAccent::neutral).joinedText(), expected);
    }

    // A card built from a body string equals one built from a single markdown block holding that
    // string. Each card gets its own non-null id, and equality ignores the id.
    void cardIdentityAndEquality() {
        const Card a(QStringLiteral("T"), QStringLiteral("body"), std::nullopt, MnemonicAccent::blue);
        const Card b(QStringLiteral("T"), QList{CardBlock::markdown("body")}, std::nullopt,
                     MnemonicAccent::blue);
        QVERIFY(!a.id.isNull());
        QVERIFY(a.id != b.id);
        QCOMPARE(a, b);
        // An empty body string gives no blocks at all, not one empty markdown block.
        QCOMPARE(Card(std::nullopt, QString(), std::nullopt, MnemonicAccent::neutral).blocks.size(), 0);
        QVERIFY(a != Card(QStringLiteral("T"), QStringLiteral("body"), QStringLiteral("tip"),
                          MnemonicAccent::blue));
        QVERIFY(a != Card(QStringLiteral("T"), QStringLiteral("body"), std::nullopt, MnemonicAccent::green));
        QVERIFY(a != Card(std::nullopt, QStringLiteral("body"), std::nullopt, MnemonicAccent::blue));
        // Block equality takes the block's kind and its column count into account.
        QVERIFY(CardBlock::markdown("x") != CardBlock::grid({"x"}, 1));
        QVERIFY(CardBlock::grid({"x"}, 1) != CardBlock::grid({"x"}, 2));

        // A guide holds its cards and an optional summary. hasCards looks only at the cards, so a
        // summary alone does not count.
        ParsedMnemonicGuide onlySummary{{}, QStringLiteral("How to use")};
        QVERIFY(!onlySummary.hasCards());
        ParsedMnemonicGuide withCard{{a}, std::nullopt};
        QVERIFY(withCard.hasCards());
        QCOMPARE(withCard, (ParsedMnemonicGuide{{b}, std::nullopt}));
        // An absent summary and an empty one compare unequal.
        QVERIFY(withCard != (ParsedMnemonicGuide{{b}, QString()}));
    }

    // Emoji removal drops emoji sequences together with their joiners, skin-tone modifiers,
    // variation selectors and keycap marks, plus at most one space after them. ©, ® and the arrow
    // stay.
    void stripEmoji_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trade mark") << "<b>Mnemonic\u2122</b>"
                                    << "<b>Mnemonic</b>";
        QTest::newRow("below U+2000 and arrows kept") << "\u00A9 \u00AE # * 1 \u2192"
                                                      << "\u00A9 \u00AE # * 1 \u2192";
        QTest::newRow("keycap") << "Step 1\uFE0F\u20E3"
                                << "Step 1";
        // The digit of a keycap stays, but the selector, the keycap mark and the single following
        // space go, giving "1first".
        QTest::newRow("keycap takes the space after it") << "1\uFE0F\u20E3 first"
                                                         << "1first";
        // Only one of the two spaces after the emoji is removed.
        QTest::newRow("one space goes") << "\U0001F9E0  Brain"
                                        << " Brain";
        // Two emoji in a row remove only one space after the run, not one each.
        QTest::newRow("one space after a run") << "\U0001F9E0\U0001F4A1  x"
                                               << " x";
        QTest::newRow("zwj family") << "a\U0001F468\u200D\U0001F469\u200D\U0001F467b"
                                    << "ab";
        QTest::newRow("skin tone") << "\U0001F44D\U0001F3FD ok"
                                   << "ok";
        QTest::newRow("flag") << "\U0001F1EB\U0001F1F7 France"
                              << "France";
        // Spaces that do not follow an emoji are untouched, and a trailing emoji leaves the space
        // before it.
        QTest::newRow("space only after emoji") << "a  b \U0001F600"
                                                << "a  b ";
        // Unpaired surrogates at either end are kept.
        QTest::newRow("lone surrogates kept") << QChar(0xDC00) + QStringLiteral(" x") + QChar(0xD83D)
                                              << QChar(0xDC00) + QStringLiteral(" x") + QChar(0xD83D);
        // A heart with a variation selector is removed whole, along with the space after it.
        QTest::newRow("variation selector alone") << "\u2764\uFE0F love"
                                                  << "love";
    }
    void stripEmoji() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Parser::stripEmoji(text), expected);
    }
};

// Builds a main function around a QCoreApplication; no GUI is needed.
QTEST_GUILESS_MAIN(TestMnemonicModel)
#include "tst_mnemonicmodel.moc"
