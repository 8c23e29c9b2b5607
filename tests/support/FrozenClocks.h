#pragma once
// The app's two clocks (kv::Clock, the wall clock, and kv::MonotonicClock) standing still for a
// test and moved only by it. advance() is time passing: both move together. moveWallClock() is
// someone setting the computer's time: only the wall clock moves.
//
//     kvtest::FrozenClocks clocks;
//     clocks.advance(std::chrono::seconds(25));
//     clocks.moveWallClock(-std::chrono::hours(1));
#include "Platform/Clock.h"

#include <QDateTime>

#include <chrono>

namespace kvtest {

class FrozenClocks {
public:
    explicit FrozenClocks(QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC))
        : m_wall(std::move(start)) {
        kv::Clock::setForTesting([this] { return m_wall; });
        kv::MonotonicClock::setForTesting([this] { return m_monotonic; });
    }
    ~FrozenClocks() {
        kv::Clock::setForTesting({});
        kv::MonotonicClock::setForTesting({});
    }
    FrozenClocks(const FrozenClocks&) = delete;
    FrozenClocks& operator=(const FrozenClocks&) = delete;

    void advance(std::chrono::milliseconds by) {
        m_wall = m_wall.addMSecs(by.count());
        m_monotonic += by;
    }
    void moveWallClock(std::chrono::milliseconds by) { m_wall = m_wall.addMSecs(by.count()); }

    const QDateTime& wall() const { return m_wall; }

private:
    QDateTime m_wall;
    std::chrono::nanoseconds m_monotonic{std::chrono::hours(1)};
};

} // namespace kvtest
