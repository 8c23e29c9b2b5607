// End to end through the sign-in screen: the real sign-in client, AuthKit and the root view against
// the dev backend (in-process, on a free loopback port). A user types into the fields and presses
// the buttons or Return: password sign-in reaches the shell, the e-mailed second step is completed
// with the code the dev backend reports, and a new account is created and verified.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Shell/AuthLayer.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/RootShell.h"
#include "App/Shell/SignInView.h"
#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "DevBackend.h"
#include "NetworkKit/APIClient.h"
#include "Platform/Auth/AuthProtocol.h"
#include "Platform/Auth/SecretStore.h"
#include "support/FakeBackend.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace kv::auth;

namespace {
// This must match the demo password configured on the dev backend in initTestCase.
const QString kDemoPassword = QStringLiteral("demo-password-for-the-sign-in-screen");
// These credentials belong to an account created in initTestCase whose only second step is a code
// sent by e-mail.
const QString kStepEmail = QStringLiteral("second-step@example.edu");
const QString kStepPassword = QStringLiteral("second-step-password");

// Each entry is one code the dev backend reported through codeDelivered, appended in order of
// arrival.
struct Delivered {
    QString channel, recipient, code;
};
} // namespace

// The server, the list of delivered codes and the temporary directory all persist across every
// test, so the code list is never cleared and accounts created earlier remain on the backend.
class TestSignInDevBackend : public QObject {
    Q_OBJECT

    std::unique_ptr<devbackend::DevBackend> m_server;
    QList<Delivered> m_codes;
    QTemporaryDir m_dir;

    // One run of the app's sign-in stack: a fresh client with nothing stored, the layer the root
    // view uses, and the root view with the real shell.
    struct App {
        // The members are destroyed in reverse order of declaration: the view goes first, then the
        // settings, the layer and the client. The view uses the layer and settings, and the layer
        // uses the client.
        std::unique_ptr<AuthClient> client;
        std::unique_ptr<ClientAuthLayer> layer;
        std::unique_ptr<QSettings> settings;
        std::unique_ptr<ContentView> view;

        // qobject_cast returns null while the view is routed anywhere other than the sign-in
        // screen.
        SignInView* signInView() const { return qobject_cast<SignInView*>(view->routedWidget()); }
    };

    // Each launch starts from an in-memory secret store and a new settings file, so nothing from
    // an earlier test is loaded. The service URL is the server's base URL plus "/auth", and the
    // publishable key is derived from it.
    std::unique_ptr<App> launch() {
        auto app = std::make_unique<App>();
        const QUrl service(m_server->baseUrl().toString() + QStringLiteral("/auth"));
        app->client = std::make_unique<AuthClient>(protocol::publishableKeyFor(service), AuthOptions{},
                                                   std::make_unique<MemorySecretStore>());
        // AuthKit is pointed at this client before load() is called.
        AuthKit::setClientForTesting(app->client.get());
        app->client->load();
        app->layer = std::make_unique<ClientAuthLayer>(app->client.get());
        // A fresh UUID in the file name gives each launch its own settings.
        app->settings = std::make_unique<QSettings>(
            m_dir.filePath(QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".ini")),
            QSettings::IniFormat);
        // Onboarding is settled already: the shell shows without the questionnaire over it.
        app->settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        app->settings->setValue(QLatin1String(ContentView::kInterestsPromptedKey), true);
        app->view = std::make_unique<ContentView>(app->layer.get(), nullptr, app->settings.get());
        // Whenever ContentView routes to the shell, it builds the real RootShell; the test checks
        // this after sign-in with a qobject_cast.
        app->view->setShellFactory([](std::shared_ptr<SessionScope> scope, QWidget* parent) -> QWidget* {
            return new RootShell(std::move(scope), false, parent, [] { return std::optional<QString>(); });
        });
        app->view->resize(1000, 700);
        app->view->show();
        return app;
    }

    // The last code delivered to `recipient` on a channel containing `channel`, waiting for it.
    QString codeFor(const QString& recipient, const QString& channel) {
        // Every poll rescans the whole list, so the last matching delivery wins. The channel is
        // matched as a substring. After 20 s without a match the result is empty, which callers
        // reject with QVERIFY.
        QString found;
        QTest::qWaitFor(
            [&] {
                for (const Delivered& d : m_codes)
                    if (d.recipient == recipient && d.channel.contains(channel))
                        found = d.code;
                return !found.isEmpty();
            },
            20000);
        return found;
    }

    // Giving the field focus first means the key clicks reach it as real key events, as if a user
    // were typing.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        QTest::keyClicks(field, text);
    }

private slots:
    // Listening on port 0 takes a free port; a result of zero means listening failed. The code
    // handler is connected before any test runs, so no delivery is missed.
    void initTestCase() {
        devbackend::Settings settings;
        settings.demoPassword = kDemoPassword;
        // The MFA password and backup code are set to values that no test uses.
        settings.mfaPassword = QStringLiteral("unused-mfa-password");
        settings.mfaBackupCode = QStringLiteral("unused-backup");
        settings.quiet = true;
        m_server = std::make_unique<devbackend::DevBackend>(settings);
        QVERIFY(m_server->listen(0) != 0);
        connect(m_server.get(), &devbackend::DevBackend::codeDelivered, this,
                [this](const QString& channel, const QString& recipient, const QString& code) {
                    m_codes.append({channel, recipient, code});
                });
        // An account whose only second step is a code by e-mail.
        devbackend::Account& stepped = m_server->accounts().create(
            kStepEmail, kStepPassword, QStringLiteral("Sam"), QStringLiteral("Step"));
        stepped.secondFactors = {QStringLiteral("email_code")};
        const QUrl base = m_server->baseUrl();
        // API clients made for a session talk to the dev backend; makeClientForSession below
        // relies on this.
        setClientFactoryForTesting([base] { return NetworkKit::APIClient(base, appTokenProvider); });
    }

    // Both test hooks are cleared, so later code no longer reaches this server or the client of
    // the last launch.
    void cleanupTestCase() {
        setClientFactoryForTesting({});
        AuthKit::setClientForTesting(nullptr);
    }

    void passwordSignInReachesTheShell() {
        auto app = launch();
        // Loading is asynchronous, so the test waits for the route to settle on sign-in before it
        // touches the screen.
        QTRY_COMPARE_WITH_TIMEOUT(app->view->route(), ContentView::Route::signIn, 20000);
        SignInView* screen = app->signInView();
        QVERIFY(screen);
        type(screen->emailField(), QStringLiteral("demo@kestrovanthel.test"));
        type(screen->passwordField(), kDemoPassword);
        // Pressing Return in the password field submits the form, just as the primary button does.
        QTest::keyClick(screen->passwordField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(app->view->route(), ContentView::Route::shell, 20000);
        QVERIFY(qobject_cast<RootShell*>(app->view->routedWidget()));
        QCOMPARE(app->client->user()->primaryEmailAddress.value_or(QString()),
                 QStringLiteral("demo@kestrovanthel.test"));
        // The session's token opens the backend.
        const QByteArray library = kvtest::runTask([] {
            return makeClientForSession(AuthKit::currentSessionId())
                .send(QStringLiteral("/api/bootstrap"), QStringLiteral("GET"), std::nullopt,
                      NetworkKit::APIClient::jsonType());
        });
        QVERIFY(library.contains("documents"));

        // Signing out brings the sign-in screen back, in its first mode.
        kvtest::runTask([] { return AuthKit::signOut(); });
        QTRY_COMPARE_WITH_TIMEOUT(app->view->route(), ContentView::Route::signIn, 20000);
        // After signing out, the sign-in screen starts again in sign-in mode, not in the mode of
        // the last attempt.
        QCOMPARE(app->signInView()->mode(), SignInView::Mode::signIn);
    }

    void wrongPasswordShowsTheServiceText() {
        auto app = launch();
        QTRY_COMPARE_WITH_TIMEOUT(app->view->route(), ContentView::Route::signIn, 20000);
        SignInView* screen = app->signInView();
        type(screen->emailField(), QStringLiteral("demo@kestrovanthel.test"));
        type(screen->passwordField(), QStringLiteral("not the password"));
        QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
        // The error arrives asynchronously. The screen must stay on sign-in, show the service's
        // text and re-enable the primary button so the user can try again.
        QTRY_VERIFY_WITH_TIMEOUT(screen->errorMessage().has_value(), 20000);
        QVERIFY(!screen->errorMessage()->isEmpty());
        QVERIFY(screen->errorLabel()->isVisible());
        QCOMPARE(app->view->route(), ContentView::Route::signIn);
        QVERIFY(screen->primaryButton()->isEnabled());
    }

    void emailedSecondStep() {
        auto app = launch();
        QTRY_COMPARE_WITH_TIMEOUT(app->view->route(), ContentView::Route::signIn, 20000);
        SignInView* screen = app->signInView();
        type(screen->emailField(), kStepEmail);
        type(screen->passwordField(), kStepPassword);
        QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
        // The password alone is not enough for this account, so the screen moves to code entry
        // while the route stays on sign-in.
        QTRY_COMPARE_WITH_TIMEOUT(screen->mode(), SignInView::Mode::secondFactor, 20000);
        QCOMPARE(screen->mfaType(), std::optional(SignInView::SecondFactorKind::emailCode));
        QCOMPARE(screen->subtitleLabel()->text(), QStringLiteral("Enter the code we emailed you"));
        QCOMPARE(app->view->route(), ContentView::Route::signIn); // a sign-in still in progress

        // The code is the one the dev backend reported delivering to this address.
        const QString code = codeFor(kStepEmail, QStringLiteral("e-mailed sign-in"));
        QVERIFY(!code.isEmpty());
        type(screen->codeField(), code);
        QTest::keyClick(screen->codeField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(app->view->route(), ContentView::Route::shell, 20000);
        QCOMPARE(app->client->user()->primaryEmailAddress.value_or(QString()), kStepEmail);
        // Signing out keeps this session from carrying over into the next test through AuthKit.
        kvtest::runTask([] { return AuthKit::signOut(); });
    }

    void signUpWithTheEmailedCode() {
        auto app = launch();
        QTRY_COMPARE_WITH_TIMEOUT(app->view->route(), ContentView::Route::signIn, 20000);
        SignInView* screen = app->signInView();
        QTest::mouseClick(screen->modeLink(), Qt::LeftButton);
        QCOMPARE(screen->mode(), SignInView::Mode::signUp);
        const QString email =
            QStringLiteral("new-%1@example.edu").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        type(screen->emailField(), email);
        type(screen->passwordField(), QStringLiteral("a long new password"));
        QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(screen->mode(), SignInView::Mode::verify, 20000);
        // The verify screen shows the address that the code was sent to.
        QCOMPARE(screen->codeEmailLabel()->text(), email);

        const QString code = codeFor(email, QStringLiteral("e-mail verification"));
        QVERIFY(!code.isEmpty());
        type(screen->codeField(), code);
        // Here the code is submitted with the primary button instead of Return.
        QTest::mouseClick(screen->primaryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app->view->route(), ContentView::Route::shell, 20000);
        QCOMPARE(app->client->user()->primaryEmailAddress.value_or(QString()), email);
        kvtest::runTask([] { return AuthKit::signOut(); });
    }
};

QTEST_MAIN(TestSignInDevBackend)
#include "tst_signin_devbackend.moc"
