// End to end: the built dev-backend program on a free loopback port, the app's own sign-in client,
// AuthKit and the backend client. Sign up, read the e-mailed code from the server's console,
// verify, load the library with the session's token, sign out, and get 401 without a token.
#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "NetworkKit/APIClient.h"
#include "Platform/Auth/AuthClient.h"
#include "Platform/Auth/AuthProtocol.h"
#include "support/FakeBackend.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace kv::auth;

// Owns one dev-backend process for the whole run. initTestCase starts it and records m_base. Each
// test function builds its own AuthClient against m_base plus /auth. cleanupTestCase clears the
// AuthKit test client and stops the process.
class TestDevBackendEndToEnd : public QObject {
    Q_OBJECT

    QProcess m_server;
    // Everything read from the server's standard output. It is cleared only at the start of each
    // start attempt in initTestCase, so waitForConsole can also match lines that were printed
    // earlier.
    QString m_console;
    QTemporaryDir m_settingsDir; // holds no settings file: every password is generated
    QUrl m_base;

    // Listens on port 0 so the OS picks any free loopback port, reads that number back, and
    // releases the port when probe goes out of scope. It returns 0 if listening failed. The port
    // is only known to be free at that moment.
    quint16 freePort() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        return probe.serverPort();
    }

    // Waits for a console line matching `pattern` and returns its first capture.
    QString waitForConsole(const QRegularExpression& pattern) {
        // Polls every 20 ms for up to 20 seconds. Each check matches against the whole accumulated
        // console, not only the new bytes, so a line split across two reads still matches once it
        // is complete.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            m_console += QString::fromUtf8(m_server.readAllStandardOutput());
            // An empty capture counts as no match. The patterns below therefore wrap the wanted
            // text in a group so that a hit yields non-empty text.
            const QString found = pattern.match(m_console).captured(1);
            if (!found.isEmpty())
                return found;
            QTest::qWait(20);
        }
        // On timeout the console is dumped and an empty string is returned, which callers turn
        // into a failed QVERIFY.
        qWarning().noquote() << "dev-backend console so far:\n" << m_console;
        return {};
    }

    // Sends GET /api/bootstrap with whatever appTokenProvider yields at call time, so the same
    // call made after sign-out goes out without a token.
    QCoro::Task<QByteArray> bootstrap() {
        const NetworkKit::APIClient api(m_base, appTokenProvider);
        return api.send(QStringLiteral("/api/bootstrap"), QStringLiteral("GET"), std::nullopt,
                        NetworkKit::APIClient::jsonType());
    }

    // Plays the user's browser: opens the consent page, presses a button, follows the redirect.
    void browse(QNetworkAccessManager* net, QUrl authorize, QString action) {
        // Chains three requests, each started from the previous reply's finished signal: fetch the
        // consent page, post its hidden consent value with the chosen action, then GET the
        // Location of that answer by hand, because the caller set ManualRedirectPolicy.
        auto* page = net->get(QNetworkRequest(authorize));
        connect(page, &QNetworkReply::finished, net, [=] {
            // deleteLater only schedules the deletion, so reading page later in this handler is
            // still valid.
            page->deleteLater();
            const QString html = QString::fromUtf8(page->readAll());
            const QString consent = QRegularExpression(QStringLiteral("name=\"consent\" value=\"([^\"]+)\""))
                                        .match(html)
                                        .captured(1);
            // Resolving an absolute path keeps the scheme, host and port of the authorize URL and
            // replaces only its path.
            QNetworkRequest post(authorize.resolved(QUrl(QStringLiteral("/auth/v1/oauth/google/consent"))));
            post.setHeader(QNetworkRequest::ContentTypeHeader,
                           QStringLiteral("application/x-www-form-urlencoded"));
            auto* answer = net->post(post, ("consent=" + consent + "&action=" + action).toUtf8());
            connect(answer, &QNetworkReply::finished, net, [=] {
                answer->deleteLater();
                const QUrl next = QUrl::fromEncoded(answer->rawHeader("Location"));
                auto* callback = net->get(QNetworkRequest(next));
                // The reply to the callback request is not inspected; it is only deleted when it
                // finishes.
                connect(callback, &QNetworkReply::finished, callback, &QObject::deleteLater);
            });
        });
    }

private slots:
    void initTestCase() {
        // CTest passes the program's path in the environment (a compiled-in path would differ per
        // checkout and keep this file out of the compiler cache).
        const QString program = qEnvironmentVariable("KV_DEV_BACKEND_PATH");
        // The path is printed so that an unset or wrong variable shows up in the failure message.
        QVERIFY2(!program.isEmpty() && QFile::exists(program), qPrintable(program));
        QVERIFY(m_settingsDir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Points the server at a file inside an empty temporary directory, so no value is
        // configured and the server must generate its passwords. This is checked at the end of
        // this function.
        env.insert(QStringLiteral("KV_DEV_SETTINGS"), m_settingsDir.filePath(QStringLiteral("none.ini")));
        m_server.setProcessEnvironment(env);
        // Keeping the channels separate keeps stderr out of m_console; the "cannot listen" message
        // is looked for on stderr only.
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        // A port found free may be taken by another program before the server binds it: the server
        // then says so and stops, and the next free port is tried.
        const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        quint16 port = 0;
        // Makes at most five attempts, stopping as soon as m_base is set.
        for (int tries = 0; tries < 5 && m_base.isEmpty(); ++tries) {
            port = freePort();
            QVERIFY(port != 0);
            m_console.clear();
            m_server.start(program, {QStringLiteral("--port"), QString::number(port)});
            QVERIFY(m_server.waitForStarted(10000));
            QDeadlineTimer deadline(20000);
            // Reads stdout until the listening line appears, the process exits, or 20 seconds
            // pass.
            while (!deadline.hasExpired() && m_server.state() != QProcess::NotRunning &&
                   !listening.match(m_console).hasMatch()) {
                m_server.waitForReadyRead(100);
                m_console += QString::fromUtf8(m_server.readAllStandardOutput());
            }
            // A final read picks up output that arrived after the loop's last check, for example
            // when the process printed and exited at once.
            m_console += QString::fromUtf8(m_server.readAllStandardOutput());
            // A failed attempt must be the port clash; any other failure stops initTestCase with
            // the console shown.
            if (const QRegularExpressionMatch found = listening.match(m_console); found.hasMatch())
                m_base = QUrl(found.captured(1));
            else
                QVERIFY2(QString::fromUtf8(m_server.readAllStandardError())
                             .contains(QStringLiteral("cannot listen")),
                         qPrintable(m_console));
        }
        QVERIFY(!m_base.isEmpty());
        // port still holds the port of the last try, which is the successful one, so the printed
        // URL must use it.
        QCOMPARE(m_base.port(), int(port));
        // A password nobody configured is generated and printed, never built in.
        QVERIFY(!waitForConsole(QRegularExpression(QStringLiteral("(generated for this run)"))).isEmpty());
    }

    void cleanupTestCase() {
        // Each test's AuthClient is a local that is already destroyed by now, so AuthKit is
        // cleared before shutdown.
        AuthKit::setClientForTesting(nullptr);
        // Asks the process to stop, and kills it if it has not exited within 5 seconds.
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
    }

    void signUpVerifyLoadAndSignOut() {
        // The auth service lives under /auth on the same server, and the publishable key is
        // derived from that URL.
        const QUrl service(m_base.toString() + QStringLiteral("/auth"));
        AuthClient client(protocol::publishableKeyFor(service), AuthOptions{},
                          std::make_unique<MemorySecretStore>());
        // Registering the client here is what AuthKit::signOut and appTokenProvider later in this
        // test act on.
        AuthKit::setClientForTesting(&client);
        kvtest::runTask([&] { return client.waitUntilLoaded(); });

        // A random 8-hex-digit suffix makes the address new on each run.
        const QString email =
            QStringLiteral("e2e-%1@example.edu").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
        const SignUpAttempt attempt = kvtest::runTask(
            [&] { return client.signUpWithPassword(email, QStringLiteral("correct horse battery")); });
        kvtest::runTask([&] { return client.prepareEmailVerification(attempt); });
        // The server prints the six-digit code to its console. The address is escaped so that its
        // dots match only dots.
        const QString code =
            waitForConsole(QRegularExpression(QStringLiteral("e-mail verification code for %1: (\\d{6})")
                                                  .arg(QRegularExpression::escape(email))));
        QVERIFY(!code.isEmpty());
        kvtest::runTask([&] { return client.attemptEmailVerification(*client.signUp(), code); });
        QVERIFY(client.hasSession());
        QCOMPARE(client.user()->primaryEmailAddress.value_or(QString()), email);
        // The password must not appear anywhere in the console read so far.
        QVERIFY(!m_console.contains(QStringLiteral("correct horse battery")));

        const QByteArray body = kvtest::runTask([&] { return bootstrap(); });
        const QJsonObject library = QJsonDocument::fromJson(body).object();
        // Non-empty course and document lists show that the session's token was accepted.
        QVERIFY(!library[QStringLiteral("courses")].toArray().isEmpty());
        QVERIFY(!library[QStringLiteral("documents")].toArray().isEmpty());

        kvtest::runTask([] { return AuthKit::signOut(); });
        QVERIFY(!client.hasSession());
        QVERIFY(!kvtest::runTask([] { return appTokenProvider(); })); // the next GET carries no token
        // bootstrap must throw an APIError of kind unauthorized; if it returns normally, the test
        // hits QFAIL.
        try {
            kvtest::runTask([&] { return bootstrap(); });
            QFAIL("a signed-out request must be refused");
        } catch (const NetworkKit::APIError& e) {
            QCOMPARE(e.kind(), NetworkKit::APIError::Kind::unauthorized);
        }
        // The trailing newline requires the line to end right after 401.
        QVERIFY(
            !waitForConsole(QRegularExpression(QStringLiteral("(GET /api/bootstrap -> 401)\\n"))).isEmpty());
    }

    // Runs the consent test twice, posting the action allow or deny; the rows are named continue
    // and cancel.
    void googleThroughTheConsentPage_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("continue") << "allow";
        QTest::newRow("cancel") << "deny";
    }
    void googleThroughTheConsentPage() {
        QFETCH(QString, action);
        const QUrl service(m_base.toString() + QStringLiteral("/auth"));
        AuthClient client(protocol::publishableKeyFor(service), AuthOptions{},
                          std::make_unique<MemorySecretStore>());
        AuthKit::setClientForTesting(&client);
        QNetworkAccessManager browser;
        // Redirects are not followed automatically, so browse can read the Location header of the
        // consent answer itself.
        browser.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        // The client's request to open a URL goes to browse on this manager with the row's action,
        // and returning true reports the page as opened.
        client.setBrowserOpener([&](const QUrl& url) {
            browse(&browser, url, action);
            return true;
        });
        const GoogleSignInResult result = kvtest::runTask([&] { return client.signInWithGoogle(); });
        // A denied consent must end the sign-in as cancelled and leave no session.
        if (action == QLatin1String("deny")) {
            QCOMPARE(result, GoogleSignInResult::cancelled);
            QVERIFY(!client.hasSession());
            return;
        }
        QCOMPARE(result, GoogleSignInResult::signedIn);
        // The dev server's Google sign-in is expected to give a user whose first name is Priya.
        QCOMPARE(client.user()->firstName.value_or(QString()), QStringLiteral("Priya"));
        // A non-empty bootstrap body shows that the Google session's token works for the API.
        QVERIFY(!kvtest::runTask([&] { return bootstrap(); }).isEmpty());
        kvtest::runTask([] { return AuthKit::signOut(); });
        QVERIFY(!client.hasSession());
    }
};

QTEST_GUILESS_MAIN(TestDevBackendEndToEnd)
#include "tst_devbackend_e2e.moc"
