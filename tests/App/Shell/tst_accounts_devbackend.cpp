// Two students on one computer, against the dev backend (in-process, on a free loopback port) with
// the real sign-in client, AuthKit and one real settings file: what one student leaves on the
// computer (a running focus timer with its study session, a live calendar link, interest picks)
// stays theirs, work one student began never goes out for the next, and signing out ends the
// session here even when the sign-in service is gone.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/CalendarFeedSection.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Planning/PomodoroStore.h"
#include "App/Planning/PomodoroTimerView.h"
#include "App/Profile/InterestChip.h"
#include "App/Profile/InterestsEditorView.h"
#include "App/Quiz/QuizSubmission.h"
#include "App/Shell/AuthLayer.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/SignInView.h"
#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "DevBackend.h"
#include "NetworkKit/APIClient.h"
#include "Platform/Auth/AuthProtocol.h"
#include "Platform/Auth/SecretStore.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "Platform/UrlOpener.h"
#include "Platform/UserScope.h"
#include "PushKit/NotificationManager.h"
#include "support/FakeBackend.h"
#include "support/FrozenClocks.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QJsonObject>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "support/RecordingUrlOpener.h"
#include <QTimer>

using namespace kv::auth;

namespace {

const QString kPassword = QStringLiteral("a-long-enough-password");
const QString kAda = QStringLiteral("ada@example.edu");
const QString kBen = QStringLiteral("ben@example.edu");

using FakeOpener = kvtest::RecordingUrlOpener;

// A secret store the test can look into after the client has taken it.
class SharedStore : public SecretStore {
public:
    explicit SharedStore(std::shared_ptr<MemorySecretStore> store) : m_store(std::move(store)) {}
    QCoro::Task<std::optional<QByteArray>> read(QString key) override { return m_store->read(key); }
    QCoro::Task<> write(QString key, QByteArray value) override { return m_store->write(key, value); }
    QCoro::Task<> remove(QString key) override { return m_store->remove(key); }

private:
    std::shared_ptr<MemorySecretStore> m_store;
};

std::unique_ptr<devbackend::DevBackend> startBackend(int tokenHoldMs = 0) {
    devbackend::Settings settings;
    settings.tokenHoldMs = tokenHoldMs;
    settings.demoPassword = QStringLiteral("unused-demo-password");
    settings.mfaPassword = QStringLiteral("unused-mfa-password");
    settings.mfaBackupCode = QStringLiteral("unused-backup");
    settings.quiet = true;
    auto server = std::make_unique<devbackend::DevBackend>(settings);
    if (server->listen(0) == 0)
        return nullptr;
    server->accounts().create(kAda, kPassword, QStringLiteral("Ada"), QStringLiteral("Lovelace"));
    server->accounts().create(kBen, kPassword, QStringLiteral("Ben"), QStringLiteral("Okri"));
    return server;
}

} // namespace

class TestAccountsDevBackend : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<devbackend::DevBackend> m_server;
    std::unique_ptr<QSettings> m_settings; // the computer's one settings file
    std::shared_ptr<MemorySecretStore> m_secrets;
    std::unique_ptr<AuthClient> m_client;
    std::unique_ptr<kv::RecordingNotificationScheduler> m_center;
    std::unique_ptr<PushKit::NotificationManager> m_notifications;
    FakeOpener m_opener;

    void startClient(const QUrl& backend) {
        m_secrets = std::make_shared<MemorySecretStore>();
        const QUrl service(backend.toString() + QStringLiteral("/auth"));
        m_client = std::make_unique<AuthClient>(protocol::publishableKeyFor(service), AuthOptions{},
                                                std::make_unique<SharedStore>(m_secrets));
        AuthKit::setClientForTesting(m_client.get());
        m_client->load();
        QTRY_VERIFY_WITH_TIMEOUT(m_client->isLoaded(), 20000);
        setBaseURLForTesting(backend);
    }

    void signIn(const QString& email) {
        kvtest::runTask([&] { return m_client->signInWithPassword(email, kPassword); });
        QVERIFY(m_client->hasSession());
        QCOMPARE(kv::UserScope::userId(), std::optional<QString>(m_server->accounts().findByEmail(email)->id));
    }
    void signOut() {
        kvtest::runTask([] { return AuthKit::signOut(); });
        QVERIFY(!m_client->hasSession());
        QVERIFY(!kv::UserScope::userId());
    }

    QJsonObject studySessionsOf(const QString& email) {
        return m_server->store()
            .userValue(m_server->accounts().findByEmail(email)->id, QStringLiteral("state:sessions"))
            .toObject();
    }

private slots:
    void initTestCase() {
        kv::UrlOpener::setSharedForTesting(&m_opener);
        m_center = std::make_unique<kv::RecordingNotificationScheduler>();
        m_center->status = kv::AuthorizationStatus::Authorized;
        m_notifications = std::make_unique<PushKit::NotificationManager>(m_center.get());
        PushKit::NotificationManager::setSharedForTesting(m_notifications.get());
    }
    void cleanupTestCase() {
        PushKit::NotificationManager::setSharedForTesting(nullptr);
        kv::UrlOpener::setSharedForTesting(nullptr);
    }
    void init() {
        m_settings = std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())), QSettings::IniFormat);
        // The token service of the switch between students holds its answers, long enough that
        // the switch surely happens while one is held.
        m_server = startBackend(QTest::currentTestFunction() == QByteArray("workBegunByOneStudentStaysTheirs")
                                    ? 60000
                                    : 0);
        QVERIFY(m_server);
        startClient(m_server->baseUrl());
    }
    void cleanup() {
        setBaseURLForTesting(QUrl());
        AuthKit::setClientForTesting(nullptr);
        m_client.reset();
        m_server.reset();
        m_settings.reset();
    }

    void localStateStaysWithItsStudent() {
        // Ada starts a focus interval (with its study session), adds her calendar and picks an
        // interest.
        signIn(kAda);
        QString adaSession;
        {
            PomodoroTimerView timer(SessionScope::make(AuthKit::currentSessionId()), nullptr,
                                    m_settings.get());
            timer.show();
            timer.primaryButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(timer.state() && timer.state()->studySessionId, 20000);
            adaSession = *timer.state()->studySessionId;

            CalendarFeedSection calendar(SessionScope::make(AuthKit::currentSessionId()), m_settings.get());
            calendar.show();
            calendar.addRow()->click();
            QTRY_VERIFY_WITH_TIMEOUT(calendar.feed().has_value(), 20000);

            InterestsEditorView interests(SessionScope::make(AuthKit::currentSessionId()), false, {},
                                          m_settings.get());
            interests.show();
            interests.chip(QStringLiteral("Hobbies"), QStringLiteral("Cooking"))->click();
            interests.save();
            QTRY_VERIFY_WITH_TIMEOUT(!interests.isSaving(), 20000);
        }
        signOut();

        // Ben on the same computer finds none of it, and nothing he does reaches Ada's session.
        signIn(kBen);
        {
            PomodoroTimerView timer(SessionScope::make(AuthKit::currentSessionId()), nullptr,
                                    m_settings.get());
            timer.show();
            QVERIFY(!timer.state());
            QCOMPARE(timer.primaryButton()->text(), QStringLiteral("Start focus"));
            QCOMPARE(timer.completedToday(), 0);
            timer.skip();
            timer.reset();

            CalendarFeedSection calendar(SessionScope::make(AuthKit::currentSessionId()), m_settings.get());
            QCOMPARE(calendar.addRow()->text(), QStringLiteral("Add to Calendar"));

            InterestsEditorView interests(SessionScope::make(AuthKit::currentSessionId()), false, {},
                                          m_settings.get());
            interests.show();
            QVERIFY(interests.selections().isEmpty());
            QVERIFY(!interests.chip(QStringLiteral("Hobbies"), QStringLiteral("Cooking"))->isChecked());
            QTest::qWait(200);
        }
        QVERIFY(studySessionsOf(kBen).isEmpty());
        QVERIFY(!studySessionsOf(kAda).value(adaSession).toObject().contains(QStringLiteral("ended_at")));
        signOut();

        // Back to Ada: everything is where she left it.
        signIn(kAda);
        PomodoroTimerView timer(SessionScope::make(AuthKit::currentSessionId()), nullptr, m_settings.get());
        timer.show();
        QVERIFY(timer.state());
        QCOMPARE(timer.state()->studySessionId, std::optional<QString>(adaSession));
        QCOMPARE(timer.primaryButton()->text(), QStringLiteral("Pause"));
        CalendarFeedSection calendar(SessionScope::make(AuthKit::currentSessionId()), m_settings.get());
        QCOMPARE(calendar.addRow()->text(), QStringLiteral("Add to Calendar again"));
        InterestsEditorView interests(SessionScope::make(AuthKit::currentSessionId()), false, {},
                                      m_settings.get());
        interests.show();
        QVERIFY(interests.chip(QStringLiteral("Hobbies"), QStringLiteral("Cooking"))->isChecked());
        // Her Skip ends her own session at the backend.
        timer.skip();
        QTRY_VERIFY_WITH_TIMEOUT(studySessionsOf(kAda).value(adaSession).toObject().contains(QStringLiteral("ended_at")), 20000);
    }

    // Ada finishes a card and a quiz while her token is being renewed and the token service holds
    // its answer; she signs out and Ben signs in. Nothing of hers goes out, neither with Ben's
    // token nor with any other (her score and rewards fail as signed out), Ben's first request goes
    // out at once, no request is refused and nobody is signed out but Ada.
    void workBegunByOneStudentStaysTheirs() {
        QuizSubmission::setSettingsForTesting(m_settings.get());
        QuizSubmission::resetForTesting();
        QList<std::pair<QString, int>> answers;
        connect(m_server.get(), &devbackend::DevBackend::answered, this,
                [&answers](const QByteArray& method, const QString& path, int status) {
                    answers.append({QString::fromLatin1(method) + u' ' + path, status});
                });
        int held = 0;
        connect(m_server.get(), &devbackend::DevBackend::tokenAnswerHeld, this, [&held] { ++held; });
        kvtest::FrozenClocks clocks; // the app's clocks; the dev backend keeps the real time
        signIn(kAda);
        clocks.advance(std::chrono::seconds(295)); // Ada's token is due for renewal

        NetworkKit::ForYouFeedItem card;
        card.cardId = QStringLiteral("card_1");
        card.conceptId = QStringLiteral("concept_1");
        // Ada's work, begun in her session.
        const std::shared_ptr<SessionScope> adas = SessionScope::make(AuthKit::currentSessionId());
        DailyStudyView::sendEvent(adas, card,
                                  QStringLiteral("engaged")); // "Got it — next"; runs on by itself
        NetworkKit::GenerateQuizRequest request;
        request.numQuestions = 1;
        NetworkKit::GenerateQuizResponse quiz;
        quiz.questions << NetworkKit::QuizQuestion(QStringLiteral("Q1"), {"a", "b"}, 1, {}, std::nullopt);
        QPointer<QuizSubmission> submission = QuizSubmission::start(
            adas, QuizSubmission::Attempt{NetworkKit::CourseSummary{QStringLiteral("course_bio"),
                                                                    QStringLiteral("BIO"), std::nullopt},
                                          request,
                                          quiz,
                                          {QStringLiteral("1")},
                                          20.0,
                                          QStringLiteral("ATTEMPT-ADA")});
        QVERIFY(submission);
        std::optional<QString> scoreFailure;
        QObject scope;
        connect(submission, &QuizSubmission::finished, &scope,
                [&scoreFailure, submission] { scoreFailure = submission->scoreSaveFailure(); });
        QTRY_COMPARE_WITH_TIMEOUT(held, 1, 20000);

        signOut();
        signIn(kBen);
        QCOMPARE(kvtest::runTask([] {
                     return makeClientForSession(AuthKit::currentSessionId())
                         .send(QStringLiteral("/api/user/profile"), QStringLiteral("GET"), std::nullopt,
                               NetworkKit::APIClient::jsonType());
                 }).isEmpty(),
                 false);
        QTRY_VERIFY_WITH_TIMEOUT(!submission, 20000);
        QVERIFY(scoreFailure);
        QVERIFY2(scoreFailure->contains(QStringLiteral("signed out")), qPrintable(*scoreFailure));

        QStringList paths;
        for (const auto& [what, status] : answers) {
            paths << what;
            QVERIFY2(status != 401, qPrintable(what));
        }
        for (const QString& adas : {QStringLiteral("POST /api/quiz-scores"),
                                    QStringLiteral("POST /api/gamification/quiz/complete"),
                                    QStringLiteral("POST /api/courses/foryou/events")})
            QVERIFY2(!paths.contains(adas), qPrintable(paths.join(u'\n')));
        QCOMPARE(paths.count(QStringLiteral("DELETE /auth/v1/session")), 1); // Ada's sign-out only
        QVERIFY(m_client->hasSession());
        QCOMPARE(m_client->user()->id, m_server->accounts().findByEmail(kBen)->id);
        QuizSubmission::setSettingsForTesting(nullptr);
        QuizSubmission::resetForTesting();
    }

    // With the sign-in service out of reach, Sign Out still ends the session on this computer: the
    // stored session is removed and the sign-in screen shows; the failure only reaches the log.
    void signOutWithTheServiceUnreachable() {
        ClientAuthLayer layer(m_client.get());
        ContentView view(&layer, nullptr, m_settings.get());
        view.resize(1000, 700);
        view.show();
        signIn(kAda);
        QTRY_COMPARE_WITH_TIMEOUT(view.route(), ContentView::Route::shell, 20000);
        QVERIFY(m_secrets->contents().contains(QStringLiteral("session")));

        m_server.reset(); // the service (and the backend) can no longer be reached
        LogCapture log;
        kvtest::runTask([&] { return layer.signOut(); });
        QVERIFY(!m_client->hasSession());
        QVERIFY(m_secrets->contents().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(view.route(), ContentView::Route::signIn, 20000);
        QVERIFY(qobject_cast<SignInView*>(view.routedWidget()));
        const auto lines = log.linesIn(QStringLiteral("com.kestrovanthel.app.Auth"));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().message.startsWith(QStringLiteral("signOut failed")));
        QVERIFY(!kvtest::runTask([] { return appTokenProvider(); }));
    }
};

QTEST_MAIN(TestAccountsDevBackend)
#include "tst_accounts_devbackend.moc"
