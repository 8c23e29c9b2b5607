#pragma once
// Cancellation and small awaitables shared by every coroutine in the app.
//
// Coroutines are QCoro tasks on the GUI thread. Cancellation is a std::stop_token:
// sleeps and awaited replies end early with kv::Cancelled when stop is requested.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>

namespace kv {

// Thrown by awaitables when their stop token was triggered.
class Cancelled : public std::runtime_error {
public:
    Cancelled() : std::runtime_error("cancelled") {}
};

inline void throwIfCancelled(const std::stop_token& st) {
    if (st.stop_requested()) throw Cancelled();
}

// Resumes the awaiting coroutine the next time `signal` of `obj` fires, or when `obj` is destroyed.
// Resumption happens from the signal emission itself (as QCoro does).
template <typename T, typename Signal>
class SignalAwaiter {
public:
    SignalAwaiter(T* obj, Signal signal) : m_obj(obj), m_signal(signal) {}
    bool await_ready() const noexcept { return m_obj.isNull(); }
    void await_suspend(std::coroutine_handle<> h) {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [h, resumed]() mutable {
            if (*resumed) return;
            *resumed = true;
            h.resume();
        };
        m_conn = QObject::connect(m_obj.data(), m_signal, m_obj.data(), resume, Qt::SingleShotConnection);
        m_destroyedConn = QObject::connect(m_obj.data(), &QObject::destroyed, resume);
    }
    void await_resume() {
        QObject::disconnect(m_conn);
        QObject::disconnect(m_destroyedConn);
    }

private:
    QPointer<T> m_obj;
    Signal m_signal;
    QMetaObject::Connection m_conn;
    QMetaObject::Connection m_destroyedConn;
};

template <typename T, typename Signal>
SignalAwaiter<T, Signal> nextSignal(T* obj, Signal signal) {
    return SignalAwaiter<T, Signal>(obj, signal);
}

// A one-shot wake-up signal that any code may fire (QTimer::timeout cannot be emitted by hand).
class Wakeup : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void fire() { Q_EMIT fired(); }
Q_SIGNALS:
    void fired();
};

// A task that has already finished: for a function that hands out its work's task and, this
// time, has none to do.
QCoro::Task<> finishedTask();

// Sleeps for `duration`; throws kv::Cancelled if stop is requested before or while waiting.
QCoro::Task<> sleepFor(std::chrono::milliseconds duration, std::stop_token st = {});

// A stop token that is stopped as soon as either of two others is (at once when one already was):
// for work that two owners may end, such as a screen and the session it belongs to. Keep the
// object for as long as its token is in use.
class JointStop {
public:
    JointStop(const std::stop_token& first, const std::stop_token& second)
        : m_first(first, Forward{m_source}), m_second(second, Forward{m_source}) {}
    JointStop(const JointStop&) = delete;
    JointStop& operator=(const JointStop&) = delete;

    std::stop_token token() const { return m_source.get_token(); }

private:
    struct Forward {
        std::stop_source source;
        void operator()() noexcept { source.request_stop(); }
    };
    std::stop_source m_source;
    std::stop_callback<Forward> m_first;
    std::stop_callback<Forward> m_second;
};

// Owns one long-running job (debounce, poll, generation). Starting a new job cancels the old one;
// destroying the handle cancels the running job. The job must return at its next await once its
// token is stopped.
class TaskHandle {
public:
    TaskHandle() = default;
    TaskHandle(const TaskHandle&) = delete;
    TaskHandle& operator=(const TaskHandle&) = delete;
    ~TaskHandle() { cancel(); }

    template <typename Fn>
    void start(Fn&& fn) {
        cancel();
        m_source = std::make_unique<std::stop_source>();
        auto running = std::make_shared<bool>(true);
        m_running = running;
        m_task.emplace(wrap(std::forward<Fn>(fn), m_source->get_token(), running));
    }
    void cancel() {
        if (m_source) m_source->request_stop();
        m_source.reset();
        m_task.reset();
        m_running.reset();
    }
    bool isRunning() const { return m_running && *m_running; }
    std::stop_token token() const { return m_source ? m_source->get_token() : std::stop_token{}; }

private:
    template <typename Fn>
    static QCoro::Task<> wrap(Fn fn, std::stop_token st, std::shared_ptr<bool> running) {
        try {
            co_await fn(st);
        } catch (const Cancelled&) {
        }
        *running = false;
    }
    std::unique_ptr<std::stop_source> m_source;
    std::optional<QCoro::Task<>> m_task;
    std::shared_ptr<bool> m_running;
};

} // namespace kv
