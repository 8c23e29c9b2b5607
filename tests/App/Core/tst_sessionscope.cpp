// A student's session scope: what the sections keep in it (one object of each type per scope, made
// on first use, gone with the scope) and what its end stops (a wait under way, a quiz course a notification
// asked for).
#include "App/Core/NotificationRouting.h"
#include "App/Core/SessionScope.h"
#include "Platform/Async.h"

#include <QtTest>

#include <chrono>

namespace {

// What a section keeps: counts how many are alive and knows its scope.
struct Kept {
    explicit Kept(SessionScope& scope) : scope(&scope) { ++alive; }
    ~Kept() { --alive; }
    SessionScope* scope;
    int value = 0;
    static inline int alive = 0;
};
struct OtherKept {
    explicit OtherKept(SessionScope&) {}
    int value = 0;
};

// Waits up to ten minutes, or until `st` stops; tells which came first.
QCoro::Task<> waitTenMinutes(std::stop_token st, std::shared_ptr<QString> outcome) {
    try {
        co_await kv::sleepFor(std::chrono::minutes(10), st);
        *outcome = QStringLiteral("slept");
    } catch (const kv::Cancelled&) {
        *outcome = QStringLiteral("stopped");
    }
}

} // namespace

class TestSessionScope : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { NotificationRouting::setPendingQuizCourseID(std::nullopt); }

    void keptObjectsBelongToTheirScope() {
        {
            auto a = SessionScope::make(QStringLiteral("sess_a"));
            auto b = SessionScope::make(QStringLiteral("sess_b"));
            QCOMPARE(Kept::alive, 0); // made on first use only
            Kept& first = a->kept<Kept>();
            first.value = 7;
            QCOMPARE(&a->kept<Kept>(), &first);
            QCOMPARE(first.scope, a.get());
            QCOMPARE(a->kept<OtherKept>().value, 0); // another type, another object
            QVERIFY(&b->kept<Kept>() != &first);
            QCOMPARE(b->kept<Kept>().value, 0);
            QCOMPARE(Kept::alive, 2);
            a->end();
            QCOMPARE(&a->kept<Kept>(), &first); // an ended scope keeps them until it goes
            b.reset();
            QCOMPARE(Kept::alive, 1);
        }
        QCOMPARE(Kept::alive, 0);
    }

    // The end stops what waits on the scope's stop token, at once; a wait joined with another
    // token stops with whichever stops first.
    void endStopsItsWaits_data() {
        QTest::addColumn<bool>("joined");
        QTest::newRow("the scope's token") << false;
        QTest::newRow("joined with a screen's token") << true;
    }
    void endStopsItsWaits() {
        QFETCH(bool, joined);
        auto scope = SessionScope::make(QStringLiteral("sess_a"));
        std::stop_source screen;
        std::optional<kv::JointStop> joint;
        if (joined)
            joint.emplace(screen.get_token(), scope->stopToken());
        const auto outcome = std::make_shared<QString>();
        QCoro::Task<> wait = waitTenMinutes(joined ? joint->token() : scope->stopToken(), outcome);
        QVERIFY(!scope->stopToken().stop_requested());
        QCoreApplication::processEvents();
        QVERIFY(!wait.isReady());

        scope->end();
        QVERIFY(scope->isEnded());
        QVERIFY(scope->stopToken().stop_requested());
        QTRY_VERIFY_WITH_TIMEOUT(wait.isReady(), 20000);
        QCOMPARE(*outcome, QStringLiteral("stopped"));
        QVERIFY(!screen.stop_requested()); // the other owner goes on
    }

    void aJointStopStopsWithEitherToken() {
        std::stop_source first, second;
        {
            kv::JointStop joint(first.get_token(), second.get_token());
            QVERIFY(!joint.token().stop_requested());
            first.request_stop();
            QVERIFY(joint.token().stop_requested());
        }
        std::stop_source third;
        kv::JointStop already(second.get_token(), third.get_token());
        QVERIFY(!already.token().stop_requested());
        kv::JointStop stoppedBefore(first.get_token(), std::stop_token());
        QVERIFY(stoppedBefore.token().stop_requested());
    }

    // A quiz course an opened notification left for the quiz setup is the student's: it does not
    // wait for the next student's quiz setup.
    void theEndForgetsAPendingQuizCourse() {
        auto scope = SessionScope::make(QStringLiteral("sess_a"));
        NotificationRouting::post(NotificationRouting::Destination::quizSetup(QStringLiteral("course_bio")));
        QCOMPARE(NotificationRouting::pendingQuizCourseID(), std::optional<QString>(QStringLiteral("course_bio")));
        scope->end();
        QCOMPARE(NotificationRouting::pendingQuizCourseID(), std::optional<QString>());
    }
};

QTEST_MAIN(TestSessionScope)
#include "tst_sessionscope.moc"
