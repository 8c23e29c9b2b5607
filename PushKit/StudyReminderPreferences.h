#pragma once
// The student's daily study reminders: whether they are on, and at which times of day.
#include "Platform/Notifications/NotificationRequest.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <compare>
#include <optional>

namespace PushKit {

struct StudyReminderPreferences {
    // A time of day. The constructor clamps into 00:00–23:59; a stored time is taken as stored
    // (see unchecked()), so a reminder may carry an hour such as 25, which never fires.
    struct Time {
        int hour = 0;
        int minute = 0;

        Time() = default;
        Time(int hour, int minute);
        static Time unchecked(int hour, int minute);

        // "09-00" for 09:00: hour and minute as at least two digits, joined by a hyphen.
        QString identifierSuffix() const;
        // Only the hour and the minute: fires daily at that time in the current time zone.
        kv::DateComponents dateComponents() const;

        friend bool operator==(const Time&, const Time&) = default;
        friend std::strong_ordering operator<=>(const Time& a, const Time& b) {
            if (auto c = a.hour <=> b.hour; c != 0) return c;
            return a.minute <=> b.minute;
        }
    };

    bool isEnabled = false;
    QList<Time> reminderTimes;

    // Reminders off, one reminder at 09:00.
    static StudyReminderPreferences defaults();

    friend bool operator==(const StudyReminderPreferences&, const StudyReminderPreferences&) = default;

    // The stored JSON form: {"isEnabled":…,"reminderTimes":[{"hour":…,"minute":…},…]}.
    QByteArray toJson() const;
    // None for anything that is not that form (not JSON, a missing key, a wrong type).
    static std::optional<StudyReminderPreferences> fromJson(const QByteArray& json);
};

inline size_t qHash(const StudyReminderPreferences::Time& t, size_t seed = 0) noexcept {
    return qHashMulti(seed, t.hour, t.minute);
}

} // namespace PushKit
