#pragma once
// The two date formatters of the study schedule: the day text from the locale's best pattern for
// the template "EEE d MMM" (abbreviated weekday, day, abbreviated month; with the year for a day
// outside the current year) and the short time style. Both follow the application's locale (QLocale()) and share one time zone, which starts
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
    // The day text, with the year as well when `moment` falls in another year than `now` (both
    // read in the formatters' zone), so a date far off never passes for one of this season.
    QString dayText(const QDateTime& moment, const QDateTime& now) const;
    QString timeText(const QDateTime& moment) const;
    // The moment one calendar day before `moment` in the formatters' zone (same wall-clock time).
    QDateTime calendarDayBefore(const QDateTime& moment) const;

private:
    void setZone(std::unique_ptr<icu::TimeZone> zone);

    int yearOf(const QDateTime& moment) const;

    std::unique_ptr<icu::DateFormat> m_day;
    std::unique_ptr<icu::DateFormat> m_dayWithYear;
    std::unique_ptr<icu::DateFormat> m_time;
};
