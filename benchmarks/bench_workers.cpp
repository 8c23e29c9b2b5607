// Pair 7, side by side: the two pieces of work a screen used to do on the GUI thread.
//   7_speech_engine: a flashcard session's speech synthesiser, made new for each session (what a
//     session did) against the one create() hands out (an engine made once and reused).
//   7_png_save: the longest GUI-thread stall while a 480 × 16,384 mnemonic picture is saved:
//     encoded in place (what the sheet did) against encoded on a worker while the event loop runs
//     (what the sheet does now).
#include "BenchRegistry.h"
#include "StallMeter.h"

#include "App/Mnemonics/WebSnapshotRenderer.h"
#include "Platform/Speech/QtSpeechSynthesizer.h"
#include "Platform/Speech/SpeechSynthesizer.h"
#include "Platform/WorkerPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QImage>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

namespace {

void removeBenchPicture() {
    if (const std::optional<QString> dir = snapshotDirectory())
        QFile::remove(QDir(*dir).filePath(QStringLiteral("bench-mnemonic.png")));
}

void speechMadeEachTime(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = std::make_unique<kv::QtSpeechSynthesizer>();
        benchmark::DoNotOptimize(engine.get());
    }
}

void speechReused(benchmark::State& state) {
    for (auto _ : state) {
        auto engine = kv::SpeechSynthesizer::create();
        benchmark::DoNotOptimize(engine.get());
    }
}

// A tall picture with enough detail that encoding it is real work.
QImage tallPicture() {
    QImage image(480, int(qEnvironmentVariableIsSet("KV_BENCH_QUICK") ? 1024 : 16384), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < image.height(); y += 24)
        p.drawText(12, y + 18, QStringLiteral("Oxidation Is Loss, Reduction Is Gain — line %1").arg(y / 24));
    return image;
}

void pngInPlace(benchmark::State& state) {
    const QImage image = tallPicture();
    double longest = 0;
    for (auto _ : state) {
        kvbench::StallMeter meter;
        meter.start();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(writeSnapshotPNG(image, QStringLiteral("bench-mnemonic")));
        QCoreApplication::processEvents();
        meter.stop();
        longest = std::max(longest, meter.longestMs());
    }
    state.counters["longest_stall_ms"] = longest;
    removeBenchPicture();
}

void pngOnWorker(benchmark::State& state) {
    const QImage image = tallPicture();
    double longest = 0;
    for (auto _ : state) {
        kvbench::StallMeter meter;
        meter.start();
        QEventLoop loop;
        QFutureWatcher<std::optional<QUrl>> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(QtConcurrent::run(kv::workerPool(), [picture = image] {
            return writeSnapshotPNG(picture, QStringLiteral("bench-mnemonic"));
        }));
        loop.exec();
        meter.stop();
        longest = std::max(longest, meter.longestMs());
    }
    state.counters["longest_stall_ms"] = longest;
    removeBenchPicture();
}

const kvbench::Registration registration([] {
    benchmark::RegisterBenchmark("7_speech_engine/baseline", speechMadeEachTime)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("7_speech_engine/ours", speechReused)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("7_png_save/baseline", pngInPlace)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("7_png_save/ours", pngOnWorker)->Unit(benchmark::kMillisecond)->Iterations(3);
});

} // namespace
