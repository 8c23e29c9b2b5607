/*
 * Builds the worker pool on first use as a child of the application object; the QPointer lets a
 * later call build a new one if that pool was deleted.
 */
#include "Platform/WorkerPool.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>

namespace kv {

QThreadPool* workerPool() {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QStringLiteral("kv.workers"));
        pool->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    return pool;
}

} // namespace kv
