#pragma once
// Waiting for work the app spreads over turns of the event loop (a long list measures its rows a
// few milliseconds' worth a turn, a view places its rows in a posted turn) by counting turns, not
// by a clock: a busy or slow machine does less in a turn but still something, so a bound in turns
// holds however little of a core the test gets, and a wait for work that stopped still ends.
// Only for work that needs nothing but turns: no network, no timers with an interval.
#include <QCoreApplication>

namespace kvtest {

// Runs the event loop a turn at a time until `done()` holds, for at most `turns` turns; returns
// done().
template <typename Done>
bool turnEventLoopUntil(Done&& done, qint64 turns) {
    for (qint64 turn = 0; turn < turns && !done(); ++turn)
        QCoreApplication::processEvents();
    return done();
}

} // namespace kvtest
