// Quiz records: the lenient question and quiz decoders, the enumerations and the request bodies.
#include "NetworkKit/QuizRecords.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "support/WireChecks.h"

using namespace NetworkKit;

namespace {
// Stands for "no value" in the qint64 columns. It sits 12345 above the minimum so it cannot clash
// with the "min" row, which expects `std::numeric_limits<qint64>::min()` itself.
const qint64 kNoIndex = std::numeric_limits<qint64>::min() + 12345;

using kvtest::decodeError;

using kvtest::keysOf;
} // namespace

class ContentQuizTest : public QObject {
    Q_OBJECT
private slots:
    void questionDecoding_data();
    void questionDecoding();
    void questionIdentity();
    void baseTenRule_data();
    void baseTenRule();
    void lenientQuizCounts_data();
    void lenientQuizCounts();
    void quizAnswerShape_data();
    void quizAnswerShape();
    void enumerations();
    void requestBodies();
    void cacheStatusAndRewards();
};

void ContentQuizTest::questionDecoding_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("question");
    QTest::addColumn<qint64>("index");
    QTest::addColumn<QStringList>("strings");

    // A present "prompt" wins over "question" even when it is empty. "question" is used only when
    // "prompt" is absent.
    QTest::newRow("prompt wins") << QByteArray(R"({"prompt":"P","question":"Q"})") << "P" << kNoIndex << QStringList();
    QTest::newRow("empty prompt still wins") << QByteArray(R"({"prompt":"","question":"Q"})") << "" << kNoIndex << QStringList();
    QTest::newRow("question alone") << QByteArray(R"({"question":"Q"})") << "Q" << kNoIndex << QStringList();
    QTest::newRow("neither") << QByteArray(R"({})") << "" << kNoIndex << QStringList();
    // When `correct_answers` holds only integers, the first one is the index, and it beats
    // `correct_answer`. The camelCase key is accepted too, and an empty list leaves
    // `correct_answer` to decide.
    QTest::newRow("integers: first wins")
        << QByteArray(R"({"correct_answers":[2,0]})") << "" << qint64(2) << QStringList();
    QTest::newRow("integers beat correct_answer")
        << QByteArray(R"({"correct_answers":[1],"correct_answer":3})") << "" << qint64(1) << QStringList();
    QTest::newRow("camelCase key") << QByteArray(R"({"correctAnswers":[1]})") << "" << qint64(1)
                                   << QStringList();
    QTest::newRow("empty list, correct_answer decides")
        << QByteArray(R"({"correct_answers":[],"correct_answer":3})") << "" << qint64(3) << QStringList();
    // A list of texts is kept as answer strings. Its first entry becomes the index only if it is
    // base-ten integer text. Otherwise `correct_answer` decides, and with neither there is no
    // index.
    QTest::newRow("texts: numeric first") << QByteArray(R"({"correct_answers":["1","B"],"correct_answer":0})")
                                          << "" << qint64(1) << QStringList{"1", "B"};
    QTest::newRow("texts: word first, correct_answer decides")
        << QByteArray(R"({"correct_answers":["B","1"],"correct_answer":0})") << "" << qint64(0)
        << QStringList{"B", "1"};
    QTest::newRow("texts: word first, nothing else")
        << QByteArray(R"({"correct_answers":["B","1"]})") << "" << kNoIndex << QStringList{"B", "1"};
    QTest::newRow("texts: +3") << QByteArray(R"({"correct_answers":["+3"]})") << "" << qint64(3)
                               << QStringList{"+3"};
    QTest::newRow("texts: -1") << QByteArray(R"({"correct_answers":["-1"]})") << "" << qint64(-1)
                               << QStringList{"-1"};
    QTest::newRow("texts: 007") << QByteArray(R"({"correct_answers":["007"]})") << "" << qint64(7)
                                << QStringList{"007"};
    QTest::newRow("texts: 3.0") << QByteArray(R"({"correct_answers":["3.0"]})") << "" << kNoIndex
                                << QStringList{"3.0"};
    QTest::newRow("texts: padded") << QByteArray(R"({"correct_answers":[" 3"]})") << "" << kNoIndex
                                   << QStringList{" 3"};
    // The line break stops "1\n" from counting as an integer, so `correct_answer` 2 decides.
    QTest::newRow("texts: line break after digit")
        << QByteArray(R"({"correct_answers":["1\n"],"correct_answer":2})") << "" << qint64(2)
        << QStringList{"1\n"};
    // 2^63 does not fit in qint64, so the list counts as unusable and `correct_answer` 1 decides.
    QTest::newRow("integers: 2^63 is no integer")
        << QByteArray(R"({"correct_answers":[9223372036854775808],"correct_answer":1})") << "" << qint64(1)
        << QStringList();
    // 2^63 - 1 must come through exactly. A double cannot hold it and would round to 2^63.
    QTest::newRow("correct_answer: 2^63 - 1 exact")
        << QByteArray(R"({"correct_answer":9223372036854775807})") << "" << std::numeric_limits<qint64>::max()
        << QStringList();
    // In a mixed list the texts stay as answer strings and the first integer (2, not 5) is the
    // index.
    QTest::newRow("mixed: text and integer")
        << QByteArray(R"({"correct_answers":["Paris",2,5]})") << "" << qint64(2) << QStringList{"Paris"};
    // A boolean or null anywhere makes the whole list unusable: no strings are kept, and only
    // `correct_answer` can still give an index.
    QTest::newRow("mixed with a boolean is unusable")
        << QByteArray(R"({"correct_answers":["Paris",true],"correct_answer":1})") << "" << qint64(1)
        << QStringList();
    QTest::newRow("mixed with null is unusable")
        << QByteArray(R"({"correct_answers":[null,"x",2]})") << "" << kNoIndex << QStringList();
    // 1.5 is not an integer, so the list is dropped and `correct_answer` 0 decides.
    QTest::newRow("fractions are not integers")
        << QByteArray(R"({"correct_answers":[1.5],"correct_answer":0})") << "" << qint64(0) << QStringList();
    // A bare text or bare number in place of a list is ignored rather than failing the question.
    // `correct_answer` must be a JSON number, not text.
    QTest::newRow("bare text ignored")
        << QByteArray(R"({"correct_answers":"B","correct_answer":2})") << "" << qint64(2) << QStringList();
    QTest::newRow("bare integer ignored")
        << QByteArray(R"({"correct_answers":4})") << "" << kNoIndex << QStringList();
    QTest::newRow("correct_answer as text ignored")
        << QByteArray(R"({"correct_answer":"2"})") << "" << kNoIndex << QStringList();
    // The index is not checked against the options: 9 is kept with one option.
    QTest::newRow("index past the options kept")
        << QByteArray(R"({"options":["a"],"correct_answer":9})") << "" << qint64(9) << QStringList();
}

void ContentQuizTest::questionDecoding() {
    QFETCH(QByteArray, json);
    const auto q = decodeJson<QuizQuestion>(json);
    QTEST(q.question, "question");
    // `value_or(kNoIndex)` turns a missing index into the sentinel the data rows expect.
    QTEST(q.correctAnswerIndex.value_or(kNoIndex), "index");
    QTEST(q.correctAnswerStrings, "strings");
}

// Each decoded question gets a new id, so two decodes of the same JSON differ in id and compare
// unequal, while a copy keeps the id and compares equal.
void ContentQuizTest::questionIdentity() {
    const QByteArray json = R"({"prompt":"2+2?","options":["3","4"],"correct_answers":[1],"explanation":"sum"})";
    const auto a = decodeJson<QuizQuestion>(json);
    const auto b = decodeJson<QuizQuestion>(json);
    QCOMPARE(a.options, (QStringList{"3", "4"}));
    QCOMPARE(a.explanation, std::optional<QString>("sum"));
    QVERIFY(a.id != b.id);
    QVERIFY(!(a == b));
    QuizQuestion c = a;
    QVERIFY(c == a);
    // A question built in code also gets a non-null id.
    const QuizQuestion made(QStringLiteral("Q"), {QStringLiteral("a")}, 0, {}, std::nullopt);
    QVERIFY(!made.id.isNull());

    // Wrong types in the question's own texts fail it, and with it the whole quiz.
    for (const QByteArray bad : {QByteArray(R"({"prompt":"P","question":5})"), QByteArray(R"({"options":["a",1]})"),
                                 QByteArray(R"({"explanation":false})"), QByteArray(R"("just text")")}) {
        QVERIFY2(!decodeError<QuizQuestion>(bad).isEmpty(), bad.constData());
        QVERIFY(!decodeError<GenerateQuizResponse>("{\"questions\":[" + bad + "]}").isEmpty());
    }
}

// Accepted text is one optional + or - followed by one or more ASCII digits 0-9, and nothing else.
// The value must fit in qint64. Blanks, line breaks, NUL, decimal points, hex prefixes and
// non-ASCII digits are all refused.
void ContentQuizTest::baseTenRule_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "42" << qint64(42);
    QTest::newRow("plus") << "+3" << qint64(3);
    QTest::newRow("minus") << "-1" << qint64(-1);
    QTest::newRow("leading zeros") << "007" << qint64(7);
    QTest::newRow("max") << "9223372036854775807" << std::numeric_limits<qint64>::max();
    // The range is asymmetric: -9223372036854775808 fits, while 9223372036854775808 and
    // -9223372036854775809 do not.
    QTest::newRow("min") << "-9223372036854775808" << std::numeric_limits<qint64>::min();
    QTest::newRow("overflow") << "9223372036854775808" << kNoIndex;
    QTest::newRow("lone sign") << "-" << kNoIndex;
    QTest::newRow("empty") << "" << kNoIndex;
    QTest::newRow("decimal") << "3.0" << kNoIndex;
    QTest::newRow("trailing blank") << "3 " << kNoIndex;
    QTest::newRow("hex") << "0x1" << kNoIndex;
    QTest::newRow("arabic-indic digit") << QStringLiteral("\u0663") << kNoIndex;
    QTest::newRow("fullwidth digit") << QStringLiteral("\uFF13") << kNoIndex;
    QTest::newRow("fullwidth nine") << QStringLiteral("\uFF19") << kNoIndex;
    // A trailing line break is refused, not trimmed.
    QTest::newRow("trailing line break") << "10\n" << kNoIndex;
    QTest::newRow("one and a line break") << "1\n" << kNoIndex;
    QTest::newRow("line break inside") << "1\n2" << kNoIndex;
    QTest::newRow("leading blank") << " 1" << kNoIndex;
    QTest::newRow("lone plus") << "+" << kNoIndex;
    QTest::newRow("two signs") << "+-1" << kNoIndex;
    // "-0" is accepted and gives 0.
    QTest::newRow("minus zero") << "-0" << qint64(0);
    QTest::newRow("20 digits") << "12345678901234567890" << kNoIndex;
    QTest::newRow("below min") << "-9223372036854775809" << kNoIndex;
    // Two UTF-16 units, a digit then NUL. The NUL is treated as a character like any other, so the
    // text is refused.
    QTest::newRow("NUL after digits") << QString::fromUtf16(u"7\0", 2) << kNoIndex;
}

void ContentQuizTest::baseTenRule() {
    QFETCH(QString, text);
    QTEST(Quiz::baseTenInteger(text).value_or(kNoIndex), "value");
}

// Quiz counts accept a JSON integer or base-ten integer text. Any other value leaves the count
// absent, and the reply still decodes.
void ContentQuizTest::lenientQuizCounts_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("integer") << QByteArray("7") << qint64(7);
    QTest::newRow("text 10") << QByteArray(R"("10")") << qint64(10);
    QTest::newRow("text +4") << QByteArray(R"("+4")") << qint64(4);
    QTest::newRow("word") << QByteArray(R"("ten")") << kNoIndex;
    QTest::newRow("text with a line break") << QByteArray(R"("10\n")") << kNoIndex;
    QTest::newRow("text 2^63 - 1") << QByteArray(R"("9223372036854775807")")
                                   << std::numeric_limits<qint64>::max();
    QTest::newRow("text 2^63") << QByteArray(R"("9223372036854775808")") << kNoIndex;
    // As a JSON number, 2^63 - 1 and -2^63 come through exactly, while 2^63, 1e300 and 7.5 give no
    // count.
    QTest::newRow("number 2^63 - 1") << QByteArray("9223372036854775807")
                                     << std::numeric_limits<qint64>::max();
    QTest::newRow("number 2^63") << QByteArray("9223372036854775808") << kNoIndex;
    QTest::newRow("number -2^63") << QByteArray("-9223372036854775808") << std::numeric_limits<qint64>::min();
    QTest::newRow("number 1e300") << QByteArray("1e300") << kNoIndex;
    QTest::newRow("empty text") << QByteArray(R"("")") << kNoIndex;
    QTest::newRow("fraction") << QByteArray("7.5") << kNoIndex;
    QTest::newRow("boolean") << QByteArray("true") << kNoIndex;
    QTest::newRow("object") << QByteArray("{}") << kNoIndex;
    QTest::newRow("null") << QByteArray("null") << kNoIndex;
}

// Each key is set alone, so at most one field is present. `found` keeps the sentinel only when the
// value gave no count.
void ContentQuizTest::lenientQuizCounts() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, expected);
    for (const char* key : {"total_questions", "attempt_count", "daily_generations_used", "daily_generations_remaining",
                            "max_daily_generations"}) {
        // Builds a reply such as {"questions":[],"attempt_count":"10"}.
        const auto quiz = decodeJson<GenerateQuizResponse>("{\"questions\":[],\"" + QByteArray(key) + "\":" + value + "}");
        const std::optional<qint64> fields[] = {quiz.totalQuestions, quiz.attemptCount, quiz.dailyGenerationsUsed,
                                                quiz.dailyGenerationsRemaining, quiz.maxDailyGenerations};
        qint64 found = kNoIndex;
        for (const auto& f : fields)
            if (f) found = *f;
        QCOMPARE(found, expected);
    }
}

// Unlike the counts, these fields get no leniency. `questions` must be a list, though it may be
// empty. The flags must be JSON booleans and the titles and difficulty must be texts when present,
// or the reply fails to decode.
void ContentQuizTest::quizAnswerShape_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("empty questions") << QByteArray(R"({"questions":[]})") << true;
    QTest::newRow("full") << QByteArray(R"({"title":"Cells","description":"d","questions":[{"prompt":"p"}],"difficulty":"Hard",
        "from_cache":true,"can_regenerate":false})") << true;
    QTest::newRow("no questions") << QByteArray(R"({"title":"t"})") << false;
    QTest::newRow("questions null") << QByteArray(R"({"questions":null})") << false;
    QTest::newRow("questions an object") << QByteArray(R"({"questions":{}})") << false;
    QTest::newRow("from_cache as text") << QByteArray(R"({"questions":[],"from_cache":"true"})") << false;
    QTest::newRow("can_regenerate as number") << QByteArray(R"({"questions":[],"can_regenerate":1})") << false;
    QTest::newRow("title as number") << QByteArray(R"({"questions":[],"title":1})") << false;
    QTest::newRow("difficulty as number") << QByteArray(R"({"questions":[],"difficulty":2})") << false;
}

void ContentQuizTest::quizAnswerShape() {
    QFETCH(QByteArray, json);
    QTEST(decodeError<GenerateQuizResponse>(json).isEmpty(), "decodes");
}

// Raw values are snake_case and case-sensitive, so "Multiple_Choice" and "Easy" match nothing.
// Titles are separate display texts.
void ContentQuizTest::enumerations() {
    QCOMPARE(Quiz::rawValue(QuizQuestionType::fillInBlank), QStringLiteral("fill_in_blank"));
    QCOMPARE(Quiz::questionType(QStringLiteral("multiple_choice")), std::optional(QuizQuestionType::multipleChoice));
    QVERIFY(!Quiz::questionType(QStringLiteral("Multiple_Choice")));
    QVERIFY(!Quiz::difficulty(QStringLiteral("Easy")));
    QCOMPARE(Quiz::title(QuizQuestionType::trueFalse), QStringLiteral("True / False"));
    QCOMPARE(Quiz::title(QuizQuestionType::fillInBlank), QStringLiteral("Fill in the blank"));
    QCOMPARE(Quiz::title(QuizDifficulty::medium), QStringLiteral("Medium"));
    QCOMPARE(Quiz::allQuestionTypes().first(), QuizQuestionType::multipleChoice);
    // The list of all difficulties runs from easy to hard.
    QCOMPARE(Quiz::allDifficulties(), (QList<QuizDifficulty>{QuizDifficulty::easy, QuizDifficulty::medium, QuizDifficulty::hard}));
}

void ContentQuizTest::requestBodies() {
    // The first field is left empty, and its key is absent from the encoded body.
    const QByteArray generate = encodeJson(GenerateQuizRequest{std::nullopt, 10, QuizDifficulty::hard,
                                                               QuizQuestionType::trueFalse, false});
    // The expected key lists are in alphabetical order.
    QCOMPARE(keysOf(generate), (QStringList{"difficulty", "force_regenerate", "num_questions", "question_type"}));
    const QJsonObject g = QJsonDocument::fromJson(generate).object();
    QCOMPARE(g["question_type"].toString(), QStringLiteral("true_false"));
    // `toBool(true)` returns true when the key is missing, so a false result shows
    // `force_regenerate` is sent even when false.
    QCOMPARE(g["force_regenerate"].toBool(true), false);

    SaveQuizScoreRequest score{"c1", 3, 4, 75.0, QuizQuestionType::multipleChoice, QuizDifficulty::easy};
    QCOMPARE(keysOf(encodeJson(score)),
             (QStringList{"course_id", "difficulty", "percentage", "question_type", "score", "total_questions"}));
    // The difficulty goes into this request as its raw text, not as the enumeration.
    QuizCompleteRequest complete{"u1", 75.0, Quiz::rawValue(QuizDifficulty::easy)};
    QCOMPARE(keysOf(encodeJson(complete)), (QStringList{"quiz_difficulty", "quiz_score", "user_id"}));
}

void ContentQuizTest::cacheStatusAndRewards() {
    // The cache status fields shared by the accepted and the refused reply.
    const QByteArray base = R"("has_cached_quiz":true,"can_regenerate":false,"daily_generations_used":2,"daily_generations_remaining":1)";
    QVERIFY(decodeError<QuizCacheStatusResponse>("{" + base + ",\"max_daily_generations\":3}").isEmpty());
    // In the cache status reply `max_daily_generations` is required. Leaving it out fails
    // decoding, unlike the optional counts of a quiz reply.
    QVERIFY(!decodeError<QuizCacheStatusResponse>("{" + base + "}").isEmpty());
    // Nested reward objects decode into optional members, reached here through `->`.
    const auto rewards = decodeJson<QuizCompleteResponse>(QByteArray(
        R"({"xp_awarded":50,"credits_awarded":{"amount":5,"tier":"gold"},"multipliers":{"streak":1.5},
            "achievements_earned":[{"achievement_id":"a1"}]})"));
    QCOMPARE(rewards.creditsAwarded->tier, std::optional<QString>("gold"));
    QCOMPARE(rewards.achievementsEarned->first().achievementId, QStringLiteral("a1"));
    // An earned achievement without `achievement_id` fails the whole reward reply.
    QVERIFY(!decodeError<QuizCompleteResponse>(R"({"achievements_earned":[{"name":"n"}]})").isEmpty());
}

// The tests need no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(ContentQuizTest)
#include "tst_contentquiz.moc"
