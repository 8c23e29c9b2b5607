#pragma once
// The one clock every time-based rule reads. Tests set the time instead of sleeping.
#include <QDateTime>
#include <functional>

namespace kv {

class Clock {
public:
    static QDateTime now();
    // Replaces the clock; an empty function restores the system clock.
    static void setForTesting(std::function<QDateTime()> now);
};

} // namespace kv
