#pragma once
// The one clock every time-based rule reads. Tests set the time instead of sleeping.
#include <QDateTime>

#include <chrono>
#include <functional>

namespace kv {

class Clock {
public:
    static QDateTime now();
    // Replaces the clock; an empty function restores the system clock.
    static void setForTesting(std::function<QDateTime()> now);
};

// A clock that only moves forward, for measuring how long something took: a change of the wall
// clock (or of the time zone) never makes a measured span negative or longer than it was.
class MonotonicClock {
public:
    // Time since an arbitrary fixed point in this process.
    static std::chrono::nanoseconds now();
    // Replaces the clock; an empty function restores the steady system clock.
    static void setForTesting(std::function<std::chrono::nanoseconds()> now);
    // Seconds (with fractions) from `start` (a value of now()) to now.
    static double secondsSince(std::chrono::nanoseconds start);
};

} // namespace kv
