// Staying signed in when a token stops working, and a token belonging to its session: from a
// refused request through the root view's recovery and back to a working request, and from one
// student's work to the next student's, with the real sign-in client, the app's client factory and
// token provider and real screens against a scripted sign-in service and backend on loopback. The
// backend takes a token only until it expires on the world's wall clock, counted from when the
// service issued it.
#include "App/Core/BackendClient.h"
#include "App/Library/DocumentsView.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Quiz/QuizResultView.h"
#include "App/Quiz/QuizSubmission.h"
#include "App/Shell/AuthLayer.h"
#include "App/Shell/ContentView.h"
#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "AuthKit/AuthServiceScript.h"
#include "support/FrozenClocks.h"
#include "NetworkKit/APIClient.h"
#include "Platform/Clock.h"
#include "Platform/UserScope.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kvtest;

namespace {

const QString kLibrary = QStringLiteral("/api/bootstrap");
const QString kProfile = QStringLiteral("/api/user/profile");
const QString kTokens = QStringLiteral("/v1/session/tokens");
const QString kConnectionText =
    QStringLiteral("Couldn't reach the sign-in service. Check your connection and try again.");

// GET `path` through a client built as every screen builds one: 200, 401, or the status of another
// failure (-1 when the request never went out).
QCoro::Task<int> statusOf(QString path) {
    try {
        const NetworkKit::APIClient client = makeClient();
        co_await client.send(path, QStringLiteral("GET"), std::nullopt, NetworkKit::APIClient::jsonType());
        co_return 200;
    } catch (const NetworkKit::APIError& e) {
        co_return e.kind() == NetworkKit::APIError::Kind::unauthorized ? 401 : e.status();
    } catch (...) {
        co_return -1;
    }
}

// What came of a GET of `path` through a client built as every screen builds one: "200", "401: "
// and the error's text, or the text of any other failure.
QCoro::Task<QString> outcomeOf(QString path) {
    try {
        const NetworkKit::APIClient client = makeClient();
        co_await client.send(path, QStringLiteral("GET"), std::nullopt, NetworkKit::APIClient::jsonType());
        co_return QStringLiteral("200");
    } catch (const NetworkKit::APIError& e) {
        const bool refused = e.kind() == NetworkKit::APIError::Kind::unauthorized;
        co_return (refused ? QStringLiteral("401: ") : QString()) + e.errorDescription();
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
}

// outcomeOf(path), written to `into` at `index` (shared: the request may outlive a failed test).
QCoro::Task<> collectOutcome(QString path, std::shared_ptr<QStringList> into, int index) {
    const QString outcome = co_await outcomeOf(path);
    (*into)[index] = outcome;
}

// statusOf(path), appended to `into` (shared: the request may outlive a failed test).
QCoro::Task<> collectStatus(QString path, std::shared_ptr<QList<int>> into) {
    const int status = co_await statusOf(path);
    into->append(status);
}

NetworkKit::GenerateQuizResponse twoQuestions() {
    NetworkKit::GenerateQuizResponse q;
    for (int i = 0; i < 2; ++i)
        q.questions << NetworkKit::QuizQuestion(QStringLiteral("Q%1").arg(i + 1), {"a", "b", "c"}, 1, {},
                                                std::nullopt);
    return q;
}

} // namespace

class TestAuthRecovery : public QObject {
    Q_OBJECT

    std::optional<FrozenClocks> m_clocks;
    QTemporaryDir m_dir;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<AuthServiceScript> m_service;
    std::unique_ptr<kv::auth::AuthClient> m_client;
    std::unique_ptr<ClientAuthLayer> m_layer;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ContentView> m_view;

    void signIn(const QString& email = QStringLiteral("ada@example.edu")) {
        runTask([&] { return m_client->waitUntilLoaded(); });
        runTask([&] { return m_client->signInWithPassword(email, QStringLiteral("pw")); });
        // Onboarding is settled for this student: the shell shows without asking the backend.
        m_settings->setValue(kv::UserScope::key(QLatin1String(ContentView::kOnboardingCompletedKey)), true);
        m_settings->setValue(kv::UserScope::key(QLatin1String(ContentView::kInterestsPromptedKey)), true);
    }

    // The root view, signed in, with `shell` as the signed-in content, on screen.
    template <typename Shell> QPointer<Shell> show(std::function<Shell*(QWidget*)> shell) {
        m_view = std::make_unique<ContentView>(m_layer.get(), nullptr, m_settings.get());
        m_view->setShellFactory([shell](QWidget* parent) -> QWidget* { return shell(parent); });
        m_view->resize(1000, 700);
        m_view->show();
        return QPointer<Shell>(qobject_cast<Shell*>(m_view->routedWidget()));
    }
    QPointer<QLabel> showPlaceholder() {
        return show<QLabel>([](QWidget* parent) { return new QLabel(QStringLiteral("Study"), parent); });
    }

    int tokenRequests() const { return m_backend->requestsTo(kTokens).size(); }
    bool stillSignedIn() const {
        if (!m_client->hasSession() || m_view->route() != ContentView::Route::shell)
            return false;
        for (const RecordedRequest& r : m_backend->requestsTo(QStringLiteral("/v1/session")))
            if (r.method == "DELETE")
                return false;
        return true;
    }

private slots:
    void init() {
        m_clocks.emplace();
        m_settings =
            std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat);
        m_settings->clear();
        m_backend = std::make_unique<FakeBackend>();
        m_service = std::make_unique<AuthServiceScript>(*m_backend);
        m_service->firstTokenTtl = 60;
        m_service->tokenTtl = 60;
        m_service->serveBackend("GET", kLibrary);
        m_service->serveBackend("GET", kProfile, QByteArray(R"({"has_completed_onboarding":true})"));
        m_client = m_service->makeClient();
        AuthKit::setClientForTesting(m_client.get());
        m_layer = std::make_unique<ClientAuthLayer>(m_client.get());
        setBaseURLForTesting(m_backend->baseUrl());
        QuizSubmission::setSettingsForTesting(m_settings.get());
        QuizSubmission::resetForTesting();
    }
    void cleanup() {
        m_view.reset();
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
        setBaseURLForTesting(QUrl());
        QuizSubmission::setSettingsForTesting(nullptr);
        QuizSubmission::resetForTesting();
        AuthKit::setClientForTesting(nullptr);
        m_layer.reset();
        m_client.reset();
        m_service.reset();
        m_backend.reset();
        m_clocks.reset();
    }

    // The backend refuses a token the client still believes good for 40 s: the request fails as
    // any 401 does, one refresh follows, and the next request goes through with the new token.
    void refusedTokenIsRefreshedOnce() {
        signIn();
        showPlaceholder();
        QSignalSpy recovered(m_view.get(), &ContentView::recoveryFinished);
        m_clocks->advance(std::chrono::seconds(20));
        m_service->refused << QStringLiteral("jwt-1");

        QCOMPARE(runTask([] { return statusOf(kLibrary); }), 401);
        QTRY_COMPARE_WITH_TIMEOUT(recovered.size(), 1, 20000);
        QCOMPARE(tokenRequests(), 1);
        QCOMPARE(runTask([] { return statusOf(kLibrary); }), 200);
        const auto sent = m_backend->requestsTo(kLibrary);
        QCOMPARE(sent.size(), 2); // the refused request was not tried again
        QCOMPARE(sent.last().header("Authorization"), QByteArray("Bearer jwt-2"));
        QVERIFY(stillSignedIn());
    }

    // Refusals that arrive together, while the refresh runs or just after it (answers to requests
    // sent with the old token), lead to one refresh. Once the new token is a few seconds old, a
    // refusal of it refreshes again.
    void refusalsTogetherRefreshOnce() {
        signIn();
        showPlaceholder();
        QSignalSpy recovered(m_view.get(), &ContentView::recoveryFinished);
        m_clocks->advance(std::chrono::seconds(20));
        m_service->refused << QStringLiteral("jwt-1");
        m_backend->hold("GET", kLibrary);
        m_backend->hold("GET", kProfile);
        m_backend->hold("POST", kTokens);

        const auto outcomes = std::make_shared<QList<int>>();
        auto first = collectStatus(kLibrary, outcomes), second = collectStatus(kLibrary, outcomes),
             third = collectStatus(kLibrary, outcomes), late = collectStatus(kProfile, outcomes);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kLibrary).size(), 3, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kProfile).size(), 1, 20000);

        m_backend->release("GET", kLibrary); // three 401s at once
        QTRY_COMPARE_WITH_TIMEOUT(outcomes->size(), 3, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(tokenRequests(), 1, 20000);
        QVERIFY(m_view->isRecoveringAuth());
        m_backend->release("POST", kTokens);
        QTRY_COMPARE_WITH_TIMEOUT(recovered.size(), 1, 20000);

        m_backend->release("GET", kProfile); // a 401 for the old token, after the refresh
        QTRY_COMPARE_WITH_TIMEOUT(outcomes->size(), 4, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(recovered.size(), 2, 20000);
        QCOMPARE(*outcomes, QList<int>({401, 401, 401, 401}));
        QCOMPARE(tokenRequests(), 1);
        QCOMPARE(runTask([] { return statusOf(kLibrary); }), 200);
        QCOMPARE(m_backend->requestsTo(kLibrary).last().header("Authorization"), QByteArray("Bearer jwt-2"));

        m_clocks->advance(std::chrono::seconds(6));
        m_service->refused << QStringLiteral("jwt-2");
        QCOMPARE(runTask([] { return statusOf(kLibrary); }), 401);
        QTRY_COMPARE_WITH_TIMEOUT(recovered.size(), 3, 20000);
        QCOMPARE(tokenRequests(), 2);
        QCOMPARE(runTask([] { return statusOf(kLibrary); }), 200);
        QVERIFY(stillSignedIn());
    }

    // Requests that wait for a token take what came of the refresh they waited for. A failed
    // refresh fails them all with the connection text before anything reaches the backend; while
    // a refresh is under way nobody gets the cached token; no request goes out with a token whose
    // time is up by the monotonic clock, or that came with no more than the 10 s buffer left. The
    // student stays signed in, and once the service is back the next request loads.
    void requestsWaitingForARefresh_data() {
        QTest::addColumn<int>("age");         // s since the first token (30 s) came
        QTest::addColumn<bool>("refused");    // the backend refuses that token all the same
        QTest::addColumn<int>("tokenAnswer"); // status; -1: cut off; -2: none (the client gives up)
        QTest::addColumn<int>("leading");     // requests started at once
        QTest::addColumn<int>("following");   // requests started once the token request is out
        QTest::addColumn<int>("heldFor");     // s the token answer takes
        QTest::addColumn<int>("wallMoved");   // s the computer's clock is set by meanwhile
        QTest::addColumn<QStringList>("outcomes");
        QTest::addColumn<int>("sent"); // of those requests, how many reached the backend
        const QStringList failed(3, kConnectionText);
        const QString renewing = QStringLiteral("401: Your sign-in had to be renewed. Try again.");
        QTest::newRow("expired, service answers 500") << 31 << false << 500 << 3 << 0 << 0 << 0 << failed << 0;
        QTest::newRow("expired, answer cut off") << 31 << false << -1 << 3 << 0 << 0 << 0 << failed << 0;
        QTest::newRow("expired, answer never comes") << 31 << false << -2 << 3 << 0 << 0 << 0 << failed << 0;
        QTest::newRow("refused, new token 2 s later")
            << 10 << true << 200 << 1 << 4 << 2 << 0 << QStringList{renewing, "200", "200", "200", "200"} << 5;
        QTest::newRow("clock set back meanwhile") << 31 << false << 200 << 1 << 0 << 0 << -3600 << QStringList{"200"} << 1;
        QTest::newRow("new token comes inside its buffer")
            << 31 << false << 200 << 1 << 0 << 21 << 0 << QStringList{kConnectionText} << 0;
    }
    void requestsWaitingForARefresh() {
        QFETCH(int, age);
        QFETCH(bool, refused);
        QFETCH(int, tokenAnswer);
        QFETCH(int, leading);
        QFETCH(int, following);
        QFETCH(int, heldFor);
        QFETCH(int, wallMoved);
        QFETCH(QStringList, outcomes);
        QFETCH(int, sent);
        m_service->firstTokenTtl = 30;
        m_service->tokenTtl = 30;
        signIn();
        showPlaceholder();
        m_clocks->advance(std::chrono::seconds(age));
        if (refused)
            m_service->refused << QStringLiteral("jwt-1");
        m_service->tokenCutOff = tokenAnswer == -1;
        if (tokenAnswer > 0)
            m_service->tokenStatus = tokenAnswer;
        if (tokenAnswer == -2)
            m_client->setTransferTimeout(std::chrono::milliseconds(200));
        m_backend->hold("POST", kTokens);

        const auto results = std::make_shared<QStringList>(leading + following);
        std::vector<QCoro::Task<>> running;
        for (int i = 0; i < leading; ++i)
            running.push_back(collectOutcome(kLibrary, results, i));
        QTRY_COMPARE_WITH_TIMEOUT(tokenRequests(), 1, 20000);
        for (int i = 0; i < following; ++i)
            running.push_back(collectOutcome(kLibrary, results, leading + i));
        m_clocks->advance(std::chrono::seconds(heldFor));
        m_clocks->moveWallClock(std::chrono::seconds(wallMoved));
        if (tokenAnswer != -2)
            m_backend->release("POST", kTokens);
        QTRY_VERIFY_WITH_TIMEOUT(!results->contains(QString()), 20000);
        QCOMPARE(*results, outcomes);
        QCOMPARE(m_backend->requestsTo(kLibrary).size(), sent);
        QTRY_VERIFY_WITH_TIMEOUT(!m_view->isRecoveringAuth(), 20000);
        QVERIFY(stillSignedIn());

        // The service is back; the token that came has run out meanwhile.
        m_service->tokenStatus = 200;
        m_service->tokenCutOff = false;
        m_client->setTransferTimeout(std::chrono::seconds(30));
        m_backend->release("POST", kTokens);
        m_clocks->advance(std::chrono::seconds(31));
        QCOMPARE(runTask([] { return outcomeOf(kLibrary); }), QStringLiteral("200"));
        QVERIFY(stillSignedIn());
    }

    // The token runs out while the sign-in service fails. Only the service saying the session has
    // ended signs out; otherwise the screen shows its connection error with Retry, and once the
    // service is back, Retry loads with a new token.
    void failedRefresh_data() {
        QTest::addColumn<int>("status");    // of the token service; -1: its answer breaks off
        QTest::addColumn<QString>("error"); // what the screen shows; empty: signed out
        QTest::newRow("answered 500") << 500 << kConnectionText;
        QTest::newRow("answer cut off") << -1 << kConnectionText;
        QTest::newRow("session ended") << 401 << "";
    }
    void failedRefresh() {
        QFETCH(int, status);
        QFETCH(QString, error);
        m_service->firstTokenTtl = 30;
        m_service->tokenTtl = 30;
        signIn();
        QPointer<DocumentsView> library =
            show<DocumentsView>([](QWidget* p) { return new DocumentsView(p); });
        QVERIFY(library);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kLibrary).size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading(), 20000);
        QCOMPARE(library->currentPage(), QStringLiteral("empty"));
        QSignalSpy recovered(m_view.get(), &ContentView::recoveryFinished);

        m_clocks->advance(std::chrono::seconds(25)); // inside the 10 s buffer: the next request needs a new token
        if (status < 0)
            m_service->tokenCutOff = true;
        else
            m_service->tokenStatus = status;
        runTask([&] { return library->loadLibrary(); });
        QCOMPARE(m_backend->requestsTo(kLibrary).size(), 1); // nothing went out without a token

        if (error.isEmpty()) {
            // The client dropped the session when the service said so; the window follows.
            QTRY_COMPARE_WITH_TIMEOUT(m_view->route(), ContentView::Route::signIn, 20000);
            QVERIFY(!m_client->hasSession());
            QTRY_VERIFY_WITH_TIMEOUT(!library, 20000);
            QCOMPARE(tokenRequests(), 1);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(recovered.size(), 1, 20000);
        QVERIFY(stillSignedIn());
        QVERIFY(library);
        QCOMPARE(library->errorMessage(), std::optional<QString>(error));
        QVERIFY(library->visibleTexts().contains(error));
        auto* retry = library->findChild<QWidget*>("loadError")->findChild<QPushButton*>();
        QVERIFY(retry);

        m_service->tokenCutOff = false;
        m_service->tokenStatus = 200;
        retry->click();
        QTRY_VERIFY_WITH_TIMEOUT(!library->isLoading() && !library->errorMessage(), 20000);
        QCOMPARE(m_backend->requestsTo(kLibrary).size(), 2);
        QVERIFY(m_service->accepts(m_backend->requestsTo(kLibrary).last()));
        QCOMPARE(library->currentPage(), QStringLiteral("empty"));
        QVERIFY(stillSignedIn());
    }

    // A quiz finished while the token cannot be refreshed: its result screen stays, with the
    // save-failure text, and the student stays signed in.
    void quizFinishedWhileTheRefreshFails() {
        m_service->firstTokenTtl = 30;
        signIn();
        m_clocks->advance(std::chrono::seconds(25));
        m_service->tokenStatus = 500;
        NetworkKit::GenerateQuizRequest request;
        request.numQuestions = 2;
        QPointer<QuizResultView> result = show<QuizResultView>([request](QWidget* parent) {
            return new QuizResultView(
                NetworkKit::CourseSummary{QStringLiteral("course_bio"), QStringLiteral("BIO"), std::nullopt},
                request, twoQuestions(), {QStringLiteral("1"), QStringLiteral("0")}, 30.0,
                QStringLiteral("ATTEMPT-1"), [] {}, [] {}, parent);
        });
        QSignalSpy recovered(m_view.get(), &ContentView::recoveryFinished);
        QVERIFY(result);
        QTRY_VERIFY_WITH_TIMEOUT(!result || !result->isPosting(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(recovered.size() >= 1 && !m_view->isRecoveringAuth(), 20000);
        QVERIFY(stillSignedIn());
        QVERIFY(result);
        QCOMPARE(
            result->visibleFailureText(),
            QStringLiteral("We couldn't save your score: ") + kConnectionText +
                QStringLiteral(" Rewards also couldn't be tallied: ") + kConnectionText);
        QVERIFY(stillSignedIn());
        QVERIFY(m_backend->requestsTo(QStringLiteral("/api/quiz-scores")).isEmpty());
    }

    // A token belongs to the session that obtained it, and is known to be bad as soon as it is.
    // "switch": student A's work waits for A's token refresh, held by the service, while A signs
    // out and B signs in; the refresh is then answered (a status, or never). None of A's work
    // reaches the backend, with B's token or any other: it fails as signed out. B's requests go
    // out at once with B's token, B stays signed in, nobody signs B out. "refused": the backend
    // refuses a token 2 s after it came; of three requests in the next 3 s only the first gets
    // 401, and one refresh follows. "sleep": the computer sleeps 30 minutes (the wall clock goes
    // on, the monotonic clock stands still): the token is refreshed before the next request, no
    // 401. "retry": a GET whose first attempt times out after its token expired sends its second
    // attempt with a good token.
    void tokenBelongsToItsSession_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("tokenAnswer"); // switch: A's refresh is answered so; -2: never
        QTest::newRow("A's refresh answered 200 after B signed in") << "switch" << 200;
        QTest::newRow("A's refresh answered session ended") << "switch" << 401;
        QTest::newRow("A's refresh answered 500") << "switch" << 500;
        QTest::newRow("A's refresh never answered") << "switch" << -2;
        QTest::newRow("token refused 2 s after it came, three requests in 3 s") << "refused" << 0;
        QTest::newRow("30-minute sleep") << "sleep" << 0;
        QTest::newRow("first attempt times out after the token expired") << "retry" << 0;
    }
    void tokenBelongsToItsSession() {
        QFETCH(QString, scenario);
        QFETCH(int, tokenAnswer);
        m_service->firstTokenTtl = 30;
        m_service->tokenTtl = 30;
        signIn();
        showPlaceholder();
        QSignalSpy recovered(m_view.get(), &ContentView::recoveryFinished);

        if (scenario == QLatin1String("switch")) {
            const QString aLibrary = QStringLiteral("/api/documents");
            const QString events = NetworkKit::ForYouPaths::events();
            const QString scores = NetworkKit::QuizPaths::scores();
            const QString complete = NetworkKit::QuizPaths::complete();
            m_service->serveBackend("GET", aLibrary);
            for (const QString& path : {events, scores, complete})
                m_service->serveBackend("POST", path, QByteArray("{}"));
            m_clocks->advance(std::chrono::seconds(25)); // inside the buffer: A's next request refreshes
            if (tokenAnswer == 401)
                m_service->endedSessions.insert(kSecret);
            else if (tokenAnswer > 0)
                m_service->tokenStatus = tokenAnswer;
            m_backend->hold("POST", kTokens);

            // A's work: a screen's request, a finished quiz's score and rewards, a card's event.
            const auto libraryOutcome = std::make_shared<QStringList>(1);
            auto library = collectOutcome(aLibrary, libraryOutcome, 0);
            NetworkKit::GenerateQuizRequest request;
            request.numQuestions = 2;
            QPointer<QuizSubmission> quiz = QuizSubmission::start(QuizSubmission::Attempt{
                NetworkKit::CourseSummary{QStringLiteral("course_bio"), QStringLiteral("BIO"), std::nullopt},
                request, twoQuestions(), {QStringLiteral("1"), QStringLiteral("0")}, 30.0,
                QStringLiteral("ATTEMPT-A")});
            QVERIFY(quiz);
            QObject scope; // the watch on the quiz ends with this test function
            std::optional<QString> scoreFailure, rewardsFailure;
            bool quizFinished = false;
            connect(quiz, &QuizSubmission::finished, &scope, [&, q = quiz] {
                quizFinished = true;
                scoreFailure = q->scoreSaveFailure();
                rewardsFailure = q->rewardsError();
            });
            NetworkKit::ForYouFeedItem card;
            card.cardId = QStringLiteral("card_1");
            card.conceptId = QStringLiteral("concept_1");
            const auto eventEnded = std::make_shared<bool>(false);
            auto event = [](NetworkKit::ForYouFeedItem card, std::shared_ptr<bool> ended) -> QCoro::Task<> {
                co_await DailyStudyView::sendEvent(std::move(card), QStringLiteral("engaged"));
                *ended = true;
            }(card, eventEnded);
            QTRY_COMPARE_WITH_TIMEOUT(tokenRequests(), 1, 20000);

            // A signs out and B signs in while A's refresh is held.
            runTask([] { return AuthKit::signOut(); });
            QCOMPARE(m_view->route(), ContentView::Route::signIn);
            signIn(kSecondEmail);
            QCOMPARE(m_client->session()->id, kSecondSessionId);
            QCOMPARE(m_view->route(), ContentView::Route::shell);

            // B's request goes out at once (A's refresh is still held) with B's own token.
            const auto bOutcome = std::make_shared<QStringList>(1);
            auto bRequest = collectOutcome(kLibrary, bOutcome, 0);
            QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kLibrary).size(), 1, 20000);
            QCOMPARE(m_backend->requestsTo(kLibrary).first().header("Authorization"),
                     QByteArray("Bearer bea-jwt-1"));
            QTRY_COMPARE_WITH_TIMEOUT(bOutcome->first(), QStringLiteral("200"), 20000);

            // A's work ended as signed out, with nothing sent.
            QTRY_VERIFY_WITH_TIMEOUT(!libraryOutcome->first().isEmpty() && *eventEnded && quizFinished, 20000);
            if (tokenAnswer != -2)
                m_backend->release("POST", kTokens);
            // Unauthorized, as signed out (nothing was sent: see below).
            QCOMPARE(libraryOutcome->first(), QStringLiteral("401: You are not signed in."));
            QVERIFY(scoreFailure);
            QVERIFY2(scoreFailure->contains(QStringLiteral("signed out")), qPrintable(*scoreFailure));
            QVERIFY(rewardsFailure);
            for (const QString& path : {aLibrary, events, scores, complete})
                QVERIFY2(m_backend->requestsTo(path).isEmpty(), qPrintable(path));

            // B stays signed in with B's tokens, and nobody ended B's session.
            QTRY_VERIFY_WITH_TIMEOUT(!m_view->isRecoveringAuth(), 20000);
            QCOMPARE(runTask([] { return outcomeOf(kLibrary); }), QStringLiteral("200"));
            for (const RecordedRequest& r : m_backend->requests())
                if (!r.path.startsWith(QLatin1String("/v1/")))
                    QCOMPARE(m_service->userOf(r), kSecondUserId);
            QCOMPARE(m_client->session()->id, kSecondSessionId);
            QCOMPARE(m_view->route(), ContentView::Route::shell);
            QVERIFY(!m_service->endedSessions.contains(kSecondSecret));
            return;
        }

        if (scenario == QLatin1String("refused")) {
            m_clocks->advance(std::chrono::seconds(2));
            m_service->refused << QStringLiteral("jwt-1");
            QList<int> statuses;
            for (int i = 0; i < 3; ++i) {
                statuses << runTask([] { return statusOf(kLibrary); });
                m_clocks->advance(std::chrono::seconds(1));
            }
            QTRY_VERIFY_WITH_TIMEOUT(!m_view->isRecoveringAuth(), 20000);
            QCOMPARE(statuses, QList<int>({401, 200, 200}));
            QCOMPARE(tokenRequests(), 1);
            QVERIFY(stillSignedIn());
            return;
        }

        if (scenario == QLatin1String("sleep")) {
            QCOMPARE(runTask([] { return statusOf(kLibrary); }), 200);
            m_clocks->sleep(std::chrono::minutes(30));
            QCOMPARE(runTask([] { return statusOf(kLibrary); }), 200);
            QCOMPARE(tokenRequests(), 1);
            QCOMPARE(recovered.size(), 0); // no 401
            QVERIFY(stillSignedIn());
            return;
        }

        // "retry": the first attempt takes so long that the token runs out meanwhile.
        const QString slow = QStringLiteral("/api/slow");
        const auto attempts = std::make_shared<int>(0);
        FrozenClocks* clocks = &*m_clocks;
        AuthServiceScript* service = m_service.get();
        m_backend->onHandler("GET", slow, [attempts, clocks, service](const RecordedRequest& r) {
            if (++*attempts == 1) {
                clocks->advance(std::chrono::seconds(60)); // the minute of a timed-out attempt
                Reply late = Reply::json(QByteArray("{}"));
                late.delayMs = 5000;
                return late;
            }
            return service->accepts(r) ? Reply::json(QByteArray("{}"))
                                         : Reply::json(QByteArray(R"({"detail":"Token has expired"})"), 401);
        });
        NetworkKit::APIClient::Timeouts limits;
        limits.inactivity = std::chrono::milliseconds(300);
        limits.retryPause = std::chrono::milliseconds(10);
        const NetworkKit::APIClient client(m_backend->baseUrl(), sessionTokenProvider(AuthKit::currentSessionId()),
                                           limits);
        runTask([&] { return client.send(slow, QStringLiteral("GET"), std::nullopt, NetworkKit::APIClient::jsonType()); });
        const auto sent = m_backend->requestsTo(slow);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).header("Authorization"), QByteArray("Bearer jwt-1"));
        QCOMPARE(sent.at(1).header("Authorization"), QByteArray("Bearer jwt-2"));
        QCOMPARE(recovered.size(), 0);
        QVERIFY(stillSignedIn());
    }
};

QTEST_MAIN(TestAuthRecovery)
#include "tst_authrecovery.moc"
