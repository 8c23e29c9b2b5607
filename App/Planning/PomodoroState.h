#pragma once
// The focus timer's values: its settings, the phase of an interval, and the persisted timer state,
// with the rules every user of the timer shares (interval length, the phase that follows another,
// the time left and its clock text).
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The timer's settings. Everyone uses the defaults; nothing changes, stores or loads them.
struct PomodoroConfig {
    int workMinutes = 25;
    int shortBreakMinutes = 5;
    int longBreakMinutes = 15;
    int pomodorosPerLongBreak = 4;

    bool operator==(const PomodoroConfig&) const = default;
    QJsonObject toJson() const;
    // All four keys required, each an integer.
    static std::optional<PomodoroConfig> fromJson(const QJsonObject& object);
};

enum class PomodoroPhase { work, shortBreak, longBreak };

namespace Pomodoro {

// "work", "shortBreak", "longBreak": the phase's stored form.
QString rawValue(PomodoroPhase phase);
std::optional<PomodoroPhase> phase(const QString& rawValue);
// What the screens call the phase: "Focus", "Short break", "Long break".
QString label(PomodoroPhase phase);

// Seconds in an interval of `phase`: its minutes clamped to 1…1440, times 60.
qint64 intervalLength(PomodoroPhase phase, const PomodoroConfig& config = {});

// The phase after `ended`. `count` includes the focus interval that just ended; every
// max(perLongBreak, 1)-th focus interval is followed by a long break.
PomodoroPhase nextPhase(PomodoroPhase ended, qint64 count, int perLongBreak);

} // namespace Pomodoro

struct PomodoroState {
    PomodoroPhase phase = PomodoroPhase::work;
    std::optional<QDateTime> endsAt;       // while running
    std::optional<double> pausedRemaining; // while paused (wins over endsAt)
    qint64 completedWorkIntervals = 0;     // focus intervals completed since "Start focus"
    std::optional<QString> studySessionId; // the backend session of the current focus interval

    bool operator==(const PomodoroState&) const = default;

    bool isPaused() const { return pausedRemaining.has_value(); }
    bool isRunning() const { return !pausedRemaining && endsAt; }

    // Seconds left at `now`, never negative.
    double remaining(const QDateTime& now) const;

    // The clock text of `seconds`, rounded up: "25:00" below an hour, "1:00:00" from an hour on.
    // Negative and non-finite values read "00:00"; huge ones are clamped, never overflow.
    static QString clockText(double seconds);

    // The stored JSON object: "phase", "completedWorkIntervals" and, when set, "endsAt" (seconds
    // since 2001-01-01T00:00:00Z), "pausedRemaining" and "studySessionId". None when a time has no
    // JSON form (an invalid date, a non-finite number).
    std::optional<QJsonObject> toJson() const;
    // None for anything the timer never writes: a missing or unknown phase, a count that is not
    // an integer, a wrongly typed optional field, a time that is not finite or does not fit a
    // 64-bit millisecond count. A null optional field reads as absent.
    static std::optional<PomodoroState> fromJson(const QJsonObject& object);

    // The stored time reference: seconds since 2001-01-01T00:00:00Z.
    static constexpr qint64 referenceEpochSeconds = 978307200;
};
