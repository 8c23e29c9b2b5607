// The benchmark runner: one application object (offscreen unless a platform is chosen) for the
// widget benchmarks, then Google Benchmark's own command line.
#include "BenchRegistry.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace kvbench {
std::vector<std::function<void()>>& registrations() {
    static std::vector<std::function<void()>> all;
    return all;
}
} // namespace kvbench

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Screens with a web view start the web engine, which refuses to run its sandbox as root (as
    // on a build machine) and has no GPU offscreen: the same settings as the tests.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QApplication app(argc, argv);
    for (const auto& registration : kvbench::registrations())
        registration();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
