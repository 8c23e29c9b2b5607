// The root view: routing from the sign-in state, the 401 recovery, onboarding resolution and the
// one-time interests prompt.
#include "App/Core/BackendClient.h"
#include "App/Core/SectionBus.h"
#include "App/Core/SessionScope.h"
#include "App/Profile/InterestChip.h"
#include "App/Profile/InterestChipsStep.h"
#include "App/Profile/InterestsEditorView.h"
#include "App/Profile/OnboardingFlowModel.h"
#include "App/Profile/OnboardingFlowView.h"
#include "App/Profile/OptionRowsStep.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/KestrovaMacCommands.h"
#include "App/Shell/LoadingView.h"
#include "App/Shell/NetworkMonitor.h"
#include "App/Shell/OfflineBanner.h"
#include "App/Shell/RootShell.h"
#include "App/Shell/SignInView.h"
#include "DesignKit/NavigationBar.h"
#include "DesignKit/Sheet.h"
#include "FakeAuthLayer.h"
#include "NetworkKit/APIClient.h"
#include "Platform/NotificationCenter.h"
#include "support/FakeBackend.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {
void postAuthFailure() {
    kv::NotificationCenter::instance().post(QString::fromLatin1(NetworkKit::kAPIClientAuthenticationFailure));
}
kv::auth::User user(const QString& id) {
    return kv::auth::User{id, {}, {}, {}, {}};
}
// Shared path for the onboarding GET and for the questionnaire and editor PUTs;
// requestsTo(kProfile) returns requests of both methods together, which is why tests check the
// method of the last entry.
const QString kProfile = QStringLiteral("/api/user/profile");
} // namespace

// Each test function and each data row runs between init() and cleanup(), so every ContentView
// built here reads its onboarding and prompt flags from a new settings file and talks to a new
// fake backend.
class ContentViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // A new file per test, named with a random 64-bit suffix inside the temporary directory, so
    // keys such as kOnboardingCompletedKey start unset unless a test stores them.
    std::unique_ptr<QSettings> m_settings;
    // Answers paths registered with on() and records each request it receives, which is what
    // requestsTo() and requests() read back.
    std::unique_ptr<FakeBackend> m_backend;

private slots:
    // The factory captures the fake backend's base URL by value, so every APIClient the code under
    // test builds during this test reaches this backend, with a token provider that always yields
    // "t".
    void init() {
        m_settings = std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("settings-%1.ini").arg(QRandomGenerator::global()->generate64())),
            QSettings::IniFormat);
        m_backend = std::make_unique<FakeBackend>();
        const QUrl base = m_backend->baseUrl();
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
    }
    // The factory is cleared before the backend is dropped, so no factory outlives the server it
    // was built for; the next init() installs a new one.
    void cleanup() {
        setClientFactoryForTesting({});
        m_backend.reset();
    }

    // The rows show that a pending sign-in status other than "complete" sends a live session back
    // to sign-in, but only when a client exists: in "session, no client" the same
    // needs_second_factor status still yields the shell.
    void routing_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("client");
        QTest::addColumn<QString>("status"); // empty: no pending sign-in
        QTest::addColumn<int>("route");
        // The columns hold plain ints, so the routes are converted here; the widget check below
        // relies on loading being 0 and signIn 1.
        const int loading = int(ContentView::Route::loading), signIn = int(ContentView::Route::signIn),
                  shell = int(ContentView::Route::shell);
        QTest::newRow("not loaded") << false << true << true << "" << loading;
        QTest::newRow("no session") << true << false << true << "" << signIn;
        QTest::newRow("session, no client") << true << true << false << "needs_second_factor" << shell;
        QTest::newRow("session, no pending sign-in") << true << true << true << "" << shell;
        QTest::newRow("session, pending complete") << true << true << true << "complete" << shell;
        QTest::newRow("session, needs second factor")
            << true << true << true << "needs_second_factor" << signIn;
        QTest::newRow("session, unknown status") << true << true << true << "weird" << signIn;
    }
    void routing() {
        QFETCH(bool, loaded);
        QFETCH(bool, session);
        QFETCH(bool, client);
        QFETCH(QString, status);
        QFETCH(int, route);
        FakeAuthLayer auth;
        auth.loaded = loaded;
        auth.session = session;
        auth.client = client;
        if (!status.isEmpty())
            auth.signInStatus = status;
        // Both flags are stored first so the shell route is not covered by an onboarding decision
        // or prompt, and no profile fetch is needed.
        m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        m_settings->setValue(QLatin1String(ContentView::kInterestsPromptedKey), true);
        ContentView view(&auth, nullptr, m_settings.get());
        QCOMPARE(int(view.route()), route);
        // For the shell route no class name is checked; only the loading and sign-in routes are
        // tied to a specific widget class.
        const char* expected = route == 0 ? "LoadingView" : route == 1 ? "SignInView" : nullptr;
        if (expected)
            QCOMPARE(view.routedWidget()->metaObject()->className(), expected);
    }

    // routeChanged must fire only on a real change: loading to signIn, then signIn to shell,
    // giving 2; the repeated emitChanged with the same state adds none.
    void routeFollowsTheState() {
        FakeAuthLayer auth;
        auth.loaded = false;
        m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        m_settings->setValue(QLatin1String(ContentView::kInterestsPromptedKey), true);
        ContentView view(&auth, nullptr, m_settings.get());
        QSignalSpy routes(&view, &ContentView::routeChanged);
        auth.loaded = true;
        auth.emitChanged();
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        auth.emitChanged();
        auth.emitChanged(); // nothing changed: no new route
        QCOMPARE(routes.size(), 2);
        QCOMPARE(view.route(), ContentView::Route::shell);
    }

    // The monitor is built with Source::none and driven only through report(), so the test decides
    // when the network is up or down.
    void offlineBannerLiesOverEveryRoute() {
        FakeAuthLayer auth;
        auth.loaded = false;
        NetworkMonitor network(nullptr, NetworkMonitor::Source::none);
        ContentView view(&auth, &network, m_settings.get());
        view.resize(1000, 700);
        view.show();
        QVERIFY(!view.offlineBanner()->isVisible());
        network.report(QNetworkInformation::Reachability::Disconnected);
        // QTRY polls until the banner shows, for up to 20 s, so a deferred show still passes.
        QTRY_VERIFY_WITH_TIMEOUT(view.offlineBanner()->isVisible(), 20000);
        // Full view width at y 0: the banner lies across the top of whatever widget is routed
        // below it.
        QCOMPARE(view.offlineBanner()->width(), 1000);
        QCOMPARE(view.offlineBanner()->y(), 0);
        // Read as one element: a static text with the whole message, nothing inside it.
        QAccessibleInterface* banner = QAccessible::queryAccessibleInterface(view.offlineBanner());
        QVERIFY(banner);
        QCOMPARE(banner->role(), QAccessible::StaticText);
        QCOMPARE(banner->text(QAccessible::Name),
                 QStringLiteral("You're offline — some features may not work."));
        QCOMPARE(banner->childCount(), 0);
        auth.loaded = true;
        auth.emitChanged(); // sign-in screen now
        // Checked right after the route change to sign-in, with no wait: the banner must survive
        // the swap of the routed widget.
        QVERIFY(view.offlineBanner()->isVisible());
        network.report(QNetworkInformation::Reachability::Online);
        QTRY_VERIFY_WITH_TIMEOUT(!view.offlineBanner()->isVisible(), 20000);
    }

    // holdToken keeps the fake's token request pending until release(), so all three failures
    // arrive while one recovery is in flight; only one token request is made, and it skips the
    // token cache.
    void threeFailuresStartOneRecovery() {
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        auth.holdToken = true;
        m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        m_settings->setValue(QLatin1String(ContentView::kInterestsPromptedKey), true);
        ContentView view(&auth, nullptr, m_settings.get());
        QSignalSpy done(&view, &ContentView::recoveryFinished);
        postAuthFailure();
        postAuthFailure();
        postAuthFailure();
        QVERIFY(view.isRecoveringAuth());
        QCOMPARE(auth.tokenRequests, 1);
        QCOMPARE(auth.tokenCaches, QList<AuthKit::TokenCache>{AuthKit::TokenCache::skip});
        auth.release();
        // The recovery may already have finished inside release(), in which case the spy holds the
        // signal and wait() would time out.
        if (done.isEmpty())
            QVERIFY(done.wait());
        QCOMPARE(auth.signOuts, 0); // a token came back: stay signed in
        QVERIFY(!view.isRecoveringAuth());
        QCOMPARE(view.route(), ContentView::Route::shell);
        // A later failure starts a new recovery.
        auth.holdToken = false;
        postAuthFailure();
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, 20000);
        QCOMPARE(auth.tokenRequests, 2);
    }

    // Only a session without a token, or one the sign-in service says has ended, signs out; a
    // service that cannot be reached or fails keeps the student signed in.
    void recoveryOutcome_data() {
        using Code = kv::auth::AuthError::Code;
        // Rows with an error code leave the token empty, so there the code alone decides: only
        // sessionEnded signs out.
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<int>("error"); // -1: none
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("new token") << std::optional<QString>(QStringLiteral("t2")) << -1 << false;
        QTest::newRow("empty token") << std::optional<QString>(QString()) << -1 << true;
        QTest::newRow("no token") << std::optional<QString>() << -1 << true;
        QTest::newRow("session ended") << std::optional<QString>() << int(Code::sessionEnded) << true;
        QTest::newRow("service unreachable") << std::optional<QString>() << int(Code::network) << false;
        QTest::newRow("service fails") << std::optional<QString>() << int(Code::service) << false;
        QTest::newRow("unreadable answer") << std::optional<QString>() << int(Code::invalidResponse) << false;
    }
    // Each row posts one failure and waits for recoveryFinished; a sign-out must also move the
    // route to signIn, otherwise the shell stays.
    void recoveryOutcome() {
        QFETCH(std::optional<QString>, token);
        QFETCH(int, error);
        QFETCH(bool, signsOut);
        FakeAuthLayer auth;
        auth.session = true;
        auth.token = token;
        // With error -1 nothing is set, so the outcome rests on the token alone: "t2" keeps the
        // session, an empty string or no value signs out.
        if (error >= 0)
            auth.tokenError = kv::auth::AuthError(kv::auth::AuthError::Code(error), QStringLiteral("x"));
        m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        m_settings->setValue(QLatin1String(ContentView::kInterestsPromptedKey), true);
        ContentView view(&auth, nullptr, m_settings.get());
        QSignalSpy done(&view, &ContentView::recoveryFinished);
        postAuthFailure();
        QVERIFY(done.wait());
        QCOMPARE(auth.tokenCaches, QList<AuthKit::TokenCache>{AuthKit::TokenCache::skip});
        QCOMPARE(auth.signOuts, signsOut ? 1 : 0);
        QCOMPARE(view.route(), signsOut ? ContentView::Route::signIn : ContentView::Route::shell);
    }

    // The fake layer is used with its defaults; the failure must not start a recovery, and after a
    // 20 ms wait for queued work no token has been asked for either.
    void failureWithoutSessionIsIgnored() {
        FakeAuthLayer auth;
        ContentView view(&auth, nullptr, m_settings.get());
        postAuthFailure();
        QVERIFY(!view.isRecoveringAuth());
        QTest::qWait(20);
        QCOMPARE(auth.tokenRequests, 0);
    }

    // A stored completion flag skips the profile fetch. Otherwise the profile decides:
    // has_completed_onboarding true stores the flag and shows no cover; false, missing, non-bool
    // or an HTTP 500 shows the cover and leaves the flag unset. The interests sheet appears only
    // when no cover is shown and the prompt flag is unset.
    void onboardingDecision_data() {
        QTest::addColumn<bool>("storedFlag");
        QTest::addColumn<int>("profileStatus"); // 0: no request expected
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("prompted");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<bool>("flagAfter");
        QTest::newRow("stored flag, not prompted")
            << true << 0 << QByteArray() << false << false << true << true;
        QTest::newRow("stored flag, prompted") << true << 0 << QByteArray() << true << false << false << true;
        QTest::newRow("profile completed")
            << false << 200 << R"({"has_completed_onboarding":true})"_qba << false << false << true << true;
        QTest::newRow("profile completed, prompted")
            << false << 200 << R"({"has_completed_onboarding":true})"_qba << true << false << false << true;
        QTest::newRow("profile not completed")
            << false << 200 << R"({"has_completed_onboarding":false})"_qba << false << true << false << false;
        QTest::newRow("profile without the flag")
            << false << 200 << R"({"name":"Ada"})"_qba << true << true << false << false;
        QTest::newRow("profile fetch fails") << false << 500 << "boom"_qba << false << true << false << false;
        QTest::newRow("profile undecodable")
            << false << 200 << R"({"has_completed_onboarding":"yes"})"_qba << false << true << false << false;
    }
    void onboardingDecision() {
        QFETCH(bool, storedFlag);
        QFETCH(int, profileStatus);
        QFETCH(QByteArray, profile);
        QFETCH(bool, prompted);
        QFETCH(bool, cover);
        QFETCH(bool, sheet);
        QFETCH(bool, flagAfter);
        if (storedFlag)
            m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        if (prompted)
            m_settings->setValue(QLatin1String(ContentView::kInterestsPromptedKey), true);
        // With profileStatus 0 no reply is registered, so any GET to the profile would show up as
        // an unexpected request below.
        if (profileStatus)
            m_backend->on("GET", QStringLiteral("/api/user/profile"), Reply::json(profile, profileStatus));
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        ContentView view(&auth, nullptr, m_settings.get());
        // The decision comes from an asynchronous fetch in most rows, so the test polls for
        // resolution before reading any state.
        QTRY_VERIFY_WITH_TIMEOUT(view.onboardingResolved(), 20000);
        QCOMPARE(view.showOnboarding(), cover);
        QCOMPARE(view.onboardingCover() != nullptr, cover);
        QCOMPARE(view.showInterestsPrompt(), sheet);
        QCOMPARE(view.interestsSheet() != nullptr, sheet);
        QCOMPARE(m_settings->value(QLatin1String(ContentView::kOnboardingCompletedKey)).toBool(), flagAfter);
        // Exactly one GET when a reply is registered, and none when the stored flag already
        // settled the decision.
        QCOMPARE(m_backend->requestsTo(QStringLiteral("/api/user/profile")).size(), profileStatus ? 1 : 0);
    }

    // The first user's profile says onboarding is not done; signing out while that request is
    // pending must drop its answer, so after the 600 ms wait nothing is resolved and no cover is
    // shown.
    void cancelledProfileFetchDecidesNothingForTheNextUser() {
        m_backend->on("GET", QStringLiteral("/api/user/profile"),
                      Reply{200, R"({"has_completed_onboarding":false})", {}, 400});
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        ContentView view(&auth, nullptr, m_settings.get());
        // Waiting until the backend has seen the request puts the sign-out below in the middle of
        // the fetch.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 20000);
        // Signed out while the profile request is in flight.
        auth.session = false;
        auth.currentUser.reset();
        auth.emitChanged();
        QCOMPARE(view.route(), ContentView::Route::signIn);
        QTest::qWait(600);
        QVERIFY(!view.onboardingResolved());
        QVERIFY(!view.showOnboarding());
        // The next user gets a decision of their own.
        m_backend->on("GET", QStringLiteral("/api/user/profile"),
                      Reply::json(R"({"has_completed_onboarding":true})"_qba));
        // Storing the prompt flag means the second user's resolution should yield neither a cover
        // nor a sheet, so any leftover answer from u1 would show as a cover.
        m_settings->setValue(QLatin1String(ContentView::kInterestsPromptedKey), true);
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u2"));
        auth.emitChanged();
        QTRY_VERIFY_WITH_TIMEOUT(view.onboardingResolved(), 20000);
        QVERIFY(!view.showOnboarding());
        QVERIFY(view.onboardingCover() == nullptr);
    }

    // Both rows must store both keys; only the picked row leaves a pending Library deep link.
    void finishingOnboardingStoresBothKeys_data() {
        QTest::addColumn<bool>("picked");
        QTest::newRow("no interest picked") << false;
        QTest::newRow("interests picked") << true;
    }
    void finishingOnboardingStoresBothKeys() {
        QFETCH(bool, picked);
        // An empty profile has no completion flag, so the cover is shown and finishOnboarding has
        // something to close.
        m_backend->on("GET", QStringLiteral("/api/user/profile"), Reply::json(R"({})"_qba));
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        ContentView view(&auth, nullptr, m_settings.get());
        QTRY_VERIFY_WITH_TIMEOUT(view.onboardingCover() != nullptr, 20000);
        view.finishOnboarding(picked);
        QVERIFY(!view.showOnboarding());
        QTRY_VERIFY_WITH_TIMEOUT(view.onboardingCover() == nullptr, 20000);
        QVERIFY(m_settings->value(QLatin1String(ContentView::kOnboardingCompletedKey)).toBool());
        QVERIFY(m_settings->value(QLatin1String(ContentView::kInterestsPromptedKey)).toBool());
        QCOMPARE(view.pendingOnboardingLibraryDeepLink(), picked);
        // The prompt key is stored on finishing, so finishing onboarding never leads into the
        // interests sheet.
        QVERIFY(!view.showInterestsPrompt());
    }

    // The real questionnaire in the cover: an interest picked, the final save with the completion
    // flag, then Library selected, both flags stored and no interests sheet.
    void questionnaireInTheCoverOpensLibrary() {
        // The GET lacks has_completed_onboarding, so the cover opens; the PUT answer reports
        // onboarding completed.
        m_backend->on("GET", kProfile, Reply::json(R"({"user_id":"u1","email":"new@example.edu"})"_qba));
        m_backend->on("PUT", kProfile,
                      Reply::json(R"({"user_id":"u1","has_completed_onboarding":true})"_qba));
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        QMainWindow window;
        auto* view = new ContentView(&auth, nullptr, m_settings.get());
        // A real RootShell is built so the selected tab can be read; the lambda passed last
        // returns no value.
        view->setShellFactory([](std::shared_ptr<SessionScope> scope, QWidget* parent) -> QWidget* {
            return new RootShell(std::move(scope), false, parent, [] { return std::optional<QString>(); });
        });
        window.setCentralWidget(view);
        window.resize(1100, 760);
        window.show();
        auto* shell = qobject_cast<RootShell*>(view->routedWidget());
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(view->onboardingCover() != nullptr, 20000);
        auto* flow = qobject_cast<OnboardingFlowView*>(view->onboardingCover());
        QVERIFY(flow);
        QTRY_VERIFY_WITH_TIMEOUT(flow->isVisible(), 20000);
        QCOMPARE(flow->progressLabel()->text(), QStringLiteral("Question 1 of 5"));
        QTest::mouseClick(flow->stepContent()->findChild<InterestChipsStep*>()->chip("Hobbies", "Cooking"),
                          Qt::LeftButton);
        // After these two clicks the cover is expected to close; the final PUT body below holds
        // only the picked chip and the completion flag.
        QTest::mouseClick(flow->skipButton(), Qt::LeftButton);
        QTest::mouseClick(flow->primaryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->onboardingCover() == nullptr, 20000);
        QVERIFY(m_settings->value(QLatin1String(ContentView::kOnboardingCompletedKey)).toBool());
        QVERIFY(m_settings->value(QLatin1String(ContentView::kInterestsPromptedKey)).toBool());
        // Picking an interest is what makes finishing select Library, matching
        // pendingOnboardingLibraryDeepLink in the test above.
        QTRY_COMPARE_WITH_TIMEOUT(shell->selectedTab(), RootTab::library, 20000);
        QVERIFY(!view->showInterestsPrompt());
        // The list holds the GET as well, so the last entry must be the PUT.
        const auto puts = m_backend->requestsTo(kProfile);
        QVERIFY(!puts.isEmpty());
        QCOMPARE(puts.last().method, QByteArray("PUT"));
        QCOMPARE(
            puts.last().json(),
            QJsonDocument::fromJson(
                R"({"interests":[{"category":"Hobbies","items":["Cooking"]}],"has_completed_onboarding":true})"));
    }

    // The questionnaire's picks are the interests editor's too: Settings → Interests opens with
    // them, and its save sends them back rather than wiping them.
    void questionnairePicksOpenInTheInterestsEditor() {
        m_backend->on("GET", kProfile, Reply::json(R"({"user_id":"u1"})"_qba));
        m_backend->on("PUT", kProfile, Reply::json(R"({"user_id":"u1"})"_qba));
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        ContentView view(&auth, nullptr, m_settings.get());
        view.resize(1100, 760);
        view.show();
        QTRY_VERIFY_WITH_TIMEOUT(view.onboardingCover() != nullptr, 20000);
        auto* flow = qobject_cast<OnboardingFlowView*>(view.onboardingCover());
        QVERIFY(flow);
        auto* chips = flow->stepContent()->findChild<InterestChipsStep*>();
        QTest::mouseClick(chips->chip("Hobbies", "Cooking"), Qt::LeftButton);
        QTest::mouseClick(chips->chip("TV Shows", "Friends"), Qt::LeftButton);
        QTest::mouseClick(flow->primaryButton(), Qt::LeftButton); // on to the level
        QTRY_COMPARE_WITH_TIMEOUT(flow->model()->step(), OnboardingStep::level, 20000);
        auto* levels = flow->stepContent()->findChild<OptionRowsStep*>();
        QVERIFY(levels);
        // Choosing a level row moves on to the goals step by itself, with no press of the primary
        // button.
        QTest::mouseClick(levels->row(QStringLiteral("High School")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(flow->model()->step(), OnboardingStep::goals, 20000);
        QTest::mouseClick(flow->skipButton(), Qt::LeftButton);
        QTest::mouseClick(flow->primaryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view.onboardingCover() == nullptr, 20000);

        // The editor is built apart from the view, with a new SessionScope and the same settings
        // object, yet it must open with the questionnaire's picks.
        InterestsEditorView editor(SessionScope::make(), false, {}, m_settings.get());
        editor.resize(560, 700);
        editor.show();
        QVERIFY(editor.chip("Hobbies", "Cooking")->isChecked());
        QVERIFY(editor.chip("TV Shows", "Friends")->isChecked());
        // The level picked in the questionnaire is the editor's background.
        QCOMPARE(editor.background(), std::optional<QString>(QStringLiteral("High school")));
        QCOMPARE(editor.backgroundChips().at(0)->label(), QStringLiteral("High school"));
        QVERIFY(editor.backgroundChips().at(0)->isChecked());
        QTest::mouseClick(editor.backgroundChips().at(2), Qt::LeftButton); // Graduate
        // Counting first lets the check below demand exactly one new request from the save.
        const int before = m_backend->requestsTo(kProfile).size();
        QSignalSpy saved(&editor, &InterestsEditorView::saveFinished);
        QTest::mouseClick(editor.primaryButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 1, 20000); // the answer is read before the test ends
        QCOMPARE(saved.first().first().toBool(), true);
        QCOMPARE(m_backend->requestsTo(kProfile).size(), before + 1);
        // Both questionnaire interests come back along with the newly chosen background, so the
        // editor's save keeps what the questionnaire set instead of clearing it.
        QCOMPARE(m_backend->requestsTo(kProfile).last().json(),
                 QJsonDocument::fromJson(R"({"interests":[{"category":"Hobbies","items":["Cooking"]},)"
                                         R"({"category":"TV Shows","items":["Friends"]}],)"
                                         R"("background":"Graduate"})"));
    }

    // Settings…, Sign Out and the Go items need a student: while nobody is signed in (the store
    // still loading, the sign-in screen) the window's menus show them disabled, and their
    // shortcuts post nothing; they follow each sign-in and sign-out.
    void menuCommandsNeedAStudent() {
        // With both flags stored, signing in leads straight to the shell with no cover, which
        // would disable the Go items on its own.
        m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        m_settings->setValue(QLatin1String(ContentView::kInterestsPromptedKey), true);
        FakeAuthLayer auth;
        auth.loaded = false;
        QMainWindow window;
        auto* view = new ContentView(&auth, nullptr, m_settings.get());
        window.setCentralWidget(view);
        // Parented to the window, which deletes it; the menu bar read below is expected to be
        // built by it.
        new KestrovaMacCommands(&window);
        window.resize(1000, 700);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // The commands as the menu bar holds them.
        QList<QAction*> needStudent;
        // Collects every item of the Go menu, plus Settings… and Sign Out wherever they sit; 9 is
        // the expected total.
        for (QAction* menu : window.menuBar()->actions()) {
            for (QAction* item : menu->menu()->actions()) {
                if (menu->text() == QStringLiteral("&Go") || item->text() == QStringLiteral("Settings…") ||
                    item->text() == QStringLiteral("Sign Out"))
                    needStudent << item;
            }
        }
        QCOMPARE(needStudent.size(), 9);
        QStringList posted;
        // The context object ends the connection when it is destroyed; being declared after
        // posted, it goes first, so the lambda never writes to a destroyed list.
        QObject listening;
        connect(&kv::NotificationCenter::instance(), &kv::NotificationCenter::posted, &listening,
                [&posted](const QString& name) {
                    // Only names starting with "kestrova" are counted, so other posts made during
                    // the test do not change the tally.
                    if (name.startsWith(QStringLiteral("kestrova")))
                        posted << name;
                });
        // Checks each collected item, then presses Ctrl+, and Ctrl+3: when enabled each shortcut
        // posts one notification, 2 in all; when disabled, none.
        const auto expectEnabled = [&](bool enabled, const char* when) {
            for (QAction* item : std::as_const(needStudent))
                QVERIFY2(item->isEnabled() == enabled, qPrintable(item->text() + u' ' + QLatin1String(when)));
            posted.clear();
            QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
            QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier);
            QCOMPARE(posted.size(), enabled ? 2 : 0);
        };

        expectEnabled(false, "while loading");
        auth.loaded = true;
        auth.emitChanged();
        QCOMPARE(view->route(), ContentView::Route::signIn);
        expectEnabled(false, "on the sign-in screen");
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        auth.emitChanged();
        QCOMPARE(view->route(), ContentView::Route::shell);
        expectEnabled(true, "signed in");
        auth.session = false;
        auth.currentUser.reset();
        auth.emitChanged();
        QCOMPARE(view->route(), ContentView::Route::signIn);
        expectEnabled(false, "after signing out");
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u2"));
        auth.emitChanged();
        expectEnabled(true, "signed in again");
    }

    // While the questionnaire covers the window, the shell beneath takes neither section commands
    // (menu shortcuts, the section bus) nor the keyboard focus; afterwards both work again.
    void coverIsolatesTheShell() {
        // An empty profile lacks the completion flag, so the cover opens over the shell.
        m_backend->on("GET", QStringLiteral("/api/user/profile"), Reply::json(R"({})"_qba));
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        QMainWindow window;
        auto* view = new ContentView(&auth, nullptr, m_settings.get());
        view->setShellFactory([](std::shared_ptr<SessionScope> scope, QWidget* parent) -> QWidget* {
            return new RootShell(std::move(scope), false, parent, [] { return std::optional<QString>(); });
        });
        window.setCentralWidget(view);
        new KestrovaMacCommands(&window);
        window.resize(1100, 760);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* shell = qobject_cast<RootShell*>(view->routedWidget());
        QVERIFY(shell);
        QTRY_VERIFY_WITH_TIMEOUT(view->onboardingCover() != nullptr, 20000);
        QVERIFY(!shell->isEnabled());
        // The Go items, which could do nothing now, are disabled.
        auto* commands = window.findChild<KestrovaMacCommands*>();
        for (QAction* item : commands->goActions())
            QVERIFY(!item->isEnabled());

        // The shortcut and both section-bus posts are all sent while covered; processEvents
        // delivers anything queued before the tab is read, which must still be study.
        QTest::keyClick(&window, Qt::Key_5, Qt::ControlModifier); // Go ▸ Library
        SectionBus::postSelectSection(3);
        SectionBus::postOpenSettings();
        QCoreApplication::processEvents();
        QCOMPARE(shell->selectedTab(), RootTab::study);

        // Twelve Tab presses walk the focus chain, each sent to the current focus widget or to the
        // window when nothing has focus; no stop may fall inside the shell.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            QVERIFY2(!focused || !shell->isAncestorOf(focused),
                     focused ? focused->metaObject()->className() : "");
        }

        // Finishing with no picks closes the cover without a Library deep link, so the tab changes
        // below come only from the shortcut and the bus.
        view->finishOnboarding(false);
        QTRY_VERIFY_WITH_TIMEOUT(view->onboardingCover() == nullptr, 20000);
        QVERIFY(shell->isEnabled());
        for (QAction* item : commands->goActions())
            QVERIFY(item->isEnabled());
        QTest::keyClick(&window, Qt::Key_5, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(shell->selectedTab(), RootTab::library, 20000);
        SectionBus::postOpenSettings();
        QTRY_COMPARE_WITH_TIMEOUT(shell->selectedTab(), RootTab::settings, 20000);
    }

private:
    // Onboarding done, prompt not yet dealt with: the interests editor in a sheet.
    DesignKit::Sheet* promptSheet(ContentView& view) {
        // Shown so the sheet can become visible; returns null if resolution takes over 20 s, or if
        // no sheet (or a widget other than a Sheet) is shown, and callers verify the result.
        view.resize(1000, 700);
        view.show();
        if (!QTest::qWaitFor([&] { return view.onboardingResolved(); }, 20000))
            return nullptr;
        return qobject_cast<DesignKit::Sheet*>(view.interestsSheet());
    }
    bool prompted() const {
        // An absent key reads as false, so a prompt never stored counts as not yet prompted.
        return m_settings->value(QLatin1String(ContentView::kInterestsPromptedKey)).toBool();
    }

private slots:
    void interestsPromptIsTheEditorSheet() {
        // Only the completion flag is stored, so resolution needs no fetch and the prompt is due;
        // no profile reply is registered, so any request would show in requestsTo.
        m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        ContentView view(&auth, nullptr, m_settings.get());
        DesignKit::Sheet* sheet = promptSheet(view);
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->bar()->title(), QStringLiteral("Your interests"));
        auto* editor = qobject_cast<InterestsEditorView*>(sheet->content());
        QVERIFY(editor);
        QVERIFY(editor->showsSkip());
        QCOMPARE(editor->primaryTitle(), QStringLiteral("Save & continue"));
        QPushButton* skip = editor->skipButton();
        // The Skip button belongs to the editor but is placed in the sheet bar's leading slot.
        QVERIFY(sheet->bar()->leadingSlot()->isAncestorOf(skip));
        QVERIFY(skip->isVisible());
        QCOMPARE(skip->text(), QStringLiteral("Skip"));

        QSignalSpy dismissed(sheet, &DesignKit::Sheet::dismissed);
        QTest::mouseClick(skip, Qt::LeftButton);
        // Skipping dismisses synchronously, stores the prompt flag and sends nothing to the
        // backend.
        QCOMPARE(dismissed.size(), 1);
        QVERIFY(prompted());
        QVERIFY(!view.showInterestsPrompt());
        QTRY_VERIFY_WITH_TIMEOUT(view.interestsSheet() == nullptr, 20000);
        QVERIFY(m_backend->requestsTo(kProfile).isEmpty());

        // The next start resolves onboarding again and offers nothing.
        ContentView next(&auth, nullptr, m_settings.get());
        QTRY_VERIFY_WITH_TIMEOUT(next.onboardingResolved(), 20000);
        QVERIFY(!next.showInterestsPrompt());
        QVERIFY(next.interestsSheet() == nullptr);
    }

    void savingFromThePromptClosesIt() {
        m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        m_backend->on("PUT", kProfile, Reply::json(R"({"user_id":"u1"})"_qba));
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        ContentView view(&auth, nullptr, m_settings.get());
        DesignKit::Sheet* sheet = promptSheet(view);
        QVERIFY(sheet);
        auto* editor = qobject_cast<InterestsEditorView*>(sheet->content());
        editor->backgroundChips().at(2)->click();
        // TV Shows is clicked before Hobbies, yet the PUT below lists Hobbies first: the body's
        // order does not follow click order.
        editor->chip(QStringLiteral("TV Shows"), QStringLiteral("Friends"))->click();
        editor->chip(QStringLiteral("Hobbies"), QStringLiteral("Cooking"))->click();
        QSignalSpy dismissed(sheet, &DesignKit::Sheet::dismissed);
        editor->primaryButton()->click();
        // Checked straight after the click, before any reply: Skip is disabled as soon as the save
        // starts.
        QVERIFY(!editor->skipButton()->isEnabled());
        // The sheet is dismissed only after the save's answer arrives, so this waits for it.
        QVERIFY(dismissed.wait());
        QTRY_VERIFY_WITH_TIMEOUT(view.interestsSheet() == nullptr, 20000);
        QVERIFY(prompted());
        const auto puts = m_backend->requestsTo(kProfile);
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().json(),
                 QJsonDocument::fromJson(
                     R"({"interests":[{"category":"Hobbies","items":["Cooking"]},)"
                     R"({"category":"TV Shows","items":["Friends"]}],"background":"Graduate"})"));
    }

    void escapeClosesThePromptForThisRunOnly() {
        m_settings->setValue(QLatin1String(ContentView::kOnboardingCompletedKey), true);
        FakeAuthLayer auth;
        auth.session = true;
        auth.currentUser = user(QStringLiteral("u1"));
        ContentView view(&auth, nullptr, m_settings.get());
        DesignKit::Sheet* sheet = promptSheet(view);
        QVERIFY(sheet);
        auto* editor = qobject_cast<InterestsEditorView*>(sheet->content());
        QSignalSpy dismissed(sheet, &DesignKit::Sheet::dismissed);
        // Escape is sent to a chip deep inside the editor and still reaches the sheet, dismissing
        // it once.
        QTest::keyClick(editor->chip(QStringLiteral("Movies"), QStringLiteral("Dune")), Qt::Key_Escape);
        QCOMPARE(dismissed.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(view.interestsSheet() == nullptr, 20000);
        QVERIFY(!view.showInterestsPrompt());
        QVERIFY(!prompted()); // neither skipped nor saved: offered again next time
    }
};

// Builds the application object and runs each private slot in declaration order, with init() and
// cleanup() around every test and data row.
QTEST_MAIN(ContentViewTest)
#include "tst_contentview.moc"
