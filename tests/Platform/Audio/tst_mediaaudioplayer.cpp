// The QMediaPlayer adaptor on the real backend: a short file from a loopback server plays to its
// end (no sound device needed), a missing one fails; and the audio session's notification values.
#include "Platform/Audio/AudioSession.h"
#include "Platform/Audio/MediaAudioPlayer.h"
#include "support/FakeBackend.h"

#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {
// A mono 16-bit WAV of a soft 440 Hz tone.
QByteArray toneWav(int durationMs) {
    // At 8000 samples a second, a 300 ms tone has 8000 * 300 / 1000 = 2400 samples of 2 bytes
    // each, so 4800 data bytes.
    const quint32 rate = 8000;
    const quint32 samples = rate * durationMs / 1000;
    QByteArray data;
    for (quint32 i = 0; i < samples; ++i) {
        // An amplitude of 3000 is well below the 16-bit limit of 32767, so the tone stays quiet.
        // The double factor 2 * M_PI keeps the phase from being cut down by integer division.
        const qint16 v = qint16(3000 * std::sin(2 * M_PI * 440 * i / rate));
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    // The RIFF size field counts everything after itself. That is the 36 header bytes that follow,
    // plus the data: 36 + 4800 = 4836 for 300 ms.
    QByteArray wav;
    const auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    const auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav += "RIFF";
    u32(36 + data.size());
    wav += "WAVEfmt ";
    // The fmt chunk is 16 bytes: format 1 (PCM), 1 channel, the sample rate, a byte rate of rate *
    // 2, a block align of 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav += "data";
    u32(data.size());
    return wav + data;
}
} // namespace

class MediaAudioPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void playsToTheEnd() {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/audio/tone.wav"),
                   Reply{200, toneWav(300), {{"Content-Type", "audio/wav"}}, 0});
        QUrl url = backend.baseUrl();
        url.setPath(QStringLiteral("/audio/tone.wav"));
        kv::MediaAudioPlayer player(url);
        QSignalSpy ended(&player, &kv::AudioPlayer::playedToEnd);
        QSignalSpy failed(&player, &kv::AudioPlayer::failed);
        player.setDefaultRate(1.25);
        // Setting a default rate does not start playback, so the rate stays 0 until play().
        QCOMPARE(player.rate(), 0.0);
        player.play();
        // Once playback is running, the rate reported is the default set before play().
        QTRY_COMPARE_WITH_TIMEOUT(player.rate(), 1.25, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        // If a failure was reported, its first argument becomes the failure message.
        QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
        // Shows that the player really fetched the file from the loopback server.
        QVERIFY(!backend.requestsTo(QStringLiteral("/audio/tone.wav")).isEmpty());
    }

    void missingFileFails() {
        FakeBackend backend;
        QUrl url = backend.baseUrl();
        url.setPath(QStringLiteral("/audio/missing.wav"));
        kv::MediaAudioPlayer player(url);
        QSignalSpy ended(&player, &kv::AudioPlayer::playedToEnd);
        QSignalSpy failed(&player, &kv::AudioPlayer::failed);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
        QVERIFY(!failed.first().first().toString().isEmpty());
        // Waiting a little longer shows that the failure is not reported a second time.
        QTest::qWait(200);
        QCOMPARE(failed.size(), 1); // reported once
        QVERIFY(ended.isEmpty());
    }

    void pauseAndRate() {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/audio/long.wav"),
                   Reply{200, toneWav(3000), {{"Content-Type", "audio/wav"}}, 0});
        QUrl url = backend.baseUrl();
        url.setPath(QStringLiteral("/audio/long.wav"));
        kv::MediaAudioPlayer player(url);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.rate(), 1.0, 20000);
        player.pause();
        QCOMPARE(player.rate(), 0.0);
        player.setDefaultRate(1.5); // a paused player resumes at the new default
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.rate(), 1.5, 20000);
        // A rate of 0 takes effect at once, with no waiting.
        player.setRate(0);
        QCOMPARE(player.rate(), 0.0);
    }

    void notificationValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("expected"); // -1: none
        QTest::newRow("unsigned") << QVariant(2u) << 2;
        QTest::newRow("unsigned 64") << QVariant(qulonglong(1)) << 1;
        // Only unsigned values that fit in a uint are read. A signed int and a text "2" give
        // nothing, and 2^40 is beyond the uint range.
        QTest::newRow("signed") << QVariant(2) << -1;
        QTest::newRow("text") << QVariant(QStringLiteral("2")) << -1;
        QTest::newRow("too large") << QVariant(qulonglong(1) << 40) << -1;
        QTest::newRow("absent") << QVariant() << -1;
    }
    void notificationValues() {
        QFETCH(QVariant, value);
        QFETCH(int, expected);
        QVariantMap info;
        // The "absent" row leaves the map empty, so the key is not present at all.
        if (value.isValid())
            info.insert(kv::AudioSession::kRouteChangeReasonKey, value);
        const std::optional<uint> read =
            kv::AudioSession::unsignedValue(info, kv::AudioSession::kRouteChangeReasonKey);
        QCOMPARE(read.has_value(), expected >= 0);
        if (read)
            QCOMPARE(int(*read), expected);
    }
};

QTEST_GUILESS_MAIN(MediaAudioPlayerTest)
#include "tst_mediaaudioplayer.moc"
