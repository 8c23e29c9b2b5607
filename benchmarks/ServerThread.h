#pragma once
// The fake backend on a thread of its own for benchmarks that measure the GUI thread.
#include "App/Core/BackendClient.h"
#include "support/FakeBackend.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace kvbench {

// Its work (answering, sending) does not count against the GUI thread being measured.
class ServerThread {
public:
    ServerThread() {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context, [this] { m_backend = new kvtest::FakeBackend; }, Qt::BlockingQueuedConnection);
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_backend; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Runs `fn` with the backend on the server's thread.
    template <typename Fn> void script(Fn fn) {
        QMetaObject::invokeMethod(
            &m_context, [this, fn] { fn(*m_backend); }, Qt::BlockingQueuedConnection);
    }

    // Scripts the backend with `fn` and points every backend client the app makes at it, with a
    // fixed token.
    template <typename Fn> void serveTheApp(Fn fn) {
        QUrl base;
        script([&base, fn](kvtest::FakeBackend& b) {
            base = b.baseUrl();
            fn(b);
        });
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("tok"); });
        });
    }

private:
    QThread m_thread;
    QObject m_context;
    kvtest::FakeBackend* m_backend = nullptr;
};

} // namespace kvbench
