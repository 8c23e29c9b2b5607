/*
 * Converts study-reminder preferences to and from their stored JSON form and builds times of day.
 * The public Time constructor clamps, while parsing checks each number with wholeNumber and then
 * keeps it unchanged through Time::unchecked.
 */
#include "PushKit/StudyReminderPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

namespace PushKit {
namespace {

// Accepts only a JSON number that is finite, has no fraction and fits in int: 9.0 gives 9, while
// 9.5, "9" or 3e10 give none.
std::optional<int> wholeNumber(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(d);
}

} // namespace

// Each part is clamped separately: Time(25, -3) becomes 23:00.
StudyReminderPreferences::Time::Time(int hour, int minute)
    : hour(std::clamp(hour, 0, 23)), minute(std::clamp(minute, 0, 59)) {}

StudyReminderPreferences::Time StudyReminderPreferences::Time::unchecked(int hour, int minute) {
    Time t;
    t.hour = hour;
    t.minute = minute;
    return t;
}

// %02d pads to two digits but never cuts: an unchecked hour of 125 gives "125-00".
QString StudyReminderPreferences::Time::identifierSuffix() const {
    return QString::asprintf("%02d-%02d", hour, minute);
}

kv::DateComponents StudyReminderPreferences::Time::dateComponents() const { return {hour, minute}; }

StudyReminderPreferences StudyReminderPreferences::defaults() { return {false, {Time(9, 0)}}; }

QByteArray StudyReminderPreferences::toJson() const {
    QJsonArray times;
    for (const auto& t : reminderTimes)
        times.append(QJsonObject{{QStringLiteral("hour"), t.hour}, {QStringLiteral("minute"), t.minute}});
    const QJsonObject root{{QStringLiteral("isEnabled"), isEnabled}, {QStringLiteral("reminderTimes"), times}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<StudyReminderPreferences> StudyReminderPreferences::fromJson(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue enabled = root.value(QStringLiteral("isEnabled"));
    const QJsonValue times = root.value(QStringLiteral("reminderTimes"));
    // Keys other than these two, in the root or in a time, are ignored.
    if (!enabled.isBool() || !times.isArray()) return std::nullopt;
    StudyReminderPreferences prefs;
    prefs.isEnabled = enabled.toBool();
    // One bad element rejects the whole document rather than being skipped. An empty array is
    // accepted and yields no times, and duplicate or out-of-range times are kept as stored.
    for (const QJsonValue& v : times.toArray()) {
        if (!v.isObject()) return std::nullopt;
        const auto hour = wholeNumber(v.toObject().value(QStringLiteral("hour")));
        const auto minute = wholeNumber(v.toObject().value(QStringLiteral("minute")));
        if (!hour || !minute) return std::nullopt;
        prefs.reminderTimes.append(Time::unchecked(*hour, *minute));
    }
    return prefs;
}

} // namespace PushKit
