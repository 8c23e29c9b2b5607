// The result screen and the submission behind it, on the fake backend: the two requests and
// their bodies, the outcome table, the rewards card, the review prompt, and a submission that
// outlives its screen.
#include "QuizRig.h"

#include "App/Core/AppVersion.h"
#include "App/Core/SessionScope.h"
#include "App/Quiz/QuizResultView.h"
#include "App/Quiz/QuizSubmission.h"
#include "App/Quiz/ScoreRing.h"

#include <QPushButton>
#include <QtTest>

using namespace NetworkKit;
using namespace quiztest;
using kvtest::Reply;

// Drives QuizResultView on the fake backend and checks the two POSTs it sends (scores first, then
// completion) field by field. The tests also cover how each status pair turns into one failure
// sentence, how reward JSON becomes chips, badges and achievement lines, and when the review
// prompt fires. Each test gets a fresh Rig whose default routes answer both POSTs successfully.
// The result helper builds and shows a view, and the submission starts at construction, so tests
// only wait for isPosting to clear. A submission keyed by attempt id keeps running after its view
// is destroyed and is never sent twice.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

const QString kScores = QStringLiteral("/api/quiz-scores");
const QString kComplete = QStringLiteral("/api/gamification/quiz/complete");

GenerateQuizResponse questions(int count) {
    GenerateQuizResponse q;
    for (int i = 0; i < count; ++i)
        q.questions << QuizQuestion(QStringLiteral("Q%1").arg(i + 1), {"a", "b", "c"}, 1, {}, std::nullopt);
    return q;
}

QByteArray rewardsJson() {
    return R"({"xp_awarded":45,"credits_awarded":{"amount":5,"tier":"GOLD","point_value":10},
               "multipliers":{"difficulty":1.5,"streak":2.0},
               "achievements_earned":[{"achievement_id":"first_quiz","name":"First Quiz"},{"achievement_id":"night_owl"}]})";
}

} // namespace

class TestQuizResultView : public QObject {
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    // Counts calls to the view's retake and new-quiz callbacks; init zeroes them.
    int retakes = 0;
    int newQuizzes = 0;

    // A result of `correct` right answers out of `total`, shown.
    std::unique_ptr<QuizResultView> result(int correct, int total,
                                           const QString& attempt = QStringLiteral("ATTEMPT-1"),
                                           std::optional<QString> topic = QStringLiteral("Cells")) {
        // The first `correct` answers are "1" and the rest "0", so result(2, 3) gives {"1", "1",
        // "0"}.
        QStringList answers;
        for (int i = 0; i < total; ++i)
            answers << (i < correct ? QStringLiteral("1") : QStringLiteral("0"));
        GenerateQuizRequest request;
        request.numQuestions = total;
        request.difficulty = QuizDifficulty::hard;
        request.questionType = QuizQuestionType::trueFalse;
        request.topic = topic;
        // The duration is 12.5 s, which the save body sends as quiz_duration 13.
        auto view = std::make_unique<QuizResultView>(
            SessionScope::make(),
            CourseSummary{QStringLiteral("course_bio"), QStringLiteral("BIO"), std::nullopt}, request,
            questions(total), answers, 12.5, attempt, [this] { ++retakes; }, [this] { ++newQuizzes; });
        view->resize(700, 800);
        view->show();
        return view;
    }

private slots:
    void init() {
        rig = std::make_unique<Rig>();
        retakes = newQuizzes = 0;
        // Default routes for the tests; a test changes a response by registering the same method
        // and path again.
        rig->backend.on("POST", kScores, Reply::json(QByteArray(R"({"status":"saved","score_id":"s1"})")));
        rig->backend.on("POST", kComplete, Reply::json(rewardsJson()));
    }
    void cleanup() { rig.reset(); }

    void saveThenTallyWithTheSameAttempt() {
        auto view = result(2, 3, QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        QCOMPARE(view->windowTitle(), QStringLiteral("Result"));
        QVERIFY(view->scoreSubmitted());
        // The submission has already started once the view is constructed, so posting and the
        // tallying state are visible before any event loop runs.
        QVERIFY(view->isPosting());
        QVERIFY(view->showsTallying());
        QTRY_VERIFY_WITH_TIMEOUT(!view->isPosting(), 20000);
        QVERIFY(!view->showsTallying());

        const auto& all = rig->backend.requests();
        // Exactly two requests, with the score save before the reward completion, and both carry
        // the same attempt id.
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).path, kScores);
        QCOMPARE(all.at(1).path, kComplete);
        const QJsonObject save = all.at(0).json().object();
        const QJsonObject complete = all.at(1).json().object();
        QCOMPARE(save.value("attempt_id").toString(), QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
        QCOMPARE(complete.value("attempt_id"), save.value("attempt_id"));
        // Two of three correct gives a percentage of 66.666…, not a rounded value; the accessible
        // name below rounds it to 67.
        QCOMPARE(save.value("percentage").toDouble(), 200.0 / 3.0);
        QCOMPARE(complete.value("quiz_score").toDouble(), 200.0 / 3.0);
        QCOMPARE(save.value("score").toInt(), 2);
        QCOMPARE(save.value("total_questions").toInt(), 3);
        QCOMPARE(save.value("question_type").toString(), QStringLiteral("true_false"));
        QCOMPARE(save.value("difficulty").toString(), QStringLiteral("hard"));
        QCOMPARE(save.value("topic").toString(), QStringLiteral("Cells"));
        QCOMPARE(save.value("quiz_duration").toInt(), 13);
        QCOMPARE(save.value("course_id").toString(), QStringLiteral("course_bio"));
        QCOMPARE(complete.value("user_id").toString(), QStringLiteral("user_ada"));
        QCOMPARE(complete.value("quiz_difficulty").toString(), QStringLiteral("hard"));
        QCOMPARE(complete.value("total_questions").toInt(), 3);
        QCOMPARE(complete.value("questions_correct").toInt(), 2);
        QCOMPARE(complete.value("course_id").toString(), QStringLiteral("course_bio"));

        // The rewards card.
        QCOMPARE(view->chipTexts(), (QStringList{"+45 XP", "+5 Gold"}));
        QCOMPARE(view->badgeTexts(),
                 (QStringList{QStringLiteral("× 1.5 difficulty"), QStringLiteral("× 2 streak")}));
        // An achievement without a name falls back to its id, night_owl, and each name is wrapped
        // in Unicode isolate marks U+2068 and U+2069.
        QCOMPARE(view->achievementTexts(), (QStringList{"Achievement unlocked: \u2068First Quiz\u2069",
                                                        "Achievement unlocked: \u2068night_owl\u2069"}));
        QCOMPARE(view->visibleFailureText(), QString());
        QCOMPARE(view->scoreLine(), QStringLiteral("2 out of 3 correct"));
        // 2/3 is reached at once, with no animation to wait for.
        QCOMPARE(view->ring()->progress(), 200.0 / 300.0); // reduced motion: at once
        QCOMPARE(view->ringCard()->accessibleName(), QStringLiteral("Score: 67 percent. Keep going."));
    }

    void topicLeftOutWhenAbsent() {
        auto view = result(1, 1, QStringLiteral("A"), std::nullopt);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isPosting(), 20000);
        // A missing topic leaves the key out of the save body entirely instead of sending null.
        QVERIFY(!rig->backend.requestsTo(kScores).first().json().object().contains("topic"));
    }

    void outcomes_data() {
        QTest::addColumn<int>("saveStatus");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("rewardStatus");
        QTest::addColumn<bool>("rewardsShown");
        QTest::addColumn<QString>("failure");
        // Each row pairs a save status with a reward status and whether a user id can be read,
        // then gives the one failure sentence the view should show. A failing save names its
        // cause, for example a rate limit for 429, a missing resource for 404 or a renewed sign-in
        // for 401. A failing tally quotes the status and the response body.
        QTest::newRow("all good") << 200 << true << 200 << true << QString();
        QTest::newRow("save fails")
            << 429 << true << 200 << true
            << "Rewards are tallied, but we couldn't save your score: we're rate limited right now.";
        QTest::newRow("rewards fail")
            << 200 << true << 500 << false
            << "Score saved, but rewards couldn't be tallied: Request failed (500). "
               "{\"detail\":\"tally down\"}.";
        QTest::newRow("both fail")
            << 404 << true << 500 << false
            << "We couldn't save your score: the server couldn't find it. Rewards also couldn't "
               "be tallied: Request failed (500). {\"detail\":\"tally down\"}.";
        QTest::newRow("no user")
            << 200 << false << 200 << false
            << "Score saved, but rewards couldn't be tallied: we couldn't read your user id — sign "
               "out and back in.";
        QTest::newRow("no user, save fails")
            << 401 << false << 200 << false
            << "We couldn't save your score: your sign-in had to be renewed. Rewards also couldn't "
               "be tallied: we couldn't read your user id — sign out and back in.";
    }
    void outcomes() {
        QFETCH(int, saveStatus);
        QFETCH(bool, signedIn);
        QFETCH(int, rewardStatus);
        QFETCH(bool, rewardsShown);
        QFETCH(QString, failure);
        if (saveStatus != 200)
            rig->backend.on("POST", kScores, Reply::json(QByteArray(R"({"detail":"nope"})"), saveStatus));
        if (rewardStatus != 200)
            rig->backend.on("POST", kComplete,
                            Reply::json(QByteArray(R"({"detail":"tally down"})"), rewardStatus));
        if (!signedIn)
            QuizSubmission::setUserIdSourceForTesting([] { return std::optional<QString>(); });
        auto view = result(5, 5);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isPosting(), 20000);
        QCOMPARE(view->rewards().has_value(), rewardsShown);
        QCOMPARE(!view->chipTexts().isEmpty(), rewardsShown);
        QCOMPARE(view->visibleFailureText(), failure);
        QCOMPARE(rig->backend.requestsTo(kComplete).size(), signedIn ? 1 : 0);
        // The ring, the score line and the buttons stay as they are.
        QCOMPARE(view->scoreLine(), QStringLiteral("5 out of 5 correct"));
        QVERIFY(view->retakeButton()->isEnabled());
    }

    void undecodableSaveCountsAsSaved() {
        // A 200 whose body is a JSON array, not an object, still counts as a saved score with no
        // failure shown.
        rig->backend.on("POST", kScores, Reply::json(QByteArray("[1,2]")));
        auto view = result(1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isPosting(), 20000);
        QCOMPARE(view->scoreSaveFailure(), std::nullopt);
        QCOMPARE(view->visibleFailureText(), QString());
    }

    void rewardChips_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QStringList>("badges");
        // Multipliers of 1.0 and an amount of 0 produce neither a badge nor a chip, and credits
        // with no tier are labelled "Credits".
        QTest::newRow("nothing")
            << QByteArray(
                   R"({"xp_awarded":0,"credits_awarded":{"amount":0},"multipliers":{"difficulty":1.0,"streak":1.0}})")
            << QStringList() << QStringList();
        QTest::newRow("credits without tier") << QByteArray(R"({"credits_awarded":{"amount":5}})")
                                              << QStringList{"+5 Credits"} << QStringList();
        QTest::newRow("streak only") << QByteArray(R"({"xp_awarded":3,"multipliers":{"streak":1.2}})")
                                     << QStringList{"+3 XP"} << QStringList{QStringLiteral("× 1.2 streak")};
    }
    void rewardChips() {
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, chips);
        QFETCH(QStringList, badges);
        rig->backend.on("POST", kComplete, Reply::json(answer));
        auto view = result(1, 1);
        QTRY_VERIFY_WITH_TIMEOUT(view->rewards().has_value(), 20000);
        QCOMPARE(view->chipTexts(), chips);
        QCOMPARE(view->badgeTexts(), badges);
        QVERIFY(view->achievementTexts().isEmpty());
    }

    void reviewPrompt() {
        const QString version = appVersionString();
        // First passing quiz: counted, no ask.
        {
            auto v = result(5, 5, "R1");
            QTRY_VERIFY_WITH_TIMEOUT(!v->isPosting(), 20000);
        }
        // The completed count rises with each quiz whose reward completion succeeds. R4 (not
        // passed) and R5 (save failed) take it from 3 to 5, while R6, whose completion fails,
        // leaves it at 5.
        QCOMPARE(rig->settings->value(QuizSubmission::completedQuizzesKey).toInt(), 1);
        QCOMPARE(rig->reviewRequests, 0);
        // Second: asks and stores the version.
        {
            // 4/5 is 80 % and passes. Being the second counted quiz with no version stored, it
            // triggers the prompt.
            auto v = result(4, 5, "R2");
            QTRY_VERIFY_WITH_TIMEOUT(!v->isPosting(), 20000);
        }
        QCOMPARE(rig->reviewRequests, 1);
        QCOMPARE(rig->settings->value(QuizSubmission::lastPromptedVersionKey).toString(), version);
        // Not again in this version.
        {
            auto v = result(5, 5, "R3");
            QTRY_VERIFY_WITH_TIMEOUT(!v->isPosting(), 20000);
        }
        QCOMPARE(rig->reviewRequests, 1);
        QCOMPARE(rig->settings->value(QuizSubmission::completedQuizzesKey).toInt(), 3);
        // A newer version asks again, but only for a quiz that passed and saved.
        rig->settings->setValue(QuizSubmission::lastPromptedVersionKey, QStringLiteral("older"));
        {
            // A prompt also needs a passing, saved quiz. R4 at 3/5 (60 %) does not pass and R5's
            // save fails, so neither prompts even though the stored version differs.
            auto v = result(3, 5, "R4");
            QTRY_VERIFY_WITH_TIMEOUT(!v->isPosting(), 20000);
        } // 60 %: not passed
        rig->backend.on("POST", kScores, Reply::json(QByteArray("{}"), 500));
        {
            auto v = result(5, 5, "R5");
            QTRY_VERIFY_WITH_TIMEOUT(!v->isPosting(), 20000);
        } // save failed
        QCOMPARE(rig->settings->value(QuizSubmission::completedQuizzesKey).toInt(), 5);
        QCOMPARE(rig->reviewRequests, 1);
        // A failed reward request is not counted.
        rig->backend.on("POST", kScores, Reply::json(QByteArray("{}")));
        rig->backend.on("POST", kComplete, Reply::json(QByteArray("{}"), 503));
        {
            auto v = result(5, 5, "R6");
            QTRY_VERIFY_WITH_TIMEOUT(!v->isPosting(), 20000);
        }
        QCOMPARE(rig->settings->value(QuizSubmission::completedQuizzesKey).toInt(), 5);
        QCOMPARE(rig->reviewRequests, 1);
    }

    void retakeWhilePostingStillCompletesOnce() {
        // Both routes answer with an added fourth value of 300, which keeps the submission posting
        // long enough for the retake click below to land mid-flight.
        rig->backend.on("POST", kScores, Reply{200, R"({"status":"saved"})", {}, 300});
        rig->backend.on("POST", kComplete, Reply{200, rewardsJson(), {}, 300});
        auto view = result(2, 2, QStringLiteral("RETAKE-1"));
        QVERIFY(view->isPosting());
        view->retakeButton()->click(); // enabled while posting
        QCOMPARE(retakes, 1);
        // The running submission is looked up by attempt id; the QPointer clears when that object
        // is destroyed after finishing.
        QPointer<QuizSubmission> submission = QuizSubmission::running(QStringLiteral("RETAKE-1"));
        QVERIFY(submission);
        // Destroying the view must not cancel the requests: each path still receives exactly one.
        view.reset(); // the flow replaces the screen
        QTRY_VERIFY_WITH_TIMEOUT(!submission, 20000);
        QCOMPARE(rig->backend.requestsTo(kScores).size(), 1);
        QCOMPARE(rig->backend.requestsTo(kComplete).size(), 1);
        // A screen made again for the same attempt sends nothing.
        auto again = result(2, 2, QStringLiteral("RETAKE-1"));
        QTest::qWait(100);
        // The new view for RETAKE-1 adds no requests, so the total stays 2, and it is not posting.
        QCOMPARE(rig->backend.requests().size(), 2);
        QVERIFY(!again->isPosting());
    }

    void noQuestions() {
        // Haptics recorded so far are cleared, so the medium impact checked below can only come
        // from this view.
        rig->haptics.clear();
        auto view = result(0, 0);
        // With zero questions the percentage is 0, not a division by zero, in the ring label and
        // in both request bodies.
        QCOMPARE(view->scoreLine(), QStringLiteral("0 out of 0 correct"));
        QCOMPARE(view->ringCard()->accessibleName(), QStringLiteral("Score: 0 percent. Review needed."));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isPosting(), 20000);
        const QJsonObject save = rig->backend.requestsTo(kScores).first().json().object();
        QCOMPARE(save.value("percentage").toDouble(), 0.0);
        QCOMPARE(save.value("total_questions").toInt(), 0);
        QCOMPARE(rig->backend.requestsTo(kComplete).first().json().object().value("quiz_score").toDouble(),
                 0.0);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig->hadHaptic(DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::medium)), 20000);
    }
};

QTEST_MAIN(TestQuizResultView)
#include "tst_quizresultview.moc"
