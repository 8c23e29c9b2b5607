/*
 * Grades a finished quiz and builds the result screen's texts and colours from it. isCorrect()
 * checks one stored answer against one question according to the quiz's question type. Score::of
 * counts the correct answers and the percentage, and the band and the rounded views are read from
 * that percentage. The remaining functions turn bands, reward tiers, durations and failure reasons
 * into chip texts, colours and one failure sentence.
 */
#include "App/Quiz/QuizScore.h"

#include "App/Core/FriendlyError.h"

#include <cmath>

using namespace NetworkKit;

namespace QuizScoring {

namespace {

// Trims whitespace at both ends, as QChar::isSpace defines it, so line breaks are trimmed too;
// inner spaces are kept. For example, "  Paris\n" becomes "paris".
QString normalised(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace())
        ++start;
    while (end > start && text.at(end - 1).isSpace())
        --end;
    // Lower-casing is locale independent; NFC makes a precomposed and a decomposed letter equal.
    return text.mid(start, end - start).toLower().normalized(QString::NormalizationForm_C);
}

} // namespace

bool isCorrect(QuizQuestionType type, const QuizQuestion& question, const QString& answer) {
    if (type == QuizQuestionType::fillInBlank) {
        const QString given = normalised(answer);
        if (given.isEmpty())
            return false;
        // When there are accepted answer strings they are the only ones that count. The first
        // option is used only when that list is empty.
        if (!question.correctAnswerStrings.isEmpty()) {
            for (const QString& accepted : question.correctAnswerStrings)
                if (normalised(accepted) == given)
                    return true;
            return false;
        }
        if (question.options.isEmpty())
            return false;
        return normalised(question.options.first()) == given;
    }
    // Multiple choice and true/false need both a correct index and a non-empty answer. For
    // example, the answer "2" is right only when the correct index is 2.
    if (!question.correctAnswerIndex || answer.isEmpty())
        return false;
    const std::optional<qint64> chosen = Quiz::baseTenInteger(answer);
    return chosen && *chosen == *question.correctAnswerIndex;
}

// For example, 3 questions with the answers ["1", "0"], both correct, give 2 correct of 3 and
// 66.666…%. That shows as 67 and falls in the "Keep going" band. The third question counts as
// wrong because it has no answer.
Score Score::of(QuizQuestionType type, const QList<QuizQuestion>& questions, const QStringList& answers) {
    Score s;
    s.total = questions.size();
    const qsizetype n = std::min(questions.size(), answers.size());
    for (qsizetype i = 0; i < n; ++i)
        if (isCorrect(type, questions.at(i), answers.at(i)))
            ++s.correct;
    s.percentage = s.total > 0 ? double(s.correct) / double(s.total) * 100.0 : 0.0;
    return s;
}

qint64 Score::shownPercentage() const {
    return qint64(std::round(percentage));
}

// Both thresholds include their bound: exactly 80.0 is "Great work", and 79.9 is "Keep going". A
// quiz with no questions always falls to "Review needed".
Band Score::band() const {
    if (total > 0 && percentage >= 80.0)
        return Band::greatWork;
    if (total > 0 && percentage >= 60.0)
        return Band::keepGoing;
    return Band::reviewNeeded;
}

QString bandLabel(Band band) {
    switch (band) {
    case Band::greatWork:
        return QStringLiteral("Great work");
    case Band::keepGoing:
        return QStringLiteral("Keep going");
    case Band::reviewNeeded:
        return QStringLiteral("Review needed");
    }
    return {};
}

QColor gold() {
    return QColor::fromRgbF(0.631f, 0.384f, 0.027f, 1.0f);
}

QColor bandColor(Band band) {
    switch (band) {
    case Band::greatWork:
        return QColor(0x34, 0xC7, 0x59);
    case Band::keepGoing:
        return gold();
    case Band::reviewNeeded:
        return QColor(0xFF, 0x3B, 0x30);
    }
    return {};
}

qint64 quizDuration(double elapsedSeconds) {
    // NaN or an infinite elapsed time reports as 0 seconds instead of going through an undefined
    // conversion to an integer.
    if (!std::isfinite(elapsedSeconds))
        return 0;
    return qint64(std::round(elapsedSeconds));
}

// There are four cases: nothing failed gives no text, one failure gives one sentence naming what
// still succeeded, and both failing gives two sentences joined by a space, the save failure first.
std::optional<QString> composeQuizFailureMessage(const std::optional<QString>& rewardReason,
                                                 const std::optional<QString>& saveReason) {
    if (!saveReason && !rewardReason)
        return std::nullopt;
    if (!saveReason)
        return sentenceWithFullStop(QStringLiteral("Score saved, but rewards couldn't be tallied: ") +
                                    *rewardReason);
    if (!rewardReason)
        return sentenceWithFullStop(QStringLiteral("Rewards are tallied, but we couldn't save your score: ") +
                                    *saveReason);
    return sentenceWithFullStop(QStringLiteral("We couldn't save your score: ") + *saveReason) + u' ' +
           sentenceWithFullStop(QStringLiteral("Rewards also couldn't be tallied: ") + *rewardReason);
}

QString xpChipText(qint64 xp) {
    return u'+' + QString::number(xp) + QStringLiteral(" XP");
}

QString creditsChipText(qint64 amount, const std::optional<QString>& tier) {
    QString name = QStringLiteral("Credits");
    // The tier is title-cased word by word. For example, "SILVER plus" becomes "Silver Plus", so
    // the chip reads "+5 Silver Plus".
    if (tier) {
        name = tier->toLower();
        bool wordStart = true;
        for (QChar& c : name) {
            if (c.isSpace()) {
                wordStart = true;
                continue;
            }
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        }
    }
    return u'+' + QString::number(amount) + u' ' + name;
}

QColor creditsChipColor(const std::optional<QString>& tier) {
    // The tier name is matched case-insensitively against four names. Any other tier, and a
    // missing tier, gets the last colour.
    const QString t = tier ? tier->toLower() : QString();
    if (t == u"bronze")
        return QColor(0xFF, 0x95, 0x00);
    if (t == u"silver")
        return QColor(0x8E, 0x8E, 0x93);
    if (t == u"gold")
        return gold();
    if (t == u"platinum")
        return QColor(0x32, 0xAD, 0xE6);
    return QColor(0x00, 0x7A, 0xFF);
}

QString multiplierValueText(double value) {
    // Formats to one decimal place and then drops ".0", so 1.5 gives "1.5", 2.0 gives "2" and 1.96
    // gives "2".
    return QString::asprintf("%.1f", value).remove(QStringLiteral(".0"));
}

QColor xpColor() {
    return QColor(0xAF, 0x52, 0xDE);
}
QColor difficultyBadgeColor() {
    return QColor(0xFF, 0x95, 0x00);
}
QColor streakBadgeColor() {
    return QColor(0xFF, 0x2D, 0x55);
}

} // namespace QuizScoring
