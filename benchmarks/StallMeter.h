#pragma once
// Records the longest gap between two turns of the GUI thread's event loop while it runs: the
// stall a user would feel as a frozen window.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <time.h>

namespace kvbench {

class StallMeter : public QObject {
public:
    StallMeter() {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            m_longest = std::max(m_longest, now - m_last);
            m_longestBusy = std::max(m_longestBusy, cpu - m_lastCpu);
            if (qEnvironmentVariableIsSet("KV_BENCH_TRACE_STALLS") && now - m_last > 16000000)
                qInfo("stall of %.1f ms (%.1f ms on the CPU) ending at %.1f ms", double(now - m_last) / 1e6,
                      double(cpu - m_lastCpu) / 1e6, double(now) / 1e6);
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start() {
        m_longest = m_longestBusy = 0;
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    // The longest gap by the wall clock, and the most CPU time the GUI thread spent within one gap:
    // on a busy machine the first also holds the time the thread waited for a core.
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestBusyMs() const { return double(m_longestBusy) / 1e6; }

private:
    static qint64 threadCpuNs() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestBusy = 0;
};

// Runs the event loop for `ms`, calling `step` (if any) before every turn.
inline void runFor(int ms, const std::function<void()>& step = {}) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (step)
            step();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace kvbench
