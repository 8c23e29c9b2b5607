/*
 * Builds ICU date formatters for one locale and routes every day text, time text, year check and
 * one-day step through them, all in one shared zone. The constructor asks the locale's pattern
 * generator for the best patterns of two skeletons, keeps fixed patterns when it cannot, adds a
 * short time format and sets the device zone; applyTimeZone later swaps the zone on all three at
 * once. When an ICU formatter or calendar could not be built, each text and date method falls back
 * to QLocale or QDateTime arithmetic instead of failing.
 */
#include "App/Planning/ScheduleFormatters.h"

#include <QTimeZone>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

// Both types hold UTF-16, so the code units pass over unchanged, with the length given explicitly.
icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// ICU answers an unknown id with its "Etc/Unknown" zone (behaving as GMT) instead of failing.
std::unique_ptr<icu::TimeZone> knownZone(const QString& id) {
    // An empty id gives no zone, which sends callers to the device zone.
    if (id.isEmpty())
        return nullptr;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toIcu(id)));
    // Comparing with getUnknown catches the substitute zone, so a misspelt id also yields nullptr
    // instead of quietly formatting in GMT.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

std::unique_ptr<icu::TimeZone> deviceZone() {
    QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // A leading ':' (the POSIX TZ form, such as ":Europe/Paris") is dropped so ICU can look the id
    // up.
    if (id.startsWith(u':'))
        id.remove(0, 1);
    if (auto zone = knownZone(id))
        return zone;
    // Used only when ICU does not know Qt's id; it may return null.
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
}

icu::Locale icuLocale(const QLocale& locale) {
    return icu::Locale::createCanonical(locale.name().toUtf8().constData());
}

UDate udate(const QDateTime& moment) {
    // UDate is milliseconds since the epoch, so the instant carries over whatever zone the
    // QDateTime has.
    return UDate(moment.toMSecsSinceEpoch());
}

} // namespace

ScheduleFormatters::ScheduleFormatters(const QLocale& locale) {
    const icu::Locale loc = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(loc, status));
    // Without a generator every format keeps its fixed fallback pattern.
    if (U_FAILURE(status))
        generator.reset();
    // The locale's best pattern for a skeleton, or `fallback`.
    const auto dayFormat = [&](const char16_t* skeleton, const char16_t* fallback) {
        icu::UnicodeString pattern = fallback;
        UErrorCode s = U_ZERO_ERROR;
        if (generator) {
            const icu::UnicodeString best = generator->getBestPattern(skeleton, s);
            if (U_SUCCESS(s) && !best.isEmpty())
                pattern = best;
        }
        // ICU calls return at once on an incoming failure status, so a failed pattern lookup must
        // not reach the constructor below.
        s = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, loc, s);
        // A format that cannot be built stays null; the methods below then use QLocale.
        if (U_FAILURE(s))
            format.reset();
        return format;
    };
    // m_day is also the formatter whose zone and calendar timeZoneId, yearOf and calendarDayBefore
    // read.
    m_day = dayFormat(u"EEEdMMM", u"EEE d MMM");
    m_dayWithYear = dayFormat(u"EEEdMMMy", u"EEE d MMM y");
    m_time.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
    // Called after all three formatters exist, so each starts in the device zone.
    setZone(deviceZone());
}

ScheduleFormatters::~ScheduleFormatters() = default;

void ScheduleFormatters::applyTimeZone(const std::optional<QString>& identifier) {
    // A missing or unknown identifier returns to the device's current zone.
    std::unique_ptr<icu::TimeZone> zone = identifier ? knownZone(*identifier) : nullptr;
    setZone(zone ? std::move(zone) : deviceZone());
}

void ScheduleFormatters::setZone(std::unique_ptr<icu::TimeZone> zone) {
    // A null zone, possible only when host detection gives none, leaves the current zones in
    // place.
    if (!zone)
        return;
    if (m_day)
        m_day->setTimeZone(*zone);
    if (m_dayWithYear)
        m_dayWithYear->setTimeZone(*zone);
    if (m_time)
        m_time->setTimeZone(*zone);
}

QString ScheduleFormatters::timeZoneId() const {
    // setZone sets all three together, so m_day's zone stands for them; without m_day the id is
    // empty.
    if (!m_day)
        return {};
    icu::UnicodeString id;
    m_day->getTimeZone().getID(id);
    return fromIcu(id);
}

QString ScheduleFormatters::dayText(const QDateTime& moment) const {
    if (!m_day)
        return QLocale().toString(moment.date(), QStringLiteral("ddd d MMM"));
    icu::UnicodeString out;
    m_day->format(udate(moment), out);
    return fromIcu(out);
}

QString ScheduleFormatters::dayText(const QDateTime& moment, const QDateTime& now) const {
    // Years are compared in the formatters' calendar and zone: 23:30 UTC on 31 December, already 1
    // January in a zone one hour ahead, counts as the new year.
    if (yearOf(moment) == yearOf(now))
        return dayText(moment);
    if (!m_dayWithYear)
        return QLocale().toString(moment.date(), QStringLiteral("ddd d MMM yyyy"));
    icu::UnicodeString out;
    m_dayWithYear->format(udate(moment), out);
    return fromIcu(out);
}

int ScheduleFormatters::yearOf(const QDateTime& moment) const {
    if (m_day && m_day->getCalendar()) {
        // A clone, so setTime does not move m_day's own calendar and the method stays const.
        std::unique_ptr<icu::Calendar> calendar(m_day->getCalendar()->clone());
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(udate(moment), status);
        // The extended year is one continuous number across era boundaries, so two dates in
        // different eras never compare as equal years.
        const int year = calendar->get(UCAL_EXTENDED_YEAR, status);
        if (U_SUCCESS(status))
            return year;
    }
    // This fallback reads the date in the QDateTime's own zone, not the formatters'.
    return moment.date().year();
}

QString ScheduleFormatters::timeText(const QDateTime& moment) const {
    if (!m_time)
        return QLocale().toString(moment.time(), QLocale::ShortFormat);
    icu::UnicodeString out;
    m_time->format(udate(moment), out);
    return fromIcu(out);
}

QDateTime ScheduleFormatters::calendarDayBefore(const QDateTime& moment) const {
    if (!m_day || !m_day->getCalendar())
        return moment.addDays(-1);
    std::unique_ptr<icu::Calendar> calendar(m_day->getCalendar()->clone());
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(udate(moment), status);
    // Stepping the calendar date keeps the wall-clock time, so across a daylight-saving change the
    // result lies 23 or 25 hours earlier.
    calendar->add(UCAL_DATE, -1, status);
    const UDate before = calendar->getTime(status);
    if (U_FAILURE(status))
        return moment.addDays(-1);
    // Returned as a UTC instant; only the moment matters, since it is formatted again in the
    // formatters' zone.
    return QDateTime::fromMSecsSinceEpoch(qint64(before), Qt::UTC);
}
