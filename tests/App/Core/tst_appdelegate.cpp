// The orientation gate and the failure log line.
#include "App/Core/Log.h"
#include "App/Core/OrientationGate.h"
#include "NetworkKit/APIError.h"
#include "support/LogCapture.h"

#include <QtTest>

Q_DECLARE_METATYPE(std::exception_ptr)

class TestAppDelegate : public QObject {
    Q_OBJECT
private slots:
    // The gate is process-wide state, so the test checks the starting value first and sets it back
    // to false at the end, leaving the mask it found for any later test.
    void orientationFollowsTheGate() {
        using namespace OrientationGate;
        QVERIFY(!allowsLandscape()); // false when the process starts
        // The masks are compared as plain integers: 2 both before and after the session, and 26
        // while landscape is allowed.
        QCOMPARE(int(supportedInterfaceOrientations()), 2);
        setAllowsLandscape(true); // the flashcard session is shown
        QCOMPARE(int(supportedInterfaceOrientations()), 26);
        // Even with landscape allowed, portraitUpsideDown stays out of the mask.
        QVERIFY(!supportedInterfaceOrientations().testFlag(InterfaceOrientation::portraitUpsideDown));
        setAllowsLandscape(false);
        QCOMPARE(int(supportedInterfaceOrientations()), 2);
    }

    void channelsLiveUnderTheAppSubsystem() {
        QCOMPARE(QByteArray(Logger::startup().categoryName()), QByteArray("com.kestrovanthel.app.Startup"));
        QCOMPARE(QByteArray(Logger::updates().categoryName()), QByteArray("com.kestrovanthel.app.Updates"));
    }

    // One row is an APIError, whose domain and code appear in the line. The other is a standard
    // exception, whose type name becomes the domain, with code 0.
    void logErrorWritesOneErrorLine_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("expected");
        QTest::newRow("transport failure")
            << std::make_exception_ptr(NetworkKit::APIError::transport("Host unreachable"))
            << "Timezone sync deferred domain=NetworkKit.APIError code=2 description=Network error: Host "
               "unreachable";
        QTest::newRow("any other error")
            << std::make_exception_ptr(std::out_of_range("index 9"))
            << "Timezone sync deferred domain=std::out_of_range code=0 description=index 9";
    }
    void logErrorWritesOneErrorLine() {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, expected);
        // Lines are looked up by the startup category, so this checks that logError writes to the
        // channel it is given, as a single critical-level line.
        LogCapture log;
        Logger::logError(Logger::startup(), QStringLiteral("Timezone sync deferred"), error);
        const QList<LoggedLine> lines = log.linesIn("com.kestrovanthel.app.Startup");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtCriticalMsg);
        QCOMPARE(lines.first().message, expected);
    }
};

QTEST_GUILESS_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
