#include "Platform/Async.h"

namespace kv {

QCoro::Task<> finishedTask() {
    co_return;
}

QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token st) {
    throwIfCancelled(st);
    Wakeup wake;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &wake, &Wakeup::fire);
    // A stop request may come from any thread; end the wait on the waiting thread.
    std::stop_callback onStop(st, [w = QPointer<Wakeup>(&wake)] {
        if (auto* target = w.data())
            QMetaObject::invokeMethod(target, [w] { if (w) w->fire(); }, Qt::QueuedConnection);
    });
    timer.start(std::max(duration, std::chrono::milliseconds(0)));
    co_await nextSignal(&wake, &Wakeup::fired);
    throwIfCancelled(st);
}

} // namespace kv
