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

// `count` events as a term of four courses gives them: every week each course has a study week
// (all day, the same days for all four, so they share a group, with a description of a few lines)
// and a timed problem set of its own. The title of the event shown last goes to `lastTitle`.
QByteArray termOfEvents(qsizetype count, QString* lastTitle) {
    static const char* courses[] = {"BIO 101", "HIST 210", "STAT 200", "CHEM 110"};
    const QDateTime first(QDate(2026, 1, 5), QTime(0, 0), Qt::UTC);
    QJsonArray events;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype week = i / 8;
        const int course = int(i % 4);
        const QDateTime monday = first.addDays(7 * week);
        QJsonObject e{{"event_key", QStringLiteral("e%1").arg(i)},
                      {"course_id", QStringLiteral("c%1").arg(course)}};
        QString title;
        if (i % 8 < 4) {
            title = QStringLiteral("%1: Study week %2").arg(QLatin1String(courses[course])).arg(week + 1);
            e.insert("starts_at", monday.toString(Qt::ISODate));
            e.insert("ends_at", monday.addDays(7).toString(Qt::ISODate));
            e.insert("all_day", true);
            e.insert("kind", "study_week");
            e.insert("description",
                     QStringLiteral("Read chapter %1 and its worked examples, then summarise the key ideas "
                                    "in your own words before the seminar; finish the flashcards and the "
                                    "practice questions at the end of the chapter.\nBring your questions.")
                         .arg(week % 20 + 1));
        } else {
            const QDateTime start = monday.addDays(course + 1).addSecs(3600 * (17 + course));
            title = QStringLiteral("%1: Problem set %2").arg(QLatin1String(courses[course])).arg(week + 1);
            e.insert("starts_at", start.toString(Qt::ISODate));
            e.insert("ends_at", start.addSecs(5400).toString(Qt::ISODate));
            e.insert("all_day", false);
            e.insert("kind", "study_block");
        }
        e.insert("title", title);
        events.append(e);
        *lastTitle = title; // the last event is a group of its own, the last one
    }
    return QJsonDocument(QJsonObject{{"timezone", "Europe/London"},
                                     {"timezone_source", "default"},
                                     {"counts", QJsonObject{{"total", count / 2}, {"courses", 4}}},
                                     {"events", events}})
        .toJson(QJsonDocument::Compact);
}

void turnsFor(int ms, const std::function<void()>& step = {}) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (step)
            step();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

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
    const QByteArray answer = termOfEvents(kvbench::scaled(2000, 100), &lastTitle);
    kvbench::ServerThread server;
    server.serveTheApp([&](FakeBackend& b) {
        b.on("GET", QStringLiteral("/api/calendar/preview"), Reply::json(answer));
    });
    kvbench::StallMeter meter;
    double longest = 0;
    double longestBusy = 0;
    bool reachedEnd = true;
    for (auto _ : state) {
        auto* view = new StudyScheduleView;
        DesignKit::NavigationStack stack(view);
        stack.resize(900, 700);
        stack.show();
        QElapsedTimer clock;
        clock.start();
        while ((view->isLoading() || view->content() != StudyScheduleView::Content::list) &&
               clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        turnsFor(1000);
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
            turnsFor(16);
        }
        turnsFor(500, [bar] { bar->setSliderPosition(bar->maximum()); });
        bar->setSliderDown(false);
        turnsFor(1000);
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
