// Start-up: the sign-in key check (a bad key stops the app with the fatal message), the start-up
// log texts, the splash, the loading view's slow hint, and what waits for the window's first frame.
#include "App/Shell/KestrovanthelApp.h"
#include "App/Shell/AuthLayer.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/NetworkMonitor.h"
#include "App/Shell/LoadingView.h"
#include "App/Shell/SplashView.h"
#include "DesignKit/ReducedMotion.h"
#include "Platform/AppInfo.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QNetworkProxy>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void keyCheck_data() {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("valid");
        QTest::newRow("key") << QVariant(QStringLiteral("pk_test_abc")) << true;
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("placeholder") << QVariant(QStringLiteral("__SET_ME__")) << false;
        QTest::newRow("placeholder prefix") << QVariant(QStringLiteral("__SET_ME__pk_live")) << false;
        QTest::newRow("number") << QVariant(42) << false;
    }
    void keyCheck() {
        QFETCH(QVariant, setting);
        QFETCH(bool, valid);
        QCOMPARE(KestrovanthelApp::validatedKey(setting).has_value(), valid);
    }

    void logTexts() {
        QCOMPARE(KestrovanthelApp::baseURLLogText(QVariant()), QStringLiteral("(nil)"));
        QCOMPARE(KestrovanthelApp::baseURLLogText(QVariant(7)), QStringLiteral("(nil)"));
        QCOMPARE(KestrovanthelApp::baseURLLogText(QVariant(QStringLiteral("https://x"))), QStringLiteral("https://x"));
        QCOMPARE(KestrovanthelApp::keyPrefix(QStringLiteral("short")), QStringLiteral("short"));
        QCOMPARE(KestrovanthelApp::keyPrefix(QStringLiteral("pk_test_0123456789abcdefgh")), QStringLiteral("pk_test_0123456789ab"));
    }

    void badKeyStopsTheApp_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("placeholder") << "__SET_ME__";
        QTest::newRow("empty") << "";
    }
    void badKeyStopsTheApp() {
        QFETCH(QString, key);
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KV_DEATH_TEST_KEY"), key);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QVERIFY2(child.readAllStandardError().contains(KestrovanthelApp::fatalKeyMessage().toUtf8()), "fatal message");
    }

    void splashCoversForTheMinimumTime() {
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
        auto* content = new QLabel(QStringLiteral("content"));
        QElapsedTimer sinceStart; // started before the splash's own clock
        sinceStart.start();
        RootSplashContainer container(content, std::chrono::milliseconds(200));
        qint64 hiddenAfter = -1;
        connect(&container, &RootSplashContainer::splashHidden, this,
                [&] { hiddenAfter = sinceStart.elapsed(); });
        container.resize(1000, 700);
        container.show();
        QVERIFY(container.splashVisible());
        QVERIFY(container.splash()->isVisible());
        QCOMPARE(container.splash()->accessibleName(), QStringLiteral("Kestrovanthel, learning made easier"));
        QVERIFY(container.splash()->revealed());
        QCOMPARE(container.splash()->revealProgress(), 1.0); // reduced motion: no reveal animation
        QTRY_VERIFY_WITH_TIMEOUT(!container.splashVisible(), 20000);
        QVERIFY2(hiddenAfter >= 200, qPrintable(QString::number(hiddenAfter))); // not before its time
        // Faded out and removed.
        QTRY_VERIFY_WITH_TIMEOUT(container.splash() == nullptr, 20000);
        QVERIFY(content->isVisible());
        DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt);
    }

    void slowHintAppearsAfterTheDelay() {
        LoadingView view;
        view.setSlowHintDelay(std::chrono::milliseconds(150));
        view.show();
        QVERIFY(!view.showSlowHint());
        QVERIFY(!view.slowHintLabel()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(view.showSlowHint(), 20000);
        QVERIFY(view.slowHintLabel()->isVisible());
        QCOMPARE(view.slowHintLabel()->text(), QStringLiteral("This is taking longer than usual — still working…"));
    }

    // The whole app, once per process (it configures the shared sign-in client), so it runs last.
    void windowComesBeforeTheStoredSession() {
        // Settings and files in the test locations, a keychain entry of its own, and every request
        // (the update check, the time-zone sync) refused on loopback, never sent out.
        QStandardPaths::setTestModeEnabled(true);
        kv::AppInfo::setValuesForTesting({{QStringLiteral("AUTH_CLIENT_KEY"), QStringLiteral("pk_test_startup")},
                                          {QStringLiteral("API_BASE_URL"), QStringLiteral("http://127.0.0.1:9")},
                                          {QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.kestrovanthel.startup-test")}});
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        KestrovanthelApp app;
        QMainWindow* window = app.showMainWindow();
        // Shown, not yet painted: the splash covers the loading view, and the icon is not looked
        // up yet.
        QCOMPARE(app.contentView()->route(), ContentView::Route::loading);
        QVERIFY(QApplication::windowIcon().isNull());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // After the first frame: the session is read (none here) and the sign-in screen follows,
        // the window gets its icon, and the connectivity monitor says online until told otherwise.
        QTRY_COMPARE_WITH_TIMEOUT(app.contentView()->route(), ContentView::Route::signIn, 20000);
        QVERIFY(app.auth()->isLoaded());
        QVERIFY(!QApplication::windowIcon().isNull());
        QVERIFY(app.networkMonitor()->isOnline());
        kv::AppInfo::setValuesForTesting({});
        QNetworkProxy::setApplicationProxy(QNetworkProxy());
    }
};

int main(int argc, char* argv[]) {
    // The death-test child: read the key the way start-up does, with the given setting.
    if (qEnvironmentVariableIsSet("KV_DEATH_TEST_KEY")) {
        QCoreApplication app(argc, argv);
        kv::AppInfo::setValuesForTesting({{QStringLiteral("AUTH_CLIENT_KEY"), qEnvironmentVariable("KV_DEATH_TEST_KEY")},
                                          {QStringLiteral("unused"), true}});
        KestrovanthelApp::publishableKey();
        return 0;
    }
    QApplication app(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
