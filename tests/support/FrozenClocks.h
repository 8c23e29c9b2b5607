#pragma once
// The app's two clocks (kv::Clock, the wall clock, and kv::MonotonicClock) standing still for a
// test and moved only by it, beside the world's own time, which services such as the sign-in
// service keep. advance() is time passing: everything moves together. moveWallClock() is someone
// setting the computer's time: only the computer's wall clock moves. sleep() is the computer
// suspended: the wall clock and the world go on, the monotonic clock stands still.
//
//     kvtest::FrozenClocks clocks;
//     clocks.advance(std::chrono::seconds(25));
//     clocks.moveWallClock(-std::chrono::hours(1));
//     clocks.sleep(std::chrono::minutes(30));
//
// worldNow() is the time a fake service judges by: the frozen world's while clocks are frozen,
// else the real time. A fake never judges by the app's clocks.
#include "Platform/Clock.h"

#include <QDateTime>

#include <chrono>

namespace kvtest {

class FrozenClocks {
public:
    explicit FrozenClocks(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC))
        : m_wall(start), m_world(std::move(start)) {
        kv::Clock::setForTesting([this] { return m_wall; });
        kv::MonotonicClock::setForTesting([this] { return m_monotonic; });
        current() = this;
    }
    ~FrozenClocks() {
        kv::Clock::setForTesting({});
        kv::MonotonicClock::setForTesting({});
        if (current() == this)
            current() = nullptr;
    }
    FrozenClocks(const FrozenClocks&) = delete;
    FrozenClocks& operator=(const FrozenClocks&) = delete;

    void advance(std::chrono::milliseconds by) {
        m_wall = m_wall.addMSecs(by.count());
        m_world = m_world.addMSecs(by.count());
        m_monotonic += by;
    }
    void moveWallClock(std::chrono::milliseconds by) { m_wall = m_wall.addMSecs(by.count()); }
    void sleep(std::chrono::milliseconds by) {
        m_wall = m_wall.addMSecs(by.count());
        m_world = m_world.addMSecs(by.count());
    }

    const QDateTime& wall() const { return m_wall; }

    static QDateTime worldNow() {
        return current() ? current()->m_world : QDateTime::currentDateTimeUtc();
    }

private:
    static FrozenClocks*& current() {
        static FrozenClocks* clocks = nullptr;
        return clocks;
    }

    QDateTime m_wall;
    QDateTime m_world;
    std::chrono::nanoseconds m_monotonic{std::chrono::hours(1)};
};

} // namespace kvtest
