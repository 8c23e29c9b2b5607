// Pairs 4 and 5: the Library list (showing a large library, re-filtering it for one typed
// character) and the GUI thread while a large file uploads and its processing is watched. Both
// run the real screen offscreen against the fake backend; the budget is one 16 ms frame.
#include "BenchData.h"
#include "BenchRegistry.h"
#include "ServerThread.h"
#include "StallMeter.h"

#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Library/DocumentsView.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>
#include <time.h>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// Measures the real Library screen, shown offscreen, against the fake backend. LibraryFixture
// serves a generated bootstrap answer, points the client factory at the backend, shows the view
// and waits for its first load. The show and filter benchmarks then time one search change each,
// and they set up the opposite search while the timing is paused. The upload benchmark writes a
// large file and runs the backend on its own thread, with a bootstrap sequence that turns the new
// document from processing to completed. StallMeter records the GUI thread's longest stall until
// the view reports it ready.
void useBackend(const QUrl& base) {
    // Every client the app makes goes to `base`, with the fixed token "tok" from a coroutine that
    // completes at once.
    setClientFactoryForTesting([base] {
        return NetworkKit::APIClient(
            base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); });
    });
}

// Everything a frame would do after the state changed: deferred deletes, layout, one paint.
void settle(QWidget& view) {
    // Deferred deletes go first, so widgets dropped by the last change are destroyed inside the
    // measured frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    view.repaint();
}

// Spins the event loop until the screen's load has finished with documents (or 60 s passed).
void waitForLibrary(DocumentsView& view) {
    QElapsedTimer clock;
    clock.start();
    // A view that finished loading but holds no documents keeps waiting; the 60 s bound stops a
    // failed load from hanging the run.
    while ((view.isLoading() || view.documents().isEmpty()) && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct LibraryFixture {
    FakeBackend backend;
    // Declared after the backend, so the view is built after it and destroyed before it.
    DocumentsView view{SessionScope::make()};
    explicit LibraryFixture(int documents) {
        // The course count is fixed at 40; only the document count varies.
        backend.on("GET", QStringLiteral("/api/bootstrap"),
                   Reply::json(kvbench::bootstrapJson(documents, 40)));
        useBackend(backend.baseUrl());
        view.resize(900, 700);
        view.show(); // starts the first load
        waitForLibrary(view);
        settle(view);
    }
    // Clears the factory so later benchmarks do not reach this backend, which goes away with the
    // fixture.
    ~LibraryFixture() { setClientFactoryForTesting({}); }
};

const QString noMatch = QStringLiteral("zzzz no such document");
const QString typed = QStringLiteral("c");

// From a search that matches nothing back to the whole library: every row is built and shown.
void libraryShow(benchmark::State& state) {
    LibraryFixture f(int(kvbench::scaled(5000)));
    for (auto _ : state) {
        state.PauseTiming();
        f.view.setSearchText(noMatch);
        settle(f.view);
        state.ResumeTiming();
        f.view.setSearchText(QString());
        settle(f.view);
    }
    // Counted after the last iteration, when the whole library is shown.
    state.counters["rows"] = double(f.view.filteredDocuments().size());
}

// The whole library on screen, then one character typed in the search field.
void libraryFilter(benchmark::State& state) {
    LibraryFixture f(int(kvbench::scaled(5000)));
    for (auto _ : state) {
        state.PauseTiming();
        f.view.setSearchText(QString());
        settle(f.view);
        state.ResumeTiming();
        f.view.setSearchText(typed);
        settle(f.view);
    }
    state.counters["rows"] = double(f.view.filteredDocuments().size());
}

void uploadWhilePolling(benchmark::State& state) {
    // 50 MiB when measuring, 5 MiB in the quick mode.
    const qint64 size = kvbench::scaled(50LL * 1024 * 1024);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lecture recording transcript.pdf"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write the file to upload");
            return;
        }
        QByteArray block(1024 * 1024, 'k');
        // Written in 1 MiB blocks, the last one cut to the remainder: 5 MiB is five full blocks.
        for (qint64 written = 0; written < size; written += block.size())
            file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    }

    kvbench::ServerThread server;
    QUrl base;
    // 300 documents over 12 courses, then copied with the new upload prepended as processing or
    // completed.
    const QByteArray library = kvbench::bootstrapJson(300, 12);
    QJsonObject answer = QJsonDocument::fromJson(library).object();
    auto withNew = [&](const char* status) {
        QJsonObject a = answer;
        QJsonArray docs = a.value("documents").toArray();
        docs.prepend(QJsonObject{{"document_id", "doc_new"},
                                 {"filename", "Lecture recording transcript.pdf"},
                                 {"file_type", "pdf"},
                                 {"status", status}});
        a.insert("documents", docs);
        return QJsonDocument(a).toJson(QJsonDocument::Compact);
    };
    const QByteArray processing = withNew("processing");
    const QByteArray ready = withNew("completed");
    // The blocking call fills `base` before useBackend reads it.
    server.script([&](FakeBackend& b) { base = b.baseUrl(); });
    useBackend(base);

    DocumentsView view(SessionScope::make());
    // With a 50 ms poll, the three processing answers pass quickly before the completed one.
    view.setProcessingPollInterval(std::chrono::milliseconds(50));
    view.resize(900, 700);
    kvbench::StallMeter meter;
    double longest = 0;
    double longestBusy = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Rescripted every iteration: recorded requests are cleared and the bootstrap sequence
        // starts again from the plain library, then three processing answers, then ready.
        server.script([&](FakeBackend& b) {
            b.clearRequests();
            b.on("POST", QStringLiteral("/api/v2/uploads/document/initiate"),
                 Reply::json(
                     QJsonDocument(QJsonObject{{"presigned_url", b.baseUrl().toString() + "/storage/k1"},
                                               {"document_id", "doc_new"},
                                               {"s3_key", "k1"},
                                               {"expires_in", 900}})));
            b.on("PUT", QStringLiteral("/storage/k1"), Reply{200, {}, {}, 0});
            b.on("POST", QStringLiteral("/api/v2/uploads/document/complete"),
                 Reply::json(QJsonDocument(QJsonObject{{"job_id", "job_1"}, {"status", "processing"}})));
            b.onSequence("GET", QStringLiteral("/api/bootstrap"),
                         {Reply::json(library), Reply::json(processing), Reply::json(processing),
                          Reply::json(processing), Reply::json(ready)});
        });
        // Only the first iteration shows the view and waits for the library.
        if (!view.isVisible()) {
            view.show();
            waitForLibrary(view);
        }
        // Cleared so that a message ending in " is ready." left from the previous iteration cannot
        // end the loop at the first render.
        view.setInfoMessage(std::nullopt);
        settle(view);
        state.ResumeTiming();

        meter.start();
        QEventLoop loop;
        // The loop ends when the upload is reported ready, on any error, or after the 120 s timer.
        const auto done = QObject::connect(&view, &DocumentsView::rendered, &loop, [&] {
            if (view.infoMessage() && view.infoMessage()->endsWith(QStringLiteral(" is ready.")))
                loop.quit();
            if (view.errorMessage())
                loop.quit();
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        QElapsedTimer traceClock;
        traceClock.start();
        const auto traced = QObject::connect(&view, &DocumentsView::rendered, &loop, [&] {
            if (qEnvironmentVariableIsSet("KV_BENCH_TRACE_STALLS"))
                qInfo("rendered %s at %.1f ms", qPrintable(view.currentPage()),
                      double(traceClock.nsecsElapsed()) / 1e6);
        });
        view.uploadDocument(QUrl::fromLocalFile(path), std::nullopt);
        loop.exec();
        QObject::disconnect(done);
        QObject::disconnect(traced);
        meter.stop();
        // Kept as the maximum over iterations, though the benchmark is registered to run once.
        longest = std::max(longest, meter.longestMs());
        longestBusy = std::max(longestBusy, meter.longestBusyMs());
        if (view.errorMessage()) {
            // An error message from the view skips the result instead of reporting a stall figure.
            state.SkipWithError(view.errorMessage()->toStdString().c_str());
            break;
        }
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_busy_ms"] = longestBusy;
    state.counters["file_mb"] = double(size) / (1024 * 1024);
    setClientFactoryForTesting({});
}

const kvbench::Registration registration([] {
    benchmark::RegisterBenchmark("4_library_show/ours", libraryShow)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("4_library_filter/ours", libraryFilter)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("5_upload_gui_stall/ours", uploadWhilePolling)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
});

} // namespace
