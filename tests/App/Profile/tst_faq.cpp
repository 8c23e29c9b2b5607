// The FAQ: the strict resource format, the search filter, and what the screen shows for a failed
// load, no matches, a search and a cleared search.
#include "App/Profile/FAQContent.h"
#include "App/Profile/FAQView.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/SearchField.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Two categories holding three questions in all. The title "Quiz Basics" lets a search test that
// category titles are not searched. The answer "come back   any time" has three inner spaces,
// which the inner-space filter rows rely on.
QList<FAQCategory> sample() {
    return {
        {QStringLiteral("study"),
         QStringLiteral("Quiz Basics"),
         {{QStringLiteral("a1"), QStringLiteral("How long is a Quiz?"),
           QStringLiteral("Ten questions by default.")},
          {QStringLiteral("a2"), QStringLiteral("Can I pause?"),
           QStringLiteral("Yes, come back   any time.")}}},
        {QStringLiteral("account"),
         QStringLiteral("Account"),
         {{QStringLiteral("b1"), QStringLiteral("How do I sign out?"),
           QStringLiteral("Use Sign Out in Settings.")}}},
    };
}

// Flattens categories to "categoryId:item,item" strings, so one comparison checks which items
// survived and in what order; sample() gives {"study:a1,a2", "account:b1"}. A category with no
// items would show as "id:".
QStringList ids(const QList<FAQCategory>& categories) {
    QStringList out;
    for (const FAQCategory& c : categories) {
        QStringList items;
        for (const FAQItem& i : c.items)
            items << i.id;
        out << c.id + u':' + items.join(u',');
    }
    return out;
}

} // namespace

class FAQTest : public QObject {
    Q_OBJECT

private slots:
    // Fusion is set once, before any widget exists, so every test lays out and renders with the
    // same style whatever platform it runs on.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    // An empty expected list means the whole input is rejected, not only the bad part. In "an item
    // without its answer", item i is complete, yet one incomplete sibling discards everything.
    void decodesOnlyTheExactFormat_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("expected");
        // Keys the format does not use (version, icon, tags) are tolerated rather than failing the
        // decode.
        QTest::newRow("well formed, extra keys ignored")
            << QByteArray(R"({"version":2,"categories":[{"id":"c","title":"T","icon":"x",
                           "items":[{"id":"i","q":"Q?","a":"A.","tags":[]}]}]})")
            << QStringList{QStringLiteral("c:i")};
        QTest::newRow("an item without its answer")
            << QByteArray(
                   R"({"categories":[{"id":"c","title":"T","items":[{"id":"i","q":"Q?","a":"A."},{"id":"j","q":"Q2?"}]}]})")
            << QStringList{};
        QTest::newRow("a null title")
            << QByteArray(R"({"categories":[{"id":"c","title":null,"items":[]}]})") << QStringList{};
        // A well-formed but empty category list decodes to nothing, the same result as broken
        // input.
        QTest::newRow("no categories") << QByteArray(R"({"categories":[]})") << QStringList{};
        QTest::newRow("a number for a question")
            << QByteArray(R"({"categories":[{"id":"c","title":"T","items":[{"id":"i","q":1,"a":"A"}]}]})")
            << QStringList{};
        QTest::newRow("not JSON") << QByteArray("{categories") << QStringList{};
    }
    void decodesOnlyTheExactFormat() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        QCOMPARE(ids(FAQResource::decode(json)), expected);
        // The screen made from what was read: a failed or empty read is the load failure.
        FAQView view(FAQResource::decode(json));
        // The view shows "error" exactly when decoding produced nothing, so decode's strictness
        // and the load-failure screen stay tied together.
        QCOMPARE(view.contentKind() == QStringLiteral("error"), expected.isEmpty());
    }

    // With no argument, read() takes the bundled file. A path that does not exist yields an empty
    // list rather than an exception or a partial result.
    void theBundledFAQReadsAndAMissingFileReadsEmpty() {
        const QList<FAQCategory> bundled = FAQResource::read();
        QVERIFY(bundled.size() >= 3);
        for (const FAQCategory& c : bundled)
            QVERIFY(!c.items.isEmpty());
        QVERIFY(FAQResource::read(QStringLiteral("/nonexistent/faq.json")).isEmpty());
    }

    // The "searching" column tracks isSearching(): input that is only whitespace is not a search
    // and keeps every item.
    void filterKeepsMatchingQuestionsInOrder_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("searching");
        const QStringList all{QStringLiteral("study:a1,a2"), QStringLiteral("account:b1")};
        QTest::newRow("empty") << QString() << all << false;
        QTest::newRow("spaces and line breaks only") << QStringLiteral("  \n\t ") << all << false;
        // "basics" appears only in the category title "Quiz Basics", so nothing matches while the
        // input still counts as a search.
        QTest::newRow("a category title only") << QStringLiteral("basics") << QStringList{} << true;
        QTest::newRow("case-insensitive, in the question")
            << QStringLiteral("quiz") << QStringList{"study:a1"} << true;
        // Outer spaces are trimmed, and "settings" matches "Settings" in b1's answer.
        QTest::newRow("in an answer, trimmed")
            << QStringLiteral("  settings ") << QStringList{"account:b1"} << true;
        // "how" matches a1 and b1. Each category keeps only its matching items, a2 is dropped, and
        // category order is kept.
        QTest::newRow("across categories")
            << QStringLiteral("how") << QStringList{"study:a1", "account:b1"} << true;
        // Inner whitespace is not collapsed: "back   any" matches a2 literally, while the
        // single-spaced "back any" below matches nothing.
        QTest::newRow("inner spaces as typed")
            << QStringLiteral("back   any") << QStringList{"study:a2"} << true;
        QTest::newRow("inner spaces differ") << QStringLiteral("back any") << QStringList{} << true;
    }
    void filterKeepsMatchingQuestionsInOrder() {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QFETCH(bool, searching);
        // filter() and isSearching() are static, so they are checked on plain data with no widget
        // involved.
        QCOMPARE(ids(FAQView::filter(sample(), search)), expected);
        QCOMPARE(FAQView::isSearching(search), searching);
    }

    void screenShowsClosedRowsExpandedMatchesAndNoMatches() {
        FAQView view(sample());
        // The view is shown so that isVisible() on the answer label means something; a widget that
        // was never shown always reports invisible.
        view.resize(700, 600);
        view.show();
        QCOMPARE(view.windowTitle(), QStringLiteral("FAQ"));
        QCOMPARE(view.searchField()->placeholderText(), QStringLiteral("Search questions"));
        QCOMPARE(view.contentKind(), QStringLiteral("disclosure"));
        // One row per question across both categories: 2 + 1 = 3.
        QCOMPARE(view.questionRows().size(), 3);
        for (QWidget* row : view.questionRows())
            QVERIFY(!FAQView::isOpen(row));

        // Opening one row shows its answer.
        QWidget* first = view.questionRows().first();
        // Each row's toggle is a QToolButton named "question", and clicking it opens that row.
        first->findChild<QToolButton*>(QStringLiteral("question"))->click();
        QVERIFY(FAQView::isOpen(first));
        QVERIFY(first->findChild<QLabel*>(QStringLiteral("answer"))->isVisible());

        // Spaces are not a search: the list and what was opened stay.
        QTest::keyClicks(view.searchField(), QStringLiteral("  "));
        // Whitespace typed into the field is not a search, so the disclosure list and a1's open
        // state survive.
        QCOMPARE(view.contentKind(), QStringLiteral("disclosure"));
        QVERIFY(FAQView::isOpen(view.questionRows().first()));

        // Matching ignores case, so "QUIZ" keeps only a1. In the "expanded" mode matching rows are
        // shown already open.
        view.searchField()->setText(QStringLiteral("QUIZ"));
        QCOMPARE(view.contentKind(), QStringLiteral("expanded"));
        QCOMPARE(view.questionRows().size(), 1);
        QVERIFY(FAQView::isOpen(view.questionRows().first()));

        view.searchField()->setText(QStringLiteral("zebra"));
        // No row matches, so the empty state replaces the list.
        QCOMPARE(view.contentKind(), QStringLiteral("noMatches"));
        auto* empty = view.findChild<DesignKit::EmptyStateView*>();
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("No matches"));
        QCOMPARE(empty->message(),
                 QStringLiteral("Try a different word, or email support@kestrovanthel.app and we'll help."));

        // Clearing the search brings back every row, all closed.
        view.searchField()->clear();
        // Leaving search rebuilds every row closed, including a1, which was open before the search
        // began.
        QCOMPARE(view.contentKind(), QStringLiteral("disclosure"));
        QCOMPARE(view.questionRows().size(), 3);
        for (QWidget* row : view.questionRows())
            QVERIFY(!FAQView::isOpen(row));
    }

    void anEmptyFAQShowsTheLoadFailure() {
        FAQView view({});
        view.show();
        // An empty FAQ is treated as a load failure, not as "no questions".
        QCOMPARE(view.contentKind(), QStringLiteral("error"));
        auto* error = view.findChild<DesignKit::InlineErrorView*>();
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("We couldn't load the FAQ right now. Please reach out to "
                                                  "support@kestrovanthel.app and we'll help."));
        // This failure offers no retry button.
        QVERIFY(!error->retryButton());
        view.searchField()->setText(QStringLiteral("quiz"));
        // Typing a search cannot move the screen out of the error state.
        QCOMPARE(view.contentKind(), QStringLiteral("error"));
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need.
QTEST_MAIN(FAQTest)
#include "tst_faq.moc"
