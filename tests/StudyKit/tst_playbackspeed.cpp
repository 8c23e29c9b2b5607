// The playback speeds: the stored preference, the order, the labels, the synthesiser rates, and
// cleaning texts for speech.
#include "Platform/Speech/SpeechSynthesizer.h"
#include "StudyKit/EdgeSpeechController.h"
#include "StudyKit/PlaybackSpeed.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

using StudyKit::EdgeSpeechController;
using StudyKit::PlaybackSpeed;

// Each load row writes to its own INI file named after the data tag, so rows never share stored
// values.
class PlaybackSpeedTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // load snaps the stored number to the nearest speed, and an exact halfway value goes to the
    // slower one. So 0.875 gives 0.75× and 1.125 gives 1×. 5 clamps to 2× and 0 to 0.75×. A
    // missing key gives 1×, numeric text is parsed, and non-numeric text ends at the slowest
    // speed.
    void load_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<PlaybackSpeed>("expected");
        QTest::newRow("nothing") << QVariant() << PlaybackSpeed(PlaybackSpeed::x100);
        QTest::newRow("1.5") << QVariant(1.5) << PlaybackSpeed(PlaybackSpeed::x150);
        QTest::newRow("halfway goes slower") << QVariant(0.875) << PlaybackSpeed(PlaybackSpeed::x075);
        QTest::newRow("1.125 halfway") << QVariant(1.125) << PlaybackSpeed(PlaybackSpeed::x100);
        QTest::newRow("1.3") << QVariant(1.3) << PlaybackSpeed(PlaybackSpeed::x125);
        QTest::newRow("5") << QVariant(5) << PlaybackSpeed(PlaybackSpeed::x200);
        QTest::newRow("0") << QVariant(0) << PlaybackSpeed(PlaybackSpeed::x075);
        QTest::newRow("not a number text")
            << QVariant(QStringLiteral("abc")) << PlaybackSpeed(PlaybackSpeed::x075);
        QTest::newRow("text of a number")
            << QVariant(QStringLiteral("1.75")) << PlaybackSpeed(PlaybackSpeed::x175);
    }
    void load() {
        QFETCH(QVariant, stored);
        QFETCH(PlaybackSpeed, expected);
        QSettings store(dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentDataTag())),
                        QSettings::IniFormat);
        if (stored.isValid())
            store.setValue(PlaybackSpeed::storageKey, stored);
        // Writes the file before the second QSettings reads it.
        store.sync();
        // Read back from the file, as the next start of the app would.
        QSettings reopened(store.fileName(), QSettings::IniFormat);
        QCOMPARE(PlaybackSpeed::load(reopened), expected);
    }

    // save writes the bare multiplier under "tts.playbackSpeed", 1.75 for x175, and load reads it
    // back.
    void saveWritesTheMultiplier() {
        QSettings store(dir.filePath(QStringLiteral("save.ini")), QSettings::IniFormat);
        PlaybackSpeed(PlaybackSpeed::x175).save(store);
        QCOMPARE(store.value(QStringLiteral("tts.playbackSpeed")).toDouble(), 1.75);
        QCOMPARE(PlaybackSpeed::load(store), PlaybackSpeed(PlaybackSpeed::x175));
    }

    // NaN and negative values both land on the slowest speed.
    void nearestOfNaN() {
        QCOMPARE(PlaybackSpeed::nearest(std::numeric_limits<double>::quiet_NaN()),
                 PlaybackSpeed(PlaybackSpeed::x075));
        QCOMPARE(PlaybackSpeed::nearest(-3), PlaybackSpeed(PlaybackSpeed::x075));
    }

    // allCases holds the six speeds from slowest to fastest.
    void casesLabelsAndRates() {
        const QList<PlaybackSpeed>& all = PlaybackSpeed::allCases();
        QCOMPARE(all.size(), 6);
        const QStringList shortLabels{QStringLiteral("0.75×"), QStringLiteral("1×"),
                                      QStringLiteral("1.25×"), QStringLiteral("1.5×"),
                                      QStringLiteral("1.75×"), QStringLiteral("2×")};
        const QStringList spoken{QStringLiteral("0.75 times speed"), QStringLiteral("Normal speed"),
                                 QStringLiteral("1.25 times speed"), QStringLiteral("1.5 times speed"),
                                 QStringLiteral("1.75 times speed"), QStringLiteral("2 times speed")};
        const QList<float> playerRates{0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
        for (int i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i].shortLabel(), shortLabels[i]);
            // The sign must be U+00D7, the multiplication sign, not the letter x.
            QVERIFY(all[i].shortLabel().contains(QChar(0x00D7)));
            QCOMPARE(all[i].accessibilityLabel(), spoken[i]);
            QCOMPARE(all[i].playerRate(), playerRates[i]);
            // id equals the raw multiplier, and fromRawValue round-trips every case.
            QCOMPARE(all[i].id(), all[i].rawValue());
            QCOMPARE(PlaybackSpeed::fromRawValue(all[i].rawValue()), std::optional<PlaybackSpeed>(all[i]));
            // next walks the declaration order and wraps.
            QCOMPARE(all[i].next(), all[(i + 1) % all.size()]);
            // Speech rates rise strictly with speed and stay within the synthesiser's minimum and
            // maximum. 1× is exactly the default rate, and 2× is the default plus
            // maxSpeechRateOffset.
            QVERIFY(all[i].speechRate() >= kv::kSpeechRateMinimum);
            QVERIFY(all[i].speechRate() <= kv::kSpeechRateMaximum);
            if (i > 0)
                QVERIFY(all[i].speechRate() > all[i - 1].speechRate());
        }
        QCOMPARE(PlaybackSpeed(PlaybackSpeed::x100).speechRate(), kv::kSpeechRateDefault);
        QCOMPARE(PlaybackSpeed(PlaybackSpeed::x200).speechRate(),
                 kv::kSpeechRateDefault + StudyKit::maxSpeechRateOffset);
        // fromRawValue accepts only the exact multipliers, so 1.1 and 0 give nullopt.
        QVERIFY(!PlaybackSpeed::fromRawValue(1.1));
        QVERIFY(!PlaybackSpeed::fromRawValue(0));
    }

    // Text with no tag is only trimmed, its entities left as they are. Once a tag is present, tags
    // become spaces and whitespace runs collapse to one space. Entities are decoded too: &amp;lt;
    // ends as "<" and &nbsp; as a space. A lone "<" with no closing ">" is not treated as a tag.
    void cleanText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no tag: only trimmed") << " \n Tom &amp; Jerry  run &lt;fast\t"
                                              << "Tom &amp; Jerry  run &lt;fast";
        QTest::newRow("tags become spaces") << "<p>Cells</p><p>divide</p>"
                                            << "Cells divide";
        QTest::newRow("a tag between words") << "mito<br>chondria"
                                             << "mito chondria";
        QTest::newRow("whitespace collapses") << "<b>a</b>\n\n  b\t\tc"
                                              << "a b c";
        QTest::newRow("entities with a tag") << "<i>x</i> &amp;lt; y &gt; z&nbsp;w &amp; v"
                                             << "x < y > z w & v";
        // Markup-only text cleans to an empty string, which the controller treats as nothing to
        // say.
        QTest::newRow("markup only") << "<p> </p><br/>"
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("lone lesser-than") << "a < b"
                                          << "a < b";
    }
    void cleanText() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(EdgeSpeechController::cleanText(text), expected);
    }
};

QTEST_GUILESS_MAIN(PlaybackSpeedTest)
#include "tst_playbackspeed.moc"
