// The focus timer's values and store against real settings in a temporary folder: the stored
// JSON, what loads as no state, the daily count across days, and the shared rules (clock text,
// interval length, next phase, time left).
#include "App/Planning/PomodoroState.h"
#include "App/Planning/PomodoroStore.h"
#include "Platform/Clock.h"
#include "TimeZoneScope.h"

#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Reads the ISO text and then relabels the same wall-clock fields as UTC, so each literal in these
// tests names one fixed instant whatever local zone TimeZoneScope has set.
QDateTime utc(const QString& iso) {
    QDateTime d = QDateTime::fromString(iso, Qt::ISODate);
    d.setTimeSpec(Qt::UTC);
    return d;
}

} // namespace

// Every test gets a settings file of its own in the temporary folder, so values one test writes
// are never read by the next. A real QSettings file is used rather than a mock, so the stored
// value types (bytes versus text) are checked too.
class PomodoroStoreTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Created in init and dropped in cleanup, so each test starts with an empty file.
    std::unique_ptr<QSettings> m_settings;
    // Numbers the files s0.ini, s1.ini and so on; it only grows, so no file name is used twice
    // within a run.
    int m_next = 0;

    // Pins kv::Clock to one instant; the lambda captures now by value. save takes its day from
    // this clock, not from an argument, as countBelongsToItsDay shows.
    void setNow(const QDateTime& now) {
        kv::Clock::setForTesting([now] { return now; });
    }

private slots:
    void init() {
        m_settings = std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("s%1.ini").arg(m_next++)),
                                                 QSettings::IniFormat);
    }
    // Passes an empty function to the clock before dropping the settings, so a time pinned by
    // setNow is not left set for the next test.
    void cleanup() {
        kv::Clock::setForTesting({});
        m_settings.reset();
    }

    // The same state must save to the same bytes in zones ahead of, at and behind UTC.
    void savesCompactJsonWithOnlyTheFieldsSet_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC") << QByteArray("UTC");
        QTest::newRow("Auckland") << QByteArray("Pacific/Auckland");
        QTest::newRow("Los Angeles") << QByteArray("America/Los_Angeles");
    }
    // The state is saved as compact JSON bytes with sorted keys and only the fields that are set.
    // The expected endsAt of 3600 for 01:00 on 2001-01-01 UTC shows it is stored as seconds
    // counted from that day's midnight UTC. The second save argument is the daily count, stored
    // under its own key rather than in the JSON.
    void savesCompactJsonWithOnlyTheFieldsSet() {
        QFETCH(QByteArray, zone);
        TimeZoneScope tz(zone);
        PomodoroStore store(m_settings.get());
        PomodoroState running;
        running.endsAt = utc(QStringLiteral("2001-01-01T01:00:00"));
        store.save(running, 0);
        const QVariant raw = m_settings->value(PomodoroStore::stateKey);
        // The value must be a QByteArray: the same JSON stored as a QString loads as no state (see
        // unreadableStateLoadsAsIdle).
        QCOMPARE(raw.typeId(), QMetaType::QByteArray);
        QCOMPARE(raw.toByteArray(),
                 QByteArray(R"({"completedWorkIntervals":0,"endsAt":3600,"phase":"work"})"));

        // A paused short break with no end time, 754.2 seconds left and session "s1"; the absent
        // endsAt must leave no key at all, not a null.
        PomodoroState paused{PomodoroPhase::shortBreak, std::nullopt, 754.2, 3, QStringLiteral("s1")};
        store.save(paused, 2);
        const QJsonObject o =
            QJsonDocument::fromJson(m_settings->value(PomodoroStore::stateKey).toByteArray()).object();
        QVERIFY(!o.contains(QStringLiteral("endsAt")));
        QCOMPARE(o.value(QStringLiteral("pausedRemaining")).toDouble(), 754.2);
        QCOMPARE(o.value(QStringLiteral("phase")).toString(), QStringLiteral("shortBreak"));
        QCOMPARE(o.value(QStringLiteral("studySessionId")).toString(), QStringLiteral("s1"));
        // A paused state has no instant in it, so any load time gives back an equal state.
        QCOMPARE(store.load(QDateTime::currentDateTimeUtc()).state, paused);

        // Round trip with a fractional end time.
        running.endsAt = utc(QStringLiteral("2026-12-10T08:30:00")).addMSecs(250);
        store.save(running, 0);
        QCOMPARE(store.load(QDateTime::currentDateTimeUtc()).state, running);
    }

    // Each row is a stored value that load must treat as no state with a count of 0: wrong types,
    // out-of-range numbers, bad phase text, non-object JSON or broken JSON.
    void unreadableStateLoadsAsIdle_data() {
        QTest::addColumn<QVariant>("stored");
        auto bytes = [](const char* json) { return QVariant(QByteArray(json)); };
        QTest::newRow("nothing") << QVariant();
        QTest::newRow("phase missing") << bytes(R"({"completedWorkIntervals":0,"endsAt":3600})");
        // Phase names are matched case for case: "Work" is rejected where "work" is read.
        QTest::newRow("phase Work") << bytes(R"({"phase":"Work","completedWorkIntervals":0,"endsAt":3600})");
        QTest::newRow("phase not text") << bytes(R"({"phase":1,"completedWorkIntervals":0})");
        // The interval count must be a whole number; 2.5 is rejected, not rounded.
        QTest::newRow("count 2.5") << bytes(R"({"phase":"work","completedWorkIntervals":2.5,"endsAt":3600})");
        QTest::newRow("count missing") << bytes(R"({"phase":"work","endsAt":3600})");
        QTest::newRow("count as text") << bytes(R"({"phase":"work","completedWorkIntervals":"1"})");
        QTest::newRow("endsAt soon") << bytes(
            R"({"phase":"work","completedWorkIntervals":0,"endsAt":"soon"})");
        // Numbers too large to be an instant are rejected rather than clamped, in both directions.
        QTest::newRow("endsAt 1e300")
            << bytes(R"({"phase":"work","completedWorkIntervals":0,"endsAt":1e300})");
        QTest::newRow("endsAt -1e300")
            << bytes(R"({"phase":"work","completedWorkIntervals":0,"endsAt":-1e300})");
        QTest::newRow("pausedRemaining 1e300")
            << bytes(R"({"phase":"work","completedWorkIntervals":0,"pausedRemaining":1e300})");
        QTest::newRow("pausedRemaining text")
            << bytes(R"({"phase":"work","completedWorkIntervals":0,"pausedRemaining":"12"})");
        QTest::newRow("session id number")
            << bytes(R"({"phase":"work","completedWorkIntervals":0,"studySessionId":5})");
        QTest::newRow("array") << bytes(R"([{"phase":"work","completedWorkIntervals":0}])");
        QTest::newRow("not JSON") << bytes(R"({"phase":"work",)");
        // Valid JSON held as text rather than bytes is still rejected.
        QTest::newRow("text instead of bytes")
            << QVariant(QStringLiteral(R"({"phase":"work","completedWorkIntervals":0,"endsAt":3600})"));
        QTest::newRow("number") << QVariant(42);
    }
    void unreadableStateLoadsAsIdle() {
        QFETCH(QVariant, stored);
        // An invalid QVariant stands for no key at all, so the "nothing" row leaves the file
        // empty.
        if (stored.isValid())
            m_settings->setValue(PomodoroStore::stateKey, stored);
        const auto loaded = PomodoroStore(m_settings.get()).load(QDateTime::currentDateTimeUtc());
        QVERIFY(!loaded.state);
        QCOMPARE(loaded.completedToday, 0);
        // Loading never writes: the broken value stays until the next save or reset.
        QCOMPARE(m_settings->value(PomodoroStore::stateKey), stored);
    }

    // Stored forms that are odd but still accepted. Absent and null fields read the same, and the
    // remaining time is taken from pausedRemaining whenever it is present.
    void readableEdgeForms() {
        PomodoroStore store(m_settings.get());
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Neither time field: a state with no time left.
        m_settings->setValue(PomodoroStore::stateKey,
                             QByteArray(R"({"phase":"longBreak","completedWorkIntervals":4})"));
        auto loaded = store.load(now);
        QVERIFY(loaded.state);
        QCOMPARE(loaded.state->phase, PomodoroPhase::longBreak);
        QCOMPARE(loaded.state->completedWorkIntervals, 4);
        // With neither endsAt nor pausedRemaining, remaining is 0 and the state counts as not
        // running.
        QCOMPARE(loaded.state->remaining(now), 0.0);
        QVERIFY(!loaded.state->isRunning());
        // Nulls read as absent; both times present count as paused.
        m_settings->setValue(PomodoroStore::stateKey,
                             QByteArray(R"({"phase":"work","completedWorkIntervals":1,"endsAt":null,)"
                                        R"("studySessionId":null,"pausedRemaining":90.5})"));
        loaded = store.load(now);
        QVERIFY(loaded.state);
        QCOMPARE(loaded.state->endsAt, std::nullopt);
        QCOMPARE(loaded.state->studySessionId, std::nullopt);
        // endsAt is null, so the 90.5 seconds come from pausedRemaining alone.
        QCOMPARE(loaded.state->remaining(now), 90.5);
        m_settings->setValue(
            PomodoroStore::stateKey,
            QByteArray(R"({"phase":"work","completedWorkIntervals":1,"endsAt":0,"pausedRemaining":10})"));
        loaded = store.load(now);
        // Both fields set: pausedRemaining wins, so remaining is 10 even though endsAt 0 (midnight
        // on 2001-01-01 UTC, the zero of the stored seconds) lies long in the past.
        QVERIFY(loaded.state->isPaused());
        QCOMPARE(loaded.state->remaining(now), 10.0);
        QCOMPARE(loaded.state->endsAt, utc(QStringLiteral("2001-01-01T00:00:00")));
    }

    // The count is only valid on the local day stored with it. With day 2026-12-10 and count 3, a
    // load at 23:59 that day gives 3, and a load at 09:00 on the 11th gives 0.
    void countBelongsToItsDay() {
        TimeZoneScope tz("UTC");
        PomodoroStore store(m_settings.get());
        m_settings->setValue(PomodoroStore::countKey, 3);
        m_settings->setValue(PomodoroStore::dayKey, QStringLiteral("2026-12-10"));
        QCOMPARE(store.load(utc(QStringLiteral("2026-12-10T23:59:00"))).completedToday, 3);
        QCOMPARE(store.load(utc(QStringLiteral("2026-12-11T09:00:00"))).completedToday, 0);
        // Nothing written by loading.
        QCOMPARE(m_settings->value(PomodoroStore::countKey).toInt(), 3);
        QCOMPARE(m_settings->value(PomodoroStore::dayKey).toString(), QStringLiteral("2026-12-10"));
        // The next save files the count under the day it is saved on.
        setNow(utc(QStringLiteral("2026-12-11T09:00:00")));
        // Saving count 0 on the 11th overwrites both keys, moving the count to the clock's day.
        store.save(PomodoroState{}, 0);
        QCOMPARE(m_settings->value(PomodoroStore::countKey).toInt(), 0);
        QCOMPARE(m_settings->value(PomodoroStore::dayKey).toString(), QStringLiteral("2026-12-11"));
        // No day stored: 0 whatever the count says.
        m_settings->remove(PomodoroStore::dayKey);
        m_settings->setValue(PomodoroStore::countKey, 7);
        QCOMPARE(store.load(utc(QStringLiteral("2026-12-11T09:00:00"))).completedToday, 0);
    }

    // A NaN has no JSON form, so that save keeps the earlier state bytes while still writing the
    // new count of 2. clear then removes only the state key and leaves the count.
    void stateWithoutJsonFormKeepsTheOldValue() {
        setNow(utc(QStringLiteral("2026-12-11T09:00:00")));
        PomodoroStore store(m_settings.get());
        PomodoroState good;
        good.pausedRemaining = 60;
        store.save(good, 1);
        PomodoroState bad;
        bad.pausedRemaining = std::numeric_limits<double>::quiet_NaN();
        store.save(bad, 2);
        QCOMPARE(store.load(utc(QStringLiteral("2026-12-11T09:00:00"))).state, good);
        QCOMPARE(m_settings->value(PomodoroStore::countKey).toInt(), 2);
        store.clear();
        QVERIFY(!m_settings->contains(PomodoroStore::stateKey));
        QCOMPARE(m_settings->value(PomodoroStore::countKey).toInt(), 2);
    }

    // Day stamps use the local date and unpadded month and day numbers; they are compared with the
    // stored day text, so the format must stay stable.
    void dayStampIsLocalAndUnpadded_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("instant");
        QTest::addColumn<QString>("stamp");
        // 12:00 UTC on the 10th is 01:00 on the 11th in Auckland's summer time, 13 hours ahead.
        QTest::newRow("Auckland is a day ahead") << QByteArray("Pacific/Auckland") << "2026-12-10T12:00:00"
                                                 << "2026-12-11";
        QTest::newRow("UTC, unpadded") << QByteArray("UTC") << "2026-01-05T12:00:00"
                                       << "2026-1-5";
        // 03:00 UTC on the 11th is 19:00 on the 10th in Los Angeles, 8 hours behind.
        QTest::newRow("Los Angeles is behind") << QByteArray("America/Los_Angeles") << "2026-12-11T03:00:00"
                                               << "2026-12-10";
    }
    void dayStampIsLocalAndUnpadded() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, instant);
        QFETCH(QString, stamp);
        TimeZoneScope tz(zone);
        QCOMPARE(PomodoroStore::dayStamp(utc(instant)), stamp);
    }

    // Seconds are rounded up: 0.4 shows 00:01, and 3599.2 becomes 3600, so it shows 1:00:00. Under
    // an hour the form is MM:SS; from an hour on it is H:MM:SS with unpadded hours, so 86400 is
    // 24:00:00, not a day. Negative, NaN and minus infinity show 00:00.
    void clockText_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "00:00";
        QTest::newRow("0.4 rounds up") << 0.4 << "00:01";
        QTest::newRow("59") << 59.0 << "00:59";
        QTest::newRow("600") << 600.0 << "10:00";
        QTest::newRow("1500") << 1500.0 << "25:00";
        QTest::newRow("3599") << 3599.0 << "59:59";
        QTest::newRow("3599.2") << 3599.2 << "1:00:00";
        QTest::newRow("5400") << 5400.0 << "1:30:00";
        QTest::newRow("86400") << 86400.0 << "24:00:00";
        QTest::newRow("negative") << -3.0 << "00:00";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "00:00";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "00:00";
    }
    void clockText() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(PomodoroState::clockText(seconds), text);
    }
    // 9.3e18 is above the largest qint64, and 1e300 and infinity are further still, so the hours
    // part must cope with values past the integer range and still give digits, colon, two digits,
    // colon, two digits.
    void clockTextOfHugeValuesStaysWellFormed() {
        for (double huge : {1e300, std::numeric_limits<double>::infinity(), 9.3e18}) {
            const QString text = PomodoroState::clockText(huge);
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+:\\d\\d:\\d\\d$")).match(text).hasMatch(),
                     qPrintable(text));
        }
    }

    // Work and long break minutes are clamped to 1..1440, that is 60..86400 seconds, so 0 and -5
    // give 60 and 2000 gives 86400. The short break is never set here, so its default length of
    // 300 seconds must not change.
    void intervalLengthIsClamped_data() {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("0") << 0 << qint64(60);
        QTest::newRow("-5") << -5 << qint64(60);
        QTest::newRow("25") << 25 << qint64(1500);
        QTest::newRow("1440") << 1440 << qint64(86400);
        QTest::newRow("2000") << 2000 << qint64(86400);
    }
    void intervalLengthIsClamped() {
        QFETCH(int, minutes);
        QFETCH(qint64, seconds);
        PomodoroConfig config;
        config.workMinutes = minutes;
        config.longBreakMinutes = minutes;
        QCOMPARE(Pomodoro::intervalLength(PomodoroPhase::work, config), seconds);
        QCOMPARE(Pomodoro::intervalLength(PomodoroPhase::longBreak, config), seconds);
        QCOMPARE(Pomodoro::intervalLength(PomodoroPhase::shortBreak, config), qint64(300));
    }

    // After a work interval a long break follows when the count is a multiple of n: 4 and 8 of 4
    // do, 1 and 5 of 4 don't. Both kinds of break are always followed by work.
    void nextPhase_data() {
        QTest::addColumn<PomodoroPhase>("ended");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("n");
        QTest::addColumn<PomodoroPhase>("next");
        QTest::newRow("work 1 of 4") << PomodoroPhase::work << qint64(1) << 4 << PomodoroPhase::shortBreak;
        QTest::newRow("work 4 of 4") << PomodoroPhase::work << qint64(4) << 4 << PomodoroPhase::longBreak;
        QTest::newRow("work 5 of 4") << PomodoroPhase::work << qint64(5) << 4 << PomodoroPhase::shortBreak;
        QTest::newRow("work 8 of 4") << PomodoroPhase::work << qint64(8) << 4 << PomodoroPhase::longBreak;
        // An n below 1 gives a long break even for a count of 3, so it never divides by zero.
        QTest::newRow("n 0") << PomodoroPhase::work << qint64(3) << 0 << PomodoroPhase::longBreak;
        QTest::newRow("n -2") << PomodoroPhase::work << qint64(3) << -2 << PomodoroPhase::longBreak;
        QTest::newRow("short break") << PomodoroPhase::shortBreak << qint64(4) << 4 << PomodoroPhase::work;
        QTest::newRow("long break") << PomodoroPhase::longBreak << qint64(4) << 4 << PomodoroPhase::work;
    }
    void nextPhase() {
        QFETCH(PomodoroPhase, ended);
        QFETCH(qint64, count);
        QFETCH(int, n);
        QFETCH(PomodoroPhase, next);
        QCOMPARE(Pomodoro::nextPhase(ended, count, n), next);
    }

    // A paused time ignores now, so three days later it is still 120. Negative paused times and
    // end times in the past both give 0, and an end 90500 ms ahead gives 90.5, keeping the
    // fraction.
    void remainingNeverNegative() {
        const QDateTime now = utc(QStringLiteral("2026-12-10T12:00:00"));
        PomodoroState s;
        s.pausedRemaining = 120;
        QCOMPARE(s.remaining(now), 120.0);
        QCOMPARE(s.remaining(now.addDays(3)), 120.0);
        s.pausedRemaining = -4;
        QCOMPARE(s.remaining(now), 0.0);
        s.pausedRemaining.reset();
        s.endsAt = now.addSecs(-30);
        QCOMPARE(s.remaining(now), 0.0);
        s.endsAt = now.addMSecs(90500);
        QCOMPARE(s.remaining(now), 90.5);
    }

    // Each phase maps to its raw text and back, and "short_break" is not accepted as an alias.
    // PomodoroConfig round-trips through JSON, and a config missing any one field, here
    // longBreakMinutes, gives no config rather than filling in a default.
    void phasesAndConfig() {
        for (auto p : {PomodoroPhase::work, PomodoroPhase::shortBreak, PomodoroPhase::longBreak})
            QCOMPARE(Pomodoro::phase(Pomodoro::rawValue(p)), p);
        QCOMPARE(Pomodoro::phase(QStringLiteral("short_break")), std::nullopt);
        QCOMPARE(Pomodoro::label(PomodoroPhase::shortBreak), QStringLiteral("Short break"));
        const PomodoroConfig defaults;
        QCOMPARE(PomodoroConfig::fromJson(defaults.toJson()), defaults);
        QJsonObject partial = defaults.toJson();
        partial.remove(QStringLiteral("longBreakMinutes"));
        QCOMPARE(PomodoroConfig::fromJson(partial), std::nullopt);
    }
};

// Runs the tests under a core application with no GUI.
QTEST_GUILESS_MAIN(PomodoroStoreTest)
#include "tst_pomodorostore.moc"
