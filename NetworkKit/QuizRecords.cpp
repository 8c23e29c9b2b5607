/*
 * Maps quiz enums to their wire text and display titles, decodes question and generated-quiz JSON
 * by hand, and builds the quiz endpoint paths. Each decoder first rewrites the object keys with
 * wire::convertedKeys. It then reads fields by camel-case names, passing the wire name on to
 * wire::decode. Fields read through strict are absent when missing or null and otherwise must
 * decode. Counts go through lenientInteger, which drops anything unreadable. baseTenInteger serves
 * both the lenient counts and the text answers of QuizQuestion::fromJson.
 */
#include "NetworkKit/QuizRecords.h"

#include "NetworkKit/PathEncoding.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

#include <cmath>

namespace NetworkKit {

namespace Quiz {

QList<QuizQuestionType> allQuestionTypes() {
    return {QuizQuestionType::multipleChoice, QuizQuestionType::trueFalse, QuizQuestionType::fillInBlank};
}
QList<QuizDifficulty> allDifficulties() { return {QuizDifficulty::easy, QuizDifficulty::medium, QuizDifficulty::hard}; }
QString rawValue(QuizQuestionType type) { return wire::enumRawValue(type); }
QString rawValue(QuizDifficulty difficulty) { return wire::enumRawValue(difficulty); }
std::optional<QuizQuestionType> questionType(const QString& raw) { return wire::enumFromRawValue<QuizQuestionType>(raw); }
std::optional<QuizDifficulty> difficulty(const QString& raw) { return wire::enumFromRawValue<QuizDifficulty>(raw); }

QString title(QuizQuestionType type) {
    switch (type) {
    case QuizQuestionType::multipleChoice: return QStringLiteral("Multiple choice");
    case QuizQuestionType::trueFalse: return QStringLiteral("True / False");
    case QuizQuestionType::fillInBlank: return QStringLiteral("Fill in the blank");
    }
    return {};
}

// Capitalises only the first letter of the raw value, so "medium" becomes "Medium"; an empty raw
// value gives an empty title.
QString title(QuizDifficulty difficulty) {
    const QString raw = rawValue(difficulty);
    return raw.left(1).toUpper() + raw.mid(1);
}

std::optional<qint64> baseTenInteger(const QString& text) {
    // Anchored with \A and \z: "$" would also match before a final line break ("1\n").
    static const QRegularExpression pattern(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    // QString::toLongLong would forgive surrounding blanks; the pattern above already refused them.
    const qsizetype signLength = (text.front() == u'+' || text.front() == u'-') ? 1 : 0;
    const bool negative = text.front() == u'-';
    qint64 value = 0;
    for (qsizetype i = signLength; i < text.size(); ++i) {
        // Always 0 to 9, since the pattern admits only ASCII digits.
        const int digit = text.at(i).unicode() - u'0';
        // Accumulate towards the sign so that the most negative value still fits.
        if (negative) {
            // Integer division truncates towards zero, so the bound is exact: for
            // "-9223372036854775808" the last step has value -922337203685477580, which equals
            // (min + 8) / 10 and passes, landing exactly on the minimum.
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10) return std::nullopt;
            value = value * 10 - digit;
        } else {
            // For "9223372036854775808" the last step has value 922337203685477580, above (max -
            // 8) / 10 = 922337203685477579, so the text is refused.
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

} // namespace Quiz

namespace {

using Keys = QHash<QString, QJsonValue>;

// A key holding JSON null counts as missing, just like an absent key.
bool present(const Keys& keys, const QString& key) {
    const auto it = keys.constFind(key);
    return it != keys.constEnd() && !it->isNull() && !it->isUndefined();
}

// Absent gives none, but a present value of the wrong kind is not forgiven; whatever wire::decode
// does on a mismatch reaches the caller.
template <typename T>
std::optional<T> strict(const Keys& keys, const QString& key, const QString& wireKey) {
    if (!present(keys, key)) return std::nullopt;
    return wire::decode<T>(keys.value(key), wireKey);
}

// JSON numbers arrive as doubles: only finite whole values in [-2^63, 2^63) are kept. So the
// number 3.0 gives 3 while the text "3.0" does not. The upper bound is exclusive because 2^63
// itself would overflow qint64.
std::optional<qint64> jsonInteger(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// An integer, or a text holding a base-10 integer; anything else is absent, never an error.
std::optional<qint64> lenientInteger(const Keys& keys, const QString& key) {
    const QJsonValue v = keys.value(key);
    // Numbers are tried first, then texts; booleans, arrays and objects give none.
    if (auto i = jsonInteger(v)) return i;
    if (v.isString()) return Quiz::baseTenInteger(v.toString());
    return std::nullopt;
}

} // namespace

QuizQuestion::QuizQuestion(QString question, QStringList options, std::optional<qint64> correctAnswerIndex,
                           QStringList correctAnswerStrings, std::optional<QString> explanation)
    : question(std::move(question)), options(std::move(options)), correctAnswerIndex(correctAnswerIndex),
      correctAnswerStrings(std::move(correctAnswerStrings)), explanation(std::move(explanation)) {}

QuizQuestion QuizQuestion::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        wire::fail(QString(), QStringLiteral("expected a question object but found %1").arg(wire::typeName(json)));
    const Keys keys = wire::convertedKeys(json.toObject());
    // Each call starts from a default-constructed question, so the id is new every time.
    QuizQuestion out; // a fresh random id

    const auto prompt = strict<QString>(keys, QStringLiteral("prompt"), QStringLiteral("prompt"));
    const auto question = strict<QString>(keys, QStringLiteral("question"), QStringLiteral("question"));
    // prompt wins whenever it is present, even when question is also given.
    out.question = prompt ? *prompt : question.value_or(QString());
    out.options = strict<QStringList>(keys, QStringLiteral("options"), QStringLiteral("options")).value_or(QStringList());
    out.explanation = strict<QString>(keys, QStringLiteral("explanation"), QStringLiteral("explanation"));

    // Stays false unless correctAnswers names an index, and then correctAnswer is consulted at the
    // end.
    bool indexSettled = false;
    const QJsonValue answers = keys.value(QStringLiteral("correctAnswers"));
    if (answers.isArray()) {
        const QJsonArray list = answers.toArray();
        // On an empty list both checks hold, so the empty list always takes the integer branch.
        const bool allIntegers = std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return jsonInteger(v).has_value(); });
        const bool allTexts = std::all_of(list.begin(), list.end(), [](const QJsonValue& v) { return v.isString(); });
        if (allIntegers) {
            // Also the empty list, which then leaves the index to correct_answer.
            if (!list.isEmpty()) {
                // Only the first integer is used; [2, 0] gives index 2.
                out.correctAnswerIndex = jsonInteger(list.first());
                indexSettled = true;
            }
        } else if (allTexts) {
            for (const QJsonValue& v : list) out.correctAnswerStrings.append(v.toString());
            // The list is non-empty here because an empty list took the integer branch. ["2", "B"]
            // keeps both texts and sets index 2, while ["B"] keeps the text and leaves the index
            // to correctAnswer.
            if (auto index = Quiz::baseTenInteger(out.correctAnswerStrings.first())) {
                out.correctAnswerIndex = index;
                indexSettled = true;
            }
        } else {
            // Mixed integers and texts; any other entry makes the whole list unusable.
            const bool usable = std::all_of(list.begin(), list.end(), [](const QJsonValue& v) {
                return jsonInteger(v).has_value() || v.isString();
            });
            if (usable) {
                // [1, "x", 3] gives index 1 and strings ["x"]; texts here are never read as an
                // index, even "2".
                for (const QJsonValue& v : list) {
                    if (auto i = jsonInteger(v)) {
                        if (!out.correctAnswerIndex) out.correctAnswerIndex = i;
                    } else {
                        out.correctAnswerStrings.append(v.toString());
                    }
                }
                indexSettled = out.correctAnswerIndex.has_value();
            }
        }
    }
    // Only a JSON number is read here; a text such as "2" leaves the index empty.
    if (!indexSettled) out.correctAnswerIndex = jsonInteger(keys.value(QStringLiteral("correctAnswer")));
    return out;
}

GenerateQuizResponse GenerateQuizResponse::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        wire::fail(QString(), QStringLiteral("expected a quiz object but found %1").arg(wire::typeName(json)));
    const Keys keys = wire::convertedKeys(json.toObject());
    GenerateQuizResponse out;
    out.title = strict<QString>(keys, QStringLiteral("title"), QStringLiteral("title"));
    out.description = strict<QString>(keys, QStringLiteral("description"), QStringLiteral("description"));
    // questions is the one required field: missing or null fails, while every other field may be
    // absent.
    if (!present(keys, QStringLiteral("questions")))
        wire::fail(QStringLiteral("questions"), QStringLiteral("the required value is missing"));
    out.questions = wire::decode<QList<QuizQuestion>>(keys.value(QStringLiteral("questions")), QStringLiteral("questions"));
    out.difficulty = strict<QString>(keys, QStringLiteral("difficulty"), QStringLiteral("difficulty"));
    out.fromCache = strict<bool>(keys, QStringLiteral("fromCache"), QStringLiteral("from_cache"));
    out.canRegenerate = strict<bool>(keys, QStringLiteral("canRegenerate"), QStringLiteral("can_regenerate"));
    // A count may be a number or a base-10 text; "ten" or 1.5 just leaves it empty.
    out.totalQuestions = lenientInteger(keys, QStringLiteral("totalQuestions"));
    out.attemptCount = lenientInteger(keys, QStringLiteral("attemptCount"));
    out.dailyGenerationsUsed = lenientInteger(keys, QStringLiteral("dailyGenerationsUsed"));
    out.dailyGenerationsRemaining = lenientInteger(keys, QStringLiteral("dailyGenerationsRemaining"));
    out.maxDailyGenerations = lenientInteger(keys, QStringLiteral("maxDailyGenerations"));
    return out;
}

namespace QuizPaths {
// Course "c 1" with the multiple-choice type gives
// "/api/courses/c%201/quiz/cache-status?question_type=" followed by the encoded raw value; a bad
// course id throws before any request.
QString cacheStatus(const QString& courseId, QuizQuestionType type) {
    return QStringLiteral("/api/courses/") + pathSegment(courseId) + QStringLiteral("/quiz/cache-status?question_type=") +
           queryValue(Quiz::rawValue(type));
}
QString generate(const QString& courseId) {
    return QStringLiteral("/api/courses/") + pathSegment(courseId) + QStringLiteral("/quiz/generate");
}
} // namespace QuizPaths

} // namespace NetworkKit
