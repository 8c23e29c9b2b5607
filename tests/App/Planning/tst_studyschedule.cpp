// The study schedule screen against the fake backend: progress, a failed first load and its
// retry, a failed refresh that keeps the list, the empty state, the header band and the rows; a
// schedule of thousands of events built only near the view, reached by one drag and kept in place
// by a reload.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/InsetGroup.h"
#include "App/Planning/StudyScheduleView.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/VirtualRows.h"
#include "NetworkKit/APIError.h"
#include "Platform/Clock.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// The one path these cases serve from the fake backend, and whose recorded requests they count.
const QString kPreview = QStringLiteral("/api/calendar/preview");

// Builds an all-day study-week event. The description key is added only for a non-null string, so
// the default leaves it out entirely, while an empty but non-null string would still be sent.
QJsonObject week(const QString& key, const QString& title, const QString& start, const QString& end,
                 const QString& description = {}) {
    QJsonObject e{{"event_key", key}, {"title", title},  {"starts_at", start},
                  {"ends_at", end},   {"all_day", true}, {"kind", "study_week"}};
    if (!description.isNull())
        e.insert("description", description);
    return e;
}

// Builds a timed event with no kind and no description.
QJsonObject block(const QString& key, const QString& title, const QString& start, const QString& end) {
    return {{"event_key", key}, {"title", title}, {"starts_at", start}, {"ends_at", end}, {"all_day", false}};
}

// Every preview names Europe/London. counts defaults to two weeks and two courses; an undefined
// value leaves the key out. The source defaults to "default", which makes the time-zone note show.
QJsonObject previewJson(QJsonArray events, QJsonValue counts = QJsonObject{{"total", 2}, {"courses", 2}},
                        const QString& source = QStringLiteral("default")) {
    QJsonObject o{{"timezone", "Europe/London"}, {"timezone_source", source}, {"events", events}};
    if (!counts.isUndefined())
        o.insert("counts", counts);
    return o;
}

// Two course weeks share one range and make one group; the problem set makes a second; the next
// week makes a third. The first description opens with two blank lines, to check the first-line
// rule on screen.
QJsonArray standardEvents() {
    return {week("bio-1", "BIO 101: Study week 3", "2025-09-01T00:00:00+01:00", "2025-09-08T00:00:00+01:00",
                 "\n\nCell membranes and transport.\nFinish the flashcards."),
            week("hist-1", "HIST 210: Study week 3", "2025-09-01T00:00:00+01:00", "2025-09-08T00:00:00+01:00",
                 "Europe in revolution."),
            block("stat-1", "STAT 200: Problem set 3", "2025-09-04T19:00:00Z", "2025-09-04T20:00:00Z"),
            week("bio-2", "BIO 101: Study week 4", "2025-09-08T00:00:00+01:00", "2025-09-15T00:00:00+01:00")};
}

// The delay keeps a request open long enough for the progress state to be seen.
Reply json(const QJsonObject& o, int delay = 0) {
    Reply r = Reply::json(QJsonDocument(o));
    r.delayMs = delay;
    return r;
}

// A 500 whose JSON body carries a detail message. The error test rebuilds the expected text from
// it.
Reply failure(int delay = 0) {
    Reply r = Reply::json(QByteArray(R"({"detail":"Schedule service is down"})"), 500);
    r.delayMs = delay;
    return r;
}

// isVisibleTo(root) judges visibility within the view, so labels hidden by the current content
// state are left out even while they still exist.
QStringList visibleTexts(QWidget* root, const QString& objectName) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(objectName))
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

// The built rows of the list, in order: each section header's text, or each event's title.
QStringList builtRowTexts(StudyScheduleView* view, const QString& objectName) {
    QStringList out;
    // No VirtualRows exists outside the list state; the result is then empty. Only built rows are
    // read, so rows not yet built are absent, not blank.
    if (DesignKit::VirtualRows* rows = view->listRows())
        for (QWidget* row : rows->builtRows())
            if (auto* label = row->findChild<QLabel*>(objectName))
                out << label->text();
    return out;
}

// Texts of the group header rows built so far, in row order.
QStringList groupHeaders(StudyScheduleView* view) {
    return builtRowTexts(view, QStringLiteral("groupHeader"));
}

// A term of `weeks` weeks for four courses: each week a shared study week per course (one group)
// and a problem set of each course's own (a group each): 8 events and 5 groups a week.
QJsonArray term(int weeks) {
    // The course name for index c; the loops below use all four entries.
    static const char* courses[] = {"BIO 101", "HIST 210", "STAT 200", "CHEM 110"};
    QJsonArray events;
    for (int w = 0; w < weeks; ++w) {
        // Weeks start on Monday 8 September 2025 and follow every seven days. Each week's end is
        // the next Monday.
        const QDate monday = QDate(2025, 9, 8).addDays(7 * w);
        const QString start = monday.toString(Qt::ISODate) + QStringLiteral("T00:00:00+01:00");
        const QString end = monday.addDays(7).toString(Qt::ISODate) + QStringLiteral("T00:00:00+01:00");
        for (int c = 0; c < 4; ++c)
            events.append(week(QStringLiteral("w%1-%2").arg(w).arg(c),
                               QStringLiteral("%1: Study week %2").arg(QLatin1String(courses[c])).arg(w + 1),
                               start, end, QStringLiteral("Chapter %1, then the practice questions.").arg(w)));
        for (int c = 0; c < 4; ++c) {
            // Each course's problem set falls on its own day of the week at its own hour (Tuesday
            // 17:00 UTC for the first course, Friday 20:00 for the last), so no two share a group.
            // 5400 seconds makes each one 90 minutes.
            const QDateTime at(monday.addDays(c + 1), QTime(17 + c, 0), Qt::UTC);
            events.append(block(QStringLiteral("p%1-%2").arg(w).arg(c),
                                QStringLiteral("%1: Problem set %2").arg(QLatin1String(courses[c])).arg(w + 1),
                                at.toString(Qt::ISODate), at.addSecs(5400).toString(Qt::ISODate)));
        }
    }
    return events;
}

// The rows the groups make, in order: "#label" for a section header, the title for an event.
QStringList expectedRows(const QList<StudyScheduleView::ScheduleGroup>& groups) {
    QStringList out;
    for (const auto& group : groups) {
        out << u'#' + group.label;
        for (const auto& event : group.events)
            out << event.title;
    }
    return out;
}

// Row `index` of the list as expectedRows() writes it, or nothing while it is not built.
QString builtRowText(StudyScheduleView* view, qsizetype index) {
    // An empty string stands for a row not yet built; callers skip such rows or treat them as not
    // shown.
    QWidget* row = view->listRows()->builtRow(index);
    if (!row)
        return {};
    if (auto* header = row->findChild<QLabel*>(QStringLiteral("groupHeader")))
        return u'#' + header->text();
    auto* title = row->findChild<QLabel*>(QStringLiteral("eventTitle"));
    return title ? title->text() : QString();
}

// The view's scroll area, found by its object name; topRow and eventShows measure against its
// viewport.
QScrollArea* scrollOf(StudyScheduleView* view) {
    return view->findChild<QScrollArea*>(QStringLiteral("scheduleScroll"));
}

// The built row that shows at the top of the view, and its distance below the view's top.
std::pair<qsizetype, int> topRow(StudyScheduleView* view) {
    // firstShown is clamped to 0 because it is negative before any row is placed. The first built,
    // visible row whose bottom lies below the viewport's top wins. Its top may be negative when it
    // is partly scrolled off, and {-1, 0} means nothing is shown.
    DesignKit::VirtualRows* rows = view->listRows();
    QWidget* viewport = scrollOf(view)->viewport();
    for (qsizetype i = std::max<qsizetype>(rows->firstShown(), 0); i <= rows->lastShown(); ++i)
        if (QWidget* row = rows->builtRow(i); row && row->isVisible()) {
            const int top = row->mapTo(viewport, QPoint(0, 0)).y();
            if (top + row->height() > 0)
                return {i, top};
        }
    return {-1, 0};
}

// Whether the event titled `title` shows inside the view.
bool eventShows(StudyScheduleView* view, const QString& title) {
    // A title counts as showing when its label is visible and its rectangle overlaps the
    // viewport's, even partly.
    QWidget* viewport = scrollOf(view)->viewport();
    for (QLabel* label : view->listRows()->findChildren<QLabel*>(QStringLiteral("eventTitle")))
        if (label->text() == title && label->isVisible() &&
            viewport->rect().intersects(QRect(label->mapTo(viewport, QPoint(0, 0)), label->size())))
            return true;
    return false;
}

} // namespace

// A fresh fake backend is made for each case, so routes and recorded requests never carry over
// from one case to the next.
class StudyScheduleTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBackend> m_backend;
    QByteArray m_savedTz;

    // The screen at the root of a stack in a window, shown (which starts the first load).
    struct Host {
        DesignKit::NavigationStack stack;
        // QPointer becomes null if the view is destroyed, so a case never touches a dangling view.
        QPointer<StudyScheduleView> view = new StudyScheduleView(SessionScope::make());
        Host() {
            stack.push(view);
            stack.resize(640, 720);
            stack.show();
        }
    };

    // Waits for the content state and for loading to end, each for up to 20 seconds. A finished
    // state with a load still running would let the next step race the reply.
    static void waitFor(StudyScheduleView* view, StudyScheduleView::Content content) {
        QTRY_COMPARE_WITH_TIMEOUT(view->content(), content, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000);
        // A list's rows show once they are placed, a turn after the list shows.
        if (content == StudyScheduleView::Content::list)
            QTRY_VERIFY_WITH_TIMEOUT(view->listRows() && view->listRows()->firstShown() >= 0, 20000);
    }

private slots:
    // The Fusion style and the app palette keep layout and rendering the same across machines. The
    // clock is pinned to 3 September 2025 at noon UTC, inside the first study week, so that week's
    // header carries the "This week · " mark.
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", "Europe/London");
        kv::Clock::setForTesting(
            [] { return QDateTime::fromString(QStringLiteral("2025-09-03T12:00:00Z"), Qt::ISODate); });
    }
    // Clears both testing hooks so nothing outside this suite sees the fixed clock or the fake
    // client.
    void cleanupTestCase() {
        kv::Clock::setForTesting({});
        setClientFactoryForTesting({});
        if (m_savedTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_savedTz);
    }
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        const QUrl base = m_backend->baseUrl();
        // Every client the view makes points at this case's backend, with a token provider that
        // always yields "t". That is why requests carry "Bearer t".
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
    }
    void cleanup() { m_backend.reset(); }

    void firstLoadShowsProgressThenTheGroupedList() {
        // The 400 ms delay keeps the first load open long enough to see the progress text.
        m_backend->on("GET", kPreview, json(previewJson(standardEvents()), 400));
        StudyScheduleView idle(SessionScope::make());
        QCOMPARE(idle.content(), StudyScheduleView::Content::progress); // nothing started yet
        // Host shows the stack, which starts the first load. The idle view above, never shown,
        // stays in progress without loading.
        Host h;
        QCOMPARE(h.stack.titleLabel()->text(), QStringLiteral("Study schedule"));
        QTRY_VERIFY_WITH_TIMEOUT(h.view->isLoading(), 20000);
        QCOMPARE(visibleTexts(h.view, QStringLiteral("progressText")),
                 QStringList{QStringLiteral("Building your schedule…")});
        waitFor(h.view, StudyScheduleView::Content::list);

        // Both course weeks share one header, marked because the pinned clock falls inside it. The
        // problem set at 19:00Z reads 20:00 in summer time. Next week has its own header.
        QCOMPARE(groupHeaders(h.view), QStringList({QStringLiteral("This week · Mon, 1 Sept – Sun, 7 Sept"),
                                                    QStringLiteral("Thu, 4 Sept, 20:00 – 21:00"),
                                                    QStringLiteral("Mon, 8 Sept – Sun, 14 Sept")}));
        QCOMPARE(visibleTexts(h.view, QStringLiteral("countsLine")),
                 QStringList{QStringLiteral("2 study weeks · 2 courses")});
        QCOMPARE(visibleTexts(h.view, QStringLiteral("timeZoneNote")),
                 QStringList{QStringLiteral(
                     "Times shown in \u2068Europe/London\u2069 until your device timezone syncs.")});
        QCOMPARE(visibleTexts(h.view, QStringLiteral("eventTitle")).first(),
                 QStringLiteral("BIO 101: Study week 3"));
        // Leading blank lines are skipped: the first line of text, and only that line.
        QCOMPARE(visibleTexts(h.view, QStringLiteral("eventDescription")),
                 QStringList({QStringLiteral("Cell membranes and transport."),
                              QStringLiteral("Europe in revolution.")}));
        // The closing footer exists only with a list; the empty state has none.
        auto* footer = h.view->findChild<InsetGroup*>(QStringLiteral("closingFooter"));
        QVERIFY(footer && footer->footerVisible());
        QCOMPARE(footer->footerText(),
                 QStringLiteral(
                     "Built from the syllabuses in your library. Add another and its weeks appear here."));
        // One request only: showing the screen loads once, and the request carries the bearer
        // token.
        QCOMPARE(m_backend->requestsTo(kPreview).size(), 1);
        QCOMPARE(m_backend->requestsTo(kPreview).first().header("Authorization"), QByteArray("Bearer t"));
    }

    void failedFirstLoadOffersTryAgain() {
        // The first reply fails and the second succeeds, so the retry is what brings up the list.
        m_backend->onSequence("GET", kPreview, {failure(), json(previewJson(standardEvents()), 400)});
        Host h;
        waitFor(h.view, StudyScheduleView::Content::error);
        // The expected text is built from APIError's own description, so the test follows that
        // wording rather than copying it.
        const QString expected =
            QStringLiteral("Couldn't load your schedule: ") +
            NetworkKit::APIError::server(500, QStringLiteral(R"({"detail":"Schedule service is down"})"))
                .errorDescription();
        QCOMPARE(visibleTexts(h.view, QStringLiteral("errorText")), QStringList{expected});
        auto* retry = h.view->findChild<QPushButton*>(QStringLiteral("retryButton"));
        QVERIFY(retry && retry->isVisibleTo(h.view));
        QCOMPARE(retry->text(), QStringLiteral("Try again"));
        retry->click();
        // The retry shows progress while it runs.
        QCOMPARE(h.view->content(), StudyScheduleView::Content::progress);
        QTRY_COMPARE_WITH_TIMEOUT(visibleTexts(h.view, QStringLiteral("progressText")).size(), 1, 20000);
        waitFor(h.view, StudyScheduleView::Content::list);
        QVERIFY(!h.view->errorMessage());
        QCOMPARE(m_backend->requestsTo(kPreview).size(), 2);
    }

    void failedRefreshKeepsTheListAndTheNextLoadReplacesIt() {
        // The third reply replaces the schedule with one new week and a total of 1, with no course
        // count.
        QJsonArray second{week("new-1", "CHEM 110: Study week 1", "2025-09-15T00:00:00+01:00",
                               "2025-09-22T00:00:00+01:00")};
        m_backend->onSequence("GET", kPreview,
                              {json(previewJson(standardEvents())), failure(),
                               json(previewJson(second, QJsonObject{{"total", 1}}))});
        Host h;
        waitFor(h.view, StudyScheduleView::Content::list);
        // trigger returns true when a refresh starts; the second reply is the failure.
        QVERIFY(h.view->refreshControl()->trigger());
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->refreshControl()->isRefreshing(), 20000);
        QCOMPARE(h.view->content(), StudyScheduleView::Content::list);
        // After a failed refresh the message is kept but the list stays, and the error text label
        // is not shown over it.
        QVERIFY(h.view->errorMessage() &&
                h.view->errorMessage()->startsWith(QStringLiteral("Couldn't load your schedule: ")));
        QCOMPARE(groupHeaders(h.view).size(), 3);
        QVERIFY(visibleTexts(h.view, QStringLiteral("errorText")).isEmpty());

        QVERIFY(h.view->refreshControl()->trigger());
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->refreshControl()->isRefreshing(), 20000);
        QVERIFY(!h.view->errorMessage());
        // The new list may be placed a turn after loading ends, hence the wait for its header.
        QTRY_COMPARE_WITH_TIMEOUT(groupHeaders(h.view),
                                  QStringList{QStringLiteral("Mon, 15 Sept – Sun, 21 Sept")}, 20000);
        // A total of 1 gives the singular, and without a course count the line stops there.
        QCOMPARE(visibleTexts(h.view, QStringLiteral("countsLine")),
                 QStringList{QStringLiteral("1 study week")});
    }

    void oneLoadAtATime() {
        m_backend->on("GET", kPreview, json(previewJson(standardEvents()), 300));
        Host h;
        QTRY_VERIFY_WITH_TIMEOUT(h.view->isLoading(), 20000);
        // While a load is open, trigger still returns true, but it sends no second request; the
        // count stays at 1.
        QVERIFY(h.view->refreshControl()->trigger()); // returns at once: a load is running
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->refreshControl()->isRefreshing(), 20000);
        waitFor(h.view, StudyScheduleView::Content::list);
        QCOMPARE(m_backend->requestsTo(kPreview).size(), 1);
    }

    void emptyPreviewShowsTheEmptyStateOnly() {
        // An empty events array gives the empty state rather than an empty list.
        m_backend->on("GET", kPreview, json(previewJson({})));
        Host h;
        waitFor(h.view, StudyScheduleView::Content::empty);
        auto* empty = h.view->findChild<DesignKit::EmptyStateView*>();
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("No study weeks yet"));
        QCOMPARE(empty->message(),
                 QStringLiteral(
                     "Add a syllabus from your library and we'll lay out its weeks here automatically."));
        QCOMPARE(empty->systemImage(), QStringLiteral("calendar"));
        // The header band may be removed a turn after the state changes, so its absence is
        // awaited.
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->findChild<QWidget*>(QStringLiteral("headerBand")), 20000);
        QVERIFY(!h.view->findChild<InsetGroup*>(QStringLiteral("closingFooter")));
    }

    void headerBandWithoutLines() {
        // No counts and a synced zone: the band is there, empty.
        QJsonObject p =
            previewJson(standardEvents(), QJsonValue(QJsonValue::Undefined), QStringLiteral("device"));
        m_backend->on("GET", kPreview, json(p));
        Host h;
        waitFor(h.view, StudyScheduleView::Content::list);
        QVERIFY(h.view->findChild<QWidget*>(QStringLiteral("headerBand")));
        QVERIFY(visibleTexts(h.view, QStringLiteral("countsLine")).isEmpty());
        QVERIFY(visibleTexts(h.view, QStringLiteral("timeZoneNote")).isEmpty());
    }

    void labelsFollowThePreviewZone() {
        // The preview's zone, not the device's, drives the labels. 02:00Z on 4 September is 21:00
        // on 3 September in Chicago.
        QJsonObject p =
            previewJson({block("b", "Evening block", "2025-09-04T02:00:00Z", "2025-09-04T03:00:00Z")});
        p.insert("timezone", "America/Chicago");
        m_backend->on("GET", kPreview, json(p));
        Host h;
        waitFor(h.view, StudyScheduleView::Content::list);
        QCOMPARE(groupHeaders(h.view), QStringList{QStringLiteral("Wed, 3 Sept, 21:00 – 22:00")});
    }

    // Dates far from this season name their year; an event that ends before it starts shows its
    // start, not a range that reads "05:00 – 05:00".
    void oddDatesReadSoundly() {
        // 1900 and 9999 both lie outside the current year, so they name it. The backwards block
        // shows its start alone. The current week, though listed last, is the only running group
        // and takes the mark.
        m_backend->on("GET", kPreview,
                      json(previewJson({week("old", "Old week", "1900-01-01T00:00:00Z", "1900-01-08T00:00:00Z"),
                                        block("far", "Far block", "9999-12-06T09:00:00Z", "9999-12-06T10:00:00Z"),
                                        block("back", "Backwards", "2025-09-08T04:00:00Z", "2025-09-01T04:00:00Z"),
                                        week("now", "This season", "2025-09-01T00:00:00+01:00",
                                             "2025-09-08T00:00:00+01:00")})));
        Host h;
        waitFor(h.view, StudyScheduleView::Content::list);
        QCOMPARE(groupHeaders(h.view), QStringList({QStringLiteral("Mon, 1 Jan 1900 – Sun, 7 Jan 1900"),
                                                    QStringLiteral("Mon, 6 Dec 9999, 09:00 – 10:00"),
                                                    QStringLiteral("Mon, 8 Sept, 05:00"),
                                                    QStringLiteral("This week · Mon, 1 Sept – Sun, 7 Sept")}));
    }

    // A long schedule builds its rows as they come near the view (scrolled or tabbed to); in the
    // end every event shows once, in order, under its one group header.
    void longScheduleBuildsAsItIsReached() {
        // Thirty blocks share one range and make one group. Forty consecutive weeks make forty
        // more, for 41 groups and 70 + 41 rows.
        QJsonArray events;
        QStringList titles;
        for (int i = 0; i < 30; ++i) {
            titles << QStringLiteral("Shared block %1").arg(i);
            events.append(block(QStringLiteral("s%1").arg(i), titles.last(), "2025-09-04T19:00:00Z",
                                "2025-09-04T20:00:00Z"));
        }
        for (int i = 0; i < 40; ++i) {
            titles << QStringLiteral("Week %1").arg(i);
            const QDate monday = QDate(2025, 9, 8).addDays(7 * i);
            events.append(week(QStringLiteral("w%1").arg(i), titles.last(),
                               monday.toString(Qt::ISODate) + QStringLiteral("T00:00:00+01:00"),
                               monday.addDays(7).toString(Qt::ISODate) + QStringLiteral("T00:00:00+01:00"),
                               QStringLiteral("Chapter %1").arg(i)));
        }
        m_backend->on("GET", kPreview, json(previewJson(events)));
        Host h;
        waitFor(h.view, StudyScheduleView::Content::list);
        DesignKit::VirtualRows* rows = h.view->listRows();
        QVERIFY(rows);
        QCOMPARE(rows->count(), 70 + 41);
        QTRY_VERIFY_WITH_TIMEOUT(rows->firstShown() >= 0, 20000);
        // Not every row is built at first; the rest are built as they are reached.
        QVERIFY(rows->builtCount() < rows->count());

        // Tab walks from row to row, into rows built on the way.
        QVERIFY(QTest::qWaitForWindowActive(&h.stack));
        // Row 0 is the first group's header, so row 1 is the first event row.
        QWidget* first = rows->builtRow(1);
        QVERIFY(first && first->objectName() == u"eventRow");
        first->setFocus(Qt::TabFocusReason);
        // Tabs through the other 69 events in turn. processEvents gives the list the turn it needs
        // to build the row ahead. Each accessible name must start with that event's title before
        // its first comma.
        for (qsizetype i = 1; i < titles.size(); ++i) {
            QCoreApplication::processEvents(); // what the event loop does between two key presses
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(focused && focused->objectName() == u"eventRow", qPrintable(QString::number(i)));
            QCOMPARE(focused->accessibleName().section(u',', 0, 0), titles.at(i));
            QVERIFY(focused->isVisible());
        }
        // Tabbing to the end has built every row.
        QCOMPARE(rows->builtCount(), rows->count());
        QCOMPARE(builtRowTexts(h.view, QStringLiteral("eventTitle")), titles);
        QStringList labels;
        for (const auto& group : h.view->groupedEvents())
            labels << group.label;
        QCOMPARE(labels.size(), 41);
        QCOMPARE(groupHeaders(h.view), labels);
        for (qsizetype i = 0; i < rows->count(); ++i)
            QCOMPARE(builtRowText(h.view, i), expectedRows(h.view->groupedEvents()).at(i));
        // Rows 1 to 30 are the shared blocks, so row 31 is the second group's header. An event
        // index of -1 marks a header row.
        QCOMPARE(h.view->listItem(31)->group, 1); // the 30 shared blocks, then the next header
        QCOMPARE(h.view->listItem(31)->event, -1);

        // At a new width every row that shows takes the height its wrapped texts need there, one
        // under the other.
        const auto fitted = [&] {
            if (!rows->isMeasured())
                return false;
            int bottom = -1;
            for (qsizetype i = rows->firstShown(); i >= 0 && i <= rows->lastShown(); ++i) {
                QWidget* row = rows->builtRow(i);
                if (!row || !row->isVisible())
                    continue;
                if (row->width() != rows->width() || row->height() != row->heightForWidth(row->width()) ||
                    row->y() < bottom)
                    return false;
                bottom = row->geometry().bottom() + 1;
            }
            return bottom > 0;
        };
        // A narrower window rewraps the texts. The wait covers both the new width and the new row
        // heights.
        h.stack.resize(360, 720);
        QTRY_VERIFY_WITH_TIMEOUT(rows->width() < 360 && fitted(), 20000);
    }

    // 2,000 events: only the rows near the view are built, and one drag of the scroll bar's handle
    // to the bottom shows the last event, under its own header; every row that was built reads as
    // the groups say.
    void twoThousandEventsReachedByOneDrag() {
        // 250 weeks of 8 events each give 2000 events and 1250 groups, so 3250 rows.
        const QJsonArray events = term(250);
        QCOMPARE(events.size(), 2000);
        m_backend->on("GET", kPreview, json(previewJson(events, QJsonObject{{"total", 1000}, {"courses", 4}})));
        Host h;
        waitFor(h.view, StudyScheduleView::Content::list);
        DesignKit::VirtualRows* rows = h.view->listRows();
        const QList<StudyScheduleView::ScheduleGroup> groups = h.view->groupedEvents();
        QCOMPARE(groups.size(), 250 * 5);
        const QStringList expected = expectedRows(groups);
        QCOMPARE(rows->count(), expected.size());
        QTRY_VERIFY_WITH_TIMEOUT(eventShows(h.view, QStringLiteral("BIO 101: Study week 1")), 20000);
        // Only rows near the top are built at first, well under 60 of them.
        QVERIFY2(rows->builtCount() < 60, qPrintable(QString::number(rows->builtCount())));

        // One drag: pressed, moved to the bottom, let go.
        QScrollBar* bar = scrollOf(h.view)->verticalScrollBar();
        // Presses, moves and releases the slider directly, without synthetic mouse events, which
        // is one drag as the scroll bar reports it.
        bar->setSliderDown(true);
        bar->setSliderPosition(bar->maximum() / 2);
        bar->setSliderPosition(bar->maximum());
        bar->setSliderDown(false);
        // The last event sent: the fourth course's problem set in week 250.
        const QString last = QStringLiteral("CHEM 110: Problem set 250");
        QTRY_VERIFY_WITH_TIMEOUT(eventShows(h.view, last), 20000);
        // It stays in view while the rest of the list is measured.
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(eventShows(h.view, last), 20000);
        // Even after the jump, the built rows stay a small share of the 3250.
        QVERIFY2(rows->builtCount() < 120, qPrintable(QString::number(rows->builtCount())));
        // The last group holds one event, so its header is the second-to-last row.
        QCOMPARE(builtRowText(h.view, rows->count() - 2), u'#' + groups.last().label);
        QCOMPARE(builtRowText(h.view, rows->count() - 1), last);
        // Only built rows are compared; unbuilt ones read as empty and are skipped.
        for (qsizetype i = 0; i < rows->count(); ++i)
            if (const QString text = builtRowText(h.view, i); !text.isEmpty())
                QCOMPARE(text, expected.at(i));
    }

    // A reload keeps the row at the top of the view where it was: the same schedule keeps the list
    // as it stands (and the focus in it); a changed one finds that row again by its key.
    void reloadKeepsThePlace_data() {
        QTest::addColumn<bool>("changed");
        QTest::newRow("same schedule") << false;
        QTest::newRow("events added above") << true;
    }
    void reloadKeepsThePlace() {
        QFETCH(bool, changed);
        // 60 weeks give 480 events and 300 groups. The changed schedule puts twelve blocks on 10
        // to 21 August in front, each with its own group.
        const QJsonArray events = term(60);
        QJsonArray second = events;
        if (changed)
            for (int i = 0; i < 12; ++i)
                second.prepend(block(QStringLiteral("early%1").arg(i), QStringLiteral("Early block %1").arg(i),
                                     QStringLiteral("2025-08-%1T09:00:00Z").arg(10 + i, 2, 10, QChar(u'0')),
                                     QStringLiteral("2025-08-%1T10:00:00Z").arg(10 + i, 2, 10, QChar(u'0'))));
        m_backend->onSequence("GET", kPreview, {json(previewJson(events)), json(previewJson(second))});
        Host h;
        waitFor(h.view, StudyScheduleView::Content::list);
        DesignKit::VirtualRows* rows = h.view->listRows();
        QScrollBar* bar = scrollOf(h.view)->verticalScrollBar();
        // The midpoint of a range over 4000 pixels is deep enough that the top row sits well
        // inside the list.
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured() && bar->maximum() > 4000, 60000);
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(topRow(h.view).first > 0, 20000);
        const auto [index, offset] = topRow(h.view);
        const QString text = builtRowText(h.view, index);
        QWidget* focused = nullptr;
        // Focuses the first visible event row at or below the top row, so the reload can be
        // checked for keeping focus.
        for (qsizetype i = index; i <= rows->lastShown() && !focused; ++i)
            if (QWidget* row = rows->builtRow(i); row && row->isVisible() && row->objectName() == u"eventRow")
                focused = row;
        QVERIFY(focused);
        focused->setFocus(Qt::OtherFocusReason);

        QVERIFY(h.view->refreshControl()->trigger());
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->refreshControl()->isRefreshing(), 20000);
        QCOMPARE(m_backend->requestsTo(kPreview).size(), 2);
        // For an unchanged schedule, the same VirtualRows object, the same top row at the same
        // offset, and the same focused widget must survive the reload.
        if (!changed) {
            QCOMPARE(h.view->listRows(), rows);
            QCOMPARE(topRow(h.view), std::make_pair(index, offset));
            QCOMPARE(QApplication::focusWidget(), focused);
            return;
        }
        QVERIFY(h.view->listRows() != rows);
        rows = h.view->listRows();
        // 300 headers and 480 events, plus twelve new blocks with a header each.
        QCOMPARE(rows->count(), 60 * 5 + 60 * 8 + 2 * 12);
        // True when the row with the saved text is at the top again, at the saved distance below
        // the view's top.
        const auto shown = [&] {
            const auto [i, y] = topRow(h.view);
            return i >= 0 && builtRowText(h.view, i) == text && y == offset;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(rows->isMeasured(), 60000);
        // Checked again after measuring, since measuring can change the heights of rows above the
        // top row.
        QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    }

    void gallery() {
        m_backend->on("GET", kPreview, json(previewJson(standardEvents())));
        // Renders the screen under the name "study-schedule" at a fixed 600 by 640 size. The last
        // callback waits for the list and then a short pause before capture.
        gallery::render(
            QStringLiteral("study-schedule"),
            [] {
                auto* stack = new DesignKit::NavigationStack(new StudyScheduleView(SessionScope::make()));
                stack->setFixedSize(600, 640);
                return stack;
            },
            660,
            [](QWidget* w) {
                auto* view = w->findChild<StudyScheduleView*>();
                QTRY_COMPARE_WITH_TIMEOUT(view->content(), StudyScheduleView::Content::list, 20000);
                QTest::qWait(50);
            });
    }
};

// The full test main, because these cases build and show widgets.
QTEST_MAIN(StudyScheduleTest)
#include "tst_studyschedule.moc"
