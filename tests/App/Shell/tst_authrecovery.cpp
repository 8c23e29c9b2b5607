// Staying signed in when a token stops working, and a token belonging to its session: from a
// refused request through the root view's recovery and back to a working request, and from one
// student's work (and unread count) to the next student's, with the real sign-in client, the app's
// client factory and token provider and real screens in the root view's shell against a scripted
// sign-in service and backend on loopback. The backend takes a token only until it expires on the
// world's wall clock, counted from when the service issued it.
#include "App/Core/AccountToolbarItem.h"
#include "App/Core/BackendClient.h"
#include "App/Core/NotificationsBadge.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardSessionView.h"
#include "App/Flashcards/ImportNotecardsView.h"
#include "App/Library/DocumentsView.h"
#include "App/Mnemonics/MnemonicGenerationSheet.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Quiz/QuizResultView.h"
#include "App/Quiz/QuizSubmission.h"
#include "App/Reading/ReadingGuideView.h"
#include "App/Rewards/CatalogCard.h"
#include "App/Rewards/MarketplaceListView.h"
#include "App/Rewards/NotificationsView.h"
#include "App/Rewards/RewardsPurchaser.h"
#include "App/Rewards/RewardsView.h"
#include "App/Shell/AuthLayer.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/RootShell.h"
#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
#include "AuthKit/AuthServiceScript.h"
#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/ConfettiBurst.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/SegmentedControl.h"
#include "NetworkKit/APIClient.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/FlashcardRecords.h"
#include "NetworkKit/GamificationRecords.h"
#include "NetworkKit/MnemonicRecords.h"
#include "NetworkKit/NotificationsAPI.h"
#include "Platform/Clock.h"
#include "Platform/TextRecognition/TextRecognizer.h"
#include "Platform/UserScope.h"
#include "Platform/WorkerPool.h"
#include "support/FrozenClocks.h"
#include "support/HeldRecognizer.h"
#include "support/LogCapture.h"
#include "support/PdfSamples.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>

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
        const NetworkKit::APIClient client = makeClientForSession(AuthKit::currentSessionId());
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
        const NetworkKit::APIClient client = makeClientForSession(AuthKit::currentSessionId());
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

QJsonObject jsonDocument(const QString& id) {
    return QJsonObject{{"document_id", id},  {"title", id},           {"filename", id + ".pdf"},
                       {"file_type", "pdf"}, {"status", "completed"}, {"course_id", "bio"}};
}

QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A queued job of the first student's that is still running whenever it is checked.
QByteArray runningJob(const char* jobId, const char* jobType) {
    return compact({{"job_id", jobId},
                    {"user_id", "u1"},
                    {"job_type", jobType},
                    {"status", "running"},
                    {"created_at", "2026-12-13T10:00:00Z"}});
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
    std::shared_ptr<HeldRecognizer> m_recognizer;

    void signIn(const QString& email = QStringLiteral("ada@example.edu")) {
        runTask([&] { return m_client->waitUntilLoaded(); });
        runTask([&] { return m_client->signInWithPassword(email, QStringLiteral("pw")); });
        // Onboarding is settled for this student: the shell shows without asking the backend.
        m_settings->setValue(kv::UserScope::key(QLatin1String(ContentView::kOnboardingCompletedKey)), true);
        m_settings->setValue(kv::UserScope::key(QLatin1String(ContentView::kInterestsPromptedKey)), true);
    }

    // The root view, signed in, with `shell` (made in the shell's session scope) as the signed-in
    // content, on screen.
    using ShellOf = std::function<QWidget*(std::shared_ptr<SessionScope> scope, QWidget* parent)>;
    template <typename Shell> QPointer<Shell> show(ShellOf shell) {
        m_view = std::make_unique<ContentView>(m_layer.get(), nullptr, m_settings.get());
        m_view->setShellFactory(std::move(shell));
        m_view->resize(1000, 700);
        m_view->show();
        return QPointer<Shell>(qobject_cast<Shell*>(m_view->routedWidget()));
    }
    QPointer<QLabel> showPlaceholder() {
        return show<QLabel>([](std::shared_ptr<SessionScope>, QWidget* parent) {
            return new QLabel(QStringLiteral("Study"), parent);
        });
    }

    // Pages of a syllabus import wait to be read until the test lets them through.
    HeldRecognizer& holdRecognition() {
        m_recognizer = std::make_shared<HeldRecognizer>();
        kv::TextRecognizer::setForTesting(m_recognizer);
        return *m_recognizer;
    }

    // A's token is due (inside its 10 s buffer) and its refresh is held: A's next request waits.
    void holdTheNextRefresh() {
        m_clocks->advance(std::chrono::seconds(55));
        m_backend->hold("POST", kTokens);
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

    // ---- a student's purchases and generation polls across a switch ----------------------------

    static inline const QString kPurchase = QStringLiteral("/api/gamification/rewards/purchase");
    static inline const QString kGuideJob = QStringLiteral("/api/jobs/j2");

    // Both students' Rewards: 260 credits each, the Midnight theme (40) and a study song (120) on
    // sale. A purchase is answered as bought, or A's with "Not enough credits" when `aRefused`.
    void serveRewards(bool aRefused) {
        const QByteArray credits(R"({"bronze_credits":3,"silver_credits":1,"gold_credits":0,"platinum_credits":0,)"
                                 R"("total_points":260,"lifetime_earned":400,"lifetime_spent":140})");
        const QByteArray level(R"({"current_level":4,"level_name":"Scholar","current_xp":140,"total_xp":1340,)"
                               R"("xp_to_next_level":260})");
        for (const QString& user : {kUserId, kSecondUserId}) {
            m_service->serveBackend("GET", NetworkKit::GamificationPaths::credits(user), credits);
            m_service->serveBackend("GET", NetworkKit::GamificationPaths::level(user), level);
            m_service->serveBackend("GET", NetworkKit::GamificationPaths::userRewards(user), QByteArray("[]"));
        }
        m_service->serveBackend(
            "GET", NetworkKit::GamificationPaths::rewardCatalog(),
            QJsonDocument(QJsonArray{QJsonObject{{"reward_id", "rw_theme_midnight"},
                                                 {"name", "Midnight theme"},
                                                 {"category", "personalization"},
                                                 {"reward_type", "theme"},
                                                 {"credit_cost", 40},
                                                 {"status", "active"}},
                                     QJsonObject{{"reward_id", "rw_song_notes"},
                                                 {"name", "Study song from your notes"},
                                                 {"category", "study_tools"},
                                                 {"reward_type", "song_from_notes"},
                                                 {"credit_cost", 120},
                                                 {"status", "active"}}})
                .toJson(QJsonDocument::Compact));
        AuthServiceScript* service = m_service.get();
        m_backend->onHandler("POST", kPurchase, [service, aRefused](const RecordedRequest& r) {
            if (!service->accepts(r))
                return Reply::json(QByteArray(R"({"detail":"Token is invalid or has expired"})"), 401);
            if (aRefused && service->userOf(r) == kUserId)
                return Reply::json(QByteArray(R"({"detail":"Not enough credits"})"), 402);
            return Reply::json(QByteArray(R"({"success":true,"user_reward_id":"urw_new","credits_remaining":140})"));
        });
    }

    // A's reading guide: no plan yet; a regeneration is queued as job j2, which keeps running.
    void serveGuide() {
        m_service->serveBackend("GET", QStringLiteral("/api/guided-reading/bio/plan"),
                                QByteArray(R"({"plan_id":"p1","course_id":"bio","templates":[]})"));
        m_service->serveBackend("POST", QStringLiteral("/api/guided-reading/bio/regenerate"),
                                QByteArray(R"({"job_id":"j2","status":"queued","job_type":"guided_reading"})"));
        m_service->serveBackend("GET", kGuideJob, runningJob("j2", "guided_reading"));
    }

    static CatalogCard* catalogCard(RewardsView* view, const QString& rewardId) {
        if (!view || !view->marketplace())
            return nullptr;
        for (CatalogCard* card : view->marketplace()->cards())
            if (card->reward().rewardId == rewardId)
                return card;
        return nullptr;
    }
    // The screen loaded and its Marketplace shown, both rewards on it.
    static void openMarketplace(RewardsView* view) {
        QVERIFY(view);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isLoading() && view->content() == RewardsView::Content::list, 20000);
        view->picker()->setCurrentIndex(1);
        QTRY_VERIFY_WITH_TIMEOUT(catalogCard(view, QStringLiteral("rw_theme_midnight")) &&
                                     catalogCard(view, QStringLiteral("rw_song_notes")),
                                 20000);
    }

    // What B's Rewards screen showed of purchases: the toasts' texts and the confetti's bursts.
    struct ShownPurchases {
        QPointer<RewardsView> view;
        QStringList toasts;
        int bursts = 0;
        QObject watch; // the watches on the screen end with this record
    };
    // B (signed in after A, whose purchase is under way) opens the Marketplace: no reward is being
    // bought there, and B's click on the study song goes out at once, for B with B's token.
    void buyAsB(ShownPurchases& shown) {
        shown.view = m_view->routedWidget()->findChild<RewardsView*>();
        QVERIFY(shown.view);
        connect(&DesignKit::AccessibilityAnnouncer::instance(), &DesignKit::AccessibilityAnnouncer::announced,
                &shown.watch, [&shown](const QString& text) {
                    if (text.startsWith(u"Purchase"))
                        shown.toasts << text;
                });
        connect(shown.view->confetti(), &DesignKit::ConfettiBurst::activeChanged, &shown.watch,
                [&shown](bool active) { shown.bursts += active ? 1 : 0; });
        openMarketplace(shown.view);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(shown.view->purchasingRewardId(), std::optional<QString>());
        for (CatalogCard* card : shown.view->marketplace()->cards())
            QCOMPARE(card->buttonTitle(), QStringLiteral("Purchase"));
        QVERIFY(catalogCard(shown.view, QStringLiteral("rw_theme_midnight"))->purchaseButton()->isEnabled());

        // B's own purchase, with a short toast.
        RewardsPurchaser::setToastDurationsForTesting(std::chrono::milliseconds(300),
                                                      std::chrono::milliseconds(300));
        const qsizetype sent = m_backend->requestsTo(kPurchase).size();
        QTest::mouseClick(catalogCard(shown.view, QStringLiteral("rw_song_notes"))->purchaseButton(), Qt::LeftButton);
        QCOMPARE(shown.view->purchasingRewardId(), std::optional<QString>(QStringLiteral("rw_song_notes")));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kPurchase).size(), sent + 1, 20000);
        const RecordedRequest bought = m_backend->requestsTo(kPurchase).last();
        QCOMPARE(bought.header("Authorization"), QByteArray("Bearer bea-jwt-1"));
        QCOMPARE(bought.json().object(), (QJsonObject{{"user_id", kSecondUserId}, {"reward_id", "rw_song_notes"}}));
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
        if (m_recognizer)
            m_recognizer->open(); // pages still held finish, whatever the test did
        kv::workerPool()->waitForDone(20000);
        m_view.reset();
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
        setBaseURLForTesting(QUrl());
        QuizSubmission::setSettingsForTesting(nullptr);
        QuizSubmission::resetForTesting();
        kv::TextRecognizer::setForTesting(nullptr);
        m_recognizer.reset();
        MnemonicGenerationSheet::setPollIntervalForTesting(2.0);
        ReadingGuideView::setPollTimingForTesting(2.0, 240.0);
        RewardsPurchaser::setToastDurationsForTesting(std::nullopt, std::nullopt);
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
            show<DocumentsView>([](std::shared_ptr<SessionScope> scope, QWidget* p) {
                return new DocumentsView(std::move(scope), p);
            });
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
        QPointer<QuizResultView> result = show<QuizResultView>([request](std::shared_ptr<SessionScope> scope,
                                                                         QWidget* parent) {
            return new QuizResultView(
                std::move(scope),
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
            const std::shared_ptr<SessionScope> adas = m_view->sessionScope();
            QPointer<QuizSubmission> quiz = QuizSubmission::start(
                adas, QuizSubmission::Attempt{NetworkKit::CourseSummary{QStringLiteral("course_bio"),
                                                                        QStringLiteral("BIO"), std::nullopt},
                                              request,
                                              twoQuestions(),
                                              {QStringLiteral("1"), QStringLiteral("0")},
                                              30.0,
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
            auto event = [](std::shared_ptr<SessionScope> scope, NetworkKit::ForYouFeedItem card,
                            std::shared_ptr<bool> ended) -> QCoro::Task<> {
                co_await DailyStudyView::sendEvent(std::move(scope), std::move(card),
                                                   QStringLiteral("engaged"));
                *ended = true;
            }(adas, card, eventEnded);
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

    // Work that runs on past its screen belongs to the student who began it. Student A begins it in
    // A's shell; while it is held (a request's answer, the pages being read, or A's token refresh)
    // A signs out and B signs in. B's requests go out at once with B's token; nothing of A's work
    // reaches the backend after the switch, with B's token or any other; what is left of it ends,
    // as signed out where it had more to send. A generation or an upload's processing being
    // followed stops when A's session does (its task ends while its status request is still
    // unanswered or its next check ten minutes away: no timer is left). A's
    // purchase (its answer held, or its toast on show) shows nothing on B's Rewards: no reward
    // being bought, B's own purchase goes out at once with B's token, and when A's answer comes no
    // toast, confetti or switch of A's reaches B's screen.
    void workStaysWithTheStudentWhoBeganIt_data() {
        QTest::addColumn<QString>("work");
        for (const char* work :
             {"upload held at its PUT", "syllabus PDF held at the OCR", "deleting several documents",
              "quiz score", "For You event", "flashcard review", "notecard import's commit",
              "generation job being polled"})
            QTest::newRow(work) << QString::fromLatin1(work);
        for (const char* work :
             {"reading guide regeneration being polled", "upload's processing being polled",
              "purchase answered after B opened Rewards",
              "purchase refused after B opened Rewards", "purchase in its toast"})
            QTest::newRow(work) << QString::fromLatin1(work);
    }
    void workStaysWithTheStudentWhoBeganIt() {
        QFETCH(QString, work);
        const QString storage = QStringLiteral("/storage/k1");
        const QString process = QStringLiteral("/api/process-document");
        const QString job = QStringLiteral("/api/jobs/j1");
        const QString commit = QStringLiteral("/api/study-content/import/commit");
        const QStringList deletions{QStringLiteral("/api/documents/d1"), QStringLiteral("/api/documents/d2"),
                                    QStringLiteral("/api/documents/d3")};
        const QString base = m_backend->baseUrl().toString();
        const auto ok = QByteArray("{}");
        m_service->serveBackend("POST", NetworkKit::LibraryPaths::uploadInitiate(),
                                compact({{"presigned_url", base + storage},
                                         {"document_id", "doc_a"},
                                         {"s3_key", "k1"},
                                         {"expires_in", 900}}));
        m_backend->on("PUT", storage, Reply::empty(200));
        m_service->serveBackend("POST", NetworkKit::LibraryPaths::uploadComplete(),
                                compact({{"job_id", "job_1"}, {"status", "processing"}}));
        m_service->serveBackend("POST", process, compact({{"status", "success"}}));
        m_service->serveBackend(
            "GET", kLibrary,
            compact({{"courses", QJsonArray{QJsonObject{{"course_id", "bio"}, {"course_name", "BIO 101"}}}},
                     {"documents", QJsonArray{jsonDocument("d1"), jsonDocument("d2"), jsonDocument("d3")}}}));
        for (const QString& path : deletions)
            m_service->serveBackend("DELETE", path, compact({{"status", "deleted"}}));
        for (const QString& path : {NetworkKit::QuizPaths::scores(), NetworkKit::QuizPaths::complete(),
                                    NetworkKit::ForYouPaths::events(),
                                    NetworkKit::FlashcardPaths::review(QStringLiteral("card_1"))})
            m_service->serveBackend("POST", path, ok);
        m_service->serveBackend(
            "POST", QStringLiteral("/api/study-content/import/initiate/paste"),
            compact({{"import_id", "imp-1"}, {"s3_key", "imports/deck-1"}, {"expires_in", 900}}));
        m_service->serveBackend(
            "POST", QStringLiteral("/api/study-content/import/preview"),
            compact({{"import_id", "imp-1"},
                     {"field_delimiter", "tab"},
                     {"card_delimiter", "newline"},
                     {"encoding", "utf-8"},
                     {"total_cards", 1},
                     {"flagged_count", 0},
                     {"sample", QJsonArray{QJsonObject{
                                    {"term", "ATP"}, {"definition", "energy currency"}, {"flagged", false}}}},
                     {"skipped", QJsonArray{}},
                     {"truncated", false},
                     {"sanitized_notes", QJsonArray{}},
                     {"fits_storage", true}}));
        m_service->serveBackend("POST", commit,
                                compact({{"import_id", "imp-1"},
                                         {"imported", 1},
                                         {"flagged", 0},
                                         {"skipped", 0},
                                         {"already_imported", false}}));
        m_service->serveBackend(
            "POST", NetworkKit::MnemonicPaths::generate(),
            compact({{"job_id", "j1"}, {"status", "queued"}, {"job_type", "mnemonic_generation"}}));
        m_service->serveBackend("GET", job, runningJob("j1", "mnemonic_generation"));
        MnemonicGenerationSheet::setPollIntervalForTesting(0.01);
        ReadingGuideView::setPollTimingForTesting(0.01, 240.0);
        serveGuide();
        serveRewards(work == u"purchase refused after B opened Rewards");

        signIn();
        // A's screen in A's shell; B's shell shows a plain page (B's Rewards after A's purchase).
        const auto aScreen = std::make_shared<QPointer<QWidget>>();
        show<QWidget>([work, aScreen](std::shared_ptr<SessionScope> scope, QWidget* parent) -> QWidget* {
            QWidget* screen = nullptr;
            if (scope->sessionId() != kSessionId)
                screen = work.startsWith(u"purchase") ? static_cast<QWidget*>(new RewardsView(scope))
                                                      : new QLabel(QStringLiteral("Study"));
            else if (work.startsWith(u"upload") || work.startsWith(u"syllabus") ||
                     work.startsWith(u"deleting"))
                screen = new DocumentsView(scope);
            else if (work == u"quiz score") {
                NetworkKit::GenerateQuizRequest request;
                request.numQuestions = 2;
                screen = new QuizResultView(
                    scope,
                    NetworkKit::CourseSummary{QStringLiteral("bio"), QStringLiteral("BIO"), std::nullopt},
                    request, twoQuestions(), {QStringLiteral("1"), QStringLiteral("0")}, 30.0,
                    QStringLiteral("ATTEMPT-A"), [] {}, [] {});
            } else if (work == u"flashcard review") {
                NetworkKit::Flashcard card;
                card.id = QStringLiteral("card_1");
                card.front = QStringLiteral("ATP");
                card.back = QStringLiteral("The cell's energy currency");
                screen = new FlashcardSessionView(scope, QStringLiteral("BIO"), {card}, true, [] {});
            } else if (work == u"notecard import's commit") {
                screen = new ImportNotecardsView(
                    scope,
                    {NetworkKit::CourseSummary{QStringLiteral("bio"), QStringLiteral("BIO"), std::nullopt}},
                    QStringLiteral("bio"), {});
            } else if (work == u"generation job being polled") {
                NetworkKit::DocumentItem document;
                document.id = QStringLiteral("d1");
                document.title = QStringLiteral("The Cell Membrane");
                document.courseId = QStringLiteral("bio");
                screen = new MnemonicGenerationSheet(
                    scope, {document},
                    {NetworkKit::CourseSummary{QStringLiteral("bio"), QStringLiteral("BIO"), std::nullopt}});
            } else if (work.startsWith(u"reading guide")) {
                NetworkKit::DocumentItem document;
                document.id = QStringLiteral("d1");
                document.title = QStringLiteral("The Cell Membrane");
                document.courseId = QStringLiteral("bio");
                screen = new ReadingGuideView(scope, document);
            } else if (work.startsWith(u"purchase")) {
                screen = new RewardsView(scope);
            } else {
                screen = new QLabel(QStringLiteral("Study"));
            }
            if (scope->sessionId() == kSessionId)
                *aScreen = screen;
            return new DesignKit::NavigationStack(screen, parent);
        });
        QVERIFY(*aScreen);
        auto* library = qobject_cast<DocumentsView*>(aScreen->data());
        if (library)
            QTRY_COMPARE_WITH_TIMEOUT(library->documents().size(), 3, 20000);

        // A begins the work; it is held where the student signs out.
        std::optional<QCoro::Task<>> running; // the work's task, where the screen hands one out
        QStringList aPaths;                   // what A's work would send after the hold
        std::function<bool()> held;
        std::function<void()> release = [] {};
        bool leftToSend = true; // A's work has more to send after the hold (it fails as signed out)
        const std::weak_ptr<SessionScope> adas = m_view->sessionScope(); // gone once no work of A's holds it
        if (work == u"upload held at its PUT") {
            m_backend->hold("PUT", storage);
            QFile file(m_dir.filePath(QStringLiteral("lecture.pdf")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4 lecture") > 0);
            file.close();
            running = library->uploadDocument(QUrl::fromLocalFile(file.fileName()), std::nullopt);
            aPaths << NetworkKit::LibraryPaths::uploadComplete();
            held = [&] { return m_backend->heldCount("PUT", storage) == 1; };
            release = [&] { m_backend->release("PUT", storage); };
        } else if (work == u"syllabus PDF held at the OCR") {
            HeldRecognizer& pages = holdRecognition();
            const QByteArray pdf = kvtest::makePdf(
                {{QStringLiteral("BIO 101"), kvtest::textImage({"Lectures on Monday"})}}, QSizeF(500, 150));
            QFile file(m_dir.filePath(QStringLiteral("syllabus.pdf")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
            file.close();
            running = library->importSyllabusPDF(QUrl::fromLocalFile(file.fileName()));
            aPaths << process;
            held = [&pages] { return pages.entered() > 0; };
            release = [&pages] { pages.open(); };
        } else if (work == u"deleting several documents") {
            for (const QString& path : deletions)
                m_backend->hold("DELETE", path);
            library->deleteDocuments({0, 1, 2});
            aPaths = deletions;
            held = [&] {
                qsizetype n = 0;
                for (const QString& path : deletions)
                    n += m_backend->heldCount("DELETE", path);
                return n == 1;
            };
            release = [&] {
                for (const QString& path : deletions)
                    m_backend->release("DELETE", path);
            };
        } else if (work == u"quiz score") {
            m_backend->hold("POST", NetworkKit::QuizPaths::scores());
            aPaths << NetworkKit::QuizPaths::complete();
            held = [&] { return m_backend->heldCount("POST", NetworkKit::QuizPaths::scores()) == 1; };
            release = [&] { m_backend->release("POST", NetworkKit::QuizPaths::scores()); };
        } else if (work == u"For You event") {
            holdTheNextRefresh();
            NetworkKit::ForYouFeedItem card;
            card.cardId = QStringLiteral("card_1");
            card.conceptId = QStringLiteral("concept_1");
            running = DailyStudyView::sendEvent(m_view->sessionScope(), card, QStringLiteral("engaged"));
            aPaths << NetworkKit::ForYouPaths::events();
            held = [&] { return tokenRequests() == 1; };
        } else if (work == u"flashcard review") {
            holdTheNextRefresh();
            qobject_cast<FlashcardSessionView*>(aScreen->data())->rate(3);
            aPaths << NetworkKit::FlashcardPaths::review(QStringLiteral("card_1"));
            held = [&] { return tokenRequests() == 1; };
        } else if (work == u"notecard import's commit") {
            auto* import = qobject_cast<ImportNotecardsView*>(aScreen->data());
            import->setPastedText(QStringLiteral("ATP\tenergy currency"));
            runTask([&] { return import->previewPastedText(); });
            QVERIFY(import->preview());
            holdTheNextRefresh();
            running = import->commitImport();
            aPaths << commit;
            held = [&] { return tokenRequests() == 1; };
        } else if (work == u"generation job being polled") {
            m_backend->hold("GET", job);
            auto* sheet = qobject_cast<MnemonicGenerationSheet*>(aScreen->data());
            sheet->setSelectedDocumentID(QStringLiteral("d1"));
            running = sheet->generate();
            aPaths << job;
            held = [&] { return m_backend->heldCount("GET", job) == 1; };
            release = [&] { m_backend->release("GET", job); };
            leftToSend = false; // the poll stops with A's session: nothing more is tried
        } else if (work == u"upload's processing being polled") {
            // The upload is done; its processing is checked every ten minutes.
            library->setProcessingPollInterval(std::chrono::minutes(10));
            QFile file(m_dir.filePath(QStringLiteral("lecture.pdf")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("%PDF-1.4 lecture") > 0);
            file.close();
            running = library->uploadDocument(QUrl::fromLocalFile(file.fileName()), std::nullopt);
            held = [&] {
                return m_backend->requestsTo(NetworkKit::LibraryPaths::uploadComplete()).size() == 1 &&
                       m_backend->requestsTo(kLibrary).size() >= 2 && !library->isLoading();
            };
            leftToSend = false;
        } else if (work.startsWith(u"reading guide")) {
            auto* guide = qobject_cast<ReadingGuideView*>(aScreen->data());
            QTRY_VERIFY_WITH_TIMEOUT(!guide->isLoading(), 20000); // the plan asked for on show
            m_backend->hold("GET", kGuideJob);
            running = guide->loadPlan(true);
            aPaths << kGuideJob;
            held = [&] { return m_backend->heldCount("GET", kGuideJob) == 1; };
            release = [&] { m_backend->release("GET", kGuideJob); };
            leftToSend = false;
        } else if (work.startsWith(u"purchase")) {
            // A buys the Midnight theme; its answer is held, or it has come and its toast shows.
            auto* rewards = qobject_cast<RewardsView*>(aScreen->data());
            openMarketplace(rewards);
            if (QTest::currentTestFailed())
                return;
            RewardsPurchaser::setToastDurationsForTesting(std::chrono::minutes(10), std::chrono::minutes(10));
            if (work == u"purchase in its toast") {
                held = [rewards = QPointer<RewardsView>(rewards)] {
                    return rewards && rewards->purchaseToast() == QStringLiteral("Purchased \u2068Midnight theme\u2069");
                };
            } else {
                m_backend->hold("POST", kPurchase);
                held = [&] { return m_backend->heldCount("POST", kPurchase) == 1; };
                release = [&] { m_backend->release("POST", kPurchase); };
            }
            QTest::mouseClick(catalogCard(rewards, QStringLiteral("rw_theme_midnight"))->purchaseButton(),
                              Qt::LeftButton);
            leftToSend = false;
        }
        QTRY_VERIFY_WITH_TIMEOUT(held(), 20000);
        if (work == u"quiz score")
            QVERIFY(QuizSubmission::running(QStringLiteral("ATTEMPT-A")));
        QPointer<QuizSubmission> quiz = QuizSubmission::running(QStringLiteral("ATTEMPT-A"));

        // A signs out; B signs in.
        LogCapture log;
        const qsizetype before = m_backend->requests().size();
        runTask([] { return AuthKit::signOut(); });
        QCOMPARE(m_view->route(), ContentView::Route::signIn);
        QTRY_VERIFY_WITH_TIMEOUT(!*aScreen, 20000); // A's shell is gone with A's screen
        signIn(kSecondEmail);
        QCOMPARE(m_view->route(), ContentView::Route::shell);

        // B's request goes out at once (A's work still held) with B's own token.
        QCOMPARE(runTask([] { return outcomeOf(kLibrary); }), QStringLiteral("200"));
        QCOMPARE(m_backend->requestsTo(kLibrary).last().header("Authorization"),
                 QByteArray("Bearer bea-jwt-1"));
        // B's Rewards shows nothing of A's purchase, and B's own goes out at once.
        ShownPurchases shown;
        if (work.startsWith(u"purchase")) {
            buyAsB(shown);
            if (QTest::currentTestFailed())
                return;
        }
        // A poll of A's ended with A's session, before its status request was answered or its
        // next check came: no timer of A's is left.
        if (work.endsWith(u"being polled"))
            QTRY_VERIFY_WITH_TIMEOUT(running->isReady(), 20000);

        // What is left of A's work ends; nothing of it reaches the backend.
        release();
        if (running)
            QTRY_VERIFY_WITH_TIMEOUT(running->isReady(), 20000);
        if (work == u"quiz score")
            QTRY_VERIFY_WITH_TIMEOUT(!quiz, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000);
        for (const RecordedRequest& r : m_backend->requests().mid(before)) {
            const QString what =
                QString::fromLatin1(r.method) + u' ' + r.path + QStringLiteral(" as ") + m_service->userOf(r);
            QVERIFY2(!aPaths.contains(r.path), qPrintable(what));
            if (!r.path.startsWith(u"/v1/"))
                QVERIFY2(m_service->userOf(r) == kSecondUserId, qPrintable(what));
        }
        // A's work ended as signed out where it had more to send.
        if (leftToSend)
            QTRY_VERIFY_WITH_TIMEOUT(!log.linesIn(QStringLiteral("com.kestrovanthel.app.Session")).isEmpty(),
                                     20000);
        QCOMPARE(m_client->session()->id, kSecondSessionId);
        QVERIFY(!m_service->endedSessions.contains(kSecondSecret));

        // A's purchase is over (nothing of A's holds A's scope); B's screen showed B's own purchase
        // only: its toast, one burst of confetti, then My Rewards.
        if (work.startsWith(u"purchase")) {
            QTRY_VERIFY_WITH_TIMEOUT(adas.expired(), 20000);
            QVERIFY(shown.view);
            QTRY_VERIFY_WITH_TIMEOUT(!shown.view->purchasingRewardId(), 20000);
            QCOMPARE(shown.toasts, QStringList{QStringLiteral("Purchased \u2068Study song from your notes\u2069")});
            QCOMPARE(shown.bursts, 1);
            QCOMPARE(shown.view->segment(), RewardsView::Segment::myRewards);
        }
    }

    // The unread count belongs to the student signed in: each session's shell has a badge of its own.
    // "switch": one student with unread notifications and one without sign in after each other within
    // the badge's 30 s (the clock stands still): the account menu shows the new student's count as
    // soon as it is in, never the other's. "opened": an unread notification opened in the list
    // marks it read; the badge asks again once that request is answered, and shows the count after it.
    void unreadCountBelongsToItsStudent_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("first");
        QTest::newRow("A (2 unread), then B (none)") << "switch"
                                                     << "ada@example.edu";
        QTest::newRow("B (none), then A (2 unread)") << "switch" << kSecondEmail;
        QTest::newRow("an unread notification opened") << "opened"
                                                       << "ada@example.edu";
    }
    void unreadCountBelongsToItsStudent() {
        QFETCH(QString, scenario);
        QFETCH(QString, first);
        const QString count = QStringLiteral("/api/notifications/unread-count");
        const QString markRead = QStringLiteral("/api/notifications/n1/read");
        // The backend's truth: Ada has 2 unread, Bea none; a read notification counts once answered.
        const auto adaUnread = std::make_shared<int>(2);
        AuthServiceScript* service = m_service.get();
        m_backend->onHandler("GET", count, [service, adaUnread](const RecordedRequest& r) {
            if (!service->accepts(r))
                return Reply::json(QByteArray(R"({"detail":"Token is invalid or has expired"})"), 401);
            const int unread = service->userOf(r) == kUserId ? *adaUnread : 0;
            return Reply::json(QJsonDocument(QJsonObject{{"count", unread}}));
        });
        m_service->serveBackend(
            "GET", QStringLiteral("/api/notifications"),
            compact({{"notifications", QJsonArray{QJsonObject{{"id", "n1"},
                                                              {"type", "unknown"},
                                                              {"title", "Study time"},
                                                              {"message", "Ten minutes on osmosis"},
                                                              {"is_read", false},
                                                              {"created_at", "2026-03-02T08:00:00Z"}}}},
                     {"total", 1},
                     {"unread", 1}}));
        m_service->serveBackend("PATCH", markRead, QByteArray("{}"));

        signIn(first);
        // The shell's Study page carries the account menu with the session's badge.
        show<RootShell>([](std::shared_ptr<SessionScope> scope, QWidget* parent) -> QWidget* {
            return new RootShell(std::move(scope), false, parent, [] { return std::optional<QString>(); });
        });
        const auto badgeShown = [&]() -> QString {
            auto* shell = qobject_cast<RootShell*>(m_view->routedWidget());
            auto* item = shell ? shell->findChild<AccountToolbarItem*>() : nullptr;
            return item && item->isVisible() ? item->badgeText().value_or(QStringLiteral("none")) : QString();
        };
        const auto settled = [&] {
            return m_view->sessionScope() && !m_view->sessionScope()->badge().isRefreshing() &&
                   m_view->sessionScope()->badge().lastRefresh().has_value();
        };
        const bool adaFirst = first == u"ada@example.edu";
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QCOMPARE(badgeShown(), adaFirst ? QStringLiteral("2") : QStringLiteral("none"));

        if (scenario == u"switch") {
            runTask([] { return AuthKit::signOut(); });
            QCOMPARE(m_view->route(), ContentView::Route::signIn);
            signIn(adaFirst ? kSecondEmail : QStringLiteral("ada@example.edu"));
            QCOMPARE(m_view->route(), ContentView::Route::shell);
            // At once: nothing of the other student's count; then the new student's own.
            if (adaFirst)
                QVERIFY(badgeShown() != QStringLiteral("2"));
            QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
            QCOMPARE(badgeShown(), adaFirst ? QStringLiteral("none") : QStringLiteral("2"));
            for (const RecordedRequest& r : m_backend->requestsTo(count))
                QVERIFY(!m_service->userOf(r).isEmpty());
            return;
        }

        // "opened": the list, its unread row opened (the Study section takes its place).
        m_backend->hold("PATCH", markRead);
        auto* shell = qobject_cast<RootShell*>(m_view->routedWidget());
        shell->setSelectedTab(RootTab::notifications);
        QPointer<NotificationsView> list = qobject_cast<NotificationsView*>(shell->currentScreen());
        QVERIFY(list);
        QTRY_COMPARE_WITH_TIMEOUT(list->notifications().size(), 1, 20000);
        list->open(list->notifications().first());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->heldCount("PATCH", markRead), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!list, 20000);
        // Leaving the list refreshed the badge before the backend had the read: still 2.
        QTRY_VERIFY_WITH_TIMEOUT(settled(), 20000);
        QCOMPARE(m_view->sessionScope()->badge().unreadCount(), 2);
        // The backend takes the read when it answers; the badge follows that answer.
        *adaUnread = 1;
        m_backend->release("PATCH", markRead);
        QTRY_COMPARE_WITH_TIMEOUT(m_view->sessionScope()->badge().unreadCount(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(badgeShown(), QStringLiteral("1"), 20000);
    }
};

QTEST_MAIN(TestAuthRecovery)
#include "tst_authrecovery.moc"
