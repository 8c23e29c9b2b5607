// Pair 6, the study schedule: 2,000 events, loaded by the real screen offscreen (not measured),
// then the student drags the scroll bar's handle to the bottom in one go, holds it there a moment
// and lets go. The figure is the longest stall of the GUI thread from the press until a second
// after the release; the budget is 100 ms. `reached_end` is 1 when the last event then shows in
// the view.
#include "BenchData.h"
#include "BenchRegistry.h"
#include "ServerThread.h"
#include "StallMeter.h"

#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/StudyScheduleView.h"
#include "DesignKit/NavigationStack.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include <functional>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// Whether the event titled `title` shows inside the scroll area's viewport.
bool eventShows(QScrollArea* area, const QString& title) {
    for (QLabel* label : area->widget()->findChildren<QLabel*>(QStringLiteral("eventTitle"))) {
        if (label->text() != title || !label->isVisible())
            continue;
        const QRect shown(label->mapTo(area->viewport(), QPoint(0, 0)), label->size());
        if (area->viewport()->rect().intersects(shown))
            return true;
    }
    return false;
}

void scheduleDraggedToEnd(benchmark::State& state) {
    QString lastTitle;
    const QByteArray answer = kvbench::scheduleJson(kvbench::scaled(2000, 100), &lastTitle);
    kvbench::ServerThread server;
    server.serveTheApp([&](FakeBackend& b) {
        b.on("GET", QStringLiteral("/api/calendar/preview"), Reply::json(answer));
    });
    kvbench::StallMeter meter;
    double longest = 0;
    double longestBusy = 0;
    bool reachedEnd = true;
    for (auto _ : state) {
        auto* view = new StudyScheduleView(SessionScope::make());
        DesignKit::NavigationStack stack(view);
        stack.resize(900, 700);
        stack.show();
        QElapsedTimer clock;
        clock.start();
        while ((view->isLoading() || view->content() != StudyScheduleView::Content::list) &&
               clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        kvbench::runFor(1000);
        auto* area = view->findChild<QScrollArea*>(QStringLiteral("scheduleScroll"));
        if (view->content() != StudyScheduleView::Content::list || !area) {
            state.SkipWithError("the schedule did not load");
            break;
        }
        QScrollBar* bar = area->verticalScrollBar();
        meter.start();
        // One drag: the handle to the bottom over half a second, held there half a second (it
        // follows the end while the page settles), then let go.
        bar->setSliderDown(true);
        const int from = bar->value();
        for (int i = 1; i <= 30; ++i) {
            bar->setSliderPosition(from + qint64(bar->maximum() - from) * i / 30);
            kvbench::runFor(16);
        }
        kvbench::runFor(500, [bar] { bar->setSliderPosition(bar->maximum()); });
        bar->setSliderDown(false);
        kvbench::runFor(1000);
        meter.stop();
        reachedEnd = reachedEnd && eventShows(area, lastTitle);
        longest = std::max(longest, meter.longestMs());
        longestBusy = std::max(longestBusy, meter.longestBusyMs());
    }
    state.counters["longest_stall_ms"] = longest;
    state.counters["longest_busy_ms"] = longestBusy;
    state.counters["reached_end"] = reachedEnd ? 1 : 0;
    setClientFactoryForTesting({});
}

const kvbench::Registration registration([] {
    benchmark::RegisterBenchmark("6_schedule_drag_to_end_2000_events/ours", scheduleDraggedToEnd)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
});

} // namespace
