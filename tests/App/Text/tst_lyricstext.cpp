// The lyrics grammar (metadata before the first section label, takeaways, separators, headings,
// blank runs) and the rendered rows, with gallery images in light and dark.
#include "App/Text/LyricsText.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/RichTextLabel.h"
#include "DesignKit/Tokens.h"

#include <QLabel>
#include <QtTest>

using L = LyricsText::Line;
// Lets QList<LyricsText::Line> be a QTest data column.
Q_DECLARE_METATYPE(QList<LyricsText::Line>)

namespace QTest {
// QCOMPARE uses this to print both lists on failure, each line as its kind and quoted text; the
// kinds array is indexed by the enum's integer value, so its order must match Kind's.
template <> inline char* toString(const QList<LyricsText::Line>& lines) {
    QStringList parts;
    for (const L& l : lines) {
        static const char* kinds[] = {"heading", "body", "blank"};
        parts << QStringLiteral("%1 \"%2\"").arg(QLatin1String(kinds[int(l.kind)]), l.text);
    }
    // qstrdup because QTest frees the returned string itself.
    return qstrdup(parts.join(QStringLiteral(", ")).toUtf8().constData());
}
} // namespace QTest

namespace {
// One song that exercises the whole grammar: metadata before the first section, emphasised
// headings, a separator, raw HTML that must stay text, and a takeaway after which nothing shows.
const QString kSong = QStringLiteral(
    "**Genre:** Pop\nTempo: 96 BPM\nMood: upbeat\n\n"
    "## **Verse 1**\n[Verse 1]\nMitochondria, *power* of the cell\nATP is the story that we tell\n\n---\n\n"
    "# *Chorus*\n[Chorus]\n**Glycolysis**, Krebs and the chain\nStyle: sing it again\n<b>not bold</b> & "
    "more\n\n"
    "**Hook takeaway:** cells make energy in three stages\nthis line never shows");
} // namespace

class TestLyricsText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Label lines (Genre, Tempo, Mood, Style, BPM) before the first bracketed section are dropped.
    // A takeaway line drops itself and everything after it. Separator and blank runs collapse to
    // one blank, and blanks at either end go. Headings need one to six hashes and a space, and
    // lose their emphasis marks.
    void parse_data() {
        QTest::addColumn<QString>("lyrics");
        QTest::addColumn<QList<LyricsText::Line>>("lines");
        auto row = [](const char* name, const QString& src, QList<L> lines) {
            QTest::newRow(name) << src << lines;
        };
        row("metadata before sections",
            "Genre: Pop\nTempo: 90 BPM\n\n[Verse 1]\nLine one\nLine two\n\n[Chorus]\nSing it",
            {L::body("[Verse 1]"), L::body("Line one"), L::body("Line two"), L::blank(), L::body("[Chorus]"),
             L::body("Sing it")});
        row("metadata after a section stays", "[Intro]\nStyle: upbeat",
            {L::body("[Intro]"), L::body("Style: upbeat")});
        // Bold marks, a space before the colon and a list dash do not hide a label: all three
        // lines go.
        row("decorated labels", "**Tempo:** 120\nGenre : Pop\n- BPM: 90\nLine", {L::body("Line")});
        // Only a label followed directly by a colon counts: "Style of" and "Mood ring:" stay
        // lyrics.
        row("not metadata", "Style of the chorus\nMood ring: blue",
            {L::body("Style of the chorus"), L::body("Mood ring: blue")});
        row("hook takeaway ends", "Line one\n**Hook takeaway:** remember this\nLine after",
            {L::body("Line one")});
        row("numbered takeaway ends", "Line one\n- 2. Takeaway: x\nLine after", {L::body("Line one")});
        row("takeaway first", "Takeaway: x\nLine", {});
        row("separators merge", "Line one\n---\n\n***\nLine two",
            {L::body("Line one"), L::blank(), L::body("Line two")});
        row("spaced separator", "A\n- - -\nB", {L::body("A"), L::blank(), L::body("B")});
        row("underscores separate", "A\n___\nB", {L::body("A"), L::blank(), L::body("B")});
        // A separator needs at least three of one mark, spaces allowed: "--" and "-*-" stay as
        // text.
        row("short dashes are lyrics", "--", {L::body("--")});
        row("mixed marks are lyrics", "-*-", {L::body("-*-")});
        row("bold heading", "## **Bridge**", {L::heading("Bridge")});
        row("italic heading", "# *Chorus*", {L::heading("Chorus")});
        row("bold italic heading", "### ***Outro***", {L::heading("Outro")});
        row("seven hashes", "####### Too deep", {L::body("####### Too deep")});
        row("no space after hash", "#NoSpace", {L::body("#NoSpace")});
        // Without hashes a bold line is body text and keeps its asterisks.
        row("bold line is body", "**Chorus**", {L::body("**Chorus**")});
        row("trailing blanks removed", "Line one\n\n\n", {L::body("Line one")});
        row("leading blanks dropped", "\n\n---\nLine", {L::body("Line")});
        // Tabs, CR and no-break spaces are trimmed along with ordinary spaces.
        row("crlf and trimming", "  Line one\t\r\n\u00A0Line two ",
            {L::body("Line one"), L::body("Line two")});
        row("only metadata", "Genre: Pop\nBPM: 100", {});
        row("empty", "", {});
    }
    void parse() {
        QFETCH(QString, lyrics);
        QFETCH(QList<LyricsText::Line>, lines);
        QCOMPARE(LyricsText::parse(lyrics), lines);
    }

    // labelKey drops list markers, numbering and bold marks before the first letter and around the
    // colon; with no letters the key is empty, and letters of any script count.
    void labelKey_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::newRow("bold label") << "**Hook Takeaway:** Learn it"
                                    << "Hook Takeaway: Learn it";
        QTest::newRow("list marker") << "- 2. Takeaway: x"
                                     << "Takeaway: x";
        QTest::newRow("no letters") << "123 !!"
                                    << "";
        QTest::newRow("non-latin letters") << "1. Ψυχή: x"
                                           << "Ψυχή: x";
    }
    void labelKey() {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QCOMPARE(LyricsText::labelKey(line), key);
    }

    // One row per parsed line, by kind: headings are accessible headings holding a plain-text
    // label, body lines are rich-text labels, and blanks are 4-pixel spacers.
    void rendersRows() {
        LyricsText view(kSong);
        view.resize(420, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<L> lines = LyricsText::parse(kSong);
        QCOMPARE(view.rows().size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            QWidget* row = view.rows()[i];
            switch (lines[i].kind) {
            case L::Kind::heading: {
                QVERIFY(DesignKit::Accessibility::isHeading(row));
                auto* label = row->findChild<QLabel*>();
                QCOMPARE(label->textFormat(), Qt::PlainText);
                QCOMPARE(label->text(), lines[i].text);
                break;
            }
            case L::Kind::body: {
                auto* label = qobject_cast<DesignKit::RichTextLabel*>(row);
                QVERIFY(label);
                // HTML from the source must not reach a label as live markup.
                QVERIFY2(!label->text().contains(QStringLiteral("<b>not bold")), qPrintable(label->text()));
                break;
            }
            case L::Kind::blank:
                QCOMPARE(row->height(), 4);
                break;
            }
        }
        // "**Glycolysis**" shows in bold through the inline rule; "<b>" from the text stays text.
        const QString all = [&] {
            QString s;
            for (auto* l : view.findChildren<DesignKit::RichTextLabel*>())
                s += l->text();
            return s;
        }();
        QVERIFY(all.contains(QStringLiteral("<b>Glycolysis</b>")));
        QVERIFY(all.contains(QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; &amp; more")));
        QVERIFY(!all.contains(QStringLiteral("takeaway"), Qt::CaseInsensitive));
        // setLyrics rebuilds the rows; a song of only metadata leaves none.
        view.setLyrics(QStringLiteral("Genre: Pop"));
        QCOMPARE(view.rows().size(), 0);
    }

    // Renders the song at a width of 420 in the footnote font.
    void gallery() {
        gallery::render(
            QStringLiteral("lyrics"),
            [] {
                auto* view = new LyricsText(kSong);
                view->setFont(DesignKit::AppFont::footnote()); // the size the song screens give it
                return view;
            },
            420);
    }
};

QTEST_MAIN(TestLyricsText)
#include "tst_lyricstext.moc"
