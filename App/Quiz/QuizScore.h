#pragma once
// Checking and scoring a finished practice quiz, and the texts the result screen builds from a
// score and a rewards report. Pure rules, so tests call them directly.
#include "NetworkKit/QuizRecords.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace QuizScoring {

// Whether `answer` (in the runner's answer format) answers `question` of a quiz of `type`.
//  - fill in the blank: blanks and line breaks trimmed, lower-cased, compared in NFC with each
//    accepted answer (normalised the same way), or with the first option when there are none;
//  - multiple choice and true/false: the answer read as a base-10 integer (no blanks) equals
//    the question's correct index; no index means wrong.
// An empty (normalised) answer is always wrong.
bool isCorrect(NetworkKit::QuizQuestionType type, const NetworkKit::QuizQuestion& question,
               const QString& answer);

enum class Band { greatWork, keepGoing, reviewNeeded };

struct Score {
    qint64 correct = 0;
    qint64 total = 0;
    double percentage = 0; // unrounded; 0 without questions

    // Questions without an answer count as wrong; answers beyond the last question are ignored.
    static Score of(NetworkKit::QuizQuestionType type, const QList<NetworkKit::QuizQuestion>& questions,
                    const QStringList& answers);

    // The percentage rounded to a whole number, halves away from zero.
    qint64 shownPercentage() const;
    Band band() const;
    // What the ring draws: 0 to 1.
    double fraction() const { return total > 0 ? percentage / 100.0 : 0.0; }
    // Counts towards asking for a review.
    bool passed() const { return total > 0 && percentage >= 70.0; }
};

QString bandLabel(Band band); // "Great work", "Keep going", "Review needed"
QColor bandColor(Band band);

// The shared gold of the middle band, the gold credits chip and the achievement rows.
QColor gold();

// Elapsed seconds rounded to whole seconds, halves away from zero (12.5 → 13).
qint64 quizDuration(double elapsedSeconds);

// Joins the two failure reasons of a submission into the one text the result screen shows
// (none when both are absent).
std::optional<QString> composeQuizFailureMessage(const std::optional<QString>& rewardReason,
                                                 const std::optional<QString>& saveReason);

// Reward texts: "+40 XP"; "+5 Gold" / "+5 Credits"; "× 1.5 difficulty" / "× 2 streak".
QString xpChipText(qint64 xp);
QString creditsChipText(qint64 amount, const std::optional<QString>& tier);
QColor creditsChipColor(const std::optional<QString>& tier);
QString multiplierValueText(double value);

// Chip and badge colours.
QColor xpColor();
QColor difficultyBadgeColor();
QColor streakBadgeColor();

} // namespace QuizScoring
