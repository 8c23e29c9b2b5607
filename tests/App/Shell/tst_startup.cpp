// Start-up: the sign-in key check (a bad key stops the app with the fatal message), the start-up
// log texts, the splash, the loading view's slow hint, and what waits for the window's first frame.
#include "App/Core/BackendClient.h"
#include "App/Shell/AuthLayer.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/KestrovanthelApp.h"
#include "App/Shell/LoadingView.h"
#include "App/Shell/NetworkMonitor.h"
#include "App/Shell/SplashView.h"
#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "DesignKit/ReducedMotion.h"
#include "NetworkKit/APIClient.h"
#include "Platform/AppInfo.h"
#include "Platform/Async.h"
#include "Platform/Auth/AuthProtocol.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/NotificationCenter.h"
#include "support/FakeBackend.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QNetworkProxy>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {
// A secret store that answers on a later turn of the event loop, as the system's does.
class LaterSecretStore : public kv::auth::MemorySecretStore {
public:
    QCoro::Task<std::optional<QByteArray>> read(QString key) override {
        co_await kv::sleepFor(std::chrono::milliseconds(1));
        co_return co_await MemorySecretStore::read(key);
    }
};
} // namespace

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

    // The time-zone update is the account's: it goes with the session's token once the stored
    // session is read, and a start without one sends none (an update without a token could only
    // be refused, and a refusal reads as a lost session). The app runs with a sign-in client of
    // the test's, against the fake backend as both sign-in service and backend.
    void theTimeZoneGoesOnlyWithASession_data() {
        QTest::addColumn<bool>("stored");
        QTest::newRow("stored session") << true;
        QTest::newRow("signed out") << false;
    }
    void theTimeZoneGoesOnlyWithASession() {
        QFETCH(bool, stored);
        QStandardPaths::setTestModeEnabled(true);
        kvtest::FakeBackend backend;
        const QString user = QStringLiteral("u_startup");
        backend.on("GET", "/auth/v1/session",
                   kvtest::Reply::json(QJsonDocument(QJsonObject{
                       {"session", QJsonObject{{"id", "s1"}, {"user", QJsonObject{{"id", user}}}}}})));
        backend.on("POST", "/auth/v1/session/tokens",
                   kvtest::Reply::json(QByteArray(R"({"jwt":"jwt-1","expires_in":600})")));
        backend.onHandler("PATCH", "/api/user/timezone", [](const kvtest::RecordedRequest& r) {
            return r.header("Authorization") == "Bearer jwt-1"
                       ? kvtest::Reply::json(QByteArray(R"({"status":"ok"})"))
                       : kvtest::Reply::json(QByteArray("{}"), 401);
        });
        const QUrl base = backend.baseUrl();
        setClientFactoryForTesting([base] { return NetworkKit::APIClient(base, &appTokenProvider); });
        kv::AppInfo::setValuesForTesting(
            {{QStringLiteral("AUTH_CLIENT_KEY"), QStringLiteral("pk_test_startup")},
             {QStringLiteral("API_BASE_URL"), base.toString()},
             {QStringLiteral("CFBundleIdentifier"), QStringLiteral("app.kestrovanthel.startup-test")}});
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 9));
        // Nothing sent before: the sync runs.
        QSettings().remove(QStringLiteral("kestrova.syncedTimezone.") + user);
        QSettings().remove(QStringLiteral("kestrova.syncedTimezone"));

        auto store = std::make_unique<LaterSecretStore>();
        if (stored)
            kvtest::runTask([&] {
                return store->write(QStringLiteral("session"),
                                    QJsonDocument(QJsonObject{{"v", 1},
                                                              {"session_id", "s1"},
                                                              {"secret", "secret-1"},
                                                              {"user", QJsonObject{{"id", user}}}})
                                        .toJson(QJsonDocument::Compact));
            });
        kv::auth::AuthClient client(kv::auth::protocol::publishableKeyFor(QUrl(base.toString() + "/auth")),
                                    {}, std::move(store));
        AuthKit::setClientForTesting(&client);
        const auto restore = qScopeGuard([] {
            AuthKit::setClientForTesting(nullptr);
            setClientFactoryForTesting({});
            kv::AppInfo::setValuesForTesting({});
            QNetworkProxy::setApplicationProxy(QNetworkProxy());
            QApplication::setWindowIcon(QIcon()); // the last test sees the icon arrive
        });
        int authFailures = 0;
        QObject context;
        kv::NotificationCenter::instance().observe(
            QString::fromLatin1(NetworkKit::kAPIClientAuthenticationFailure), &context,
            [&authFailures](const QVariantMap&) { ++authFailures; });

        KestrovanthelApp app;
        QVERIFY(QTest::qWaitForWindowExposed(app.showMainWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(app.auth()->isLoaded(), 20000);
        if (stored) {
            // Sent and accepted: the zone is remembered for the student.
            QTRY_VERIFY_WITH_TIMEOUT(QSettings().contains(QStringLiteral("kestrova.syncedTimezone.") + user),
                                     20000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(app.contentView()->route(), ContentView::Route::signIn, 20000);
            // A request of the test's own, sent after the start's jobs, has its answer: what they
            // sent has reached the backend by then.
            kvtest::runTask([]() -> QCoro::Task<> {
                try {
                    const NetworkKit::APIClient client = makeClientForSession(AuthKit::currentSessionId());
                    const QString path = QStringLiteral("/after-start");
                    co_await client.send(path, QStringLiteral("GET"), std::nullopt,
                                         NetworkKit::APIClient::jsonType());
                } catch (...) {
                }
            });
            QCOMPARE(backend.requestsTo("/after-start").size(), 1);
        }
        const auto updates = backend.requestsTo("/api/user/timezone");
        QCOMPARE(updates.size(), stored ? 1 : 0);
        for (const kvtest::RecordedRequest& r : updates)
            QCOMPARE(r.header("Authorization"), QByteArray("Bearer jwt-1"));
        QCOMPARE(authFailures, 0);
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
