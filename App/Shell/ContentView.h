#pragma once
// The root view of the window: routes between the loading view, the sign-in screen and the
// signed-in shell from the sign-in state; lays the offline and update banners over them; settles
// first-run onboarding once signed in; and, after a 401 anywhere, drops the refused token and asks
// once at a time for a new one, signing out only when there is no session or token any more or the
// sign-in service says the session has ended (a failure to reach the service keeps the student
// signed in). A recovery acts on the session it began for only; a 401 of a session that has ended
// changes nothing.
//
// While the questionnaire covers the window, the shell beneath it is disabled: it takes no
// clicks, no keyboard focus and no section commands (menu shortcuts, the account menu).
//
// Each signed-in session gets a shell of its own and a SessionScope with it: made when the shell
// is, for the session current then, and ended when the shell goes (signed out, or another student's
// session took its place). The shell, the questionnaire and the interests prompt are made with
// that scope; work of theirs that runs on after the scope has ended fails unsent as signed out.
#include "App/Shell/AuthLayer.h"
#include "Platform/Async.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class LoadingView;
class MacUpdateBannerModifier;
class NetworkMonitor;
class OfflineBanner;
class QSettings;
class SessionScope;
class SignInView;

class ContentView : public QWidget {
    Q_OBJECT
public:
    enum class Route { loading, signIn, shell };
    Q_ENUM(Route)

    static constexpr auto kOnboardingCompletedKey = "kestrova.onboarding.v2.completed";
    static constexpr auto kInterestsPromptedKey = "kestrova.interests.v1.prompted";

    // `defaults` holds the stored flags (not owned; the app passes its settings).
    ContentView(AuthLayer* auth, NetworkMonitor* network, QSettings* defaults, QWidget* parent = nullptr);
    ~ContentView() override;

    // Builds the signed-in content (the app's RootShell) for the session `scope`. The widget may
    // expose a bool property "pendingLibraryDeepLink" (and a "pendingLibraryDeepLinkChanged"
    // signal); it is bound to pendingOnboardingLibraryDeepLink.
    using ShellFactory = std::function<QWidget*(std::shared_ptr<SessionScope> scope, QWidget* parent)>;
    void setShellFactory(ShellFactory factory);
    // Builds the first-run questionnaire; `finish(hasPickedInterests)` ends it.
    void
    setOnboardingFactory(std::function<QWidget*(std::function<void(bool)> finish, QWidget* parent)> factory);
    // Builds the interests prompt (by default the interests editor in a DesignKit::Sheet); a Sheet
    // or QDialog is presented window-modal, anything else shown.
    void setInterestsPromptFactory(std::function<QWidget*(QWidget* parent)> factory);
    // Whether the update banner is attached (tests of routing leave it out).
    void setUpdateBannerEnabled(bool enabled);

    Route route() const { return m_route; }
    QWidget* routedWidget() const { return m_routed; }
    // The scope of the shell shown (null outside the shell).
    const std::shared_ptr<SessionScope>& sessionScope() const { return m_scope; }
    bool isSignedIn() const;

    bool onboardingResolved() const { return m_onboardingResolved; }
    bool showOnboarding() const { return m_showOnboarding; }
    bool showInterestsPrompt() const { return m_showInterestsPrompt; }
    bool pendingOnboardingLibraryDeepLink() const { return m_pendingOnboardingLibraryDeepLink; }
    bool isRecoveringAuth() const { return m_isRecoveringAuth; }

    OfflineBanner* offlineBanner() const { return m_offline; }
    QWidget* onboardingCover() const { return m_onboardingCover; }
    QWidget* interestsSheet() const { return m_interestsSheet; }

    // After a 401 (`refusedToken`: the token the refused request carried) or a failing token
    // provider.
    void recoverAuthIfNeeded(std::optional<QString> refusedToken = std::nullopt);
    void promptInterestsIfNeeded();
    void finishOnboarding(bool hasPickedInterests);

public Q_SLOTS:
    void setPendingOnboardingLibraryDeepLink(bool pending);

Q_SIGNALS:
    void routeChanged(ContentView::Route route);
    void onboardingResolvedChanged();
    void recoveryFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateRoute();
    void showRoute(Route route);
    void layoutOverlays();
    void startOnboardingResolution();
    QCoro::Task<> resolveOnboarding(std::stop_token st);
    QCoro::Task<> runRecovery(std::optional<QString> sessionId);
    void renderOnboarding();
    void tellWindow();
    void userMaybeChanged();

    QPointer<AuthLayer> m_auth;
    QPointer<NetworkMonitor> m_network;
    QSettings* m_defaults;
    ShellFactory m_shellFactory;
    std::function<QWidget*(std::function<void(bool)>, QWidget*)> m_onboardingFactory;
    std::function<QWidget*(QWidget*)> m_interestsFactory;

    std::shared_ptr<SessionScope> m_scope;
    Route m_route = Route::loading;
    bool m_routeShown = false;
    QPointer<QWidget> m_routed;
    OfflineBanner* m_offline = nullptr;
    MacUpdateBannerModifier* m_updateBanner = nullptr;
    QPointer<QWidget> m_onboardingCover;
    QPointer<QWidget> m_interestsSheet;

    bool m_pendingOnboardingLibraryDeepLink = false;
    bool m_showInterestsPrompt = false;
    bool m_onboardingResolved = false;
    bool m_isRecoveringAuth = false;
    bool m_showOnboarding = false;
    std::optional<QString> m_userId;
    kv::TaskHandle m_onboardingTask;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
