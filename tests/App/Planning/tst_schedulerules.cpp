// The schedule's grouping and labels on their own: strict date parsing, groups in first-appearance
// order, the "This week · " mark, day and time ranges in British English in the zone set per case,
// and the header band's lines. British English day texts are ICU's best pattern for "EEEdMMM" in
// that locale ("Mon, 1 Sept").
#include "App/Planning/ScheduleFormatters.h"
#include "App/Planning/StudyScheduleView.h"

#include <QtTest>

using NetworkKit::CalendarPreviewCounts;
using NetworkKit::CalendarPreviewResponse;
using NetworkKit::StudyEventSummary;
using Group = StudyScheduleView::ScheduleGroup;

namespace {

// Builds a summary whose title is its key, so a failing comparison names the event it came from.
// allDay stays an empty optional unless passed; the timed cases rely on that default.
StudyEventSummary studyEvent(const QString& key, const QString& start, const QString& end,
                             std::optional<bool> allDay = std::nullopt) {
    StudyEventSummary e;
    e.eventKey = key;
    e.title = key;
    e.startsAt = start;
    e.endsAt = end;
    e.allDay = allDay;
    return e;
}

// Reads "now" with Qt's own ISO parser rather than the parser under test, so a case's clock
// doesn't depend on parseEventDate. An unreadable string gives an invalid QDateTime rather than an
// error.
QDateTime at(const QString& text) {
    return QDateTime::fromString(text, Qt::ISODate);
}

// Collects the group labels in group order, so a whole grouping can be checked with one QCOMPARE
// against a literal list.
QStringList labels(const QList<Group>& groups) {
    QStringList out;
    for (const Group& g : groups)
        out << g.label;
    return out;
}

} // namespace

// Every case runs with en_GB as the default locale and TZ set to Europe/London. m_savedTz holds
// the TZ the run started with so cleanupTestCase can put it back.
class ScheduleRulesTest : public QObject {
    Q_OBJECT
    QByteArray m_savedTz;

private slots:
    // The default locale has to be in place before any ScheduleFormatters is built; the expected
    // day texts such as "Mon, 1 Sept" come from it.
    void initTestCase() {
        QLocale::setDefault(QLocale(QStringLiteral("en_GB")));
        m_savedTz = qgetenv("TZ");
        qputenv("TZ", "Europe/London");
    }
    // An empty saved value is treated as TZ having been unset, so the variable is removed rather
    // than left set to an empty string.
    void cleanupTestCase() {
        if (m_savedTz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_savedTz);
    }

    // Each row gives an input and either the exact epoch milliseconds it must parse to, or -1 when
    // it must be rejected.
    void parseEventDate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("msecs"); // -1: no date
        // The reference instant is 09:00 UTC on 1 September 2025. The accepted rows all name that
        // moment, plus any milliseconds they carry.
        const qint64 base = QDateTime(QDate(2025, 9, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
        QTest::newRow("Z") << "2025-09-01T09:00:00Z" << base;
        QTest::newRow("milliseconds Z") << "2025-09-01T09:00:00.123Z" << base + 123;
        // 11:00 at +02:00 is 09:00 UTC. The expected value is base + 123, so the three digits past
        // the milliseconds are dropped, not rounded.
        QTest::newRow("microseconds with offset") << "2025-09-01T11:00:00.123456+02:00" << base + 123;
        // 05:00 at -04:00 is also 09:00 UTC, so a negative offset must give the same value as
        // base.
        QTest::newRow("negative offset") << "2025-09-01T05:00:00-04:00" << base;
        // The rejected rows set out the strict form the parser accepts: a date and a time, the
        // time with seconds, a 'T' between them, an explicit Z or offset, a real calendar day, an
        // hour in range, and nothing after the offset.
        QTest::newRow("date alone") << "2025-09-01" << qint64(-1);
        QTest::newRow("no offset") << "2025-09-01T09:00:00" << qint64(-1);
        QTest::newRow("no seconds") << "2025-09-01T09:00Z" << qint64(-1);
        QTest::newRow("space for T") << "2025-09-01 09:00:00Z" << qint64(-1);
        QTest::newRow("no such day") << "2025-02-30T09:00:00Z" << qint64(-1);
        QTest::newRow("hour 25") << "2025-09-01T25:00:00Z" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("trailing text") << "2025-09-01T09:00:00Zjunk" << qint64(-1);
    }
    // A row with negative msecs must give an empty optional. qPrintable(text) puts the failing
    // input into the failure message.
    void parseEventDate() {
        QFETCH(QString, text);
        QFETCH(qint64, msecs);
        const auto parsed = StudyScheduleView::parseEventDate(text);
        if (msecs < 0) {
            QVERIFY2(!parsed, qPrintable(text));
        } else {
            QVERIFY2(parsed, qPrintable(text));
            QCOMPARE(parsed->toMSecsSinceEpoch(), msecs);
        }
    }

    // Groups are keyed by the start and end strings exactly as received, and they keep the order
    // in which each key first appears. They are not sorted by time.
    void groupsKeepKeysAsSentAndFirstAppearanceOrder() {
        ScheduleFormatters f;
        f.applyTimeZone(QStringLiteral("Europe/London"));
        const QString z = QStringLiteral("2025-09-01T08:00:00Z"),
                      plus = QStringLiteral("2025-09-01T08:00:00+00:00");
        const QString end = QStringLiteral("2025-09-01T09:00:00Z");
        const QList<StudyEventSummary> events{
            studyEvent(QStringLiteral("late"), QStringLiteral("2025-09-08T08:00:00Z"),
                       QStringLiteral("2025-09-08T09:00:00Z")),
            studyEvent(QStringLiteral("a"), z, end),
            studyEvent(QStringLiteral("b"), plus, end),
            studyEvent(QStringLiteral("a2"), z, end),
            studyEvent(QStringLiteral("bad1"), QStringLiteral("soon"), end),
            studyEvent(QStringLiteral("bad2"), QStringLiteral("later"), end),
        };
        // "Now" is the start of 2025, before every event. No group is running, so none takes the
        // "This week · " mark, and 2025 is the current year, so no label names a year.
        const auto groups =
            StudyScheduleView::groupedEvents(events, f, at(QStringLiteral("2025-01-01T00:00:00Z")));
        // Five groups: "late"; "a" and "a2" together; "b" alone; and one each for the two
        // unreadable starts.
        QCOMPARE(groups.size(), 5);
        // A group id is the start text, '|', then the end text. "late" comes first because it is
        // listed first, although it is a week after the others.
        QCOMPARE(groups[0].id, QStringLiteral("2025-09-08T08:00:00Z|2025-09-08T09:00:00Z"));
        QCOMPARE(groups[1].id, z + u'|' + end);
        // Events with the same key join the group of the first one in arrival order. Here "a2"
        // lands behind "a" even though "b" came between them.
        QCOMPARE(groups[1].events.size(), 2);
        QCOMPARE(groups[1].events[0].eventKey, QStringLiteral("a"));
        QCOMPARE(groups[1].events[1].eventKey, QStringLiteral("a2"));
        QCOMPARE(groups[2].id, plus + u'|' + end); // the same moment written differently
        // 08:00Z falls in British Summer Time and reads 09:00 in London. The two "Mon, 1 Sept"
        // labels are identical texts on separate groups, because their ids differ. An unreadable
        // start gives the label "Upcoming".
        QCOMPARE(labels(groups), QStringList({QStringLiteral("Mon, 8 Sept, 09:00 – 10:00"),
                                              QStringLiteral("Mon, 1 Sept, 09:00 – 10:00"),
                                              QStringLiteral("Mon, 1 Sept, 09:00 – 10:00"),
                                              QStringLiteral("Upcoming"), QStringLiteral("Upcoming")}));
    }

    // Each row gives a "now" and the five labels expected for the events built in the test. Only
    // the first group that counts as running may carry the prefix.
    void thisWeekMarksOnlyTheFirstGroupRunningNow_data() {
        QTest::addColumn<QString>("now");
        QTest::addColumn<QStringList>("expected");
        const QString week1 = QStringLiteral("Mon, 1 Sept – Sun, 7 Sept"),
                      timed = QStringLiteral("Tue, 2 Sept, 10:00 – 11:00");
        const QString wide = QStringLiteral("Mon, 1 Sept – Sun, 14 Sept"),
                      prefix = QStringLiteral("This week · ");
        // Groups in order: bad end (spans now), backwards, week 1, timed on Tuesday, a two-week span.
        QTest::newRow("inside week 1")
            << "2025-09-03T12:00:00Z"
            << QStringList{QStringLiteral("Mon, 1 Sept"), QStringLiteral("Mon, 1 Sept"), prefix + week1,
                           timed, wide};
        // 23:00Z on 31 August is midnight on 1 September in London, week1's first instant. It
        // counts as inside.
        QTest::newRow("start is inside")
            << "2025-08-31T23:00:00Z"
            << QStringList{QStringLiteral("Mon, 1 Sept"), QStringLiteral("Mon, 1 Sept"), prefix + week1,
                           timed, wide};
        // 23:00Z on 7 September equals week1's end of midnight on 8 September at +01:00. The row
        // still marks week1, so the end instant also counts as inside.
        QTest::newRow("end is inside")
            << "2025-09-07T23:00:00Z"
            << QStringList{QStringLiteral("Mon, 1 Sept"), QStringLiteral("Mon, 1 Sept"), prefix + week1,
                           timed, wide};
        // 10 September is past week1's end but before wide's end on 15 September, so wide becomes
        // the first running group and takes the mark.
        QTest::newRow("after week 1, only the wide one")
            << "2025-09-10T12:00:00Z"
            << QStringList{QStringLiteral("Mon, 1 Sept"), QStringLiteral("Mon, 1 Sept"), week1, timed,
                           prefix + wide};
        // Nothing has started yet, so no label carries the prefix.
        QTest::newRow("before everything")
            << "2025-08-01T12:00:00Z"
            << QStringList{QStringLiteral("Mon, 1 Sept"), QStringLiteral("Mon, 1 Sept"), week1, timed, wide};
    }
    // The all-day events run between London midnights written with +01:00. The timed one at 09:00Z
    // on Tuesday reads 10:00 – 11:00 in summer time, and it is never marked in these rows because
    // no "now" falls within its hour.
    void thisWeekMarksOnlyTheFirstGroupRunningNow() {
        QFETCH(QString, now);
        QFETCH(QStringList, expected);
        ScheduleFormatters f;
        f.applyTimeZone(QStringLiteral("Europe/London"));
        const QList<StudyEventSummary> events{
            studyEvent(QStringLiteral("badEnd"), QStringLiteral("2025-09-01T00:00:00+01:00"),
                       QStringLiteral("never"), true),
            studyEvent(QStringLiteral("backwards"), QStringLiteral("2025-09-01T00:00:00+01:00"),
                       QStringLiteral("2025-08-01T00:00:00+01:00"), true),
            studyEvent(QStringLiteral("week1"), QStringLiteral("2025-09-01T00:00:00+01:00"),
                       QStringLiteral("2025-09-08T00:00:00+01:00"), true),
            studyEvent(QStringLiteral("timed"), QStringLiteral("2025-09-02T09:00:00Z"),
                       QStringLiteral("2025-09-02T10:00:00Z")),
            studyEvent(QStringLiteral("wide"), QStringLiteral("2025-09-01T00:00:00+01:00"),
                       QStringLiteral("2025-09-15T00:00:00+01:00"), true),
        };
        QCOMPARE(labels(StudyScheduleView::groupedEvents(events, f, at(now))), expected);
    }

    // The two events share start and end, so they form one group, and its label is timed. The
    // first event in the group decides whether the label is all-day or timed.
    void runningTimedEventAndFirstEventDecides() {
        ScheduleFormatters f;
        f.applyTimeZone(QStringLiteral("Europe/London"));
        auto timed = studyEvent(QStringLiteral("t"), QStringLiteral("2025-09-02T09:00:00Z"),
                                QStringLiteral("2025-09-02T10:00:00Z"));
        auto sameKeyAllDay = timed;
        sameKeyAllDay.eventKey = QStringLiteral("t2");
        sameKeyAllDay.allDay = true;
        // "Now" equals the timed event's end exactly, and the mark still appears, so a timed event
        // is running through its end instant.
        const auto groups = StudyScheduleView::groupedEvents({timed, sameKeyAllDay}, f,
                                                             at(QStringLiteral("2025-09-02T10:00:00Z")));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups[0].label, QStringLiteral("This week · Tue, 2 Sept, 10:00 – 11:00"));
    }

    // Each row sets the formatter's zone (an empty zone means none), the event's ends and all-day
    // flag, the label expected, and the "now" that decides whether a year is named.
    void rangeLabel_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("expected"); // empty: no label
        QTest::addColumn<QString>("now");
        // A "now" in mid-2025 makes 2025 the current year, so most rows show no year.
        const QString season = QStringLiteral("2025-06-01T12:00:00Z");
        // An all-day end is the exclusive next midnight, so an end of midnight on 8 September
        // gives a last day of Sunday 7 September.
        QTest::newRow("all-day week") << "Europe/London"
                                      << "2025-09-01T00:00:00+01:00"
                                      << "2025-09-08T00:00:00+01:00" << true << "Mon, 1 Sept – Sun, 7 Sept" << season;
        // An end one midnight after the start collapses the range to a single day.
        QTest::newRow("all-day single day") << "Europe/London"
                                            << "2025-09-01T00:00:00+01:00"
                                            << "2025-09-02T00:00:00+01:00" << true << "Mon, 1 Sept" << season;
        QTest::newRow("timed") << "Europe/London"
                               << "2025-09-01T08:00:00Z"
                               << "2025-09-01T09:30:00Z" << false << "Mon, 1 Sept, 09:00 – 10:30" << season;
        // Chicago is five hours behind UTC in September, so 14:00Z reads 09:00.
        QTest::newRow("Chicago shifts UTC")
            << "America/Chicago"
            << "2025-09-01T14:00:00Z"
            << "2025-09-01T15:30:00Z" << false << "Mon, 1 Sept, 09:00 – 10:30" << season;
        // 02:00Z is still the previous evening in Chicago, so the label names Sunday 31 August as
        // well as 21:00.
        QTest::newRow("Chicago crosses midnight")
            << "America/Chicago"
            << "2025-09-01T02:00:00Z"
            << "2025-09-01T03:00:00Z" << false << "Sun, 31 Aug, 21:00 – 22:00" << season;
        // An unknown zone falls back to the device zone, which rangeLabel sets to Tokyo. 00:00Z is
        // 09:00 there.
        QTest::newRow("unknown zone: device zone")
            << "Not/AZone"
            << "2025-09-01T00:00:00Z"
            << "2025-09-01T01:30:00Z" << false << "Mon, 1 Sept, 09:00 – 10:30" << season;
        // No zone at all takes the same device-zone path as an unknown one.
        QTest::newRow("no zone: device zone")
            << ""
            << "2025-09-01T00:00:00Z"
            << "2025-09-01T01:30:00Z" << false << "Mon, 1 Sept, 09:00 – 10:30" << season;
        // A date-only end fails the strict parse. The label then shows the start day alone,
        // without any time, even for a timed event.
        QTest::newRow("bad end: start day") << "Europe/London"
                                            << "2025-09-01T08:00:00Z"
                                            << "2025-09-01" << false << "Mon, 1 Sept" << season;
        // An unreadable start yields no label at all.
        QTest::newRow("bad start: none") << "Europe/London"
                                         << "Monday"
                                         << "2025-09-01T09:30:00Z" << false << "" << season;
        // The week the clocks go forward: the end is 23 hours after the Sunday's midnight.
        QTest::newRow("clocks forward") << "Europe/London"
                                        << "2025-03-24T00:00:00Z"
                                        << "2025-03-31T00:00:00+01:00" << true << "Mon, 24 Mar – Sun, 30 Mar" << season;
        // The clocks went back on 26 October, so both ends are London midnights written as Z. The
        // last day shown is Sunday 2 November.
        QTest::newRow("clocks back") << "Europe/London"
                                     << "2025-10-27T00:00:00Z"
                                     << "2025-11-03T00:00:00Z" << true << "Mon, 27 Oct – Sun, 2 Nov" << season;
        // An all-day event whose end equals its start shows only its start day.
        QTest::newRow("end equals start") << "Europe/London"
                                          << "2025-09-01T00:00:00+01:00"
                                          << "2025-09-01T00:00:00+01:00" << true << "Mon, 1 Sept" << season;
        // An all-day end before the start is ignored, and the start day stands alone.
        QTest::newRow("end before start") << "Europe/London"
                                          << "2025-09-08T00:00:00+01:00"
                                          << "2025-09-01T00:00:00+01:00" << true << "Mon, 8 Sept" << season;
        // A day outside the current year names its year (both ends of a range each by its own).
        QTest::newRow("timed in 1900") << "Europe/London"
                                       << "1900-01-01T05:00:00Z"
                                       << "1900-01-01T06:00:00Z" << false << "Mon, 1 Jan 1900, 05:00 – 06:00" << season;
        // Both ends lie outside 2025, so each names its year.
        QTest::newRow("all-day in 9999") << "Europe/London"
                                         << "9999-12-06T00:00:00Z"
                                         << "9999-12-13T00:00:00Z" << true << "Mon, 6 Dec 9999 – Sun, 12 Dec 9999"
                                         << season;
        // The start is in the current year and names none; the end is in 2026 and names it. Each
        // end is judged on its own.
        QTest::newRow("range into next year") << "Europe/London"
                                              << "2025-12-29T00:00:00Z"
                                              << "2026-01-05T00:00:00Z" << true << "Mon, 29 Dec – Sun, 4 Jan 2026"
                                              << season;
        // With "now" in January 2026, an event in September 2025 names its year.
        QTest::newRow("last year") << "Europe/London"
                                   << "2025-09-01T08:00:00Z"
                                   << "2025-09-01T09:30:00Z" << false << "Mon, 1 Sept 2025, 09:00 – 10:30"
                                   << "2026-01-10T12:00:00Z";
        // The year is read in the labels' zone: New Year's Eve in London is already New Year in Tokyo.
        QTest::newRow("year in the labels' zone") << "Asia/Tokyo"
                                                  << "2025-12-31T16:00:00Z"
                                                  << "2025-12-31T17:00:00Z" << false << "Thu, 1 Jan, 01:00 – 02:00"
                                                  << "2026-01-01T00:30:00+09:00";
        // A timed event that ends before it starts shows its start alone, not "05:00 – 05:00".
        QTest::newRow("timed end before start") << "Europe/London"
                                                << "2025-09-08T04:00:00Z"
                                                << "2025-09-01T04:00:00Z" << false << "Mon, 8 Sept, 05:00" << season;
        // Equal ends still form a range. Only an end strictly before the start drops back to the
        // start alone. 04:00Z on 8 September is 05:00 summer time.
        QTest::newRow("timed end equals start") << "Europe/London"
                                                << "2025-09-08T04:00:00Z"
                                                << "2025-09-08T04:00:00Z" << false << "Mon, 8 Sept, 05:00 – 05:00"
                                                << season;
    }
    // TZ is switched before the formatter is built, so the unknown-zone and no-zone rows resolve
    // to Tokyo. It is restored before any assertion, so a failing row cannot leave Tokyo in place
    // for later cases.
    void rangeLabel() {
        QFETCH(QString, zone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(bool, allDay);
        QFETCH(QString, expected);
        QFETCH(QString, now);
        qputenv("TZ", "Asia/Tokyo"); // the device's zone for the unknown and absent cases
        ScheduleFormatters f;
        // An empty zone column becomes an empty optional, the "no zone" case, rather than an empty
        // string.
        f.applyTimeZone(zone.isEmpty() ? std::nullopt : std::optional<QString>(zone));
        const auto label =
            StudyScheduleView::rangeLabel(studyEvent(QStringLiteral("e"), start, end, allDay), f, at(now));
        qputenv("TZ", "Europe/London");
        if (expected.isEmpty())
            QVERIFY(!label);
        else
            QCOMPARE(label.value_or(QStringLiteral("<none>")), expected);
    }

    // A known id is kept as given. An unknown one goes back to the device zone (Chicago, from TZ),
    // not to the zone that was applied before it.
    void unknownZoneFallsBackToTheDeviceZone() {
        qputenv("TZ", "America/Chicago");
        ScheduleFormatters f;
        f.applyTimeZone(QStringLiteral("Europe/Berlin"));
        QCOMPARE(f.timeZoneId(), QStringLiteral("Europe/Berlin"));
        f.applyTimeZone(QStringLiteral("Not/AZone"));
        QCOMPARE(f.timeZoneId(), QStringLiteral("America/Chicago"));
        qputenv("TZ", "Europe/London");
    }

    // -1 in total or events leaves that field absent. The rows set out the rules: no counts means
    // no line; a missing total falls back to the number of events; zero weeks gives no line; zero
    // courses are left out; 1 takes the singular.
    void headerBandLines_data() {
        QTest::addColumn<bool>("hasCounts");
        QTest::addColumn<int>("total"); // -1 absent
        QTest::addColumn<int>("courses");
        QTest::addColumn<int>("events"); // -1 absent
        QTest::addColumn<QString>("expected");
        QTest::newRow("no counts") << false << 3 << 2 << 5 << "";
        QTest::newRow("total absent: events") << true << -1 << -1 << 5 << "5 study weeks";
        // With neither total nor events there is no week count, and a course count alone does not
        // make a line.
        QTest::newRow("total and events absent") << true << -1 << 2 << -1 << "";
        QTest::newRow("zero weeks") << true << 0 << 2 << 5 << "";
        QTest::newRow("one week") << true << 1 << 0 << 5 << "1 study week";
        QTest::newRow("weeks and courses") << true << 3 << 2 << 5 << "3 study weeks · 2 courses";
        QTest::newRow("one course") << true << 3 << 1 << 5 << "3 study weeks · 1 course";
    }
    // Builds a response from one row. Counts are created only when hasCounts is set, and then each
    // field only when it is not -1.
    void headerBandLines() {
        QFETCH(bool, hasCounts);
        QFETCH(int, total);
        QFETCH(int, courses);
        QFETCH(int, events);
        QFETCH(QString, expected);
        CalendarPreviewResponse p;
        if (hasCounts) {
            // An empty counts object exists before filling, so "total absent" means the object is
            // there without the field.
            p.counts = CalendarPreviewCounts{};
            if (total >= 0)
                p.counts->total = total;
            if (courses >= 0)
                p.counts->courses = courses;
        }
        if (events >= 0)
            p.events = QList<StudyEventSummary>(events, studyEvent(QStringLiteral("e"), {}, {}));
        const auto line = StudyScheduleView::countsLine(p);
        QCOMPARE(line.value_or(QString()), expected);
    }

    void timeZoneNoteOnlyForTheDefaultSource() {
        CalendarPreviewResponse p;
        p.timezone = QStringLiteral("America/Chicago");
        p.timezoneSource = QStringLiteral("default");
        QCOMPARE(
            StudyScheduleView::timeZoneNote(p).value_or(QString()),
            QStringLiteral("Times shown in \u2068America/Chicago\u2069 until your device timezone syncs."));
        // The source match is case-sensitive: "Default" gives no note.
        p.timezoneSource = QStringLiteral("Default");
        QVERIFY(!StudyScheduleView::timeZoneNote(p));
        p.timezoneSource = QStringLiteral("default");
        // With the right source but no zone there is nothing to name, so there is no note.
        p.timezone.reset();
        QVERIFY(!StudyScheduleView::timeZoneNote(p));
    }

    // firstLine skips leading blank lines and returns the first line of text alone. A description
    // of only blank lines, or none at all, gives an empty optional.
    void descriptionFirstLine() {
        QCOMPARE(
            StudyScheduleView::firstLine(QStringLiteral("\n\nRead chapter 3\nthen quiz")).value_or(QString()),
            QStringLiteral("Read chapter 3"));
        QVERIFY(!StudyScheduleView::firstLine(QStringLiteral("\n\n")));
        QVERIFY(!StudyScheduleView::firstLine(std::nullopt));
    }
};

// Uses the GUI-less test main; these cases build no widgets.
QTEST_GUILESS_MAIN(ScheduleRulesTest)
#include "tst_schedulerules.moc"
