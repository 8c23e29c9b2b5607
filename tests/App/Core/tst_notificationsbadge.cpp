// The unread badge against the fake backend: the 30 s freshness window on an injected clock,
// forced refreshes, one request at a time (a forced refresh asked meanwhile follows the running
// one), and failures that keep the last count.
#include "App/Core/NotificationsBadge.h"
#include "support/FakeBackend.h"

#include "Platform/Clock.h"

#include <QSignalSpy>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;

class TestNotificationsBadge : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeBackend> backend;
    QDateTime now;
    static inline const QString path = QStringLiteral("/api/notifications/unread-count");

    std::unique_ptr<NotificationsBadge> makeBadge() {
        return std::make_unique<NotificationsBadge>([this] {
            return NetworkKit::APIClient(backend->baseUrl(), []() -> QCoro::Task<std::optional<QString>> {
                co_return QStringLiteral("tok");
            });
        });
    }
    int requests() const { return backend->requestsTo(path).size(); }
    void refresh(NotificationsBadge& badge, bool force) {
        kvtest::runTask([&] { return badge.refresh(force); });
    }

private slots:
    void init() {
        backend = std::make_unique<FakeBackend>();
        now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        kv::Clock::setForTesting([this] { return now; });
    }
    void cleanup() {
        kv::Clock::setForTesting({});
        backend.reset();
    }

    void freshnessWindow() {
        backend->on("GET", path, Reply::json(QByteArray(R"({"count": 4})")));
        auto badge = makeBadge();
        QCOMPARE(badge->unreadCount(), 0);
        QCOMPARE(badge->freshnessWindow(), std::chrono::seconds(30));
        QSignalSpy changed(badge.get(), &NotificationsBadge::unreadCountChanged);

        refresh(*badge, false);
        QCOMPARE(requests(), 1);
        QCOMPARE(backend->requestsTo(path).first().header("authorization"), QByteArray("Bearer tok"));
        QCOMPARE(badge->unreadCount(), 4);
        QCOMPARE(badge->lastRefresh(), std::optional(now));
        QCOMPARE(changed.count(), 1);

        now = now.addSecs(29);
        refresh(*badge, false);
        QCOMPARE(requests(), 1); // still fresh
        refresh(*badge, true);
        QCOMPARE(requests(), 2);      // forced
        QCOMPARE(changed.count(), 1); // same count: no change announced

        now = now.addSecs(30);
        refresh(*badge, false);
        QCOMPARE(requests(), 3);

        // A clock set back never leaves the badge stuck as "fresh".
        now = now.addSecs(-3600);
        refresh(*badge, false);
        QCOMPARE(requests(), 4);
    }

    void failuresKeepTheCountAndStayStale_data() {
        QTest::addColumn<Reply>("failure");
        QTest::newRow("500") << Reply::json(QByteArray(R"({"error":"boom"})"), 500);
        QTest::newRow("401") << Reply::json(QByteArray(R"({"error":"expired"})"), 401);
        QTest::newRow("not json") << Reply::json(QByteArray("<html>"));
        QTest::newRow("count is text") << Reply::json(QByteArray(R"({"count":"7"})"));
    }
    void failuresKeepTheCountAndStayStale() {
        QFETCH(Reply, failure);
        backend->onSequence("GET", path, {Reply::json(QByteArray(R"({"count": 12})")), failure});
        auto badge = makeBadge();
        refresh(*badge, false);
        QCOMPARE(badge->unreadCount(), 12);
        now = now.addSecs(31);
        refresh(*badge, false);
        QCOMPARE(requests(), 2);
        QCOMPARE(badge->unreadCount(), 12);
        QVERIFY(!badge->isRefreshing());
        QCOMPARE(badge->lastRefresh(), std::optional(now.addSecs(-31))); // a failure records no time
    }

    void oneRequestAtATime() {
        // The running request may have been answered before what a forced refresh knows changed
        // (a notification marked read): the forced one follows it, once however often it is asked.
        backend->onSequence(
            "GET", path,
            {Reply::json(QByteArray(R"({"count": 2})")), Reply::json(QByteArray(R"({"count": 1})"))});
        backend->hold("GET", path);
        auto badge = makeBadge();
        QVERIFY(badge->startRefresh(false));
        QVERIFY(badge->isRefreshing());
        QTRY_COMPARE_WITH_TIMEOUT(backend->heldCount("GET", path), 1, 20000);
        QVERIFY(!badge->startRefresh(false)); // one is running
        QVERIFY(!badge->startRefresh(true));  // follows the running one
        QVERIFY(!badge->startRefresh(true));
        QCOMPARE(requests(), 1);
        backend->release("GET", path);
        refresh(*badge, false); // waits until no refresh is running
        QCOMPARE(requests(), 2);
        QCOMPARE(badge->unreadCount(), 1);
        QVERIFY(!badge->isRefreshing());
    }

    void destroyedWhileRefreshing() {
        Reply slow = Reply::json(QByteArray(R"({"count": 2})"));
        slow.delayMs = 200;
        backend->on("GET", path, slow);
        auto badge = makeBadge();
        badge->startRefresh(false);
        badge.reset();
        QTest::qWait(300); // the cancelled request must not touch the badge
    }
};

QTEST_MAIN(TestNotificationsBadge)
#include "tst_notificationsbadge.moc"
