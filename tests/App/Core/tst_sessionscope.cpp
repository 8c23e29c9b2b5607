// A student's session scope: what the sections keep in it (one of each kind per scope, made on first
// use, gone with the scope) and what its end stops (a wait under way, a quiz course a notification
// asked for).
#include "App/Core/NotificationRouting.h"
#include "App/Core/SessionScope.h"
#include "Platform/Async.h"

#include <QtTest>

#include <chrono>

namespace {

// A section's part: counts how many are alive and knows its scope.
struct Part {
    explicit Part(SessionScope& scope) : scope(&scope) { ++alive; }
    ~Part() { --alive; }
    SessionScope* scope;
    int value = 0;
    static inline int alive = 0;
};
struct OtherPart {
    explicit OtherPart(SessionScope&) {}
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

    void partsBelongToTheirScope() {
        {
            auto a = SessionScope::make(QStringLiteral("sess_a"));
            auto b = SessionScope::make(QStringLiteral("sess_b"));
            QCOMPARE(Part::alive, 0); // made on first use only
            Part& first = a->part<Part>();
            first.value = 7;
            QCOMPARE(&a->part<Part>(), &first);
            QCOMPARE(first.scope, a.get());
            QCOMPARE(a->part<OtherPart>().value, 0); // another kind is another part
            QVERIFY(&b->part<Part>() != &first);
            QCOMPARE(b->part<Part>().value, 0);
            QCOMPARE(Part::alive, 2);
            a->end();
            QCOMPARE(&a->part<Part>(), &first); // an ended scope keeps its parts until it goes
            b.reset();
            QCOMPARE(Part::alive, 1);
        }
        QCOMPARE(Part::alive, 0);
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
