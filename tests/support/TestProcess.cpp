#include "TestProcess.h"

#include "Platform/ProcessCaches.h"

#include <QByteArray>
#include <QMutex>
#include <QThreadPool>
#include <QtTest>

namespace kvtest {

namespace {

// A new generation whenever the test function or its data row is another than at the last call.
quint64 testGeneration() {
    static QMutex mutex;
    static QByteArray last;
    static quint64 generation = 0;
    const QMutexLocker lock(&mutex);
    QByteArray current(QTest::currentTestFunction() ? QTest::currentTestFunction() : "");
    current += '\0';
    current += QTest::currentDataTag() ? QTest::currentDataTag() : "";
    if (current != last) {
        last = current;
        ++generation;
    }
    return generation;
}

} // namespace

void prepareTestProcess() {
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    kv::ProcessCaches::setGenerationSourceForTesting(&testGeneration);
}

} // namespace kvtest
