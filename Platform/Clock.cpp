/*
 * Both clocks read a replaceable function kept in a function-local static and fall back to the
 * system when it is empty. The monotonic fallback counts from a QElapsedTimer started on the first
 * call that is not overridden.
 */
#include "Platform/Clock.h"

#include <QElapsedTimer>

namespace kv {
namespace {
std::function<QDateTime()>& source() {
    static std::function<QDateTime()> fn;
    return fn;
}
} // namespace

QDateTime Clock::now() {
    return source() ? source()() : QDateTime::currentDateTime();
}
void Clock::setForTesting(std::function<QDateTime()> now) {
    source() = std::move(now);
}

namespace {
std::function<std::chrono::nanoseconds()>& monotonicSource() {
    static std::function<std::chrono::nanoseconds()> fn;
    return fn;
}
} // namespace

std::chrono::nanoseconds MonotonicClock::now() {
    if (monotonicSource())
        return monotonicSource()();
    // Set up once on first use, so the values are only comparable within this process.
    static const QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return std::chrono::nanoseconds(origin.nsecsElapsed());
}

void MonotonicClock::setForTesting(std::function<std::chrono::nanoseconds()> now) {
    monotonicSource() = std::move(now);
}

// Example: start 1'500'000'000 ns and now 4'000'000'000 ns give 2.5. A test clock that goes
// backwards gives a negative result.
double MonotonicClock::secondsSince(std::chrono::nanoseconds start) {
    return std::chrono::duration<double>(now() - start).count();
}

} // namespace kv
