// The markdown block grammar, the inline rule (styling and escaping), plain-text conversion, the
// rendered widget (markers, indentation, links that open only on a click and only for http(s))
// and the notes section card, with gallery images in light and dark.
#include "App/Text/MarkdownText.h"
#include "App/Text/NotesSection.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ExternalLinks.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/RichTextLabel.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QtTest>

using B = MarkdownBlock;
Q_DECLARE_METATYPE(QList<MarkdownBlock>)

namespace QTest {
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
        auto row = [](const char* name, const QString& src, QList<MarkdownBlock> blocks) {
            QTest::newRow(name) << src << blocks;
        };
        row("crlf joins one paragraph", "Line one\r\nLine two", {B::paragraph("Line one Line two")});
        row("blank line splits", "A\n\nB", {B::paragraph("A"), B::paragraph("B")});
        row("empty", "", {});
        row("all blank", "\n \n\t\n", {});
        row("no space after hash", "#Title", {B::paragraph("#Title")});
        row("seven hashes", "####### Seven", {B::paragraph("####### Seven")});
        row("tab after hash", "#\tTab", {B::paragraph("#\tTab")});
        row("only hashes", "###", {B::paragraph("###")});
        row("level six", "###### Six", {B::heading(6, "Six")});
        row("indented heading", "  ## Indented", {B::heading(2, "Indented")});
        row("heading spaces trimmed", "#   Spaced   ", {B::heading(1, "Spaced")});
        row("heading before numbered", "# 1. Intro", {B::heading(1, "1. Intro")});
        row("dash bullet", "- a", {B::bullet("a", 0)});
        row("star bullet", "* a", {B::bullet("a", 0)});
        row("bullet character", "\u2022 a", {B::bullet("a", 0)});
        row("bullet before numbered", "- 2. Step", {B::bullet("2. Step", 0)});
        row("dash without space", "-a", {B::paragraph("-a")});
        row("plus is no bullet", "+ a", {B::paragraph("+ a")});
        row("lone dash", "-", {B::paragraph("-")});
        row("bold is no bullet", "**bold**", {B::paragraph("**bold**")});
        row("two spaces nest once", "  - nested", {B::bullet("nested", 1)});
        row("one space does not nest", " - flat", {B::bullet("flat", 0)});
        row("tabs count two", "\t\t- deep", {B::bullet("deep", 2)});
        row("depth caps at five", QString(20, u' ') + "- far", {B::bullet("far", 5)});
        row("numbered", "1. First", {B::ordered(1, "First", 0)});
        row("parenthesis", "10) Tenth", {B::ordered(10, "Tenth", 0)});
        row("leading zeros", "007. Bond", {B::ordered(7, "Bond", 0)});
        row("indented numbered", "  3) Review", {B::ordered(3, "Review", 1)});
        row("number alone", "1.", {B::paragraph("1.")});
        row("tab after number", "1.\tTab", {B::paragraph("1.\tTab")});
        row("decimal", "1.5 cups", {B::paragraph("1.5 cups")});
        row("no space after number", "2.Intro", {B::paragraph("2.Intro")});
        row("overflowing number", QString(20, u'9') + ". Big", {B::ordered(0, "Big", 0)});
        row("circled number", "\u2460. Circled", {B::ordered(0, "Circled", 0)});
        row("arabic-indic digit", "\u0663) Three", {B::ordered(0, "Three", 0)});
        row("vulgar fraction", "\u00BD. Half", {B::ordered(0, "Half", 0)});
        row("numeric ideograph", "\u4E09. Three", {B::ordered(0, "Three", 0)});
        row("plain lines between bullets", "- one\nmiddle\nlines\n- two",
            {B::bullet("one", 0), B::paragraph("middle lines"), B::bullet("two", 0)});
        row("heading closes paragraph", "plain\n# Head", {B::paragraph("plain"), B::heading(1, "Head")});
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
        QTest::newRow("notes") << "## Summary\n- **Key** idea\n\n1. Step"
                               << "Summary. Key idea. 1. Step";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank lines") << "\n \n"
                                     << "";
        QTest::newRow("stacked prefixes") << "- * x"
                                          << "x";
        QTest::newRow("space left by hashes") << "## - x"
                                              << "- x";
        QTest::newRow("hashes only") << "####\nA"
                                     << "A";
        QTest::newRow("doubled full stop") << "Intro.\nNext"
                                           << "Intro.. Next";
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
        QTest::newRow("strong") << "a **bold** b" << QStringList{"a <b>bold</b> b"} << QStringList{"**"};
        QTest::newRow("emphasis") << "*em* and _em_" << QStringList{"<i>em</i> and <i>em</i>"}
                                  << QStringList{};
        QTest::newRow("nested") << "***both***" << QStringList{"<i><b>both</b></i>"} << QStringList{"*"};
        QTest::newRow("strikethrough") << "~~gone~~" << QStringList{"<s>gone</s>"} << QStringList{"~"};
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
        QTest::newRow("link with title") << "[x](https://a.org \"Title\")"
                                         << QStringList{"<a href=\"https://a.org\""} << QStringList{"Title"};
        QTest::newRow("attribute breakout")
            << "[x](https://a.org/\"onmouseover=\"y)" << QStringList{} << QStringList{"\"onmouseover"};
        QTest::newRow("javascript link is text")
            << "[bad](javascript:alert(1))" << QStringList{"bad"} << QStringList{"<a", "javascript"};
        QTest::newRow("relative link is text") << "[rel](/path)" << QStringList{"rel"} << QStringList{"<a"};
        QTest::newRow("autolink") << "see <https://x.org/p>" << QStringList{"<a href=\"https://x.org/p\""}
                                  << QStringList{};
        QTest::newRow("file autolink is text")
            << "<file:///etc/passwd>" << QStringList{"file:///etc/passwd"} << QStringList{"<a"};
        QTest::newRow("block syntax literal")
            << "# not a heading\n- nor a bullet" << QStringList{"# not a heading\n- nor a bullet"}
            << QStringList{};
        QTest::newRow("whitespace kept")
            << "a   b" << QStringList{"a   b", "white-space:pre-wrap"} << QStringList{};
        QTest::newRow("spaced stars") << "2 * 3 * 4" << QStringList{"2 * 3 * 4"} << QStringList{"<i>"};
        QTest::newRow("intraword underscores")
            << "snake_case_name" << QStringList{"snake_case_name"} << QStringList{"<i>"};
        QTest::newRow("escaped stars")
            << "\\*literal\\*" << QStringList{"*literal*"} << QStringList{"<i>", "\\"};
        QTest::newRow("unclosed") << "**open and `tick" << QStringList{"**open and `tick"}
                                  << QStringList{"<b>", "<code"};
    }
    void inlineRule() {
        QFETCH(QString, source);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        const InlineText result = MarkdownText::inlineText(source);
        QVERIFY(result.styled);
        for (const QString& s : contains)
            QVERIFY2(result.html.contains(s), qPrintable(result.html));
        for (const QString& s : absent)
            QVERIFY2(!result.html.contains(s), qPrintable(result.html));
    }

    void rejectedTextIsShownRaw() {
        const QString broken = QStringLiteral("**x** ") + QChar(0xD800) + QStringLiteral(" <b>");
        const InlineText result = MarkdownText::inlineText(broken);
        QVERIFY(!result.styled);
        QVERIFY(result.html.contains(QStringLiteral("**x**")));
        QVERIFY(result.html.contains(QStringLiteral("&lt;b&gt;")));
    }

    void rendersOneRowPerBlock() {
        MarkdownText view(kSample);
        view.resize(500, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<MarkdownBlock> blocks = MarkdownText::parse(kSample);
        QCOMPARE(view.rows().size(), blocks.size());
        for (int i = 0; i < blocks.size(); ++i) {
            QWidget* row = view.rows()[i];
            const MarkdownBlock& b = blocks[i];
            if (b.kind == B::Kind::heading) {
                QVERIFY(DesignKit::Accessibility::isHeading(row));
                QCOMPARE(QAccessible::queryAccessibleInterface(row)->role(), QAccessible::Heading);
            }
            if (b.kind == B::Kind::bullet || b.kind == B::Kind::ordered) {
                QCOMPARE(row->layout()->contentsMargins().left(), b.depth * 16);
                auto* marker = qobject_cast<QLabel*>(row->layout()->itemAt(0)->widget());
                const QString expected = b.kind == B::Kind::ordered ? QString::number(b.number) + u'.'
                                         : b.depth == 0             ? QStringLiteral("\u2022")
                                                                    : QStringLiteral("\u25E6");
                QCOMPARE(marker->text(), expected);
                QCOMPARE(marker->textFormat(), Qt::PlainText);
            }
        }
        // The script line arrives as text, never as markup.
        bool sawScriptText = false;
        for (auto* label : view.findChildren<DesignKit::RichTextLabel*>()) {
            QVERIFY(!label->text().contains(QStringLiteral("<script")));
            if (label->text().contains(QStringLiteral("&lt;script&gt;")))
                sawScriptText = true;
            QCOMPARE(label->textInteractionFlags() & Qt::TextSelectableByMouse, Qt::TextInteractionFlags());
            // Only labels with a link take keyboard focus.
            QCOMPARE(label->focusPolicy() == Qt::StrongFocus, label->text().contains(QStringLiteral("<a href=")));
            QVERIFY(!label->openExternalLinks());
        }
        QVERIFY(sawScriptText);
        // Editing re-renders from scratch.
        view.setMarkdown(QStringLiteral("just one"));
        QCOMPARE(view.rows().size(), 1);
        view.setMarkdown(QString());
        QCOMPARE(view.rows().size(), 0);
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
        DesignKit::ExternalLinks::setOpenerForTesting([&](const QUrl& u) { urls.append(u); });
        MarkdownText view(source);
        view.resize(400, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto* label = view.findChild<DesignKit::RichTextLabel*>();
        QVERIFY(label);
        const QPoint onText(8, label->height() / 2);
        QTest::mouseMove(label, onText);
        QCOMPARE(urls.size(), 0); // hovering opens nothing
        QTest::mouseClick(label, Qt::LeftButton, {}, onText);
        if (opened.isEmpty())
            QCOMPARE(urls.size(), 0);
        else
            QCOMPARE(urls, QList<QUrl>{QUrl(opened)});
        DesignKit::ExternalLinks::setOpenerForTesting({});
    }

    void notesSectionIsOneHeadingCard() {
        NotesSection section(QStringLiteral("Key concepts"), QStringLiteral("lightbulb.fill"),
                             new MarkdownText(QStringLiteral("- one")));
        section.resize(400, 200);
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        QAccessibleInterface* header = QAccessible::queryAccessibleInterface(section.header());
        QCOMPARE(header->role(), QAccessible::Heading);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("Key concepts"));
        QCOMPARE(header->childCount(), 0); // the symbol is not announced on its own
        QCOMPARE(section.padding(), 16.0);
        QCOMPARE(section.radius(), 12.0);
        QVERIFY(!section.isElevated());
        QVERIFY(qobject_cast<MarkdownText*>(section.sectionContent()));
        auto* title = section.header()->findChildren<QLabel*>().last();
        QCOMPARE(title->textFormat(), Qt::PlainText);
    }

    void gallery() {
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
