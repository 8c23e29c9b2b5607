// On-device speech over a fake synthesiser: queues, cutting off, stopping, speed changes and
// engine errors; and one run on the real Flite engine.
#include "Platform/Audio/AudioSession.h"
#include "Platform/Speech/FakeSpeechSynthesizer.h"
#include "Platform/Speech/QtSpeechSynthesizer.h"
#include "StudyKit/EdgeSpeechController.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>

using kv::FakeSpeechSynthesizer;
using StudyKit::EdgeSpeechController;
using StudyKit::PlaybackSpeed;

namespace {
// synth is declared before controller, so it is set before being handed over as a unique_ptr. The
// raw pointer is kept only to drive and inspect the fake. finishes counts onFinish calls.
struct Rig {
    FakeSpeechSynthesizer* synth;
    EdgeSpeechController controller;
    int finishes = 0;
    Rig() : synth(new FakeSpeechSynthesizer), controller(std::unique_ptr<kv::SpeechSynthesizer>(synth)) {
        controller.onFinish = [this] { ++finishes; };
    }
};
} // namespace

class EdgeSpeechControllerTest : public QObject {
    Q_OBJECT
private slots:
    // Removing the stored speed makes each new controller start at the default 1× speed, which the
    // first test asserts.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("KestrovanthelTests"));
        QSettings().remove(PlaybackSpeed::storageKey);
    }

    // Only the first non-empty part is spoken at once; the markup-only part is dropped and "
    // <i>Beta</i> " is cleaned to "Beta". The shared audio session is set to spoken playback and
    // activated before speech starts.
    void speaksPartsInOrderAndASpeedChangeReachesTheNextOnly() {
        Rig rig;
        QCOMPARE(rig.controller.speed, PlaybackSpeed(PlaybackSpeed::x100));
        kv::AudioSession::shared().calls.clear();
        rig.controller.speakParts(
            {QStringLiteral("Alpha"), QStringLiteral("<b></b>"), QStringLiteral(" <i>Beta</i> ")});
        QCOMPARE(rig.synth->spoken.size(), 1);
        QCOMPARE(rig.synth->spoken[0].text, QStringLiteral("Alpha"));
        QCOMPARE(rig.synth->spoken[0].rate, PlaybackSpeed(PlaybackSpeed::x100).speechRate());
        QCOMPARE(rig.synth->spoken[0].voice, std::optional<QString>(QStringLiteral("voice:en-US")));
        QCOMPARE(kv::AudioSession::shared().calls,
                 QStringList({QStringLiteral("category:playback/spokenAudio/duckOthers"),
                              QStringLiteral("active:true")}));

        // Changing speed leaves the utterance in progress at its old rate; the new rate applies
        // when the next part starts.
        rig.controller.speed = PlaybackSpeed::x200; // while Alpha is spoken
        QCOMPARE(rig.synth->current()->rate, PlaybackSpeed(PlaybackSpeed::x100).speechRate());
        rig.synth->finishCurrent();
        QCOMPARE(rig.synth->spoken.size(), 2);
        QCOMPARE(rig.synth->spoken[1].text, QStringLiteral("Beta"));
        QCOMPARE(rig.synth->spoken[1].rate, PlaybackSpeed(PlaybackSpeed::x200).speechRate());
        QCOMPARE(rig.synth->spoken[1].voice, rig.synth->spoken[0].voice);
        // onFinish fires only when the whole queue is done, not after each part.
        QCOMPARE(rig.finishes, 0);
        rig.synth->finishCurrent();
        QCOMPARE(rig.finishes, 1);
        QCOMPARE(rig.synth->spoken.size(), 2);
    }

    // After the first two calls recorded for speakParts, speak must stop the fake and then speak
    // the cleaned new text. The rest of the queue is discarded without calling onFinish.
    void speakCutsOffAndDropsTheQueue() {
        Rig rig;
        rig.controller.speakParts({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        rig.controller.speak(QStringLiteral("<p>Now</p>"));
        QCOMPARE(rig.synth->calls.mid(2), QStringList({QStringLiteral("stop"), QStringLiteral("speak:Now")}));
        QVERIFY(rig.controller.queue().isEmpty());
        QCOMPARE(rig.finishes, 0);
        rig.synth->finishCurrent();
        // Only the replacement text's finish counts.
        QCOMPARE(rig.finishes, 1);
        QCOMPARE(rig.synth->spoken.size(), 2);
    }

    // Texts that clean to nothing are ignored outright: no stop, no new speech, and the current
    // utterance and queue stay as they were.
    void nothingToSayChangesNothing() {
        Rig rig;
        rig.controller.speakParts({QStringLiteral("One"), QStringLiteral("Two")});
        const QStringList before = rig.synth->calls;
        rig.controller.speakParts({QStringLiteral(""), QStringLiteral("<br/>"), QStringLiteral("  ")});
        rig.controller.speak(QStringLiteral("<p></p>"));
        QCOMPARE(rig.synth->calls, before);
        QCOMPARE(rig.controller.queue(), QStringList{QStringLiteral("Two")});
        QVERIFY(rig.controller.isSpeaking());
    }

    // stop empties the queue without calling onFinish, and a later finish from the fake reports
    // nothing.
    void stopNeverFinishes() {
        Rig rig;
        rig.controller.speakParts({QStringLiteral("One"), QStringLiteral("Two")});
        rig.controller.stop();
        QVERIFY(!rig.controller.isSpeaking());
        QVERIFY(rig.controller.queue().isEmpty());
        rig.synth->finishCurrent(); // nothing current: reports nothing
        QCOMPARE(rig.finishes, 0);
    }

    // A synthesiser error calls onFinish once and abandons the remaining parts.
    void engineErrorEndsOnce() {
        Rig rig;
        rig.controller.speakParts({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        rig.synth->failCurrent();
        QCOMPARE(rig.finishes, 1);
        QVERIFY(rig.controller.queue().isEmpty());
        QCOMPARE(rig.synth->spoken.size(), 1); // the rest is not attempted
    }

    // pause and resume do nothing while idle. While speaking, a second pause sends nothing more,
    // so pause and continue each reach the fake once.
    void pauseAndResumeFollowTheSynthesiser() {
        Rig rig;
        rig.controller.pause(); // not speaking: nothing
        rig.controller.resume();
        QVERIFY(rig.synth->calls.isEmpty());
        rig.controller.speak(QStringLiteral("Words"));
        rig.controller.pause();
        rig.controller.pause(); // already paused
        QVERIFY(rig.controller.isPaused());
        rig.controller.resume();
        QCOMPARE(rig.synth->calls.mid(2), QStringList({QStringLiteral("pause"), QStringLiteral("continue")}));
    }

    // The requested language's voice is used when the fake offers it, and en-US otherwise. With no
    // voices at all, the voice is left unset.
    void voiceFallsBackToAmericanEnglish_data() {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("voice");
        QTest::newRow("given language")
            << QStringList{QStringLiteral("en-US"), QStringLiteral("fr-FR")} << "fr-FR"
            << "voice:fr-FR";
        QTest::newRow("unknown language") << QStringList{QStringLiteral("en-US")} << "xx-YY"
                                          << "voice:en-US";
        QTest::newRow("no voice at all") << QStringList{} << "fr-FR"
                                         << "";
    }
    void voiceFallsBackToAmericanEnglish() {
        QFETCH(QStringList, languages);
        QFETCH(QString, given);
        QFETCH(QString, voice);
        Rig rig;
        rig.synth->languages = languages;
        rig.controller.speak(QStringLiteral("Bonjour"), given);
        QCOMPARE(rig.synth->spoken[0].voice.value_or(QString()), voice);
    }

    // qtRate converts a synthesiser rate to Qt's range. 0.5 gives 0, 1.0 gives 1.0, -2.0 is
    // clamped to -1.0, and the 2× speed's rate must give 0.28.
    void qtRate_data() {
        QTest::addColumn<float>("rate");
        QTest::addColumn<double>("qt");
        QTest::newRow("normal") << 0.5f << 0.0;
        QTest::newRow("fastest speed") << PlaybackSpeed(PlaybackSpeed::x200).speechRate() << 0.28;
        QTest::newRow("clamped high") << 1.0f << 1.0;
        QTest::newRow("clamped low") << -2.0f << -1.0;
    }
    void qtRate() {
        QFETCH(float, rate);
        QFETCH(double, qt);
        // Compared with a tolerance because float-to-double conversion is not exact.
        QVERIFY(std::abs(kv::QtSpeechSynthesizer::qtRate(rate) - qt) < 1e-6);
    }

    // The real engine either speaks the word or, without an audio output, fails; both end.
    void realEngineEnds() {
        // Skips on machines whose default Qt speech engine is not Flite.
        auto synth = std::make_unique<kv::QtSpeechSynthesizer>();
        if (synth->engine()->engine() != QStringLiteral("flite"))
            QSKIP("the Flite speech engine is not installed");
        EdgeSpeechController controller(std::move(synth));
        int finishes = 0;
        controller.onFinish = [&] { ++finishes; };
        controller.speak(QStringLiteral("Test"));
        QTRY_COMPARE_WITH_TIMEOUT(finishes, 1, 20000);
        // Waiting a further 200 ms checks that onFinish is not called a second time for the same
        // text.
        QTest::qWait(200);
        QCOMPARE(finishes, 1);
        QVERIFY(!controller.isSpeaking());
        // A second text ends too (an engine that failed once stays in its error state).
        controller.speak(QStringLiteral("Again"));
        QTRY_COMPARE_WITH_TIMEOUT(finishes, 2, 20000);
    }
};

QTEST_GUILESS_MAIN(EdgeSpeechControllerTest)
#include "tst_edgespeechcontroller.moc"
