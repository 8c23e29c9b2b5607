// The reading-guide screen offscreen on the fake backend: what its first appearance asks for, the
// generating, loading, guide, empty and error regions, queued jobs and their time-out, style
// changes while a load runs, Retry after failures, the vocabulary sheet, and the notes screen's
// card that opens it, and a guide of thousands of items that builds only the rows near the view.
#include "ReadingGuideRig.h"

#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardSessionView.h"
#include "App/Flashcards/VocabFlashcardStudySheet.h"
#include "App/Reading/QuestionRow.h"
#include "App/Reading/ReadingGuideCard.h"
#include "App/Reading/ReadingGuideContent.h"
#include "App/Text/NotesSection.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/Sheet.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/VirtualRows.h"
#include "Platform/Clock.h"
#include "support/EventLoopTurns.h"

#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

using namespace NetworkKit;
using namespace guidetest;
using kvtest::Reply;
using Region = ReadingGuideView::Region;

namespace {
// Paths for the default test document, which belongs to course c7. kJob is the job that the queued
// replies name.
const QString kPlan = QStringLiteral("/api/guided-reading/c7/plan");
const QString kRegenerate = QStringLiteral("/api/guided-reading/c7/regenerate");
const QString kJob = QStringLiteral("/api/jobs/j1");

// Queries are compared as whole strings, so both parameters must appear in this order with these
// spellings.
QString query(ReadingTemplateType type) {
    return QStringLiteral("template_type=%1&document_id=d42").arg(ReadingTemplateTypes::rawValue(type));
}
} // namespace

// A fresh Rig per test, made in init and reset in cleanup, keeps routes, recorded requests and
// haptics from leaking between tests.
class TestReadingGuideView : public QObject {
    Q_OBJECT

    std::unique_ptr<Rig> rig;

    // Loading begins when the view first appears, so it is shown at once. The caller owns the view
    // through the unique_ptr.
    static std::unique_ptr<ReadingGuideView> shown(const DocumentItem& doc = document()) {
        auto view = std::make_unique<ReadingGuideView>(SessionScope::make(), doc);
        view->resize(820, 900);
        view->show();
        return view;
    }
    // Settled means both flags are down; a queued job keeps the loading flag up while it runs.
    static void settle(ReadingGuideView* view) { QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && !view->isGenerating(), 20000); }
    static QString chapterOf(const ReadingGuideView* view) {
        // Gives an empty string when there is no plan. value(0) also gives a default template,
        // with an empty title, when the plan has no templates.
        return view->plan() ? view->plan()->allTemplates().value(0).chapterTitle : QString();
    }
    // The backend answers with one long chapter of `count` comprehension questions.
    void serveGuideOfQuestions(int count) {
        // Every question carries an expected answer, so every row has a toggle button.
        QJsonArray questions;
        for (int i = 0; i < count; ++i)
            questions.append(
                QJsonObject{{"question", QStringLiteral("Question %1?").arg(i)},
                            {"expected_answer", QStringLiteral("Answer %1, in a sentence or two.").arg(i)}});
        QJsonObject guide = guideJson(QStringLiteral("t1"), QStringLiteral("Long chapter"));
        guide.insert(QStringLiteral("comprehension_questions"), questions);
        rig->backend.on("GET", kPlan, Reply::json(planJson(QJsonArray{guide})));
    }

private slots:
    void init() { rig = std::make_unique<Rig>(); }
    void cleanup() {
        rig.reset();
        // Setting an empty function hands the clock back from the fake time that the deadline test
        // installs.
        kv::Clock::setForTesting({});
    }

    // The course id picks the path: with course c7 the guide is asked for under the course, and
    // without one under the document id d42.
    void firstOpenAsksForTheComprehensiveGuide_data() {
        QTest::addColumn<std::optional<QString>>("courseId");
        QTest::addColumn<QString>("path");
        QTest::newRow("document of a course") << std::optional<QString>("c7") << kPlan;
        QTest::newRow("document without a course")
            << std::optional<QString>() << QStringLiteral("/api/guided-reading/d42/plan");
    }
    void firstOpenAsksForTheComprehensiveGuide() {
        QFETCH(std::optional<QString>, courseId);
        QFETCH(QString, path);
        // The reply is delayed 150 ms so that the loading region and its placeholder can be seen
        // before the answer lands.
        rig->backend.on("GET", path, Reply{200, planJson(QStringLiteral("Chapter 3")), {}, 150});
        auto view = shown(document(courseId));
        QCOMPARE(view->windowTitle(), QStringLiteral("Reading guide"));
        // The header shows the document's title, while the guide's chapter title appears in the
        // content.
        QCOMPARE(view->headerTitle()->text(), QStringLiteral("The Cell Membrane"));
        QCOMPARE(view->stylePicker()->accessibleName(), QStringLiteral("Reading guide style: Comprehensive"));
        QCOMPARE(view->region(), Region::loading);
        QVERIFY(view->loadingPlaceholder()->isVisible());
        settle(view.get());

        QCOMPARE(rig->backend.requests().size(), 1);
        const kvtest::RecordedRequest& request = rig->backend.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.query, query(ReadingTemplateType::comprehensive));
        QCOMPARE(view->region(), Region::guide);
        QVERIFY(view->guideView()->isVisible());
        QCOMPARE(view->loadedType(), ReadingTemplateType::comprehensive);
        QCOMPARE(view->contents().size(), 1);
        QCOMPARE(view->contents().first()->titleLabel()->text(), QStringLiteral("Chapter 3"));

        // Shown again with its plan: nothing is sent.
        view->hide();
        view->show();
        QTest::qWait(50);
        QCOMPARE(rig->backend.requests().size(), 1);
    }

    void emptyCourseIdCountsAsNoCourse() {
        // An empty course id is no course: the guide is asked for by the document's own id instead
        // of failing on an empty path segment.
        auto view = shown(document(QString()));
        settle(view.get());
        QVERIFY(!rig->backend.requests().isEmpty());
        const auto& sent = rig->backend.requests().first();
        // Accepts the document id in either the path or the query, without fixing which.
        QVERIFY((sent.path + u'?' + sent.query).contains(QStringLiteral("d42")));
        QVERIFY(!view->errorMessage() || !view->errorMessage()->contains(QStringLiteral("path segment")));
    }

    // An empty template list gives the empty region. Generation then POSTs an empty JSON object
    // with the same query that the GET used, and the fresh plan replaces the empty state.
    void emptyPlanOffersGenerationWhichPosts() {
        rig->backend.on("GET", kPlan, Reply::json(planJson(QJsonArray())));
        rig->backend.on("POST", kRegenerate, Reply{200, planJson(QStringLiteral("Fresh")), {}, 150});
        auto view = shown();
        settle(view.get());
        QCOMPARE(view->region(), Region::empty);
        QCOMPARE(view->emptyState()->title(), QStringLiteral("No reading guide yet"));
        QCOMPARE(view->emptyState()->message(),
                 QStringLiteral("Generate a comprehensive reading guide for this course — Cornell notes, key "
                                "concepts, vocabulary, and comprehension questions."));

        // Cleared so that only the haptic fired by the generation request is compared.
        rig->haptics.clear();
        view->requestGeneration();
        QCOMPARE(rig->haptics, QList{DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::light)});
        QCOMPARE(view->region(), Region::generating);
        QVERIFY(view->generatingView()->isVisible());
        QCOMPARE(view->generatingText()->text(), QStringLiteral("Building your comprehensive guide…"));
        settle(view.get());
        const auto posts = rig->backend.requestsTo(kRegenerate);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().method, QByteArray("POST"));
        QCOMPARE(posts.first().query, query(ReadingTemplateType::comprehensive));
        QCOMPARE(posts.first().body, QByteArray("{}"));
        QCOMPARE(view->region(), Region::guide);
        QCOMPARE(chapterOf(view.get()), QStringLiteral("Fresh"));
    }

    void queuedAnswerShowsTheGeneratingViewUntilTheGuide() {
        rig->backend.on("GET", kPlan, Reply::json(queued(QStringLiteral("j1"))));
        // The job is polled twice: the first reply says processing and is delayed 100 ms, and the
        // second completes with the plan.
        rig->backend.onSequence("GET", kJob,
                                {Reply{200, job("j1", "processing"), {}, 100},
                                 Reply::json(job("j1", "complete", planJson(QStringLiteral("Polled"))))});
        auto view = shown();
        QCOMPARE(view->region(), Region::loading);
        QTRY_COMPARE_WITH_TIMEOUT(view->region(), Region::generating, 20000);
        QVERIFY(view->isLoading()); // the load keeps its flag while the job runs
        settle(view.get());
        QCOMPARE(view->region(), Region::guide);
        QCOMPARE(chapterOf(view.get()), QStringLiteral("Polled"));
        QCOMPARE(rig->backend.requestsTo(kJob).size(), 2);
    }

    // Every failure ends in one message prefixed "Couldn't load the reading guide: ". An HTTP
    // error includes its status and body, a failed job is reported as 500 with the job's error
    // text, and a template without an id fails to decode.
    void failuresGiveOneMessage_data() {
        QTest::addColumn<Reply>("planReply");
        QTest::addColumn<QByteArray>("jobReply");
        QTest::addColumn<QString>("message");
        QTest::newRow("not found")
            << Reply::json(QByteArray(R"({"detail":"Not found"})"), 404) << QByteArray()
            << R"(Couldn't load the reading guide: Request failed (404). {"detail":"Not found"})";
        QTest::newRow("job failed")
            << Reply::json(queued(QStringLiteral("j1")))
            << job("j1", "failed", {}, QStringLiteral("The model is busy"))
            << "Couldn't load the reading guide: Request failed (500). The model is busy";
        QTest::newRow("template without id")
            << Reply::json(planJson(QJsonArray{QJsonObject{{"chapter_title", "No id"}}})) << QByteArray()
            << "Couldn't load the reading guide: Couldn't read the server response: ";
    }
    void failuresGiveOneMessage() {
        QFETCH(Reply, planReply);
        QFETCH(QByteArray, jobReply);
        QFETCH(QString, message);
        rig->backend.on("GET", kPlan, planReply);
        if (!jobReply.isEmpty())
            rig->backend.on("GET", kJob, Reply::json(jobReply));
        auto view = shown();
        settle(view.get());
        // Only the start is compared, so the decoder's own detail after the colon may vary. The
        // message is printed when the check fails.
        QVERIFY2(view->errorMessage() && view->errorMessage()->startsWith(message),
                 qPrintable(view->errorMessage().value_or(QStringLiteral("(none)"))));
        QCOMPARE(view->errorView()->message(), *view->errorMessage());
        QVERIFY(view->errorView()->retryButton());
        // On failure with no earlier plan the view shows no content region, only the error view
        // with its Retry button.
        QCOMPARE(view->region(), Region::nothing);
        QVERIFY(!view->plan());
    }

    void jobStillPendingAtTheDeadlineKeepsThePlan() {
        QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-13T10:00:00Z"), Qt::ISODate);
        kv::Clock::setForTesting([&now] { return now; });
        rig->backend.on("GET", kPlan, Reply::json(planJson(QStringLiteral("Held"))));
        rig->backend.on("POST", kRegenerate, Reply::json(queued(QStringLiteral("j1"))));
        // Each poll advances the fake clock 61 s, so the 240 s deadline passes on the fourth poll
        // without any real waiting. The job never leaves "processing".
        rig->backend.onHandler("GET", kJob, [&now](const kvtest::RecordedRequest&) {
            now = now.addSecs(61);
            return Reply::json(job("j1", "processing"));
        });
        auto view = shown();
        settle(view.get());
        // The guide "Held" is already loaded for the selected style when generation is requested.
        view->requestGeneration();
        QCOMPARE(view->region(), Region::generating);
        settle(view.get());
        QCOMPARE(
            *view->errorMessage(),
            QStringLiteral("Couldn't load the reading guide: Request failed (504). Generation job j1 did not "
                           "finish within 240s (last status: processing)"));
        QCOMPARE(rig->backend.requestsTo(kJob).size(), 4); // at 61, 122, 183 and 244 s
        // The guide held from before stays above the message.
        QCOMPARE(chapterOf(view.get()), QStringLiteral("Held"));
        QCOMPARE(view->region(), Region::guide);
        QVERIFY(view->guideView()->isVisible());
        QVERIFY(view->errorView()->isVisible());

        // Retry has nothing to do: the held plan is of the selected style.
        rig->backend.clearRequests();
        view->errorView()->retryButton()->click();
        QTest::qWait(50);
        QVERIFY(rig->backend.requests().isEmpty());
        QVERIFY(view->errorMessage().has_value());
    }

    // The first menu entry is the selected style and carries the check icon. Triggering it sends
    // no request and fires no haptic.
    void choosingTheSelectedStyleDoesNothing() {
        rig->backend.on("GET", kPlan, Reply::json(planJson(QStringLiteral("One"))));
        auto view = shown();
        settle(view.get());
        rig->haptics.clear();
        QAction* selected = view->styleMenu()->actions().first();
        QCOMPARE(selected->text(), QStringLiteral("Comprehensive"));
        QVERIFY(!selected->icon().isNull()); // the check mark
        selected->trigger();
        QTest::qWait(50);
        QCOMPARE(rig->backend.requests().size(), 1);
        QVERIFY(rig->haptics.isEmpty());
    }

    // The GET is delayed 250 ms so the load is still running when a new style is picked.
    void styleChosenWhileLoadingWaitsItsTurn() {
        rig->backend.on("GET", kPlan, Reply{200, planJson(QStringLiteral("Comprehensive one")), {}, 250});
        auto view = shown();
        QVERIFY(view->isLoading());
        const QList<QAction*> entries = view->styleMenu()->actions();
        // One menu entry per template type, in the order of allCases().
        QCOMPARE(entries.size(), 5);
        QCOMPARE(entries.at(1)->text(), QStringLiteral("Quick review"));
        // Picking a style mid-load updates the selection, the picker's accessible name, the check
        // icon and the haptic at once.
        entries.at(1)->trigger();
        QCOMPARE(view->selectedType(), ReadingTemplateType::quickReview);
        QCOMPARE(view->stylePicker()->accessibleName(), QStringLiteral("Reading guide style: Quick review"));
        QVERIFY(view->styleMenu()->actions().at(1)->icon().isNull() == false);
        QCOMPARE(rig->haptics, QList{DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::light)});
        settle(view.get());
        // After settling, still only the first request was sent, so the loaded type stays
        // comprehensive while the selected type is quick review.
        QCOMPARE(rig->backend.requests().size(), 1);
        QCOMPARE(view->loadedType(), ReadingTemplateType::comprehensive);
        QCOMPARE(chapterOf(view.get()), QStringLiteral("Comprehensive one"));
    }

    void failedStyleChangeKeepsTheOldGuideAndRetryLoadsTheNewStyle() {
        // Only requests for the quick_review style fail with 500 and body "boom"; the
        // comprehensive style always loads.
        rig->backend.onHandler("GET", kPlan, [](const kvtest::RecordedRequest& r) {
            if (r.query.contains(QStringLiteral("quick_review")))
                return Reply::json(QByteArray("boom"), 500);
            return Reply::json(planJson(QStringLiteral("Comprehensive one")));
        });
        auto view = shown();
        settle(view.get());
        view->selectType(ReadingTemplateType::quickReview);
        QCOMPARE(view->region(), Region::loading);
        settle(view.get());
        QCOMPARE(*view->errorMessage(),
                 QStringLiteral("Couldn't load the reading guide: Request failed (500). boom"));
        // The failed style change keeps the earlier guide on screen, with the error shown
        // alongside it.
        QCOMPARE(view->region(), Region::guide);
        QCOMPARE(chapterOf(view.get()), QStringLiteral("Comprehensive one"));

        rig->backend.on("GET", kPlan, Reply{200, planJson(QStringLiteral("Quick one")), {}, 100});
        // Retry clears the message and removes the error view at once, then loads the selected
        // style, not the loaded one.
        view->errorView()->retryButton()->click();
        QVERIFY(!view->errorMessage());
        QVERIFY(!view->errorView());
        settle(view.get());
        QCOMPARE(rig->backend.requests().last().query, query(ReadingTemplateType::quickReview));
        QCOMPARE(view->loadedType(), ReadingTemplateType::quickReview);
        QCOMPARE(chapterOf(view.get()), QStringLiteral("Quick one"));
    }

    // Hiding the view cancels the load started by its appearance without an error, and leaves no
    // plan. Showing it again starts a second request.
    void leavingCancelsTheAppearanceLoadButNotAButtonLoad() {
        rig->backend.on("GET", kPlan, Reply{200, planJson(QStringLiteral("Slow")), {}, 300});
        auto view = shown();
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend.requestsTo(kPlan).size(), 1, 20000);
        QVERIFY(view->isLoading());
        view->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        QVERIFY(!view->errorMessage()); // cancelled silently
        QVERIFY(!view->plan());
        view->show();
        settle(view.get());
        QCOMPARE(chapterOf(view.get()), QStringLiteral("Slow"));
        QCOMPARE(rig->backend.requestsTo(kPlan).size(), 2);

        // A generation outlives its screen and ends without touching it.
        rig->backend.on("POST", kRegenerate, Reply{200, planJson(QStringLiteral("Late")), {}, 150});
        view->requestGeneration();
        // The view is destroyed while the POST is in flight; the 300 ms wait lets the 150 ms reply
        // arrive after the view is gone.
        view.reset();
        QTRY_COMPARE_WITH_TIMEOUT(rig->backend.requestsTo(kRegenerate).size(), 1, 20000);
        QTest::qWait(300);
    }

    void studySheetExitClearsTheDeck() {
        QJsonObject guide = guideJson(QStringLiteral("t1"), QStringLiteral("Vocab"));
        guide.insert("vocabulary",
                     QJsonArray{QJsonObject{{"term", "Osmosis"}, {"definition", "Water moving."}}});
        rig->backend.on("GET", kPlan, Reply::json(planJson(QJsonArray{guide})));
        QWidget window;
        window.resize(900, 900);
        // The window owns the view, which needs a shown top-level window for the sheet to appear
        // in.
        auto* view = new ReadingGuideView(SessionScope::make(), document(), &window);
        window.show();
        settle(view);
        QPushButton* study = view->contents().first()->studyButton();
        QVERIFY(study);
        study->click();
        QVERIFY(view->vocabDeck());
        QCOMPARE(view->vocabDeck()->title, QStringLiteral("\u2068The Cell Membrane\u2069 · Vocabulary"));
        // QPointer becomes null when the sheet is deleted, which the last check waits for.
        QPointer<DesignKit::Sheet> sheet = view->vocabSheet();
        QVERIFY(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isVisible(), 20000);
        auto* content = qobject_cast<VocabFlashcardStudySheet*>(sheet->content());
        QVERIFY(content);
        QCOMPARE(content->deck().cards.size(), 1);
        // Leaving the study session clears the view's deck at once; the sheet is deleted
        // afterwards.
        content->session()->exitButton()->click();
        QVERIFY(!view->vocabDeck());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, 20000);
    }

    // A list of thousands builds only the rows near what the page shows, yet the page is as long
    // as the whole list, so the scroll bar moved to its end shows the list's last item; each row
    // stands at its own height, those never built measured all the same.
    void aLongListBuildsOnlyTheRowsNearTheView_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("rowName"); // the object name of one row's widget
        QTest::newRow("key concepts") << "key_concepts" << "Key concepts" << "bulletItem";
        QTest::newRow("vocabulary") << "vocabulary" << "Vocabulary" << "vocabularyCard";
        // Question rows have no object name to count by, so an empty name means counting
        // QuestionRow widgets instead.
        QTest::newRow("questions") << "comprehension_questions" << "Check your understanding" << "";
    }
    void aLongListBuildsOnlyTheRowsNearTheView() {
        QFETCH(QString, key);
        QFETCH(QString, section);
        QFETCH(QString, rowName);
        constexpr int kItems = 2000;
        // Turns enough for the rows to be placed and the page laid out after a change.
        constexpr int kPlacingTurns = 200;
        // Items of different lengths, so rows take different heights.
        const QString filler = QStringLiteral("a key idea of the chapter in a sentence ");
        QJsonArray items;
        for (int i = 0; i < kItems; ++i) {
            // i % 4 gives one to four filler repeats in a cycle, for example item 5 gets two, so
            // neighbouring rows wrap to different heights.
            const QString text = QStringLiteral("Item %1 ").arg(i) + filler.repeated(1 + i % 4);
            if (key == u"vocabulary")
                items.append(QJsonObject{{"term", QStringLiteral("Term %1").arg(i)}, {"definition", text}});
            else if (key == u"comprehension_questions")
                items.append(QJsonObject{{"question", text}, {"expected_answer", "Yes."}});
            else
                items.append(text);
        }
        QJsonObject guide = guideJson(QStringLiteral("t1"), QStringLiteral("Long chapter"));
        guide.insert(key, items);
        const QByteArray answer = planJson(QJsonArray{guide});
        rig->backend.on("GET", kPlan, Reply::json(answer));
        // The view sits in a NavigationStack, as it does in the app, and the stack owns it.
        DesignKit::NavigationStack stack(new ReadingGuideView(SessionScope::make(), document()));
        stack.resize(820, 900);
        stack.show();
        auto* view = qobject_cast<ReadingGuideView*>(stack.top());
        settle(view);
        QCOMPARE(view->region(), Region::guide);
        NotesSection* shownSection = view->contents().value(0)->section(section);
        QVERIFY(shownSection);
        auto* rows = shownSection->findChild<DesignKit::VirtualRows*>();
        QVERIFY(rows);
        QCOMPARE(rows->count(), kItems);
        // Counts the row widgets actually present under the section. This must equal builtCount(),
        // so no row widget exists outside the list's own record.
        const auto built = [&] {
            return rowName.isEmpty() ? int(shownSection->findChildren<QuestionRow*>().size())
                                     : int(shownSection->findChildren<QWidget*>(rowName).size());
        };
        // True only when every shown index has a built row whose height matches its heightForWidth
        // at the list's width. A list with nothing shown (firstShown() < 0) fails.
        const auto rowsStandAtTheirHeights = [&] {
            for (qsizetype i = rows->firstShown(); i <= rows->lastShown(); ++i) {
                QWidget* row = rows->builtRow(i);
                if (!row || row->height() != row->heightForWidth(rows->width()))
                    return false;
            }
            return rows->firstShown() >= 0;
        };
        // The rows far from the view are measured a row or more a turn of the event loop, however
        // slowly the machine runs the turns (a row measured more than once as the width settles).
        QVERIFY(kvtest::turnEventLoopUntil([&] { return rows->isMeasured(); }, 10 * kItems));
        // Right after measuring, at most three times the first batch of rows exists.
        QVERIFY2(rows->builtCount() <= 3 * DesignKit::VirtualRows::firstRows,
                 qPrintable(QString::number(rows->builtCount())));
        QCOMPARE(built(), int(rows->builtCount()));
        QVERIFY(kvtest::turnEventLoopUntil(rowsStandAtTheirHeights, kPlacingTurns));

        QScrollArea* area = view->findChild<QScrollArea*>();
        QVERIFY(area);
        QScrollBar* bar = area->verticalScrollBar();
        // The list's bottom edge in the coordinates of the scroll area's page widget.
        const auto listEnd = [&] { return rows->mapTo(area->widget(), QPoint(0, rows->height())).y(); };
        // The list has taken the size of its measured rows and the page's range has caught up.
        QVERIFY(kvtest::turnEventLoopUntil(
            [&] {
                return rows->height() == rows->heightForWidth(rows->width()) &&
                       bar->maximum() + area->viewport()->height() >= listEnd();
            },
            kPlacingTurns));
        // The bar at its maximum must bring the list's last item fully inside the viewport.
        bar->setValue(bar->maximum());
        QWidget* last = rows->builtRow(kItems - 1);
        QVERIFY(last);
        QVERIFY(last->isVisible());
        QVERIFY(area->viewport()->rect().contains(
            QRect(last->mapTo(area->viewport(), QPoint(0, 0)), last->size())));
        QVERIFY(kvtest::turnEventLoopUntil(rowsStandAtTheirHeights, kPlacingTurns));
        // After the jump the bound doubles, since rows near the top may remain built beside the
        // new batch at the end.
        QVERIFY2(rows->builtCount() <= 6 * DesignKit::VirtualRows::firstRows,
                 qPrintable(QString::number(rows->builtCount())));
        QCOMPARE(built(), int(rows->builtCount()));
    }

    // A question keeps its revealed answer while it is scrolled far away and back, and the rows
    // below it make room for the answer.
    void aQuestionKeepsItsAnswerWhenScrolledAway() {
        // Each of the 400 questions has an answer, so each row has a toggle button.
        serveGuideOfQuestions(400);
        DesignKit::NavigationStack stack(new ReadingGuideView(SessionScope::make(), document()));
        stack.resize(820, 900);
        stack.show();
        auto* view = qobject_cast<ReadingGuideView*>(stack.top());
        settle(view);
        auto* rows = view->contents()
                         .value(0)
                         ->section(QStringLiteral("Check your understanding"))
                         ->findChild<DesignKit::VirtualRows*>();
        QVERIFY(rows);
        // Waits until the rows are measured and more than one row is shown.
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured() && rows->lastShown() > 0, 20000);
        auto* first = qobject_cast<QuestionRow*>(rows->builtRow(0));
        QVERIFY(first && first->toggleButton());
        const int closed = first->height();
        first->toggleButton()->click();
        QVERIFY(first->showAnswer());
        QTRY_VERIFY(first->height() > closed);
        // QRect::bottom() is inclusive, so the next row starts one pixel below it plus the small
        // spacing between rows.
        QTRY_COMPARE(rows->builtRow(1)->y(), first->geometry().bottom() + 1 + int(DesignKit::Spacing::sm));

        QScrollBar* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTRY_VERIFY(rows->builtRow(399) && rows->builtRow(399)->isVisible());
        // The opened first row is still built after the jump to the end but is no longer visible.
        QVERIFY(!first->isVisible());
        // Tab goes from question to question, whatever the order the rows were built in: the
        // ones just above those at the end are built after them.
        QTRY_VERIFY(rows->builtRow(rows->firstShown()));
        // The first shown index after the jump to the end; the row just above it is not built yet.
        const qsizetype endBatch = rows->firstShown();
        QVERIFY(!rows->builtRow(endBatch - 1));
        // Scrolling up two viewport heights brings that row into range, so it is built after the
        // end batch.
        bar->setValue(bar->value() - 2 * view->findChild<QScrollArea*>()->viewport()->height());
        QTRY_VERIFY(rows->builtRow(endBatch - 1));
        // Walks the focus chain from a widget and skips widgets that take no Tab focus. It stops
        // if the chain comes back to the start.
        const auto nextTabStop = [](QWidget* from) {
            QWidget* w = from->nextInFocusChain();
            while (w != from && !(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            return w;
        };
        const auto toggleOf = [&](qsizetype i) {
            return qobject_cast<QuestionRow*>(rows->builtRow(i))->toggleButton();
        };
        QCOMPARE(nextTabStop(toggleOf(endBatch - 1)), toggleOf(endBatch));
        QCOMPARE(nextTabStop(toggleOf(398)), toggleOf(399));
        // Scrolling back finds the same row object, still open, at the height it reports for the
        // list's width.
        bar->setValue(0);
        QCOMPARE(rows->builtRow(0), first);
        QVERIFY(first->isVisible());
        QVERIFY(first->showAnswer());
        QCOMPARE(first->height(), first->heightForWidth(rows->width()));
    }

    // "Show answer" on a question in the middle of a long guide, the view scrolled far from it (the
    // row stays, for the focus in it), then Escape: the guide goes back and is deleted while that row
    // holds the focus, and nothing of the half-destroyed list runs (the sanitizers would stop here).
    void escapeAfterShowAnswerAndScrollingAwayGoesBack() {
        serveGuideOfQuestions(400);
        // The stack starts with a plain root page, and the guide is pushed on top so Escape has a
        // page to go back to.
        auto* root = new QWidget;
        DesignKit::NavigationStack stack(root);
        stack.resize(820, 900);
        stack.show();
        // The window must be active for key clicks to reach the focused button.
        QVERIFY(QTest::qWaitForWindowActive(&stack));
        // QPointer lets the end of the test observe that the view was deleted.
        QPointer<ReadingGuideView> view = new ReadingGuideView(SessionScope::make(), document());
        stack.push(view);
        settle(view);
        auto* rows = view->contents()
                         .value(0)
                         ->section(QStringLiteral("Check your understanding"))
                         ->findChild<DesignKit::VirtualRows*>();
        QVERIFY(rows);
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured() && rows->lastShown() > 0, 20000);
        QScrollBar* bar = view->findChild<QScrollArea*>()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolls to the middle of the list; the row after the first shown one is fully built
        // there.
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(rows->firstShown() > 0 && rows->builtRow(rows->firstShown() + 1));
        auto* middle = qobject_cast<QuestionRow*>(rows->builtRow(rows->firstShown() + 1));
        QVERIFY(middle && middle->toggleButton());
        QCOMPARE(middle->toggleButton()->text(), QStringLiteral("Show answer"));
        middle->toggleButton()->setFocus(Qt::TabFocusReason);
        // Space activates the focused button, which opens the answer while keeping the focus on
        // the button.
        QTest::keyClick(middle->toggleButton(), Qt::Key_Space);
        QVERIFY(middle->showAnswer());
        QVERIFY(middle->toggleButton()->hasFocus());

        // Jumping to the end would release the middle row, but it stays visible because it holds
        // the focus.
        bar->setValue(bar->maximum());
        QTRY_VERIFY(rows->builtRow(399) && rows->builtRow(399)->isVisible());
        QVERIFY(middle->isVisible()); // kept for the focus
        QVERIFY(middle->toggleButton()->hasFocus());

        // Escape on the stack pops the guide, which is then deleted while its row still holds the
        // focus.
        QTest::keyClick(&stack, Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(stack.depth(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view, 20000);
        QCOMPARE(stack.top(), root);
    }

    // The card is a child of the root page. Return while it has the focus and a left click both
    // push a guide view for the same document.
    void notesCardPushesTheGuide() {
        rig->backend.on("GET", kPlan, Reply::json(planJson(QStringLiteral("Pushed"))));
        auto* root = new QWidget;
        auto* card = new ReadingGuideCard(SessionScope::make(), document(), root);
        DesignKit::NavigationStack stack(root);
        stack.resize(820, 700);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        QCOMPARE(card->accessibleName(), QStringLiteral("Reading guide"));

        // Without the focus the Return key would not reach the card.
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(stack.depth(), 2, 20000);
        auto* guide = qobject_cast<ReadingGuideView*>(stack.top());
        QVERIFY(guide);
        QCOMPARE(guide->document().id, QStringLiteral("d42"));
        QCOMPARE(stack.titleLabel()->text(), QStringLiteral("Reading guide"));
        settle(guide);
        QCOMPARE(chapterOf(guide), QStringLiteral("Pushed"));

        // After popping, the card must still push again on a click.
        stack.pop();
        QTRY_COMPARE_WITH_TIMEOUT(stack.depth(), 1, 20000);
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(stack.depth(), 2, 20000);
    }
};

QTEST_MAIN(TestReadingGuideView)
#include "tst_readingguideview.moc"
