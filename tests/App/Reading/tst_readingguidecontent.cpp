// A reading guide's content, as pure tables and offscreen widgets: the header's meta line, which
// sections show and in what order, Cornell groups, vocabulary cards against the deck they build,
// question rows with and without answers, duplicates, plain text, and a picture of a full guide.
#include "ReadingGuideRig.h"

#include "App/Core/SessionScope.h"
#include "App/Reading/QuestionRow.h"
#include "App/Reading/ReadingGuideContent.h"
#include "App/Reading/WrappedText.h"
#include "App/Text/MarkdownText.h"
#include "App/Text/NotesSection.h"
#include "DesignKit/Gallery.h"

#include <QLabel>
#include <QPushButton>
#include <QStyleFactory>
#include <QtTest>

#include <algorithm>
#include <ranges>

using namespace NetworkKit;
using namespace guidetest;
using kvtest::Reply;

// Registered so these types can serve as data-table columns for QTest::addColumn and be read back
// with QFETCH in the data-driven tests below.
Q_DECLARE_METATYPE(GuidedReadingTemplate)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {
// Builds the smallest guide: only templateId and chapterTitle are set, so every section is left
// absent unless `fill` sets it. The fill runs last, so it may also overwrite those two fields, as
// fullGuide does with the chapter title.
GuidedReadingTemplate guide(std::function<void(GuidedReadingTemplate&)> fill = {}) {
    GuidedReadingTemplate t;
    t.templateId = QStringLiteral("t1");
    t.chapterTitle = QStringLiteral("Chapter 3");
    if (fill)
        fill(t);
    return t;
}
// The question kind is always "recall". The answer is passed through as given: nullopt, an empty
// optional via `{}`, or text. Those cases decide whether a QuestionRow gets a toggle button.
GRComprehensionQuestion question(const QString& text, std::optional<QString> answer) {
    return {text, QStringLiteral("recall"), std::move(answer)};
}

// Every section filled in (the connections with exploration questions).
GuidedReadingTemplate fullGuide() {
    return guide([](GuidedReadingTemplate& t) {
        t.chapterTitle = QStringLiteral("Chapter 3 · The Cell Membrane");
        t.bookTitle = QStringLiteral("Campbell Biology (course reader)");
        t.estimatedTime = 35;
        t.readingTips =
            QStringList{QStringLiteral("Sketch the bilayer before reading the transport section")};
        t.actionItems = QStringList{QStringLiteral("Fill in the notes column while reading")};
        t.connections = QStringLiteral("Relate **osmosis** to last week's lab on *potato cores*.");
        t.questionsForExploration = QStringList{QStringLiteral("What if the bilayer were rigid?")};
        // This question has no answer, so its row is built without a Show answer button.
        t.afterReadingQuestions = QList{question(QStringLiteral("What surprised you?"), std::nullopt)};
        t.comprehensionQuestions =
            QList{question(QStringLiteral("Why can't ions cross the bilayer freely?"),
                           QStringLiteral("Their charge makes them insoluble in the hydrophobic core.")),
                  question(QStringLiteral("Predict what happens to a plant cell in salt water."),
                           QStringLiteral("Water leaves; the cell plasmolyses."))};
        t.beforeReadingQuestions = QList{question(QStringLiteral("What do you know about diffusion?"), {})};
        // The second term has no example, and its definition carries an "In context:" tail. The
        // vocabulary test expects the card to show only "A channel protein that lets water cross
        // quickly." while the deck card keeps the full string.
        t.vocabulary = QList<GRVocabularyTerm>{
            {QStringLiteral("Amphipathic"),
             QStringLiteral("Having both hydrophilic and hydrophobic regions."),
             QStringLiteral("Phospholipids are amphipathic.")},
            {QStringLiteral("Aquaporin"),
             QStringLiteral("A channel protein that lets water cross quickly. In context: Kidney cells add "
                            "aquaporins to win water back."),
             std::nullopt}};
        t.cornellLeftColumn = QStringList{QStringLiteral("What is tonicity?")};
        t.cornellRightColumn = QStringList{QStringLiteral("The solute balance across a membrane.")};
        t.keyConcepts =
            QStringList{QStringLiteral("Selective permeability"), QStringLiteral("Fluid mosaic model")};
        t.contentSummary =
            QStringLiteral("How the **phospholipid bilayer** lets a cell control what enters.");
        t.learningObjectives = QStringList{QStringLiteral("Describe the plasma membrane"),
                                           QStringLiteral("Compare passive and active transport")};
    });
}
// The display order that sectionTitles() must return for fullGuide. It differs from the order in
// which fullGuide assigns the fields, which runs from reading tips up to learning objectives. So
// the order is fixed by the content widget and not by the order of assignment.
const QStringList kAllSections{"Learning objectives",
                               "Summary",
                               "Key concepts",
                               "Cornell notes",
                               "Vocabulary",
                               "Before you read",
                               "Check your understanding",
                               "After you read",
                               "Connections",
                               "Action items",
                               "Reading tips"};
} // namespace

// Each private slot runs as a test case under QTEST_MAIN, and every widget is built offscreen.
class TestReadingGuideContent : public QObject {
    Q_OBJECT

private slots:
    // Fixing one style for the whole run makes label heights, geometry and grabbed pixels come
    // from Fusion rather than from the platform's default style.
    void initTestCase() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }

    // Checks that allCases() runs in the listed order and that each raw value maps back to its
    // case. It also checks that fromRawValue matches exactly: a capitalised name, a space in place
    // of the underscore, and the empty string all give nullopt.
    void templateTypes() {
        QStringList raw, lower;
        for (ReadingTemplateType type : ReadingTemplateTypes::allCases()) {
            raw << ReadingTemplateTypes::rawValue(type);
            lower << ReadingTemplateTypes::lowercaseTitle(type);
            QCOMPARE(ReadingTemplateTypes::fromRawValue(raw.last()), type);
        }
        QCOMPARE(raw, (QStringList{"comprehensive", "quick_review", "deep_dive", "study_guide",
                                   "discussion_prep"}));
        QCOMPARE(lower, (QStringList{"comprehensive", "quick review", "deep dive", "study guide",
                                     "discussion prep"}));
        QCOMPARE(ReadingTemplateTypes::title(ReadingTemplateType::discussionPrep),
                 QStringLiteral("Discussion prep"));
        for (const QString& other : {"Comprehensive", "quick review", ""})
            QCOMPARE(ReadingTemplateTypes::fromRawValue(other), std::nullopt);
    }

    // The rows set the meta-line rules. A whitespace-only title counts as missing, but any other
    // title is used untrimmed. Minutes of zero or less are dropped. When both parts remain they
    // are joined with " · ", so a title with 25 minutes gives "<title> · 25 min".
    void headerMetaLine_data() {
        QTest::addColumn<std::optional<QString>>("bookTitle");
        QTest::addColumn<std::optional<qint64>>("minutes");
        QTest::addColumn<QString>("line");
        using T = std::optional<QString>;
        using M = std::optional<qint64>;
        QTest::newRow("blank title, 0 min") << T("  ") << M(0) << "";
        QTest::newRow("no title, 40 min") << T() << M(40) << "40 min";
        QTest::newRow("title and time") << T("Campbell") << M(25) << "Campbell · 25 min";
        QTest::newRow("negative time left out") << T("Campbell") << M(-5) << "Campbell";
        QTest::newRow("title kept untrimmed") << T(" Campbell ") << M() << " Campbell ";
        QTest::newRow("nothing") << T() << M() << "";
    }
    void headerMetaLine() {
        QFETCH(std::optional<QString>, bookTitle);
        QFETCH(std::optional<qint64>, minutes);
        QFETCH(QString, line);
        const GuidedReadingTemplate t = guide([&](GuidedReadingTemplate& g) {
            g.bookTitle = bookTitle;
            g.estimatedTime = minutes;
        });
        // The free function and the widget must agree on the line.
        QCOMPARE(::headerMetaLine(t), line);
        ReadingGuideContent content(t, document(), {});
        // When the line is empty the content may build no meta label at all, so a null label
        // counts as an empty string.
        QCOMPARE(content.metaLabel() ? content.metaLabel()->text() : QString(), line);
    }

    // Rules for presence. A list shows its section whenever it is non-empty, even if its only item
    // is an empty string. Whitespace-only texts count as absent. Exploration questions alone do
    // not make a Connections section. The Cornell section shows when either column has items, with
    // a group header only for a non-empty column.
    void presence_data() {
        QTest::addColumn<GuidedReadingTemplate>("guide");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("cornellGroups");
        QTest::newRow("only the chapter title") << guide() << QStringList() << QStringList();
        QTest::newRow("empty lists and blank texts") << guide([](GuidedReadingTemplate& t) {
            t.keyConcepts = QStringList();
            t.vocabulary = QList<GRVocabularyTerm>();
            t.contentSummary = QStringLiteral(" \n\t ");
            t.connections = QStringLiteral("  ");
            t.questionsForExploration = QStringList{QStringLiteral("Hidden without connections")};
            t.cornellLeftColumn = QStringList();
        }) << QStringList() << QStringList();
        QTest::newRow("one empty string still shows")
            << guide([](GuidedReadingTemplate& t) { t.keyConcepts = QStringList{QString()}; })
            << QStringList{"Key concepts"} << QStringList();
        QTest::newRow("only the right Cornell column") << guide([](GuidedReadingTemplate& t) {
            t.cornellLeftColumn = QStringList();
            t.cornellRightColumn = QStringList{QStringLiteral("Note")};
        }) << QStringList{"Cornell notes"} << QStringList{"Notes"};
        QTest::newRow("everything, in the fixed order")
            << fullGuide() << kAllSections << QStringList{"Cues & questions", "Notes"};
    }
    void presence() {
        // The fetched variable shadows the helper `guide()` inside this slot.
        QFETCH(GuidedReadingTemplate, guide);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, cornellGroups);
        ReadingGuideContent content(guide, document(), {});
        QCOMPARE(content.sectionTitles(), sections);
        QCOMPARE(content.titleLabel()->text(), guide.chapterTitle);
        // Cornell group headers are found by their "cornellGroup" dynamic property and collected
        // in findChildren order, so the left column's header is expected first.
        QStringList groups;
        for (QLabel* label : content.findChildren<QLabel*>())
            if (label->property("cornellGroup").toBool())
                groups << label->text();
        QCOMPARE(groups, cornellGroups);
    }

    // Items are kept as given: the empty string and the duplicate markup string all appear, in
    // order, with one bullet mark each. The markup stays literal text because every label with
    // text uses Qt::PlainText.
    void listsShowEveryItemAsPlainText() {
        const QStringList items{QString(), QStringLiteral("<b>bold?</b>"), QStringLiteral("<b>bold?</b>")};
        ReadingGuideContent content(guide([&](GuidedReadingTemplate& t) { t.keyConcepts = items; }),
                                    document(), {});
        QCOMPARE(content.bullets(QStringLiteral("Key concepts")), items);
        const auto marks = content.section(QStringLiteral("Key concepts"))
                               ->findChildren<QLabel*>(QStringLiteral("bulletMark"));
        QCOMPARE(marks.size(), 3);
        // The bullet mark is U+2022, the bullet character.
        QCOMPARE(marks.first()->text(), QStringLiteral("\u2022"));
        for (QLabel* label : content.findChildren<QLabel*>())
            if (!label->text().isEmpty()) // symbols are pictures
                QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Only the summary and the connections text go through MarkdownText, in that order. The
    // exploration questions appear as plain bullets under the Connections title.
    void onlySummaryAndConnectionsAreMarkdown() {
        ReadingGuideContent content(fullGuide(), document(), {});
        const auto markdown = content.findChildren<MarkdownText*>();
        QCOMPARE(markdown.size(), 2);
        QCOMPARE(markdown.at(0)->markdown(), fullGuide().contentSummary.value());
        QCOMPARE(markdown.at(1)->markdown(), fullGuide().connections.value());
        QCOMPARE(content.bullets(QStringLiteral("Connections")),
                 QStringList{"What if the bilayer were rigid?"});
    }

    // The deck title is the document title wrapped in the Unicode first-strong-isolate and
    // pop-directional-isolate marks, followed by " · Vocabulary". A whitespace-only title falls
    // back to the document's file name.
    void vocabularyCardsCutTheDefinitionTheDeckKeepsIt_data() {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QString>("deckTitle");
        QTest::newRow("titled document")
            << std::optional<QString>("The Cell Membrane") << "\u2068The Cell Membrane\u2069 · Vocabulary";
        QTest::newRow("blank title: the file name")
            << std::optional<QString>(" \t ") << "\u2068cell-membrane.pdf\u2069 · Vocabulary";
    }
    void vocabularyCardsCutTheDefinitionTheDeckKeepsIt() {
        QFETCH(std::optional<QString>, title);
        QFETCH(QString, deckTitle);
        // The rig supplies the recorded haptics list that is checked after the click.
        Rig rig;
        std::optional<VocabFlashcardDeck> deck;
        const GuidedReadingTemplate t = fullGuide();
        // The callback receives the deck built when the study button is clicked and stores it for
        // the checks below.
        ReadingGuideContent content(t, document(QStringLiteral("c7"), title),
                                    [&](VocabFlashcardDeck d) { deck = std::move(d); });
        // Definition labels are picked out by the "vocabularyDefinition" property. The second
        // label shows the text cut before its "In context:" part.
        QStringList shown;
        for (QLabel* label : content.findChildren<QLabel*>())
            if (label->property("vocabularyDefinition").toBool())
                shown << label->text();
        QCOMPARE(shown, (QStringList{"Having both hydrophilic and hydrophobic regions.",
                                     "A channel protein that lets water cross quickly."}));
        QCOMPARE(content.studyButton()->text(), QStringLiteral("Study as flashcards"));
        QCOMPARE(content.studyButton()->accessibleDescription(),
                 QStringLiteral("Study this vocabulary as flippable flashcards."));

        // The click is synchronous: the deck has already been handed to the callback when click()
        // returns.
        content.studyButton()->click();
        QVERIFY(deck);
        QCOMPARE(deck->title, deckTitle);
        QCOMPARE(deck->cards.size(), 2);
        QCOMPARE(deck->cards.at(1).front, QStringLiteral("Aquaporin"));
        // The card's back keeps the uncut definition, the "In context:" sentence included.
        QCOMPARE(deck->cards.at(1).back, t.vocabulary->at(1).definition);
        QVERIFY(rig.haptics.contains(DesignKit::HapticFeedback::selection()));
    }

    // Empty and whitespace-only answers count as no answer, so the row gets no toggle button at
    // all (a null pointer).
    void questionRow_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("hasButton");
        QTest::newRow("no answer") << std::optional<QString>() << false;
        QTest::newRow("empty answer") << std::optional<QString>("") << false;
        QTest::newRow("blank answer") << std::optional<QString>(" \n ") << false;
        QTest::newRow("an answer") << std::optional<QString>("Because of their charge.") << true;
    }
    void questionRow() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, hasButton);
        QuestionRow row(question(QStringLiteral("Why can't ions cross?"), answer));
        // The row is given a real width and its preferred height, then shown, so that visibility
        // and geometry checks reflect a laid-out widget.
        row.resize(400, row.sizeHint().height());
        row.show();
        QCOMPARE(row.questionLabel()->text(), QStringLiteral("Why can't ions cross?"));
        QCOMPARE(row.hasExpectedAnswer(), hasButton);
        QCOMPARE(row.toggleButton() != nullptr, hasButton);
        if (!hasButton)
            return;
        QCOMPARE(row.toggleButton()->text(), QStringLiteral("Show answer"));
        QVERIFY(!row.answerLabel()->isVisible());
        row.toggleButton()->click();
        QVERIFY(row.showAnswer());
        // The reveal is awaited over event-loop turns rather than checked right after the click.
        QTRY_VERIFY_WITH_TIMEOUT(row.answerLabel()->isVisible(), 20000);
        QCOMPARE(row.answerLabel()->text(), *answer);
        QCOMPARE(row.toggleButton()->text(), QStringLiteral("Hide answer"));
        // Once laid out, the revealed answer sits above the toggle button.
        QTRY_VERIFY_WITH_TIMEOUT(
            row.answerLabel()->geometry().bottom() < row.toggleButton()->geometry().top(), 20000);
        row.toggleButton()->click();
        QCOMPARE(row.toggleButton()->text(), QStringLiteral("Show answer"));
    }

    // A row's text takes the height a selectable label's own document would, whatever it holds,
    // and paints its lines and a selection made through the label.
    void wrappedTextTakesASelectableLabelsHeight_data() {
        QTest::addColumn<QString>("text");
        // A long run of words with an emoji after each, which checks height measurement for
        // colour-emoji glyphs in wrapped text.
        QString emoji;
        for (int i = 0; i < 30; ++i)
            emoji += QStringLiteral("osmosis \U0001F9EA ");
        QTest::newRow("words") << QStringLiteral("The membrane lets water through by osmosis while its proteins carry the rest.");
        QTest::newRow("colour emoji") << emoji;
        QTest::newRow("paragraphs") << QStringLiteral("First line\nsecond line\n\nafter a blank one");
        // One word wider than the narrower tested widths, so wrapping must break inside the word.
        QTest::newRow("one long word") << QString(300, u'x') + QStringLiteral(" tail");
        // Mixes right-to-left letters and a right-to-left override mark into left-to-right text.
        QTest::newRow("right to left inside") << QStringLiteral("abc \u05d0\u05d1\u05d2 \u202Edef more text here");
        QTest::newRow("tabs and spaces") << QStringLiteral("tab\there and  double  spaces   ");
    }
    // The reference label is set up as a plain-text, word-wrapped, mouse-selectable QLabel with
    // the same 13.5-point font. WrappedText must report the same heightForWidth at each width,
    // from a very narrow 37 px up to 800 px.
    void wrappedTextTakesASelectableLabelsHeight() {
        QFETCH(QString, text);
        QFont font = QApplication::font();
        font.setPointSizeF(13.5);
        WrappedText ours(text, font);
        QLabel label;
        label.setTextFormat(Qt::PlainText);
        label.setFont(font);
        label.setWordWrap(true);
        label.setTextInteractionFlags(Qt::TextSelectableByMouse);
        label.setText(ours.text());
        for (const int width : {37, 120, 333, 517, 800})
            QCOMPARE(ours.heightForWidth(width), label.heightForWidth(width));

        ours.resize(333, ours.heightForWidth(333));
        const QImage plain = ours.grab().toImage();
        const QColor ink = ours.palette().color(ours.foregroundRole());
        // Scans every pixel by flat index: x = i % width and y = i / width. At least one pixel
        // must be exactly the foreground colour, which shows that the text was painted.
        QVERIFY(std::ranges::any_of(std::views::iota(0, plain.width() * plain.height()), [&](int i) {
            return plain.pixelColor(i % plain.width(), i / plain.width()) == ink;
        }));
        // Selects the whole text, from 0 to its length, through the label-style selection API.
        ours.setSelection(0, int(ours.text().size()));
        QCOMPARE(ours.selectedText().size(), ours.text().size());
        const QImage selected = ours.grab().toImage();
        // The grabbed widget is not in an active window, so the selection is painted with the
        // Inactive group's highlight. The corner pixel (2, 2) lies inside the selected first line.
        const QColor highlight = ours.palette().color(QPalette::Inactive, QPalette::Highlight);
        QVERIFY(selected.pixelColor(2, 2) == highlight);
    }

    // Two equal question values must still give two rows with separate reveal states: opening the
    // first leaves the last closed.
    void duplicateQuestionsKeepTheirOwnAnswers() {
        const GRComprehensionQuestion same = question(QStringLiteral("Same?"), QStringLiteral("Yes."));
        ReadingGuideContent content(guide([&](GuidedReadingTemplate& t) {
                                        t.comprehensionQuestions = QList{same, same};
                                    }),
                                    document(), {});
        const QList<QuestionRow*> rows = content.questionRows(QStringLiteral("Check your understanding"));
        QCOMPARE(rows.size(), 2);
        rows.first()->toggleButton()->click();
        QVERIFY(rows.first()->showAnswer());
        QVERIFY(!rows.last()->showAnswer());
    }

    void galleryOfAComprehensiveGuide() {
        Rig rig;
        // The JSON mirrors the server's snake_case keys. The second question has no
        // expected_answer, so its row has no toggle.
        QJsonObject full{
            {"template_id", "t1"},
            {"chapter_title", "Chapter 3 · The Cell Membrane"},
            {"book_title", "Campbell Biology (course reader)"},
            {"estimated_time", 35},
            {"learning_objectives", QJsonArray{"Describe the structure of the plasma membrane",
                                               "Compare passive and active transport"}},
            {"content_summary", "How the **phospholipid bilayer** and its proteins let a cell control "
                                "what enters and leaves, from simple *diffusion* to ATP-driven pumps."},
            {"key_concepts", QJsonArray{"Selective permeability", "Fluid mosaic model", "Tonicity"}},
            {"vocabulary",
             QJsonArray{QJsonObject{{"term", "Amphipathic"},
                                    {"definition", "Having both hydrophilic and hydrophobic regions."}},
                        QJsonObject{{"term", "Aquaporin"},
                                    {"definition", "A channel protein that lets water cross the "
                                                   "membrane quickly. In context: Kidney cells…"}}}},
            {"comprehension_questions",
             QJsonArray{QJsonObject{{"question", "Why can't ions cross the bilayer freely?"},
                                    {"expected_answer", "Their charge makes them insoluble in the "
                                                        "hydrophobic core."}},
                        QJsonObject{{"question", "Which piece of evidence convinced you most?"}}}},
            {"reading_tips", QJsonArray{"Sketch the bilayer before reading the transport section"}}};
        // The rig's backend answers the plan request for the default test document's course.
        rig.backend.on("GET", QStringLiteral("/api/guided-reading/c7/plan"),
                       Reply::json(planJson(QJsonArray{full})));
        // Renders the view at 860 px wide. The prepare callback waits for the plan, then opens the
        // first question's answer so the picture shows a revealed answer. The short wait lets
        // layout settle before the grab.
        const auto images = gallery::render(
            QStringLiteral("reading-guide"),
            [] {
                auto* view = new ReadingGuideView(SessionScope::make(), document());
                view->setMinimumHeight(1900);
                return view;
            },
            860,
            [](QWidget* w) {
                auto* view = static_cast<ReadingGuideView*>(w);
                QTest::qWaitFor([view] { return view->plan().has_value(); }, 20000);
                auto rows = view->findChildren<QuestionRow*>();
                if (!rows.isEmpty() && rows.first()->toggleButton())
                    rows.first()->toggleButton()->click();
                QTest::qWait(50);
            });
        QVERIFY(!images.first().isNull());

        // Re-registering the route replaces the answer with an empty list, so this picture shows
        // the empty state once loading ends.
        rig.backend.on("GET", QStringLiteral("/api/guided-reading/c7/plan"),
                       Reply::json(planJson(QJsonArray())));
        gallery::render(
            QStringLiteral("reading-guide-empty"),
            [] {
                auto* view = new ReadingGuideView(SessionScope::make(), document());
                view->setMinimumHeight(560);
                return view;
            },
            860,
            [](QWidget* w) {
                auto* view = static_cast<ReadingGuideView*>(w);
                QTest::qWaitFor([view] { return !view->isLoading(); }, 20000);
                QTest::qWait(50);
            });

        // Both replies are held back 3000 ms. Generation is requested inside the factory, so the
        // picture taken after a 50 ms wait catches the generating view.
        rig.backend.on("GET", QStringLiteral("/api/guided-reading/c7/plan"),
                       Reply{200, planJson(QJsonArray()), {}, 3000});
        rig.backend.on("POST", QStringLiteral("/api/guided-reading/c7/regenerate"),
                       Reply{200, planJson(QJsonArray()), {}, 3000});
        gallery::render(
            QStringLiteral("reading-guide-generating"),
            [] {
                auto* view = new ReadingGuideView(SessionScope::make(), document());
                view->setMinimumHeight(480);
                view->requestGeneration();
                return view;
            },
            860, [](QWidget*) { QTest::qWait(50); });
    }
};

QTEST_MAIN(TestReadingGuideContent)
#include "tst_readingguidecontent.moc"
