/*
 * Converts the timer's settings and state to and from JSON, names and labels the phases, and
 * computes interval lengths, the phase order and the time left. PomodoroState::toJson and fromJson
 * are paired: each key one writes the other reads, and times go out as seconds after
 * referenceEpochSeconds and come back as UTC instants rounded to the millisecond. Reading rejects
 * the whole object when any required or optional field is malformed, rather than substituting a
 * default.
 */
#include "App/Planning/PomodoroState.h"

#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A JSON number that is a whole number fitting an int (the config) or a qint64 (the count).
template <typename Int> std::optional<Int> wholeNumber(const QJsonValue& value) {
    // Only JSON numbers qualify, and then only finite whole ones: 25.0 gives 25, while 25.5, NaN
    // or a numeric string give none.
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d))
        return std::nullopt;
    // 2^53: beyond it a double no longer tells integers apart.
    constexpr double limit = 9007199254740992.0;
    // Out-of-range values are refused rather than converted, since converting a double outside
    // Int's range to Int is undefined.
    if (std::abs(d) > limit || d < double(std::numeric_limits<Int>::min()) ||
        d > double(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return Int(d);
}

// A stored number of seconds that converts to whole milliseconds without overflow.
constexpr double kMaxSeconds = 9.0e15; // 9e18 ms, just under the qint64 limit

// The bound keeps seconds × 1000, plus the reference offset, inside qint64, so fromJson's
// millisecond arithmetic cannot overflow; NaN and infinities fail isfinite.
bool representable(double seconds) {
    return std::isfinite(seconds) && std::abs(seconds) < kMaxSeconds;
}

const QString kPhase = QStringLiteral("phase");
const QString kEndsAt = QStringLiteral("endsAt");
const QString kPausedRemaining = QStringLiteral("pausedRemaining");
const QString kCompleted = QStringLiteral("completedWorkIntervals");
const QString kSession = QStringLiteral("studySessionId");

} // namespace

QJsonObject PomodoroConfig::toJson() const {
    return {{QStringLiteral("workMinutes"), workMinutes},
            {QStringLiteral("shortBreakMinutes"), shortBreakMinutes},
            {QStringLiteral("longBreakMinutes"), longBreakMinutes},
            {QStringLiteral("pomodorosPerLongBreak"), pomodorosPerLongBreak}};
}

std::optional<PomodoroConfig> PomodoroConfig::fromJson(const QJsonObject& object) {
    const auto work = wholeNumber<int>(object.value(QStringLiteral("workMinutes")));
    const auto shortBreak = wholeNumber<int>(object.value(QStringLiteral("shortBreakMinutes")));
    const auto longBreak = wholeNumber<int>(object.value(QStringLiteral("longBreakMinutes")));
    const auto perLong = wholeNumber<int>(object.value(QStringLiteral("pomodorosPerLongBreak")));
    if (!work || !shortBreak || !longBreak || !perLong)
        return std::nullopt;
    return PomodoroConfig{*work, *shortBreak, *longBreak, *perLong};
}

namespace Pomodoro {

QString rawValue(PomodoroPhase phase) {
    switch (phase) {
    case PomodoroPhase::work:
        return QStringLiteral("work");
    case PomodoroPhase::shortBreak:
        return QStringLiteral("shortBreak");
    case PomodoroPhase::longBreak:
        return QStringLiteral("longBreak");
    }
    // Reached only by a value outside the three enumerators.
    return QStringLiteral("work");
}

// Built on rawValue, so the two agree for every phase; matching is case-sensitive.
std::optional<PomodoroPhase> phase(const QString& raw) {
    for (PomodoroPhase p : {PomodoroPhase::work, PomodoroPhase::shortBreak, PomodoroPhase::longBreak})
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QString label(PomodoroPhase phase) {
    switch (phase) {
    case PomodoroPhase::work:
        return QObject::tr("Focus");
    case PomodoroPhase::shortBreak:
        return QObject::tr("Short break");
    case PomodoroPhase::longBreak:
        return QObject::tr("Long break");
    }
    return QObject::tr("Focus");
}

qint64 intervalLength(PomodoroPhase phase, const PomodoroConfig& config) {
    int minutes = config.workMinutes;
    if (phase == PomodoroPhase::shortBreak)
        minutes = config.shortBreakMinutes;
    else if (phase == PomodoroPhase::longBreak)
        minutes = config.longBreakMinutes;
    // Settings are clamped before multiplying: 25 minutes gives 1500 s, 0 gives 60 s, 2000 gives
    // 86400 s.
    return qint64(std::clamp(minutes, 1, 1440)) * 60;
}

PomodoroPhase nextPhase(PomodoroPhase ended, qint64 count, int perLongBreak) {
    // Every break, short or long, is followed by focus.
    if (ended != PomodoroPhase::work)
        return PomodoroPhase::work;
    // With perLongBreak 4, counts 4 and 8 give a long break and 5 gives a short one; a
    // perLongBreak of 0 or less acts as 1, so every focus interval then ends in a long break.
    return count % std::max(perLongBreak, 1) == 0 ? PomodoroPhase::longBreak : PomodoroPhase::shortBreak;
}

} // namespace Pomodoro

double PomodoroState::remaining(const QDateTime& now) const {
    // A paused state reports its frozen value whether or not endsAt is set; a running one counts
    // down to endsAt, 90 500 ms ahead giving 90.5.
    if (pausedRemaining)
        return std::max(*pausedRemaining, 0.0);
    if (endsAt)
        return std::max(double(now.msecsTo(*endsAt)) / 1000.0, 0.0);
    return 0;
}

QString PomodoroState::clockText(double seconds) {
    if (!(seconds > 0)) // negative, zero and NaN
        return QStringLiteral("00:00");
    // Far beyond any interval (24 h at most), yet small enough for exact integer arithmetic.
    const qint64 t = qint64(std::ceil(std::min(seconds, 1.0e15)));
    if (t < 3600)
        return QStringLiteral("%1:%2")
            .arg(t / 60, 2, 10, QLatin1Char('0'))
            .arg(t % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(t / 3600)
        .arg((t % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(t % 60, 2, 10, QLatin1Char('0'));
}

std::optional<QJsonObject> PomodoroState::toJson() const {
    // The phase and the count are always written; the other three keys only when set.
    QJsonObject o{{kPhase, Pomodoro::rawValue(phase)}, {kCompleted, completedWorkIntervals}};
    if (endsAt) {
        if (!endsAt->isValid())
            return std::nullopt;
        // Stored as fractional seconds after referenceEpochSeconds: an end 10 500 ms after that
        // instant becomes 10.5.
        o.insert(kEndsAt, double(endsAt->toMSecsSinceEpoch() - referenceEpochSeconds * 1000) / 1000.0);
    }
    if (pausedRemaining) {
        // A pause that fromJson could not read back makes the whole object unsaveable instead of
        // being stored in a form that would later be rejected.
        if (!representable(*pausedRemaining))
            return std::nullopt;
        o.insert(kPausedRemaining, *pausedRemaining);
    }
    if (studySessionId)
        o.insert(kSession, *studySessionId);
    return o;
}

std::optional<PomodoroState> PomodoroState::fromJson(const QJsonObject& o) {
    PomodoroState s;
    const auto phase = Pomodoro::phase(o.value(kPhase).toString());
    // Both checks are needed: the value must be a JSON string and one of the three stored names.
    if (!o.value(kPhase).isString() || !phase)
        return std::nullopt;
    s.phase = *phase;
    const auto count = wholeNumber<qint64>(o.value(kCompleted));
    if (!count)
        return std::nullopt;
    s.completedWorkIntervals = *count;

    const QJsonValue endsAt = o.value(kEndsAt);
    // Absent and JSON null both leave the field unset; any other value must be a representable
    // number.
    if (!endsAt.isUndefined() && !endsAt.isNull()) {
        if (!endsAt.isDouble() || !representable(endsAt.toDouble()))
            return std::nullopt;
        // Rounded to the nearest millisecond and shifted from the reference instant back to the
        // Unix epoch, then read as UTC.
        const qint64 ms = qint64(std::llround(endsAt.toDouble() * 1000.0)) + referenceEpochSeconds * 1000;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        if (!at.isValid())
            return std::nullopt;
        s.endsAt = at;
    }
    const QJsonValue paused = o.value(kPausedRemaining);
    if (!paused.isUndefined() && !paused.isNull()) {
        if (!paused.isDouble() || !representable(paused.toDouble()))
            return std::nullopt;
        s.pausedRemaining = paused.toDouble();
    }
    const QJsonValue session = o.value(kSession);
    if (!session.isUndefined() && !session.isNull()) {
        if (!session.isString())
            return std::nullopt;
        s.studySessionId = session.toString();
    }
    return s;
}
