// The notification centre: where an opened notification leads (and the quiz course it leaves
// behind), the row's time line and spoken label, the screen against the fake backend (its four
// states, mark read, mark all read), inside the real shell (section changes and the forced badge
// refresh on leaving), and pictures of each state.
#include "App/Core/BackendClient.h"
#include "App/Core/NotificationRouting.h"
#include "App/Core/NotificationsBadge.h"
#include "App/Core/SessionScope.h"
#include "App/Rewards/NotificationRow.h"
#include "App/Rewards/NotificationsView.h"
#include "App/Shell/RootShell.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/HeldKeys.h"
#include "DesignKit/LineLimitedLabel.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RefreshControl.h"
#include "NetworkKit/InternetDate.h"
#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "support/FakeBackend.h"
#include "support/HeldKeyInput.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyleFactory>
#include <QtTest>

#include <memory>

using kvtest::FakeBackend;
using kvtest::Reply;
using NetworkKit::AppNotification;
using NotificationRouting::Destination;

// Lets these two types be used as columns in the QTest data tables below.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(kvtest::Reply)

namespace {

// The list and the unread count are kept apart: the count belongs to the badge, and several cases
// leave it out or count it alone.
const QString kListPath = QStringLiteral("/api/notifications");
const QString kCountPath = QStringLiteral("/api/notifications/unread-count");
// Every time in these cases is measured against this instant; entry()'s created_at is 45 minutes
// before it.
const QDateTime kNow(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

// Builds a notification as the backend sends it; each key in extra replaces the default of the
// same name, as the gallery does for "message" and "created_at".
QJsonObject entry(const QString& id, const QString& type, bool read,
                  const QString& title = QStringLiteral("Title"), QJsonObject extra = {}) {
    QJsonObject o{{"id", id},
                  {"type", type},
                  {"title", title},
                  {"message", QStringLiteral("Message of %1").arg(id)},
                  {"created_at", "2026-03-02T08:15:00Z"},
                  {"is_read", read}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// total always equals the number of entries and unread is always 0, whatever the entries' is_read
// flags say.
Reply listReply(const QJsonArray& entries, int status = 200) {
    return Reply::json(
        QJsonDocument(QJsonObject{{"notifications", entries}, {"total", entries.size()}, {"unread", 0}}),
        status);
}

// The three rows the shell test opens.
QJsonArray routedEntries() {
    // An unread exam row with a course and topic (leads to quiz), a read shared document (library)
    // and a read row of unknown type (study).
    return {entry("exam1", "exam", false, "BIO 101 midterm",
                  {{"metadata", QJsonObject{{"course_id", "course_bio101"}, {"topic", "Cells"}}}}),
            entry("doc1", "shared_document", true, "Maya shared notes with you"),
            entry("other1", "unknown", true, "Something else")};
}

// Parses through AppNotification::fromJson, the same as the screen, so rows and destinations see
// the same fields.
AppNotification notification(const QJsonObject& o) {
    return AppNotification::fromJson(o);
}

} // namespace

// Each case gets a new FakeBackend, a clock frozen at kNow and a client that always sends the
// token "tok"; cleanup() destroys the screen, waits for every request still out, and only then
// drops the backend.
class TestNotificationsView : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    // Read by the test clock on every call, so a case moves time forward by assigning to it.
    QDateTime now;

    // The token coroutine always yields "tok", which loadsFiftyAndShowsTheList checks as "Bearer
    // tok".
    NetworkKit::APIClient client() const {
        return NetworkKit::APIClient(backend->baseUrl(), []() -> QCoro::Task<std::optional<QString>> {
            co_return QStringLiteral("tok");
        });
    }

    // Owns the stack holding the screen under test; resetting it destroys the screen, as
    // markReadOutlivesTheScreen does on purpose.
    std::unique_ptr<DesignKit::NavigationStack> host;

    // A screen on screen, in its stack with the bar, that has finished its first load.
    NotificationsView* shownView() {
        // Any earlier stack is replaced; the QTRY check sits in a lambda that is called at once
        // because QTRY macros return from their function on failure, and this one returns a
        // pointer.
        auto* view = new NotificationsView(SessionScope::make());
        host = std::make_unique<DesignKit::NavigationStack>(view);
        host->resize(720, 560);
        host->show();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading(), 20000); }();
        return view;
    }
    // What reached the backend, leaving out the badge's count (the screen's badge refreshes when a
    // mark-read is answered and when the screen goes).
    QList<kvtest::RecordedRequest> requestsBesidesTheCount() const {
        // Every recorded request, minus the badge's count requests, whose number depends on when
        // mark-read answers arrive.
        QList<kvtest::RecordedRequest> rest = backend->requests();
        rest.removeIf([](const kvtest::RecordedRequest& r) { return r.path == kCountPath; });
        return rest;
    }
    // Returns null when no row has the id.
    static NotificationRow* rowWithId(NotificationsView* view, const QString& id) {
        for (NotificationRow* row : view->rows())
            if (row->notification().id == id)
                return row;
        return nullptr;
    }

private slots:
    void initTestCase() {
        // Key events played here come as an X server sends them (support/HeldKeyInput.h).
        DesignKit::setKeyPlatformForTesting(DesignKit::KeyPlatform::x11);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DesignKit::appPalette(false));
        // US English makes relative times read "45 min. ago", as the tables expect.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Section changes and pushes land at once, with no slides to wait for.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        DesignKit::installHeldKeyWatcher(); // as the app does at start
    }
    // Gives the reduced-motion setting back to the system once all cases are done.
    void cleanupTestCase() { DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt); }
    void init() {
        backend = std::make_unique<FakeBackend>();
        now = kNow;
        // The clock reads now on each call, so changing now moves time for everything that asks
        // the clock.
        kv::Clock::setForTesting([this] { return now; });
        setClientFactoryForTesting([this] { return client(); });
        // The pending quiz course is static; taking it here drops whatever an earlier case left
        // behind.
        NotificationRouting::takePendingQuizCourseID();
    }
    void cleanup() {
        // Order matters: factories and screens go first, then the wait for requests still out, and
        // the backend only after that.
        setClientFactoryForTesting({});
        kv::Clock::setForTesting({});
        RootShell::setScreenFactoryForTesting({});
        host.reset();
        // Requests that outlive their screens end against this backend, not the next test's.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        backend.reset();
    }

    // ---- routing ----------------------------------------------------------------------------

    void destinationTable_data() {
        // Each row pairs the raw fields of a notification with the destination opening it must
        // lead to.
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<Destination>("expected");
        // Helpers that put fields under "metadata" or set "related_id", the two places
        // destinations are read from.
        const auto meta = [](QJsonObject m) { return QJsonObject{{"metadata", m}}; };
        const auto related = [](const QString& id) { return QJsonObject{{"related_id", id}}; };

        // exam uses metadata course_id and topic; with no course_id, or an empty one, it falls
        // back to study.
        QTest::newRow("exam with course_id")
            << entry("1", "exam", false, "t", meta({{"course_id", "c1"}, {"topic", "Cells"}}))
            << Destination::quizSetup("c1", QStringLiteral("Cells"));
        QTest::newRow("exam with nothing") << entry("1", "exam", false) << Destination::study();
        QTest::newRow("exam, empty course_id")
            << entry("1", "exam", false, "t", meta({{"course_id", ""}})) << Destination::study();
        // adaptive_quiz reads the course from related_id up to the first ':', so "c1:q9" and "c1"
        // both give c1.
        QTest::newRow("adaptive_quiz c1:q9")
            << entry("1", "adaptive_quiz", false, "t", related("c1:q9")) << Destination::quizSetup("c1");
        QTest::newRow("adaptive_quiz c1")
            << entry("1", "adaptive_quiz", false, "t", related("c1")) << Destination::quizSetup("c1");
        // assignment with no metadata takes its course from related_id.
        QTest::newRow("assignment, related id only")
            << entry("1", "assignment", false, "t", related("c7")) << Destination::quizSetup("c7");
        QTest::newRow("assignment with nothing") << entry("1", "assignment", true) << Destination::study();
        QTest::newRow("supplementary_assignment")
            << entry("1", "supplementary_assignment", true, "t", meta({{"course_id", "c2"}}))
            << Destination::quizSetup("c2");
        // shared_document always leads to the library, even when it names a course.
        QTest::newRow("shared_document")
            << entry("1", "shared_document", false, "t", meta({{"course_id", "c3"}}))
            << Destination::library();
        QTest::newRow("study_task") << entry("1", "study_task", false, "t", related("c4"))
                                    << Destination::study();
        QTest::newRow("unknown") << entry("1", "unknown", false, "t", meta({{"course_id", "c5"}}))
                                 << Destination::study();
        // Types match case-sensitively: "Exam" counts as unknown and leads to study.
        QTest::newRow("Exam (case)") << entry("1", "Exam", false, "t", meta({{"course_id", "c5"}}))
                                     << Destination::study();
        QTest::newRow("empty type") << entry("1", "", false) << Destination::study();
        QTest::newRow("streak_milestone") << entry("1", "streak_milestone", true) << Destination::study();
        // A topic that is empty or not a string counts as no topic.
        QTest::newRow("topic \"\" is none")
            << entry("1", "exam", false, "t", meta({{"course_id", "c1"}, {"topic", ""}}))
            << Destination::quizSetup("c1", std::nullopt);
        QTest::newRow("topic not text")
            << entry("1", "exam", false, "t", meta({{"course_id", "c1"}, {"topic", 4}}))
            << Destination::quizSetup("c1", std::nullopt);
    }
    void destinationTable() {
        QFETCH(QJsonObject, fields);
        QFETCH(Destination, expected);
        // Fields are compared one by one, so a failure names the field that differs.
        const Destination d = NotificationsView::destination(notification(fields));
        QCOMPARE(d.kind, expected.kind);
        QCOMPARE(d.courseId, expected.courseId);
        QCOMPARE(d.topic, expected.topic);
    }

    // post runs observers before it returns; library and study leave the pending quiz course as it
    // was, a later quizSetup replaces it, taking clears it, and only the course is kept, not the
    // topic.
    void postLeavesTheQuizCourseAndNotifiesAtOnce() {
        QObject context;
        QList<Destination> seen;
        kv::NotificationCenter::instance().observe(
            QString::fromLatin1(NotificationRouting::didSelectNotification), &context,
            [&](const QVariantMap& info) {
                if (auto d = NotificationRouting::destination(info))
                    seen.append(*d);
            });
        NotificationRouting::post(Destination::quizSetup("A"));
        QCOMPARE(seen.size(), 1); // observers have run when post returns
        NotificationRouting::post(Destination::library());
        QCOMPARE(NotificationRouting::takePendingQuizCourseID(),
                 std::optional<QString>("A"));                                  // library keeps A
        QCOMPARE(NotificationRouting::takePendingQuizCourseID(), std::nullopt); // taking clears

        // After A, then B with a topic, then study, the pending course is B.
        NotificationRouting::post(Destination::quizSetup("A"));
        NotificationRouting::post(Destination::quizSetup("B", QStringLiteral("Osmosis")));
        NotificationRouting::post(Destination::study());
        QCOMPARE(NotificationRouting::takePendingQuizCourseID(),
                 std::optional<QString>("B")); // the topic is not kept
        QCOMPARE(seen, QList<Destination>(
                           {Destination::quizSetup("A"), Destination::library(), Destination::quizSetup("A"),
                            Destination::quizSetup("B", QStringLiteral("Osmosis")), Destination::study()}));
    }

    // ---- the row ----------------------------------------------------------------------------

    void relativeTimeTable_data() {
        // Both columns are optional: an absent created_at is a case of its own, and nullopt means
        // no time line.
        QTest::addColumn<std::optional<QString>>("createdAt");
        QTest::addColumn<std::optional<QString>>("expected");
        const auto s = [](const char* t) { return std::optional<QString>(QString::fromUtf8(t)); };
        // 09:00Z minus 08:15Z is 45 minutes.
        QTest::newRow("Z") << s("2026-03-02T08:15:00Z") << s("45 min. ago");
        // Fractions of a second and "+00:00" parse the same as "Z".
        QTest::newRow("fraction and +00:00") << s("2026-03-02T08:15:00.123+00:00") << s("45 min. ago");
        // 09:15 at +01:00 is 08:15 UTC, so again 45 minutes.
        QTest::newRow("offset +01:00") << s("2026-03-02T09:15:00+01:00") << s("45 min. ago");
        QTest::newRow("hours") << s("2026-03-02T06:00:00Z") << s("3 hr. ago");
        // Two whole days back reads in days; fourteen days back reads "2 wk. ago".
        QTest::newRow("days") << s("2026-02-28T09:00:00Z") << s("2 days ago");
        QTest::newRow("weeks") << s("2026-02-16T09:00:00Z") << s("2 wk. ago");
        QTest::newRow("seconds") << s("2026-03-02T08:59:30Z") << s("30 sec. ago");
        // A time after kNow reads forward, "in 10 min.".
        QTest::newRow("future") << s("2026-03-02T09:10:00Z") << s("in 10 min.");
        // A time with no offset is rejected, not assumed to be in any zone.
        QTest::newRow("no offset") << s("2026-03-02T09:00:00") << std::optional<QString>();
        QTest::newRow("bare date") << s("2026-03-02") << std::optional<QString>();
        QTest::newRow("garbage") << s("yesterday") << std::optional<QString>();
        QTest::newRow("month 13") << s("2026-13-02T09:00:00Z") << std::optional<QString>();
        // +25:00 is out of range for an offset, so the whole time is rejected.
        QTest::newRow("offset +25:00") << s("2026-03-02T09:00:00+25:00") << std::optional<QString>();
        QTest::newRow("empty") << s("") << std::optional<QString>();
        QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
    }
    void relativeTimeTable() {
        QFETCH(std::optional<QString>, createdAt);
        QFETCH(std::optional<QString>, expected);
        // Now is passed in directly here, not read from the clock.
        QCOMPARE(NotificationRow::relativeTime(createdAt, kNow), expected);
    }

    void rowShowsItsPartsAsOneElement() {
        // The title holds markup and an '&' to prove it is shown as text, never rendered.
        const QString markup = QStringLiteral("<b>Midterm</b> & <a href='x'>link</a>");
        NotificationRow unread(notification(entry("1", "exam", false, markup)));
        NotificationRow read(notification(entry("2", "exam", true, "Quiz results")));
        // PlainText keeps the tags visible as typed.
        QCOMPARE(unread.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(unread.titleLabel()->fullText(), markup);
        QVERIFY(unread.titleLabel()->font().weight() >
                read.titleLabel()->font().weight()); // semibold while unread
        QVERIFY(unread.showsUnreadDot());
        QVERIFY(!read.showsUnreadDot());
        // The clock is set to kNow in init(), and entry()'s time is 45 minutes before it.
        QCOMPARE(unread.timeLabel()->text(), QStringLiteral("45 min. ago"));

        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&unread);
        QCOMPARE(a->role(), QAccessible::Button);
        // The title sits between U+2068 and U+2069, Unicode's first-strong isolate marks, so
        // right-to-left text in it cannot reorder the words around it.
        QCOMPARE(a->text(QAccessible::Name),
                 QStringLiteral("Unread. \u2068") + markup + QStringLiteral("\u2069. Message of 1"));
        // No children: the whole row is read as one button.
        QCOMPARE(a->childCount(), 0);
        QCOMPARE(QAccessible::queryAccessibleInterface(&read)->text(QAccessible::Name),
                 QStringLiteral("\u2068Quiz results\u2069. Message of 2"));

        // A time without an offset gives no time line; nothing else changes.
        QJsonObject noOffset = entry("3", "exam", false, "Quiz results");
        // Overwrites the time with one that has no offset, which relativeTime rejects.
        noOffset.insert("created_at", "2026-03-02T09:00:00");
        NotificationRow undated(notification(noOffset));
        undated.show();
        QVERIFY(undated.timeLabel()->isHidden());
        QCOMPARE(undated.messageLabel()->text(), QStringLiteral("Message of 3"));

        // The row is a button for the keyboard and for assistive technologies.
        QSignalSpy clicked(&unread, &NotificationRow::clicked);
        unread.show();
        unread.setFocus();
        // A Space press and an accessibility press action both emit clicked, hence two.
        QTest::keyClick(&unread, Qt::Key_Space);
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked.count(), 2);
    }

    // A held Return or Space opens a focused row once, however the window system sends its
    // repeats; a new press after the release opens it again.
    void aHeldKeyOpensARowOnce_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("clicks");
        // Appended after the held script: one more press and release, which must open the row a
        // second time.
        const QStringList again{"P 1200", "R 1300"};
        QTest::newRow("Return held 1 s") << int(Qt::Key_Return) << kvtest::heldKeyScript(1000) << 1;
        QTest::newRow("Space held 1 s") << int(Qt::Key_Space) << kvtest::heldKeyScript(1000) << 1;
        QTest::newRow("Return held, released, pressed again")
            << int(Qt::Key_Return) << kvtest::heldKeyScript(1000) + again << 2;
        QTest::newRow("Space held, released, pressed again")
            << int(Qt::Key_Space) << kvtest::heldKeyScript(1000) + again << 2;
    }
    void aHeldKeyOpensARowOnce() {
        QFETCH(int, key);
        QFETCH(QStringList, script);
        QFETCH(int, clicks);
        NotificationRow row(notification(entry("1", "exam", false, "BIO 101 midterm")));
        row.resize(420, row.sizeHint().height());
        row.show();
        QApplication::setActiveWindow(&row);
        QVERIFY(QTest::qWaitForWindowActive(&row));
        row.setFocus(Qt::TabFocusReason);
        QSignalSpy clicked(&row, &NotificationRow::clicked);
        // Static, so each data row's key times start a million units after the last row's and
        // never reuse earlier ones.
        static quint64 start = 0;
        start += 1'000'000;
        kvtest::playKeyScript(row.windowHandle(), key,
                              key == Qt::Key_Space ? kvtest::kSpaceKeyCode : kvtest::kReturnKeyCode, start,
                              script);
        QCOMPARE(clicked.size(), clicks);
    }

    // ---- the screen -------------------------------------------------------------------------

    void loadsFiftyAndShowsTheList() {
        backend->on("GET", kListPath,
                    listReply({entry("n1", "exam", false), entry("n2", "study_task", true)}));
        NotificationsView* view = shownView();
        const auto gets = backend->requestsTo(kListPath);
        QCOMPARE(gets.size(), 1);
        // The screen asks for at most 50 notifications.
        QCOMPARE(gets.first().query, QStringLiteral("limit=50"));
        QCOMPARE(gets.first().header("authorization"), QByteArray("Bearer tok"));
        // Content is the screen's state: list, empty, error or loading.
        QCOMPARE(view->content(), NotificationsView::Content::list);
        QCOMPARE(view->rows().size(), 2);
        QCOMPARE(view->rows().at(0)->notification().id, QStringLiteral("n1"));
        QVERIFY(!view->markAllReadButton()->isHidden());
        QCOMPARE(view->windowTitle(), QStringLiteral("Notifications"));
        QVERIFY(backend->requestsTo(kCountPath).isEmpty()); // the list never asks for the count
    }

    // An answer longer than asked for: the screen keeps the first 50, in order.
    void takesAtMostWhatItAskedFor_data() {
        // The backend may send more than asked; the screen keeps only the first 50, so 5000 and 51
        // both show 50.
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("shown");
        QTest::newRow("5000") << 5000 << 50;
        QTest::newRow("51") << 51 << 50;
        QTest::newRow("50") << 50 << 50;
        QTest::newRow("3") << 3 << 3;
    }
    void takesAtMostWhatItAskedFor() {
        QFETCH(int, sent);
        QFETCH(int, shown);
        QJsonArray entries;
        for (int i = 0; i < sent; ++i)
            entries.append(entry(QStringLiteral("n%1").arg(i), "exam", false));
        backend->on("GET", kListPath, listReply(entries));
        NotificationsView* view = shownView();
        QCOMPARE(view->content(), NotificationsView::Content::list);
        QCOMPARE(view->rows().size(), shown);
        // Order is kept: the first row is n0 and the last is n49 when capped, or n2 for three.
        QCOMPARE(view->rows().first()->notification().id, QStringLiteral("n0"));
        QCOMPARE(view->rows().last()->notification().id, QStringLiteral("n%1").arg(shown - 1));
    }

    // Long texts end with "…" inside their row instead of spilling over the title.
    void longTextsAreElided_data() {
        QTest::addColumn<int>("titleLength");
        QTest::addColumn<int>("messageLength");
        QTest::newRow("10,000-character message") << 10 << 10000;
        QTest::newRow("long title and message") << 2000 << 3000;
        QTest::newRow("short") << 10 << 20;
    }
    void longTextsAreElided() {
        QFETCH(int, titleLength);
        QFETCH(int, messageLength);
        // The title is titleLength 'T's; the message repeats the five-character "word "
        // messageLength / 5 times, so 10000 gives 2000 words, exactly 10000 characters.
        QJsonObject long1 = entry("n1", "exam", false, QString(titleLength, u'T'));
        long1.insert("message", QStringLiteral("word ").repeated(messageLength / 5));
        backend->on("GET", kListPath, listReply({long1, entry("n2", "exam", false)}));
        NotificationsView* view = shownView();
        QCOMPARE(view->rows().size(), 2);
        NotificationRow* row = view->rows().first();
        // Waits until the row is laid out at list width, or elision would be measured on a narrow
        // label.
        QTRY_VERIFY_WITH_TIMEOUT(row->messageLabel()->width() > 200, 20000); // laid out in the list
        // Counts the lines of the text as displayed, one more than its line breaks.
        const auto lines = [](QLabel* label) { return label->text().count(u'\n') + 1; };
        QVERIFY(lines(row->titleLabel()) <= 2);
        QVERIFY(lines(row->messageLabel()) <= 4);
        // Only titles longer than 100 characters and messages longer than 1000 end in "…": the
        // 2000-character title does, the 10-character one does not.
        QCOMPARE(row->titleLabel()->text().endsWith(u'…'), titleLength > 100);
        QCOMPARE(row->messageLabel()->text().endsWith(u'…'), messageLength > 1000);
        // The message sits below the title, and the row is tall enough for both.
        QVERIFY(row->messageLabel()->geometry().top() >= row->titleLabel()->geometry().bottom());
        // The label is at least as tall as its lines, so no line is cut off.
        QVERIFY(row->messageLabel()->height() >=
                row->messageLabel()->fontMetrics().lineSpacing() * lines(row->messageLabel()));
        QVERIFY(row->height() < 400);
        // Assistive technologies still read every word.
        QVERIFY(row->accessibleName().contains(long1.value("message").toString()));
    }

    void emptyAnswerIsNothingNew() {
        backend->on("GET", kListPath, listReply({}));
        NotificationsView* view = shownView();
        // An empty list is the empty state, not an error.
        QCOMPARE(view->content(), NotificationsView::Content::empty);
        QCOMPARE(view->emptyState()->title(), QStringLiteral("Nothing new"));
        QCOMPARE(view->emptyState()->message(),
                 QStringLiteral("Quiz results, practice nudges and study reminders will show up here."));
        // With no rows there is nothing to mark, so the button is hidden.
        QVERIFY(view->markAllReadButton()->isHidden());
    }

    void failedFirstLoadShowsTheErrorAndTryAgain_data() {
        QTest::addColumn<Reply>("failure");
        QTest::addColumn<QString>("message");
        // An HTTP failure names its status; a response that cannot be parsed starts with a fixed
        // prefix followed by details, so only the prefix is compared.
        QTest::newRow("500") << Reply::empty(500) << QStringLiteral("Request failed (500).");
        // An entry without an id, or with a type that is not a string, fails the whole answer.
        QTest::newRow("entry without id")
            << Reply::json(QByteArray(R"({"notifications":[{"type":"exam"}],"total":1,"unread":1})"))
            << QStringLiteral("Couldn't read the server response: ");
        QTest::newRow("type not text")
            << Reply::json(QByteArray(R"({"notifications":[{"id":"x","type":3}],"total":1,"unread":1})"))
            << QStringLiteral("Couldn't read the server response: ");
    }
    void failedFirstLoadShowsTheErrorAndTryAgain() {
        QFETCH(Reply, failure);
        QFETCH(QString, message);
        // The retry's answer is held 150 ms, long enough to see the loading state right after the
        // click.
        Reply slowList = listReply({entry("n1", "exam", false)});
        slowList.delayMs = 150;
        backend->onSequence("GET", kListPath, {failure, slowList});
        NotificationsView* view = shownView();
        QCOMPARE(view->content(), NotificationsView::Content::error);
        QCOMPARE(view->errorState()->title(), QStringLiteral("Couldn't load notifications"));
        QVERIFY2(view->errorState()->message().startsWith(message),
                 qPrintable(view->errorState()->message()));
        auto* retry = qobject_cast<QPushButton*>(view->errorState()->cta());
        QVERIFY(retry);
        QCOMPARE(retry->text(), QStringLiteral("Try again"));

        QTest::mouseClick(retry, Qt::LeftButton);
        QCOMPARE(view->content(), NotificationsView::Content::loading); // placeholders while it runs
        QTRY_COMPARE_WITH_TIMEOUT(view->content(), NotificationsView::Content::list, 20000);
        QCOMPARE(view->errorMessage(), std::nullopt);
    }

    void failedReloadKeepsTheRows() {
        // The first load succeeds and the pull-to-refresh reload gets a 500.
        backend->onSequence("GET", kListPath, {listReply({entry("n1", "exam", false)}), Reply::empty(500)});
        NotificationsView* view = shownView();
        QCOMPARE(view->rows().size(), 1);
        // trigger() returns true when a refresh was started.
        QVERIFY(view->refreshControl()->trigger());
        QCOMPARE(view->content(), NotificationsView::Content::list); // no placeholders over rows
        QTRY_VERIFY_WITH_TIMEOUT(!view->refreshControl()->isRefreshing(), 20000);
        QCOMPARE(backend->requestsTo(kListPath).size(), 2);
        // The error is recorded, but the rows already shown stay.
        QVERIFY(view->errorMessage().has_value());
        QCOMPARE(view->content(), NotificationsView::Content::list);
        QCOMPARE(view->rows().size(), 1);
    }

    void loadsAgainEachTimeItIsShown() {
        backend->on("GET", kListPath, listReply({entry("n1", "exam", true)}));
        NotificationsView* view = shownView();
        // Hiding and showing the stack is enough to load again.
        host->hide();
        host->show();
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kListPath).size(), 2, 20000);
    }

    void markAllRead_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("accepted") << 200;
        QTest::newRow("refused") << 500;
    }
    void markAllRead() {
        QFETCH(int, status);
        backend->on("GET", kListPath, listReply({entry("n1", "exam", false), entry("n2", "exam", false)}));
        // The same PATCH answer serves both data rows, accepted with 200 or refused with 500.
        backend->on("PATCH", "/api/notifications/read-all",
                    Reply::json(QByteArray(R"({"message":"2 marked","count":2})"), status));
        NotificationsView* view = shownView();
        QPushButton* button = view->markAllReadButton();
        QVERIFY(!button->isHidden());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isHidden()); // gone at once, whatever the backend says
        for (NotificationRow* row : view->rows())
            QVERIFY(!row->showsUnreadDot());
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/notifications/read-all").size(), 1, 20000);
        const auto patch = backend->requestsTo("/api/notifications/read-all").first();
        QCOMPARE(patch.method, QByteArray("PATCH"));
        // The PATCH carries an empty JSON object as its body.
        QCOMPARE(patch.json(), QJsonDocument(QJsonObject{}));
        // After the answer, even a refusal, the button stays hidden and every notification stays
        // read.
        QTest::qWait(50);
        QVERIFY(button->isHidden());
        QVERIFY(std::all_of(view->notifications().begin(), view->notifications().end(),
                            [](const AppNotification& n) { return n.isRead; }));
    }

    void openingMarksUnreadRowsReadOnce() {
        // The id "a/b" holds a slash to check that it is escaped in the request path.
        backend->on("GET", kListPath,
                    listReply({entry("a/b", "study_task", false), entry("r1", "study_task", true)}));
        // Any request not registered, the PATCH and the count among them, gets an empty object.
        backend->setFallback([](const kvtest::RecordedRequest&) { return Reply::json(QByteArray(R"({})")); });
        NotificationsView* view = shownView();
        NotificationRow* unread = rowWithId(view, "a/b");
        QTest::mouseClick(unread, Qt::LeftButton);
        QVERIFY(view->notifications().first().isRead); // read at once
        QVERIFY(!rowWithId(view, "a/b")->showsUnreadDot());
        QVERIFY(view->markAllReadButton()->isHidden());
        // Two requests: the list GET and the PATCH for the opened row.
        QTRY_COMPARE_WITH_TIMEOUT(requestsBesidesTheCount().size(), 2, 20000);
        const kvtest::RecordedRequest patch = requestsBesidesTheCount().last();
        QCOMPARE(patch.method, QByteArray("PATCH"));
        // The slash in the id is sent as %2F, so it stays one path segment.
        QCOMPARE(patch.rawPath, QByteArray("/api/notifications/a%2Fb/read"));
        QCOMPARE(patch.json(), QJsonDocument(QJsonObject{}));
        // Once it is answered, the badge asks for the count the backend now holds.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kCountPath).size(), 1, 20000);

        // Opening it again, or opening a read row, sends nothing.
        QTest::mouseClick(rowWithId(view, "a/b"), Qt::LeftButton);
        QTest::mouseClick(rowWithId(view, "r1"), Qt::LeftButton);
        // Gives any stray request time to arrive before the count is checked.
        QTest::qWait(100);
        QCOMPARE(requestsBesidesTheCount().size(), 2);
    }

    void markReadOutlivesTheScreen() {
        backend->on("GET", kListPath, listReply({entry("n1", "study_task", false)}));
        // The PATCH answer is held 100 ms, so the screen is gone before it comes.
        Reply slow = Reply::json(QByteArray(R"({"message":"ok"})"));
        slow.delayMs = 100;
        backend->on("PATCH", "/api/notifications/n1/read", slow);
        NotificationsView* view = shownView();
        view->markRead(QStringLiteral("n1"));
        view->markRead(QStringLiteral("missing")); // no such row: nothing is sent
        // Destroys the stack and the screen while the PATCH is still out.
        host.reset();
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/notifications/n1/read").size(), 1, 20000);
        // The answer arrives with no screen left to touch.
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        // The list GET and one PATCH: the unknown id sent nothing.
        QCOMPARE(requestsBesidesTheCount().size(), 2);
    }

    void destroyedWhileLoading() {
        Reply slow = listReply({entry("n1", "exam", false)});
        slow.delayMs = 150;
        backend->on("GET", kListPath, slow);
        // A bare screen with no stack; showing it starts its load.
        auto view = std::make_unique<NotificationsView>(SessionScope::make());
        view->show();
        QVERIFY(view->isLoading());
        QCOMPARE(view->content(), NotificationsView::Content::loading);
        // Starts a second load while the first is still out.
        view->refreshControl()->trigger(); // a second, overlapping load
        // The view is destroyed with both loads pending; waiting past the 150 ms delay lets both
        // answers land on nothing.
        view.reset();
        QTest::qWait(250);
    }

    // ---- inside the shell -------------------------------------------------------------------

    void openingRowsChangesSection_data() {
        // Each row id, the section the shell must switch to, and the quiz course left pending, if
        // any.
        QTest::addColumn<QString>("id");
        QTest::addColumn<RootTab>("section");
        QTest::addColumn<std::optional<QString>>("pendingCourse");
        QTest::newRow("exam") << "exam1" << RootTab::quiz << std::optional<QString>("course_bio101");
        QTest::newRow("shared document") << "doc1" << RootTab::library << std::optional<QString>();
        QTest::newRow("unknown") << "other1" << RootTab::study << std::optional<QString>();
    }
    void openingRowsChangesSection() {
        QFETCH(QString, id);
        QFETCH(RootTab, section);
        QFETCH(std::optional<QString>, pendingCourse);
        backend->on("GET", kListPath, listReply(routedEntries()));
        // The fallback gives the badge a count of 0 and answers every mark-read.
        backend->setFallback(
            [](const kvtest::RecordedRequest&) { return Reply::json(QByteArray(R"({"count":0})")); });
        QMainWindow window;
        auto* shell = new RootShell(SessionScope::make(), false, &window);
        window.setCentralWidget(shell);
        window.show();
        shell->setSelectedTab(RootTab::notifications);
        auto* view = qobject_cast<NotificationsView*>(shell->currentScreen());
        // The section's own screen, reached through the shell rather than built here.
        QVERIFY(view); // the section's own screen, not a placeholder
        QCOMPARE(shell->currentStack()->titleLabel()->text(), QStringLiteral("Notifications"));
        QTRY_COMPARE_WITH_TIMEOUT(view->rows().size(), 3, 20000);
        // Becomes null once the shell deletes the screen after the section changes.
        QPointer<NotificationsView> guard(view);

        QTest::mouseClick(rowWithId(view, id), Qt::LeftButton);
        QCOMPARE(shell->selectedTab(), section);
        // Only the exam row leaves a pending course; taking it also clears it for later cases.
        QCOMPARE(NotificationRouting::takePendingQuizCourseID(), pendingCourse);
        // Leaving the section deletes the notifications screen.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 20000);
        // Only the unread exam row is marked read; its request finishes without the screen.
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo("/api/notifications/" + id + "/read").size(),
                                  id == "exam1" ? 1 : 0, 20000);
    }

    // The badge normally skips a count request within 30 s of its last one; leaving the
    // notifications screen must force exactly one anyway.
    void leavingForcesOneBadgeRefresh() {
        backend->on("GET", kListPath, listReply(routedEntries()));
        // The count comes back as 1.
        backend->on("GET", kCountPath, Reply::json(QByteArray(R"({"count":1})")));
        backend->setFallback([](const kvtest::RecordedRequest&) { return Reply::json(QByteArray(R"({})")); });
        const std::shared_ptr<SessionScope> scope = SessionScope::make();
        NotificationsBadge& badge = scope->badge();
        // Refreshes the badge once, runs the task to its end, and starts the badge's 30 s window.
        kvtest::runTask([&] { return badge.refresh(false); });
        QCOMPARE(backend->requestsTo(kCountPath).size(), 1);

        QMainWindow window;
        auto* shell = new RootShell(scope, false, &window);
        window.setCentralWidget(shell);
        window.show();
        // Lets any refresh the shell starts finish before counting.
        QTRY_VERIFY_WITH_TIMEOUT(!badge.isRefreshing(), 20000);
        const int before = backend->requestsTo(kCountPath).size(); // the Study page's menu may ask
        shell->setSelectedTab(RootTab::notifications);
        auto* view = qobject_cast<NotificationsView*>(shell->currentScreen());
        QTRY_COMPARE_WITH_TIMEOUT(view->rows().size(), 3, 20000);
        // Moves time 5 s forward, still inside the window.
        now = now.addSecs(5); // well inside the badge's 30 s window
        // Staying on the screen asks for no count.
        QCOMPARE(backend->requestsTo(kCountPath).size(), before);

        // Moving to another section leaves the notifications screen, which forces the refresh.
        shell->setSelectedTab(RootTab::library);
        QTRY_COMPARE_WITH_TIMEOUT(backend->requestsTo(kCountPath).size(), before + 1, 20000);
        QTest::qWait(100); // and only one, although the screen is destroyed after it was hidden
        QCOMPARE(backend->requestsTo(kCountPath).size(), before + 1);
        QTRY_VERIFY_WITH_TIMEOUT(!badge.isRefreshing(), 20000);
    }

    // ---- pictures ---------------------------------------------------------------------------

    void gallery() {
        // Unread and read rows, times 45 minutes, 3 hours and 2 days back, and one unparseable
        // time that hides its time line, plus a markup title shown as text.
        QJsonArray entries{
            entry("g1", "exam", false, "BIO 101 midterm in 3 days",
                  {{"message", "Review cell membranes and transport before Friday’s midterm."}}),
            entry("g2", "adaptive_quiz", false, "A quiz picked for you",
                  {{"message", "Five questions on osmosis, where your last scores dipped."},
                   {"created_at", "2026-03-02T06:00:00Z"}}),
            entry("g3", "shared_document", true, "Maya shared notes with you",
                  {{"message", "“STAT 200 – Confidence intervals” is now in your library."},
                   {"created_at", "2026-02-28T09:00:00Z"}}),
            entry("g4", "unknown", true, "<b>Markup</b> stays text",
                  {{"message", "A long message that wraps onto a second line so the card grows to hold it, "
                               "as messages from the backend sometimes do."},
                   {"created_at", "not a date"}})};
        // Installs the answer, then renders a new screen in its stack and waits for the expected
        // state before the picture is taken.
        const auto shoot = [&](const QString& name, const Reply& reply, NotificationsView::Content expected) {
            backend->on("GET", kListPath, reply);
            gallery::render(
                name,
                [] {
                    auto* stack = new DesignKit::NavigationStack(new NotificationsView(SessionScope::make()));
                    stack->setFixedHeight(560);
                    return stack;
                },
                760,
                [&](QWidget* stack) {
                    auto* view = stack->findChild<NotificationsView*>();
                    QTRY_COMPARE_WITH_TIMEOUT(view->content(), expected, 20000);
                });
        };
        shoot("notifications-list", listReply(entries), NotificationsView::Content::list);
        shoot("notifications-empty", listReply({}), NotificationsView::Content::empty);
        shoot("notifications-error", Reply::json(QByteArray(R"({"error":"boom"})"), 500),
              NotificationsView::Content::error);
        // A 3000 ms delay keeps the screen loading while its picture is taken; cleanup() still
        // waits for that answer before the backend goes.
        Reply slow = listReply(entries);
        slow.delayMs = 3000;
        shoot("notifications-loading", slow, NotificationsView::Content::loading);
    }
};

QTEST_MAIN(TestNotificationsView)
#include "tst_notificationsview.moc"
