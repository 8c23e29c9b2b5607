// The result screen's rules: checking an answer, scoring a run, the duration sent, the composed
// failure text and the reward texts.
#include "App/Quiz/QuizScore.h"

#include <QtTest>

using namespace NetworkKit;
using namespace QuizScoring;

// Checks the pure helpers behind the quiz result screen, with one table-driven slot pair per rule.
// Each _data slot lays out rows of input and expected output. Its twin fetches each row and
// compares what the helper returns, so a new case needs only a new row. The two helpers in the
// anonymous namespace build questions with a fixed text, so rows only state options, the correct
// index and accepted answers. The metatype declarations let optionals and the question type travel
// through test columns.
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(QuizQuestionType)

namespace {
// Builds a question with the text "Q"; index is the correct option's position, and accepted lists
// the fill-in answers, left empty for choice questions.
QuizQuestion question(QStringList options, std::optional<qint64> index, QStringList accepted = {}) {
    return QuizQuestion(QStringLiteral("Q"), std::move(options), index, std::move(accepted), std::nullopt);
}
// Makes n identical four-option questions whose correct index is 1, so in scoring rows the answer
// "1" counts as right and "0" as wrong.
QList<QuizQuestion> choiceQuestions(int n) {
    QList<QuizQuestion> out;
    for (int i = 0; i < n; ++i)
        out << question({"a", "b", "c", "d"}, 1);
    return out;
}
} // namespace

class TestQuizScoring : public QObject {
    Q_OBJECT

private slots:
    void choiceAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<std::optional<qint64>>("index");
        QTest::addColumn<bool>("correct");
        // The rows expect the answer to be read as a whole signed integer and matched with the
        // index. "+1" and "-0" pass, while any space, line break, decimal point, word, empty text
        // or a 20-digit number beyond qint64 fails, and a question without an index never scores.
        const std::optional<qint64> one = 1;
        const std::optional<qint64> zero = 0;
        QTest::newRow("1") << "1" << one << true;
        QTest::newRow("+1") << "+1" << one << true;
        QTest::newRow("-0") << "-0" << zero << true;
        QTest::newRow("other option") << "2" << one << false;
        QTest::newRow("leading space") << " 1" << one << false;
        QTest::newRow("trailing line break") << "1\n" << one << false;
        QTest::newRow("1.0") << "1.0" << one << false;
        QTest::newRow("word") << "one" << one << false;
        QTest::newRow("empty") << "" << zero << false;
        QTest::newRow("20 digits") << "10000000000000000001" << one << false;
        QTest::newRow("no index") << "1" << std::optional<qint64>() << false;
    }
    void choiceAnswers() {
        QFETCH(QString, answer);
        QFETCH(std::optional<qint64>, index);
        QFETCH(bool, correct);
        // Multiple choice and true/false must judge the same answer the same way, so each row runs
        // under both types.
        for (QuizQuestionType type : {QuizQuestionType::multipleChoice, QuizQuestionType::trueFalse})
            QCOMPARE(isCorrect(type, question({"a", "b"}, index), answer), correct);
    }

    void fillInAnswers_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("correct");
        // For fill-in answers the rows expect surrounding white space, including the Unicode line
        // separator, to be trimmed and case to be ignored. Precomposed and decomposed accents must
        // match, and any one accepted answer is enough.
        QTest::newRow("spaces, line break and case") << "  Paris\n"
                                                     << QStringList{"paris"} << QStringList{} << true;
        QTest::newRow("line separator trimmed")
            << QStringLiteral("Paris\u2028") << QStringList{"Paris"} << QStringList{} << true;
        QTest::newRow("any accepted answer")
            << "Lutetia" << QStringList{"Paris", "lutetia"} << QStringList{} << true;
        QTest::newRow("precomposed vs decomposed")
            << QStringLiteral("caf\u00e9") << QStringList{QStringLiteral("cafe\u0301")} << QStringList{}
            << true;
        QTest::newRow("wrong") << "Lyon" << QStringList{"Paris"} << QStringList{} << false;
        // With no accepted answers only the first option counts, so "ribosome" fails even though
        // it is an option; a blank answer or blank accepted entry never matches.
        QTest::newRow("no accepted answers: first option")
            << "mitochondria" << QStringList{} << QStringList{"Mitochondria", "Ribosome"} << true;
        QTest::newRow("no accepted answers: second option")
            << "ribosome" << QStringList{} << QStringList{"Mitochondria", "Ribosome"} << false;
        QTest::newRow("neither") << "anything" << QStringList{} << QStringList{} << false;
        QTest::newRow("spaces only") << "   " << QStringList{"   "} << QStringList{} << false;
        QTest::newRow("empty") << "" << QStringList{""} << QStringList{} << false;
    }
    void fillInAnswers() {
        QFETCH(QString, answer);
        QFETCH(QStringList, accepted);
        QFETCH(QStringList, options);
        QFETCH(bool, correct);
        // Every row passes index 0, which is also the position of the option the fallback rows
        // expect to match.
        QCOMPARE(isCorrect(QuizQuestionType::fillInBlank, question(options, 0, accepted), answer), correct);
    }

    void scoring_data() {
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<double>("percentage");
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<QString>("band");
        // Percentage is correct × 100 / total, unrounded, and shownPercentage rounds it half up.
        // For example, 2 of 3 gives 66.67 shown as 67, and 1 of 8 gives 12.5 shown as 13. Missing
        // answers count as wrong, answers past the last question are ignored, and no questions
        // gives 0 and the lowest band.
        QTest::newRow("2 of 3") << 3 << QStringList{"1", "1", "0"} << qint64(2) << 200.0 / 3.0 << qint64(67)
                                << "Keep going";
        QTest::newRow("1 of 8 rounds half up") << 8 << QStringList{"1", "0", "0", "0", "0", "0", "0", "0"}
                                               << qint64(1) << 12.5 << qint64(13) << "Review needed";
        QTest::newRow("4 of 5") << 5 << QStringList{"1", "1", "1", "1", "0"} << qint64(4) << 80.0
                                << qint64(80) << "Great work";
        QTest::newRow("3 of 5") << 5 << QStringList{"1", "1", "1", "0", "0"} << qint64(3) << 60.0
                                << qint64(60) << "Keep going";
        QTest::newRow("3 answers to 5 questions")
            << 5 << QStringList{"1", "1", "1"} << qint64(3) << 60.0 << qint64(60) << "Keep going";
        QTest::newRow("extra answers ignored")
            << 1 << QStringList{"1", "1", "1"} << qint64(1) << 100.0 << qint64(100) << "Great work";
        QTest::newRow("no questions")
            << 0 << QStringList{} << qint64(0) << 0.0 << qint64(0) << "Review needed";
    }
    void scoring() {
        QFETCH(int, questions);
        QFETCH(QStringList, answers);
        QFETCH(qint64, correct);
        QFETCH(double, percentage);
        QFETCH(qint64, shown);
        QFETCH(QString, band);
        const Score s = Score::of(QuizQuestionType::multipleChoice, choiceQuestions(questions), answers);
        QCOMPARE(s.correct, correct);
        QCOMPARE(s.total, qint64(questions));
        QCOMPARE(s.percentage, percentage);
        QCOMPARE(s.shownPercentage(), shown);
        QCOMPARE(bandLabel(s.band()), band);
        // fraction is the percentage over 100, e.g. 0.8 for 4 of 5, and 0 when there are no
        // questions.
        QCOMPARE(s.fraction(), questions ? percentage / 100.0 : 0.0);
    }

    void bandEdges_data() {
        QTest::addColumn<double>("percentage");
        QTest::addColumn<QString>("band");
        QTest::newRow("80") << 80.0 << "Great work";
        QTest::newRow("79.99") << 79.99 << "Keep going";
        QTest::newRow("60") << 60.0 << "Keep going";
        QTest::newRow("59.99") << 59.99 << "Review needed";
    }
    void bandEdges() {
        QFETCH(double, percentage);
        QFETCH(QString, band);
        // The counts 1 of 10 don't match these percentages, so the band is seen to follow the
        // percentage field alone: 80 and up is Great work, 60 up to 80 Keep going, and below 60
        // Review needed.
        QCOMPARE(bandLabel(Score{1, 10, percentage}.band()), band);
        // The middle band shares its colour with the gold used for gold credits.
        QVERIFY(bandColor(Band::keepGoing) == gold());
    }

    void duration_data() {
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<qint64>("sent");
        // Elapsed seconds are sent rounded half up: 12.5 becomes 13, 12.49 becomes 12 and 0.4
        // becomes 0.
        QTest::newRow("12.5") << 12.5 << qint64(13);
        QTest::newRow("12.49") << 12.49 << qint64(12);
        QTest::newRow("0.4") << 0.4 << qint64(0);
    }
    void duration() {
        QFETCH(double, elapsed);
        QFETCH(qint64, sent);
        QCOMPARE(quizDuration(elapsed), sent);
    }

    void failureMessage_data() {
        QTest::addColumn<std::optional<QString>>("reward");
        QTest::addColumn<std::optional<QString>>("save");
        QTest::addColumn<std::optional<QString>>("text");
        // No failure gives no text, one alone says what still worked, and both lead with the save
        // failure. A full stop follows each reason unless it already ends in one, as "Request
        // failed (500)." shows, or in an ellipsis.
        const std::optional<QString> none;
        QTest::newRow("none") << none << none << none;
        QTest::newRow("reward only")
            << std::optional<QString>("Network error: timed out") << none
            << std::optional<QString>(
                   "Score saved, but rewards couldn't be tallied: Network error: timed out.");
        QTest::newRow("save only")
            << none << std::optional<QString>("we're rate limited right now")
            << std::optional<QString>(
                   "Rewards are tallied, but we couldn't save your score: we're rate limited "
                   "right now.");
        QTest::newRow("both") << std::optional<QString>("Request failed (500).")
                              << std::optional<QString>("the server returned 502")
                              << std::optional<QString>(
                                     "We couldn't save your score: the server returned 502. Rewards "
                                     "also couldn't be tallied: Request failed (500).");
        QTest::newRow("ellipsis gets no full stop")
            << none << std::optional<QString>(QStringLiteral("the upstream said something long…"))
            << std::optional<QString>(QStringLiteral("Rewards are tallied, but we couldn't save your score: "
                                                     "the upstream said something long…"));
    }
    void failureMessage() {
        QFETCH(std::optional<QString>, reward);
        QFETCH(std::optional<QString>, save);
        QFETCH(std::optional<QString>, text);
        QCOMPARE(composeQuizFailureMessage(reward, save), text);
    }

    void rewardTexts() {
        // Chip texts add a plus sign, and the currency name is title-cased word by word, falling
        // back to Credits when absent.
        QCOMPARE(xpChipText(40), QStringLiteral("+40 XP"));
        QCOMPARE(xpChipText(12345), QStringLiteral("+12345 XP"));
        QCOMPARE(creditsChipText(5, QStringLiteral("GOLD")), QStringLiteral("+5 Gold"));
        QCOMPARE(creditsChipText(5, QStringLiteral("rose gold")), QStringLiteral("+5 Rose Gold"));
        QCOMPARE(creditsChipText(5, std::nullopt), QStringLiteral("+5 Credits"));
        // Gold currency takes the shared gold colour. An unknown currency such as diamond takes
        // the same colour as no currency, while bronze has its own.
        QCOMPARE(creditsChipColor(QStringLiteral("GOLD")), gold());
        QCOMPARE(creditsChipColor(QStringLiteral("diamond")), creditsChipColor(std::nullopt));
        QVERIFY(creditsChipColor(QStringLiteral("bronze")) != creditsChipColor(std::nullopt));
        // Whole multipliers drop the decimal part: 2.0 reads "2", while 1.5 stays "1.5".
        QCOMPARE(multiplierValueText(2.0), QStringLiteral("2"));
        QCOMPARE(multiplierValueText(1.5), QStringLiteral("1.5"));
    }
};

QTEST_MAIN(TestQuizScoring)
#include "tst_quizscoring.moc"
