// The queue adaptor over QMediaPlayer on the real backend, with files from a loopback server (no
// sound device needed): items end in order and the queue moves on by itself; a missing file
// counts as ended, so the queue never stalls on it; every end also reaches the process-wide
// notification; time observers come and go by token.
#include "Platform/Audio/MediaAudioQueuePlayer.h"
#include "Platform/NotificationCenter.h"
#include "support/FakeBackend.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {
// A mono 16-bit WAV of a soft 440 Hz tone.
QByteArray toneWav(int durationMs) {
    const quint32 rate = 8000;
    const quint32 samples = rate * durationMs / 1000;
    QByteArray data;
    for (quint32 i = 0; i < samples; ++i) {
        char b[2];
        qToLittleEndian(qint16(3000 * std::sin(2 * M_PI * 440 * i / rate)), b);
        data.append(b, 2);
    }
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

class MediaAudioQueuePlayerTest : public QObject {
    Q_OBJECT
    FakeBackend backend;

    QUrl at(const QString& path) const {
        QUrl url = backend.baseUrl();
        url.setPath(path);
        return url;
    }

private slots:
    void initTestCase() {
        for (const char* name : {"/audio/a.wav", "/audio/b.wav"})
            backend.on("GET", QString::fromLatin1(name),
                       Reply{200, toneWav(300), {{"Content-Type", "audio/wav"}}, 0});
    }

    void itemsEndInOrder_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<int>("failedAt"); // -1: none
        QTest::newRow("two files") << QStringList{"/audio/a.wav", "/audio/b.wav"} << -1;
        QTest::newRow("a missing file between them")
            << QStringList{"/audio/a.wav", "/audio/missing.wav", "/audio/b.wav"} << 1;
    }
    void itemsEndInOrder() {
        QFETCH(QStringList, paths);
        QFETCH(int, failedAt);
        QList<kv::AudioQueueItem> items;
        for (const QString& p : paths)
            items.append(kv::AudioQueueItem(at(p)));
        kv::MediaAudioQueuePlayer player(items);
        QList<kv::AudioQueueItem> ended;
        connect(&player, &kv::AudioQueuePlayer::itemDidPlayToEnd, this,
                [&ended](const kv::AudioQueueItem& item) { ended.append(item); });
        QList<kv::AudioQueueItem> posted;
        kv::NotificationCenter::instance().observe(
            kv::AudioQueuePlayer::kItemDidPlayToEnd, &player, [&posted](const QVariantMap& info) {
                posted.append(info.value(kv::AudioQueuePlayer::kItemKey).value<kv::AudioQueueItem>());
            });
        QSignalSpy failed(&player, &kv::AudioQueuePlayer::itemFailed);
        QCOMPARE(player.currentItem(), std::optional(items.first()));
        player.setDefaultRate(1.25);
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.rate(), 1.25, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), items.size(), 20000);
        QCOMPARE(ended, items);
        QCOMPARE(posted, items);
        QCOMPARE(failed.size(), failedAt < 0 ? 0 : 1);
        if (failedAt >= 0)
            QCOMPARE(failed.first().first().value<kv::AudioQueueItem>(), items.at(failedAt));
        QVERIFY(!player.currentItem());
        QCOMPARE(player.rate(), 0.0);
        QCOMPARE(backend.requestsTo(QStringLiteral("/audio/b.wav")).isEmpty(), false);
    }

    void pauseRateAndRemoval() {
        // From a file: a rate change is a seek, and the fake server answers no byte ranges, so over
        // HTTP the resumed item could stall depending on how much had been buffered.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("long.wav")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(toneWav(3000));
        file.close();
        kv::MediaAudioQueuePlayer player({kv::AudioQueueItem(QUrl::fromLocalFile(file.fileName()))});
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.rate(), 1.0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(player.currentItemDuration() > 2.5, 20000);
        player.pause();
        QCOMPARE(player.rate(), 0.0);
        player.setDefaultRate(1.5); // a paused queue resumes at the new default
        player.play();
        QTRY_COMPARE_WITH_TIMEOUT(player.rate(), 1.5, 20000);
        // Resuming at a new rate makes the media backend seek first; on a loaded machine that can
        // take longer than the default wait.
        QTRY_VERIFY_WITH_TIMEOUT(player.currentItemTime() > 0, 20000);
        QSignalSpy ended(&player, &kv::AudioQueuePlayer::itemDidPlayToEnd);
        player.removeAllItems();
        QVERIFY(!player.currentItem());
        QCOMPARE(player.rate(), 0.0);
        QTest::qWait(100);
        QVERIFY(ended.isEmpty());
    }

    void timeObservers() {
        kv::MediaAudioQueuePlayer player({});
        int a = 0;
        int b = 0;
        const auto first = player.addPeriodicTimeObserver(std::chrono::milliseconds(5), [&a] { ++a; });
        player.addPeriodicTimeObserver(std::chrono::milliseconds(5), [&b] { ++b; });
        QTRY_VERIFY_WITH_TIMEOUT(a > 1 && b > 1, 20000);
        player.removeTimeObserver(first);
        QCOMPARE(player.timeObserverCount(), 1);
        const int stopped = a;
        const int running = b;
        QTRY_VERIFY_WITH_TIMEOUT(b > running + 1, 20000);
        QCOMPARE(a, stopped);
    }
};

QTEST_GUILESS_MAIN(MediaAudioQueuePlayerTest)
#include "tst_mediaaudioqueueplayer.moc"
