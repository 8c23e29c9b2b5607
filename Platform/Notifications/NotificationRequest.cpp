/*
 * Works out when a request's trigger next fires and converts requests to and from their stored
 * JSON form. nextFireDate picks the calendar or interval helper from the trigger variant.
 * requestToJson and requestFromJson mirror each other key for key, and the trigger is written
 * under a "kind" tag. Reading throws NotificationError for a missing identifier, a missing or
 * unknown kind, an interval without a number, or an hour or minute that is not a whole number.
 */
#include "Platform/Notifications/NotificationRequest.h"

#include <QJsonValue>
#include <QTimeZone>

#include <cmath>

namespace kv {
namespace {

// Tries the wall-clock time on the local date of `after` and on the next two dates, and takes the
// first that lies strictly after `after`; `repeats` plays no part. Example: a 09:00 trigger asked
// at 14:30 skips today's 09:00 and answers tomorrow's.
std::optional<QDateTime> nextCalendarDate(const CalendarTrigger& trigger, const QDateTime& after) {
    const auto& c = trigger.components;
    if (!c.hour || !c.minute) return std::nullopt;
    if (*c.hour < 0 || *c.hour > 23 || *c.minute < 0 || *c.minute > 59) return std::nullopt;
    const QTime time(*c.hour, *c.minute);
    const QDateTime local = after.toLocalTime();
    // Today, tomorrow, or (when a clock change swallowed tomorrow's time) the day after.
    for (int day = 0; day < 3; ++day) {
        const QDate date = local.date().addDays(day);
        QDateTime candidate(date, time);
        // If the date and time give an invalid value, the time an hour later on the same date is
        // tried, so 02:30 becomes 03:30.
        if (!candidate.isValid()) candidate = QDateTime(date, time.addSecs(3600)); // in a spring-forward gap
        if (candidate.isValid() && candidate > after) return candidate;
    }
    return std::nullopt;
}

std::optional<QDateTime> nextIntervalDate(const TimeIntervalTrigger& trigger, const QDateTime& addedAt,
                                          const QDateTime& after) {
    // A non-finite, zero or negative interval, or an invalid add time, means the trigger never
    // fires.
    if (!std::isfinite(trigger.seconds) || trigger.seconds <= 0 || !addedAt.isValid()) return std::nullopt;
    // The step is rounded to whole milliseconds and kept at least 1 ms, so a tiny interval such as
    // 0.0001 s still advances.
    const auto stepMs = static_cast<qint64>(std::llround(trigger.seconds * 1000.0));
    const QDateTime first = addedAt.addMSecs(std::max<qint64>(stepMs, 1));
    // A one-shot trigger answers its single time even when that time lies before `after`.
    if (!trigger.repeats || first > after) return first;
    // The first repetition strictly after `after`, computed rather than stepped towards.
    const qint64 behind = first.msecsTo(after);
    // Example: with a 1500 ms step and `after` 2500 ms past the first firing, this gives
    // 2500/1500+1 = 2 steps, which lands 500 ms beyond `after`. An `after` exactly on a firing
    // still moves one step on.
    const qint64 steps = behind / std::max<qint64>(stepMs, 1) + 1;
    return first.addMSecs(steps * std::max<qint64>(stepMs, 1));
}

QJsonObject triggerToJson(const NotificationTrigger& trigger) {
    QJsonObject o;
    if (const auto* cal = std::get_if<CalendarTrigger>(&trigger)) {
        o[QStringLiteral("kind")] = QStringLiteral("calendar");
        // A missing hour or minute is left out of the object, and optionalInt reads that back as
        // none.
        if (cal->components.hour) o[QStringLiteral("hour")] = *cal->components.hour;
        if (cal->components.minute) o[QStringLiteral("minute")] = *cal->components.minute;
        o[QStringLiteral("repeats")] = cal->repeats;
    } else if (const auto* interval = std::get_if<TimeIntervalTrigger>(&trigger)) {
        o[QStringLiteral("kind")] = QStringLiteral("interval");
        o[QStringLiteral("seconds")] = interval->seconds;
        o[QStringLiteral("repeats")] = interval->repeats;
    } else {
        o[QStringLiteral("kind")] = QStringLiteral("immediate");
    }
    return o;
}

std::optional<int> optionalInt(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    // Only whole numbers up to a billion in size pass, so the cast to int cannot overflow. A value
    // of 7.5, a string or infinity throws; a missing or null value means none.
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || !std::isfinite(d) || std::trunc(d) != d || std::abs(d) > 1e9)
        throw NotificationError(QStringLiteral("The stored trigger's %1 is not a whole number.").arg(key));
    return static_cast<int>(d);
}

NotificationTrigger triggerFromJson(const QJsonObject& o) {
    const QString kind = o.value(QStringLiteral("kind")).toString();
    const bool repeats = o.value(QStringLiteral("repeats")).toBool();
    if (kind == QLatin1String("calendar"))
        return CalendarTrigger{{optionalInt(o, QStringLiteral("hour")), optionalInt(o, QStringLiteral("minute"))}, repeats};
    if (kind == QLatin1String("interval")) {
        const QJsonValue s = o.value(QStringLiteral("seconds"));
        if (!s.isDouble()) throw NotificationError(QStringLiteral("The stored trigger has no interval."));
        // The number is not range-checked here, because nextIntervalDate treats a non-positive or
        // non-finite interval as never firing.
        return TimeIntervalTrigger{s.toDouble(), repeats};
    }
    if (kind == QLatin1String("immediate")) return std::monostate{};
    throw NotificationError(QStringLiteral("The stored trigger is of an unknown kind."));
}

} // namespace

std::optional<QDateTime> nextFireDate(const NotificationTrigger& trigger, const QDateTime& addedAt,
                                      const QDateTime& after) {
    if (const auto* cal = std::get_if<CalendarTrigger>(&trigger)) return nextCalendarDate(*cal, after);
    if (const auto* interval = std::get_if<TimeIntervalTrigger>(&trigger))
        return nextIntervalDate(*interval, addedAt, after);
    // An immediate trigger fires at the add time itself, or never when that time is invalid.
    return addedAt.isValid() ? std::optional(addedAt) : std::nullopt;
}

QJsonObject requestToJson(const NotificationRequest& request) {
    QJsonObject o;
    o[QStringLiteral("identifier")] = request.identifier;
    o[QStringLiteral("title")] = request.content.title;
    o[QStringLiteral("body")] = request.content.body;
    o[QStringLiteral("sound")] = request.content.playsDefaultSound;
    o[QStringLiteral("userInfo")] = QJsonObject::fromVariantMap(request.content.userInfo);
    o[QStringLiteral("trigger")] = triggerToJson(request.trigger);
    return o;
}

// Only the identifier is required. A missing title, body, sound or userInfo falls back to empty or
// false, but a missing trigger object has no kind and throws.
NotificationRequest requestFromJson(const QJsonObject& o) {
    const QJsonValue id = o.value(QStringLiteral("identifier"));
    if (!id.isString() || id.toString().isEmpty())
        throw NotificationError(QStringLiteral("The stored notification has no identifier."));
    NotificationRequest r;
    r.identifier = id.toString();
    r.content.title = o.value(QStringLiteral("title")).toString();
    r.content.body = o.value(QStringLiteral("body")).toString();
    r.content.playsDefaultSound = o.value(QStringLiteral("sound")).toBool();
    r.content.userInfo = o.value(QStringLiteral("userInfo")).toObject().toVariantMap();
    r.trigger = triggerFromJson(o.value(QStringLiteral("trigger")).toObject());
    return r;
}

} // namespace kv
