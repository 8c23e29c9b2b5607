// Every test fails on a Qt painter or layout warning: those lines mean a widget painted nothing, or
// laid itself out wrong, while the test may still pass on what it checks.
//
// QtTest forgets failOnWarning() patterns after each test function, and its own message handler,
// installed when the run starts, replaces any earlier one. So every test's run goes through the
// function below (the link wraps QTest::qExec, see kv_add_test): it starts the run as qExec does,
// puts a handler in front of QtTest's, and that handler arms failOnWarning() with the pattern in
// whichever test function a matching warning arrives, before QtTest's handler sees it. A warning
// the test expects with ignoreMessage() is still swallowed first.
#include "TestProcess.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <QtTest>

namespace {

QtMessageHandler g_testLibHandler = nullptr;

const QRegularExpression& painterOrLayoutWarning() {
    static const QRegularExpression pattern(QStringLiteral(
        "^(QPainter|QPaintDevice|QPaintEngine|QWidget::repaint|QWidget::paintEngine|QWidget::setLayout|"
        "QLayout|QBoxLayout|QGridLayout|QFormLayout|QStackedLayout|QGraphicsEffect)\\b"));
    return pattern;
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool onMainThread = QCoreApplication::instance() &&
                              QThread::currentThread() == QCoreApplication::instance()->thread();
    if (type == QtWarningMsg && onMainThread && message.contains(painterOrLayoutWarning()))
        QTest::failOnWarning(painterOrLayoutWarning());
    if (g_testLibHandler)
        g_testLibHandler(type, context, message);
}

} // namespace

// QTest::qExec(QObject*, int, char**), as the test's main() calls it.
extern "C" Q_DECL_EXPORT int __wrap__ZN5QTest5qExecEP7QObjectiPPc(QObject* testObject, int argc, char** argv) {
    QTest::qInit(testObject, argc, argv);
    kvtest::prepareTestProcess();
    g_testLibHandler = qInstallMessageHandler(handler);
    const int failures = QTest::qRun();
    qInstallMessageHandler(g_testLibHandler);
    QTest::qCleanup();
    return failures;
}
