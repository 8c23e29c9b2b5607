#pragma once
// The fake backend on a thread of its own for benchmarks that measure the GUI thread.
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

private:
    QThread m_thread;
    QObject m_context;
    kvtest::FakeBackend* m_backend = nullptr;
};

} // namespace kvbench
