// Study-reminder preferences: the time rules and the stored JSON document.
#include "PushKit/StudyReminderPreferencesStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace PushKit;
using Prefs = StudyReminderPreferences;
using Time = StudyReminderPreferences::Time;

// Registers the list type so load_data can carry it in a QTest column.
Q_DECLARE_METATYPE(QList<Time>)

class TestStudyReminderPreferences : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Recreated in init, so each test starts from an empty INI file in the temporary directory.
    std::unique_ptr<QSettings> settings;

private Q_SLOTS:
    void init() {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        // Clears whatever the previous test wrote to the same file.
        settings->clear();
    }

    // The constructor clamps hour to 0–23 and minute to 0–59 separately: 25:70 becomes 23:59 and
    // -1:-5 becomes 00:00. The suffix is two-digit hour, a dash, then two-digit minute.
    void timeClampsAndFormats_data() {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("09:00") << 9 << 0 << "09-00";
        QTest::newRow("20:30") << 20 << 30 << "20-30";
        QTest::newRow("too late") << 25 << 70 << "23-59";
        QTest::newRow("negative") << -1 << -5 << "00-00";
    }
    void timeClampsAndFormats() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, suffix);
        const Time t(hour, minute);
        QCOMPARE(t.identifierSuffix(), suffix);
        QCOMPARE(t.dateComponents(), (kv::DateComponents{t.hour, t.minute}));
        // unchecked skips clamping, so 25 survives into the suffix as "25-00".
        QCOMPARE(Time::unchecked(25, 0).identifierSuffix(), QStringLiteral("25-00"));
    }

    // Ordering compares hour first, then minute, so 9:05 and 5:09 differ. Equal times hash equal.
    void timeOrdering() {
        QVERIFY(Time(9, 5) < Time(10, 0));
        QVERIFY(Time(9, 5) > Time(9, 0));
        QVERIFY(Time(9, 5) <= Time(9, 5));
        QCOMPARE(Time(9, 5), Time(9, 5));
        QCOMPARE(qHash(Time(9, 5)), qHash(Time(9, 5)));
        QVERIFY(Time(9, 5) != Time(5, 9));
    }

    // Defaults are disabled with a single 09:00 reminder. toJson writes just the isEnabled and
    // reminderTimes keys.
    void defaults() {
        const Prefs d = Prefs::defaults();
        QVERIFY(!d.isEnabled);
        QCOMPARE(d.reminderTimes, QList<Time>{Time(9, 0)});
        QCOMPARE(QJsonDocument::fromJson(d.toJson()).object(),
                 QJsonDocument::fromJson(R"({"isEnabled":false,"reminderTimes":[{"hour":9,"minute":0}]})").object());
    }

    // Any malformed value falls back to the whole defaults, never to a partial result. That covers
    // a wrong type, a missing key, a fractional hour or text instead of bytes. Rows that store
    // isEnabled true still expect false.
    void load_data() {
        QTest::addColumn<QVariant>("stored"); // invalid: nothing stored
        QTest::addColumn<bool>("isEnabled");
        QTest::addColumn<QList<Time>>("times");
        const QList<Time> nine{Time(9, 0)};
        QTest::newRow("nothing stored") << QVariant() << false << nine;
        QTest::newRow("not JSON") << QVariant(QByteArray("{nope")) << false << nine;
        QTest::newRow("missing reminderTimes") << QVariant(QByteArray(R"({"isEnabled":true})")) << false << nine;
        QTest::newRow("isEnabled as text")
            << QVariant(QByteArray(R"({"isEnabled":"yes","reminderTimes":[]})")) << false << nine;
        QTest::newRow("time without minute")
            << QVariant(QByteArray(R"({"isEnabled":true,"reminderTimes":[{"hour":8}]})")) << false << nine;
        QTest::newRow("fractional hour")
            << QVariant(QByteArray(R"({"isEnabled":true,"reminderTimes":[{"hour":8.5,"minute":0}]})")) << false << nine;
        QTest::newRow("text instead of bytes")
            << QVariant(QStringLiteral(R"({"isEnabled":true,"reminderTimes":[]})")) << false << nine;
        // A valid document loads verbatim: 25:00 stays unclamped, order and duplicates are kept,
        // and unknown keys are ignored.
        QTest::newRow("stored as is: no clamping, order and duplicates kept, extra keys ignored")
            << QVariant(QByteArray(
                   R"({"isEnabled":true,"x":1,"reminderTimes":[{"hour":25,"minute":0,"y":2},{"hour":7,"minute":5},{"hour":7,"minute":5}]})"))
            << true << QList<Time>{Time::unchecked(25, 0), Time(7, 5), Time(7, 5)};
        QTest::newRow("empty list") << QVariant(QByteArray(R"({"isEnabled":true,"reminderTimes":[]})")) << true
                                    << QList<Time>{};
    }
    void load() {
        QFETCH(QVariant, stored);
        QFETCH(bool, isEnabled);
        QFETCH(QList<Time>, times);
        // An invalid data row stores nothing, so the key stays absent.
        if (stored.isValid()) settings->setValue(StudyReminderPreferencesStore::defaultKey, stored);
        const StudyReminderPreferencesStore store(*settings);
        QCOMPARE(store.load(), (Prefs{isEnabled, times}));
    }

    void saveLoadAndReset() {
        const Prefs prefs{true, {Time(20, 30), Time(7, 5), Time(20, 30)}};
        {
            StudyReminderPreferencesStore store(*settings);
            store.save(prefs);
        }
        // Flushes the first QSettings to disk so the second one, opened on the same file, reads
        // what save wrote.
        settings->sync();
        QSettings reopened(settings->fileName(), QSettings::IniFormat);
        StudyReminderPreferencesStore store(reopened);
        // save stores the JSON as a byte array under this literal key, which the check at the end
        // treats as defaultKey.
        QCOMPARE(reopened.value(QStringLiteral("com.kestrovanthel.studyReminderPreferences")).typeId(),
                 QMetaType::QByteArray);
        QCOMPARE(store.load(), prefs);
        store.reset();
        QCOMPARE(store.load(), Prefs::defaults());
        // reset removes the key entirely rather than writing the defaults back.
        QVERIFY(!reopened.contains(StudyReminderPreferencesStore::defaultKey));
    }
};

QTEST_GUILESS_MAIN(TestStudyReminderPreferences)
#include "tst_studyreminderpreferences.moc"
