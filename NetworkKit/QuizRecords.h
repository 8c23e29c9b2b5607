#pragma once
// Practice quizzes for one course: question type and difficulty, the generation request and its
// answer (decoded by hand, leniently), the cache status, the saved score and the rewards report.
#include "NetworkKit/Jobs.h"
#include "NetworkKit/WireCodec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace NetworkKit {

enum class QuizQuestionType { multipleChoice, trueFalse, fillInBlank };
BOOST_DESCRIBE_ENUM(QuizQuestionType, multipleChoice, trueFalse, fillInBlank)

enum class QuizDifficulty { easy, medium, hard };
BOOST_DESCRIBE_ENUM(QuizDifficulty, easy, medium, hard)

namespace Quiz {
QList<QuizQuestionType> allQuestionTypes();
QList<QuizDifficulty> allDifficulties();
QString rawValue(QuizQuestionType type);
QString rawValue(QuizDifficulty difficulty);
// Only an exact raw value ("multiple_choice", "easy", …) gives a case.
std::optional<QuizQuestionType> questionType(const QString& raw);
std::optional<QuizDifficulty> difficulty(const QString& raw);
QString title(QuizQuestionType type); // "Multiple choice", "True / False", "Fill in the blank"
QString title(QuizDifficulty difficulty); // "Easy", "Medium", "Hard"

// "+3" → 3, "-1" → -1, "007" → 7; anything but an optional sign and ASCII digits within the
// 64-bit range (blanks, "3.0", a lone sign) → none.
std::optional<qint64> baseTenInteger(const QString& text);
} // namespace Quiz

struct GenerateQuizRequest {
    std::optional<QString> topic;
    qint64 numQuestions = 0;
    QuizDifficulty difficulty = QuizDifficulty::medium;
    QuizQuestionType questionType = QuizQuestionType::multipleChoice;
    bool forceRegenerate = false;
};
BOOST_DESCRIBE_STRUCT(GenerateQuizRequest, (), (topic, numQuestions, difficulty, questionType, forceRegenerate))

// One question. Decoded by hand; every decoding gets a fresh random id, so two decodings of the
// same JSON are never equal.
struct QuizQuestion {
    QUuid id = QUuid::createUuid();
    QString question;
    QStringList options;
    std::optional<qint64> correctAnswerIndex; // not checked against options
    QStringList correctAnswerStrings;
    std::optional<QString> explanation;

    QuizQuestion() = default;
    QuizQuestion(QString question, QStringList options, std::optional<qint64> correctAnswerIndex,
                 QStringList correctAnswerStrings, std::optional<QString> explanation);

    // question: prompt, else question, else "". correct_answers is tried as a list of integers,
    // a list of texts (the first read as a base-10 index) and a mixed list; correct_answer (an
    // integer) decides the index when the list gives none. Problems there never fail.
    static QuizQuestion fromJson(const QJsonValue& json);

    friend bool operator==(const QuizQuestion&, const QuizQuestion&) = default;
};

// A generated quiz. Decoded by hand: the five counts are read leniently ("10" counts as 10;
// anything unreadable is absent, never an error).
struct GenerateQuizResponse {
    std::optional<QString> title;
    std::optional<QString> description;
    QList<QuizQuestion> questions;
    std::optional<qint64> totalQuestions;
    std::optional<QString> difficulty;
    std::optional<bool> fromCache;
    std::optional<qint64> attemptCount;
    std::optional<bool> canRegenerate;
    std::optional<qint64> dailyGenerationsUsed;
    std::optional<qint64> dailyGenerationsRemaining;
    std::optional<qint64> maxDailyGenerations;

    static GenerateQuizResponse fromJson(const QJsonValue& json);
    friend bool operator==(const GenerateQuizResponse&, const GenerateQuizResponse&) = default;
};

struct QuizCacheStatusResponse {
    bool hasCachedQuiz = false;
    bool canRegenerate = false;
    qint64 dailyGenerationsUsed = 0;
    qint64 dailyGenerationsRemaining = 0;
    qint64 maxDailyGenerations = 0;
    std::optional<QString> cooldownRemainingFormatted;
};
BOOST_DESCRIBE_STRUCT(QuizCacheStatusResponse, (),
                      (hasCachedQuiz, canRegenerate, dailyGenerationsUsed, dailyGenerationsRemaining,
                       maxDailyGenerations, cooldownRemainingFormatted))

struct SaveQuizScoreRequest {
    QString courseId;
    qint64 score = 0;
    qint64 totalQuestions = 0;
    double percentage = 0;
    QuizQuestionType questionType = QuizQuestionType::multipleChoice;
    QuizDifficulty difficulty = QuizDifficulty::medium;
    std::optional<QString> topic;
    std::optional<qint64> quizDuration;
    std::optional<QString> attemptId;
};
BOOST_DESCRIBE_STRUCT(SaveQuizScoreRequest, (),
                      (courseId, score, totalQuestions, percentage, questionType, difficulty, topic, quizDuration,
                       attemptId))

struct SaveQuizScoreResponse {
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<QString> scoreId;
    std::optional<double> updatedProficiency;
};
BOOST_DESCRIBE_STRUCT(SaveQuizScoreResponse, (), (status, message, scoreId, updatedProficiency))

struct QuizCompleteRequest {
    QString userId;
    double quizScore = 0;
    QString quizDifficulty;
    std::optional<QString> courseId;
    std::optional<qint64> totalQuestions;
    std::optional<qint64> questionsCorrect;
    std::optional<QString> attemptId;
};
BOOST_DESCRIBE_STRUCT(QuizCompleteRequest, (),
                      (userId, quizScore, quizDifficulty, courseId, totalQuestions, questionsCorrect, attemptId))

struct CreditsAward {
    std::optional<qint64> amount;
    std::optional<QString> tier;
    std::optional<qint64> pointValue;
};
BOOST_DESCRIBE_STRUCT(CreditsAward, (), (amount, tier, pointValue))

struct QuizMultipliers {
    std::optional<double> difficulty;
    std::optional<double> streak;
};
BOOST_DESCRIBE_STRUCT(QuizMultipliers, (), (difficulty, streak))

struct AchievementEarned {
    QString achievementId;
    std::optional<QString> name;
};
BOOST_DESCRIBE_STRUCT(AchievementEarned, (), (achievementId, name))

struct QuizCompleteResponse {
    std::optional<qint64> xpAwarded;
    std::optional<CreditsAward> creditsAwarded;
    std::optional<QuizMultipliers> multipliers;
    std::optional<QList<AchievementEarned>> achievementsEarned;
};
BOOST_DESCRIBE_STRUCT(QuizCompleteResponse, (), (xpAwarded, creditsAwarded, multipliers, achievementsEarned))

// The quiz endpoints; the course id goes through pathSegment and the type through queryValue.
namespace QuizPaths {
QString cacheStatus(const QString& courseId, QuizQuestionType type);
QString generate(const QString& courseId);
inline QString scores() { return QStringLiteral("/api/quiz-scores"); }
inline QString complete() { return QStringLiteral("/api/gamification/quiz/complete"); }
} // namespace QuizPaths

} // namespace NetworkKit
