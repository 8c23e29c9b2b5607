#pragma once
// The two date formatters of the study schedule: the day text from the locale's best pattern for
// the template "EEE d MMM" (abbreviated weekday, day, abbreviated month) and the short time
// style. Both follow the application's locale (QLocale()) and share one time zone, which starts
// as the device's and changes with applyTimeZone.
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateFormat;
class TimeZone;
U_NAMESPACE_END

class ScheduleFormatters {
public:
    explicit ScheduleFormatters(const QLocale& locale = QLocale());
    ~ScheduleFormatters();
    ScheduleFormatters(const ScheduleFormatters&) = delete;
    ScheduleFormatters& operator=(const ScheduleFormatters&) = delete;

    // The named zone when it is present and known; otherwise the device's current zone.
    void applyTimeZone(const std::optional<QString>& identifier);
    // The id of the zone both formatters write in.
    QString timeZoneId() const;

    QString dayText(const QDateTime& moment) const;
    QString timeText(const QDateTime& moment) const;
    // The moment one calendar day before `moment` in the formatters' zone (same wall-clock time).
    QDateTime calendarDayBefore(const QDateTime& moment) const;

private:
    void setZone(std::unique_ptr<icu::TimeZone> zone);

    std::unique_ptr<icu::DateFormat> m_day;
    std::unique_ptr<icu::DateFormat> m_time;
};
