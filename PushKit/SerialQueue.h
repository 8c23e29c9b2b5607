#pragma once
// Lets asynchronous operations run one at a time, in the order they asked: a coroutine awaits
// acquire() and holds the returned Turn until it is done; the next waiter then goes on.
#include "Platform/Async.h"

#include <QCoroTask>
#include <QObject>

#include <deque>
#include <memory>

namespace PushKit {

class SerialQueue {
public:
    class Turn {
    public:
        explicit Turn(SerialQueue* queue) : m_queue(queue) {}
        Turn(Turn&& other) noexcept : m_queue(std::exchange(other.m_queue, nullptr)) {}
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn() {
            if (m_queue) m_queue->release();
        }

    private:
        SerialQueue* m_queue;
    };

    SerialQueue() = default;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    QCoro::Task<Turn> acquire() {
        if (!m_busy) {
            m_busy = true;
            co_return Turn(this);
        }
        auto wake = std::make_shared<kv::Wakeup>();
        m_waiting.push_back(wake);
        co_await kv::nextSignal(wake.get(), &kv::Wakeup::fired);
        co_return Turn(this); // the turn was handed over: still busy
    }

    bool isBusy() const { return m_busy; }

private:
    void release() {
        if (m_waiting.empty()) {
            m_busy = false;
            return;
        }
        auto next = m_waiting.front();
        m_waiting.pop_front();
        // Resume the next one from the event loop, not from inside the finishing coroutine.
        QMetaObject::invokeMethod(next.get(), [next] { next->fire(); }, Qt::QueuedConnection);
    }

    bool m_busy = false;
    std::deque<std::shared_ptr<kv::Wakeup>> m_waiting;
};

} // namespace PushKit
