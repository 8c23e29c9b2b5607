// The questionnaire's model with a recording save and announcer: automatic moves after a single
// choice, the debounced save, cancellation by newer answers and by hand, and the final save. Also
// the real save against the fake backend: failures are dropped, and a started save outlives the
// model.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Profile/OnboardingFlowModel.h"
#include "NetworkKit/WireCodec.h"
#include "support/FakeBackend.h"

#include <QJsonDocument>
#include <QtTest>

using namespace std::chrono_literals;
using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// Records every save and announcement; a save may be made to take time. The record is shared
// with the saves, which may still run after a test's model is gone.
struct Record {
    QList<NetworkKit::UserProfileUpdateDTO> saves;
    QStringList announced;
    std::chrono::milliseconds saveTime{0};
    int finishedSaves = 0;
};

struct Recorder {
    std::shared_ptr<Record> record = std::make_shared<Record>();
    QList<NetworkKit::UserProfileUpdateDTO>& saves = record->saves;
    QStringList& announced = record->announced;
    std::chrono::milliseconds& saveTime = record->saveTime;
    int& finishedSaves = record->finishedSaves;

    // Shortens both pauses so the tests run quickly, with the save debounce (60ms) twice the
    // advance delay (30ms). The save and announce callbacks capture the shared record rather than
    // the Recorder, so they stay valid after the Recorder or the model is gone.
    void attach(OnboardingFlowModel& model) {
        model.setAdvanceDelay(30ms);
        model.setSaveDebounce(60ms);
        // The stop token is ignored, so a recorded save always runs to its end once it has
        // started. Any cancellation these tests see is of saves that never began.
        model.setSave([r = record](NetworkKit::UserProfileUpdateDTO update, std::stop_token) {
            return save(r, std::move(update));
        });
        model.setAnnounce([r = record](const QString& text) { r->announced << text; });
    }
    // Takes the record by value, so the coroutine frame keeps it alive across the sleep. The
    // update is appended before any wait, so a save counts as started even if it never finishes.
    static QCoro::Task<> save(std::shared_ptr<Record> r, NetworkKit::UserProfileUpdateDTO update) {
        r->saves << update;
        if (r->saveTime > 0ms)
            co_await kv::sleepFor(r->saveTime);
        ++r->finishedSaves;
    }
};

// Lets a test start finish() without awaiting it and then poll `done`. The flag is set only when
// finish's task completes, so both pointers must outlive the coroutine.
QCoro::Task<> runFinish(OnboardingFlowModel* model, bool* done) {
    co_await model->finish();
    *done = true;
}

} // namespace

class OnboardingFlowModelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBackend> m_backend;

private slots:
    // Each test gets a fresh fake backend. The factory captures only its URL and builds a client
    // that always supplies the token "t".
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        const QUrl base = m_backend->baseUrl();
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
    }
    // Clears the factory first, so nothing built after this test can still point at the backend
    // being destroyed.
    void cleanup() {
        setClientFactoryForTesting({});
        m_backend.reset();
    }

    // Checks the defaults as they are before any Recorder shortens them: 300ms advance delay and
    // 600ms save debounce.
    void startsOnInterests() {
        OnboardingFlowModel model(SessionScope::make());
        QCOMPARE(model.step(), OnboardingStep::interests);
        QCOMPARE(model.answers(), OnboardingAnswers{});
        QVERIFY(!model.isFinishing());
        QCOMPARE(model.advanceDelay(), 300ms);
        QCOMPARE(model.saveDebounce(), 600ms);
    }

    // A single pick stays on its step until the 30ms timer fires and then moves to goals,
    // announcing only the new title. The save arrives separately through the 60ms debounce and
    // does not carry the completion flag. The extra 100ms wait shows that the move does not cause
    // a second save.
    void levelPickSavesThenMovesOn() {
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.go(OnboardingStep::level);
        // Drops the announcement made by go(level), so only the automatic move's text is left to
        // compare.
        rec.announced.clear();
        model.setLevel(QStringLiteral("Graduate"));
        QCOMPARE(model.step(), OnboardingStep::level); // not at once
        QVERIFY(model.hasPendingAdvance());
        QTRY_COMPARE_WITH_TIMEOUT(model.step(), OnboardingStep::goals, 20000);
        QCOMPARE(rec.announced, QStringList{"What are you working toward?"});
        QTRY_COMPARE_WITH_TIMEOUT(rec.saves.size(), 1, 20000);
        QCOMPARE(rec.saves[0].schoolLevel, QStringLiteral("Graduate"));
        QVERIFY(!rec.saves[0].hasCompletedOnboarding);
        QTest::qWait(100);
        QCOMPARE(rec.saves.size(), 1);
    }

    // A second pick made before the event loop runs replaces both the pending move and the pending
    // save. The result is one move, one announcement and one save holding the later value.
    void secondPickReplacesTheFirst() {
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.go(OnboardingStep::level);
        rec.announced.clear();
        model.setLevel(QStringLiteral("High School"));
        // While the first pick's move is still pending (nothing runs in between).
        QVERIFY(model.hasPendingAdvance());
        model.setLevel(QStringLiteral("Undergraduate"));
        QTRY_COMPARE_WITH_TIMEOUT(model.step(), OnboardingStep::goals, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rec.saves.size(), 1, 20000);
        // 120ms is twice the debounce, which is long enough for a stray save of the first pick to
        // show up.
        QTest::qWait(120);
        QCOMPARE(rec.saves.size(), 1);
        QCOMPARE(rec.saves[0].schoolLevel, QStringLiteral("Undergraduate"));
        QCOMPARE(rec.announced.size(), 1); // moved once
    }

    // Going to another step cancels the pending move. Waiting 80ms, well past the 30ms delay,
    // shows that the timer really was stopped and not just late.
    void goingBackStopsTheAutomaticMove() {
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.go(OnboardingStep::level);
        model.setLevel(QStringLiteral("Graduate"));
        model.go(OnboardingStep::interests);
        QVERIFY(!model.hasPendingAdvance());
        QTest::qWait(80);
        QCOMPARE(model.step(), OnboardingStep::interests);
    }

    // If the pick's pending move still fired after the manual continue, the model would go on from
    // style to ready. Ending on style shows the model moved exactly once.
    void continueRightAfterAPickMovesOneStep() {
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.go(OnboardingStep::time);
        model.setHours(OnboardingHoursBand::all().at(2));
        model.go(*OnboardingSteps::next(model.step()));
        QTest::qWait(80);
        QCOMPARE(model.step(), OnboardingStep::style);
    }

    // With no delay the move happens inside setStyle itself. Style is the last question, so it
    // leads to ready with "You're set." and "All set".
    void noDelayMovesAtOnce() {
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.setAdvanceDelay(0ms);
        model.go(OnboardingStep::style);
        rec.announced.clear();
        model.setStyle(QStringLiteral("visual"));
        QCOMPARE(model.step(), OnboardingStep::ready);
        QCOMPARE(rec.announced, QStringList{"You're set."});
        QCOMPARE(model.progressLabel(), QStringLiteral("All set"));
    }

    void multipleChoiceStepsNeverMove_data() {
        QTest::addColumn<int>("step");
        QTest::newRow("interests") << int(OnboardingStep::interests);
        QTest::newRow("goals") << int(OnboardingStep::goals);
    }
    // With no delay, any automatic move would happen at once. A goal and an interest are toggled
    // on either step, so each row tries a pick on its own step and on the other one.
    void multipleChoiceStepsNeverMove() {
        QFETCH(int, step);
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.setAdvanceDelay(0ms);
        model.go(OnboardingStep(step));
        model.toggleGoal(QStringLiteral("Pass exams"));
        model.toggleInterest(QStringLiteral("Cooking"), QStringLiteral("Hobbies"));
        QTest::qWait(50);
        QCOMPARE(model.step(), OnboardingStep(step));
        QVERIFY(model.canContinue());
    }

    // Answers given without automatic advance still save but never move.
    void answersWithoutAutoAdvanceStay() {
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.setAdvanceDelay(0ms);
        model.go(OnboardingStep::level);
        model.setLevel(QStringLiteral("Graduate"), false);
        QCOMPARE(model.step(), OnboardingStep::level);
        QTRY_COMPARE_WITH_TIMEOUT(rec.saves.size(), 1, 20000);
    }

    // Builds two rows for each step, unanswered and answered. Only level and time need an answer:
    // for example, "level, unanswered" expects false and "interests, unanswered" expects true.
    // Every answered row expects true.
    void canContinue_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("expected");
        for (OnboardingStep s : OnboardingSteps::allCases()) {
            const bool needsAnswer = s == OnboardingStep::level || s == OnboardingStep::time;
            const QByteArray name = OnboardingSteps::rawValue(s).toLatin1();
            QTest::newRow(name + ", unanswered") << int(s) << false << !needsAnswer;
            QTest::newRow(name + ", answered") << int(s) << true << true;
        }
    }
    void canContinue() {
        QFETCH(int, step);
        QFETCH(bool, answered);
        QFETCH(bool, expected);
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.go(OnboardingStep(step));
        // The false argument stores the answer without any automatic move, so the model stays on
        // the step under test.
        if (answered) {
            model.setLevel(QStringLiteral("Graduate"), false);
            model.setHours(OnboardingHoursBand::all().at(0), false);
        }
        QCOMPARE(model.canContinue(), expected);
    }

    // Going to the step already shown emits no stepChanged signal and announces nothing. Jumping
    // straight to a later step announces its title once.
    void goingToTheCurrentStepIsSilent() {
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        QSignalSpy changed(&model, &OnboardingFlowModel::stepChanged);
        model.go(OnboardingStep::interests);
        QVERIFY(rec.announced.isEmpty());
        QCOMPARE(changed.count(), 0);
        model.go(OnboardingStep::time); // any step may be a target
        QCOMPARE(rec.announced, QStringList{"How much time each week?"});
        QCOMPARE(changed.count(), 1);
    }

    // The five questions run from interests to style, so time is "4 of 5". Ready is not counted as
    // a question and shows "All set".
    void progressLabels_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("label");
        QTest::newRow("interests") << int(OnboardingStep::interests) << "Question 1 of 5";
        QTest::newRow("time") << int(OnboardingStep::time) << "Question 4 of 5";
        QTest::newRow("style") << int(OnboardingStep::style) << "Question 5 of 5";
        QTest::newRow("ready") << int(OnboardingStep::ready) << "All set";
    }
    void progressLabels() {
        QFETCH(int, step);
        QFETCH(QString, label);
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        model.go(OnboardingStep(step));
        QCOMPARE(model.progressLabel(), label);
    }

    // finish() is called while the interest's save is still waiting out its debounce. Exactly one
    // save follows, and it carries both the completion flag and the interest. The 40ms save time
    // keeps the first finish running while the second call is made. isFinishingChanged fires
    // twice, once going on and once going off.
    void finishWithinTheDebounceSavesOnce() {
        OnboardingFlowModel model(SessionScope::make());
        Recorder rec;
        rec.attach(model);
        rec.saveTime = 40ms;
        model.toggleInterest(QStringLiteral("Cooking"), QStringLiteral("Hobbies"));
        QSignalSpy finishing(&model, &OnboardingFlowModel::isFinishingChanged);
        bool done = false;
        runFinish(&model, &done);
        QVERIFY(model.isFinishing()); // before the first suspension
        // A second call while the first runs does nothing.
        bool again = false;
        runFinish(&model, &again);
        // `again` is already true, so the second finish completed without suspending.
        QVERIFY(again);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(!model.isFinishing());
        QCOMPARE(finishing.count(), 2);
        QTest::qWait(120);
        // 120ms is twice the debounce, which shows the debounced interest save was dropped and not
        // just delayed.
        QCOMPARE(rec.saves.size(), 1);
        QCOMPARE(rec.saves[0].hasCompletedOnboarding, true);
        QCOMPARE(rec.saves[0].interests->at(0).items, QList<QString>{"Cooking"});
    }

    // The real save: a PUT with only what was answered, every failure dropped.
    void realSaveDropsFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("ok") << 200 << QByteArray(R"({"user_id":"u1","has_completed_onboarding":true})");
        QTest::newRow("bad request") << 400 << QByteArray(R"({"detail":"no"})");
        QTest::newRow("unauthorized") << 401 << QByteArray(R"({"detail":"Not authenticated"})");
        QTest::newRow("undecodable") << 200 << QByteArray(R"({"user_id":42)");
        QTest::newRow("server error") << 500 << QByteArray();
    }
    // No setSave is installed, so the model saves through the client built by the factory. Band 2
    // is expected to be sent as study_time_per_week 12. The first PUT holds only that field, and
    // the final PUT adds has_completed_onboarding. Whatever the backend replies, finish completes
    // and isFinishing goes back to false.
    void realSaveDropsFailures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_backend->on("PUT", QStringLiteral("/api/user/profile"), Reply::json(body, status));
        OnboardingFlowModel model(SessionScope::make());
        model.setSaveDebounce(20ms);
        model.setAdvanceDelay(0ms);
        model.go(OnboardingStep::time);
        model.setHours(OnboardingHoursBand::all().at(2));
        // The test waits for the intermediate PUT before finishing; otherwise finish would drop it
        // and the count of two below would not hold.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(QStringLiteral("/api/user/profile")).size(), 1,
                                  20000);
        bool done = false;
        runFinish(&model, &done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(!model.isFinishing());
        const auto puts = m_backend->requestsTo(QStringLiteral("/api/user/profile"));
        QCOMPARE(puts.size(), 2);
        QCOMPARE(puts[0].method, QByteArray("PUT"));
        QCOMPARE(puts[0].json(), QJsonDocument::fromJson(R"({"study_time_per_week":12})"));
        QCOMPARE(puts[1].json(),
                 QJsonDocument::fromJson(R"({"study_time_per_week":12,"has_completed_onboarding":true})"));
    }

    // The factory still returns the old URL, so the final save fails to connect, yet finish still
    // completes.
    void unreachableBackendStillFinishes() {
        m_backend.reset(); // nothing listens there any more
        OnboardingFlowModel model(SessionScope::make());
        bool done = false;
        runFinish(&model, &done);
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(!model.isFinishing());
    }

    // The model goes away while its save is under way: the save still runs to its end.
    void startedSaveOutlivesTheModel() {
        Recorder rec;
        rec.saveTime = 80ms;
        auto model = std::make_unique<OnboardingFlowModel>(SessionScope::make());
        rec.attach(*model);
        // The short debounce starts the save soon, and the 80ms save time keeps it suspended while
        // the model is destroyed.
        model->setSaveDebounce(10ms);
        model->toggleInterest(QStringLiteral("Cooking"), QStringLiteral("Hobbies"));
        // One recorded save means it has started and is now sleeping inside record().
        QTRY_COMPARE_WITH_TIMEOUT(rec.saves.size(), 1, 20000);
        model.reset();
        // Reaching one finished save shows the coroutine resumed after the model was gone. It
        // could do so because its frame holds the shared record.
        QTRY_COMPARE_WITH_TIMEOUT(rec.finishedSaves, 1, 20000);
    }
};

QTEST_MAIN(OnboardingFlowModelTest)
#include "tst_onboardingflowmodel.moc"
