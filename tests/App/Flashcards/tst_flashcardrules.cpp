// The pure rules of the Cards section: side names, the example-sentence cut, enrichment lookup,
// the vocabulary build outcome texts, course labels and deck modes, and unsaved vocabulary decks.
#include "App/Flashcards/FlashcardSessionView.h"
#include "App/Flashcards/FlashcardSetupView.h"
#include "App/Flashcards/VocabFlashcardDeck.h"
#include "NetworkKit/APIError.h"

#include <QtTest>

using NetworkKit::Flashcard;
using NetworkKit::SynonymItem;
using NetworkKit::VocabularyTerm;

class FlashcardRulesTest : public QObject {
    Q_OBJECT

    static QList<FriendlyError> results() {
        // The order of this list is part of vocabularyGenerationMessage_data: its "result" column
        // is an index into it, so 0 is no detail, 1 signed out, 2 not found, 3 rate limited and 4
        // a plain text message. Reordering or inserting an entry shifts every row's expected text.
        return {FriendlyError::noDetail(), FriendlyError::signedOut(), FriendlyError::notFound(),
                FriendlyError::rateLimited(),
                FriendlyError::message(QStringLiteral("the server returned 502"))};
    }

private slots:
    void sideLabel_data() {
        QTest::addColumn<bool>("promptWithBack");
        QTest::addColumn<bool>("showBack");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expected");
        // Each tuple is an id, then the label expected when the back shows, then the label
        // expected when the front shows. Only the exact lowercase "vocab_" prefix gets Definition
        // and Term; "Vocab_x" gets the same labels as the plain card "c1".
        const QList<std::tuple<QString, QString, QString>> ids = {{"vocab_x", "Definition", "Term"},
                                                                  {"Vocab_x", "Answer", "Question"},
                                                                  {"c1", "Answer", "Question"}};
        // Every id is tried under all four combinations of side order and turning, so the table
        // has 2 × 2 × 3 = 12 rows.
        for (bool prompt : {true, false})
            for (bool turned : {false, true})
                for (const auto& [id, back, front] : ids) {
                    // The back shows when the two flags differ. For example, prompt=1 turned=0
                    // shows the back, so "vocab_x" expects "Definition", while prompt=1 turned=1
                    // has turned back to the front and expects "Term".
                    const bool showingBack = prompt != turned;
                    QTest::addRow("prompt=%d turned=%d %s", prompt, turned, qPrintable(id))
                        << prompt << turned << id << (showingBack ? back : front);
                }
    }
    void sideLabel() {
        QFETCH(bool, promptWithBack);
        QFETCH(bool, showBack);
        QFETCH(QString, id);
        QFETCH(QString, expected);
        Flashcard c;
        c.id = id;
        // The label goes through isShowingBack rather than taking showBack directly, so these rows
        // check both functions at once against the XOR computed in the data.
        QCOMPARE(::sideLabel(&c, ::isShowingBack(promptWithBack, showBack)), expected);
    }

    void sideLabelWithoutCard() {
        // With no card there is no id to test, so the labels are always the plain Answer and
        // Question pair.
        QCOMPARE(::sideLabel(nullptr, true), QStringLiteral("Answer"));
        QCOMPARE(::sideLabel(nullptr, false), QStringLiteral("Question"));
    }

    void textBeforeInContext_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // The marker is found in any letter case and the text is cut at its first occurrence. The
        // kept part is trimmed when a marker was found, as " Cell division\n…" gives "Cell
        // division", but left untouched when there is none. "In context" without the colon is not
        // a marker.
        QTest::newRow("marker first, other case") << "In Context: x"
                                                  << "";
        QTest::newRow("two markers") << " Cell division\nin context: one IN CONTEXT: two"
                                     << "Cell division";
        QTest::newRow("no marker keeps spaces") << "  Cell division  "
                                                << "  Cell division  ";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("colon needed") << "In context of cells"
                                      << "In context of cells";
    }
    void textBeforeInContext() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(NetworkKit::textBeforeInContext(text), expected);
    }

    void reviewBodyUsesTheSameCut() {
        Flashcard c;
        c.id = QStringLiteral("c1");
        c.front = QStringLiteral("Mitosis");
        c.back = QStringLiteral("Cell division In context: the cell splits");
        // The review body uses the same cut as the card view: quality 2 and a back of "Cell
        // division In context: …" send "Cell division". A card with no hint sends no hint member.
        const auto body = NetworkKit::FlashcardReviewRequest::forCard(c, 2);
        QCOMPARE(body.back, std::optional<QString>(QStringLiteral("Cell division")));
        QCOMPARE(body.hint, std::nullopt);
    }

    void enrichment() {
        Flashcard c;
        c.front = QStringLiteral("Mitosis");
        c.synonyms = QList<SynonymItem>{{QStringLiteral("cell division"), {}, {}, {}}};
        c.antonyms = QStringList{QStringLiteral("fusion")};
        c.usageNote = QStringLiteral("Card note");
        // Nothing generated: the card's own values.
        FlashcardEnrichment own = ::enrichment(c, {});
        QCOMPARE(own.synonyms.size(), 1);
        QCOMPARE(own.antonyms, QStringList{QStringLiteral("fusion")});
        QCOMPARE(own.usageNote, QStringLiteral("Card note"));
        QVERIFY(own.hasContent());

        // A found term's empty list wins over the card's; its absent values fall back.
        VocabularyTerm found;
        found.term = QStringLiteral("Mitosis");
        found.synonyms = QList<SynonymItem>{};
        found.relatedTerms = QStringList{QStringLiteral("Meiosis")};
        // The map is keyed by the card's front. Here the found term has an explicitly empty
        // synonym list, which replaces the card's one synonym. Antonyms and the usage note were
        // never set on it, so they fall back to the card's values.
        FlashcardEnrichment mixed = ::enrichment(c, {{QStringLiteral("Mitosis"), found}});
        QVERIFY(mixed.synonyms.isEmpty());
        QCOMPARE(mixed.antonyms, QStringList{QStringLiteral("fusion")});
        QCOMPARE(mixed.relatedTerms, QStringList{QStringLiteral("Meiosis")});
        QCOMPARE(mixed.usageNote, QStringLiteral("Card note"));

        // The key must match exactly: "mitosis" is not "Mitosis".
        found.term = QStringLiteral("mitosis");
        // The lookup is case-sensitive: with the only key "mitosis", the card's front "Mitosis"
        // finds nothing, so the card's one synonym stays and no related terms appear.
        FlashcardEnrichment other = ::enrichment(c, {{QStringLiteral("mitosis"), found}});
        QCOMPARE(other.synonyms.size(), 1);
        QVERIFY(other.relatedTerms.isEmpty());

        Flashcard bare;
        bare.front = QStringLiteral("Mitosis");
        // A card that sets only its front has no enrichment content to show.
        QVERIFY(!::enrichment(bare, {}).hasContent());
    }

    void vocabularyGenerationMessage_data() {
        QTest::addColumn<int>("result"); // a row of results()
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("expected");
        // The subject string is put into the sentence as given, so the same error reads
        // differently for "flashcards or vocabulary" and for "vocabulary".
        QTest::newRow("no text")
            << 0 << "flashcards or vocabulary"
            << "No flashcards or vocabulary for this course yet. We've started preparing it — "
               "check back in a minute.";
        QTest::newRow("signed out") << 1 << "vocabulary"
                                    << "Sign in to generate vocabulary for this course.";
        QTest::newRow("not found")
            << 2 << "vocabulary"
            << "We couldn't find this course on the server. Try reopening it from Library in the "
               "sidebar.";
        QTest::newRow("rate limited")
            << 3 << "vocabulary"
            << "We're already preparing a lot of content for you. Try again in a few "
               "minutes.";
        QTest::newRow("text") << 4 << "vocabulary"
                              << "Couldn't start vocabulary generation: the server returned 502.";
    }
    void vocabularyGenerationMessage() {
        QFETCH(int, result);
        QFETCH(QString, subject);
        QFETCH(QString, expected);
        // results().at picks the error for this row. An index past 4 would fail at() instead of
        // failing the comparison.
        QCOMPARE(::vocabularyGenerationMessage(results().at(result), subject), expected);
    }

    void generationMessageKeepsOneFullStop() {
        // A 500 whose detail already ends in a full stop gets no second one.
        const auto error = std::make_exception_ptr(
            NetworkKit::APIError::server(500, QStringLiteral(R"({"detail":"Server busy."})")));
        // The server's JSON detail "Server busy." is drawn out of the 500 error. Because it
        // already ends in a full stop, the message ends with that one stop and no second is added.
        QCOMPARE(::vocabularyGenerationMessage(friendlyErrorMessage(error), QStringLiteral("vocabulary")),
                 QStringLiteral("Couldn't start vocabulary generation: Server busy."));
    }

    void courseLabelsAndDeckModes() {
        // Both summaries leave their third member unset; only the name matters for the label.
        NetworkKit::CourseSummary named{QStringLiteral("c1"), QStringLiteral("BIO 101"), std::nullopt};
        NetworkKit::CourseSummary unnamed{QStringLiteral("c2"), QString(), std::nullopt};
        QCOMPARE(courseLabel(named), QStringLiteral("BIO 101"));
        // An empty name shows as "Untitled course" in the label and in every title built from it.
        QCOMPARE(courseLabel(unnamed), QStringLiteral("Untitled course"));
        using Mode = FlashcardSetupView::DeckMode;
        // The vocabulary title wraps the course label in Unicode isolate marks (U+2068 … U+2069),
        // so a right-to-left course name cannot reorder the " · Vocabulary" suffix.
        QCOMPARE(FlashcardSetupView::deckTitle(Mode::vocabulary, unnamed),
                 QStringLiteral("\u2068Untitled course\u2069 · Vocabulary"));
        QCOMPARE(FlashcardSetupView::deckTitle(Mode::byCourse, unnamed), QStringLiteral("Untitled course"));
        // The due-first mode needs no course and always titles itself "Due cards".
        QCOMPARE(FlashcardSetupView::deckTitle(Mode::dueFirst, std::nullopt), QStringLiteral("Due cards"));
        // Every mode must survive a round trip through its stored raw string. An unknown string
        // such as "due soon" yields nullopt rather than a default mode.
        for (Mode mode : FlashcardSetupView::allDeckModes)
            QCOMPARE(FlashcardSetupView::deckModeFromRaw(FlashcardSetupView::rawValue(mode)),
                     std::optional(mode));
        QCOMPARE(FlashcardSetupView::deckModeFromRaw(QStringLiteral("due soon")), std::nullopt);
    }

    void vocabDeck() {
        // Four input pairs check the import rules. The front "\n Cell \t" is trimmed to "Cell"
        // while its back keeps its spaces. A front of only whitespace drops its pair. An empty
        // back is kept. The second "Cell" is kept as a separate card.
        const VocabFlashcardDeck deck(QStringLiteral("Cells · Key terms"),
                                      {{QStringLiteral("\n Cell \t"), QStringLiteral("  The unit of life ")},
                                       {QStringLiteral(" \n "), QStringLiteral("skipped")},
                                       {QStringLiteral("Osmosis"), QString()},
                                       {QStringLiteral("Cell"), QStringLiteral("second")}});
        QCOMPARE(deck.title, QStringLiteral("Cells · Key terms"));
        QCOMPARE(deck.cards.size(), 3);
        // The id is "vocab_" plus the trimmed front, which is also what makes sideLabel use
        // Definition and Term for these cards.
        QCOMPARE(deck.cards[0].id, QStringLiteral("vocab_Cell"));
        QCOMPARE(deck.cards[0].front, QStringLiteral("Cell"));
        QCOMPARE(deck.cards[0].back, QStringLiteral("  The unit of life "));
        QCOMPARE(deck.cards[0].courseId, std::nullopt);
        QCOMPARE(deck.cards[1].back, QString());
        // Duplicates keep their order and share the id.
        QCOMPARE(deck.cards[2].id, QStringLiteral("vocab_Cell"));
        QCOMPARE(deck.cards[2].back, QStringLiteral("second"));
        // Every deck is a different deck.
        const VocabFlashcardDeck again(QStringLiteral("Cells · Key terms"),
                                       {{QStringLiteral("Cell"), QString()}});
        // Two decks with the same title still get different ids, so a deck cannot be mistaken for
        // an earlier one of the same name.
        QVERIFY(deck.id != again.id);
        QVERIFY(VocabFlashcardDeck(QStringLiteral("Empty"), {}).cards.isEmpty());
    }
};

// QTEST_MAIN builds the application object and runs each private slot in order, with every _data
// slot feeding the slot of the same name.
QTEST_MAIN(FlashcardRulesTest)
#include "tst_flashcardrules.moc"
