#include "App/Shell/ContentView.h"

#include "App/Core/SessionScope.h"
#include "App/Profile/InterestsEditorView.h"
#include "App/Profile/OnboardingFlowModel.h"
#include "App/Profile/OnboardingFlowView.h"
#include "App/Shell/KestrovaMacCommands.h"
#include "App/Shell/LoadingView.h"
#include "App/Shell/MacUpdateBanner.h"
#include "App/Shell/MacUpdateBannerModifier.h"
#include "App/Shell/NetworkMonitor.h"
#include "App/Shell/OfflineBanner.h"
#include "App/Shell/SignInView.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/Sheet.h"
#include "NetworkKit/UserProfileRecords.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserScope.h"

#include <QDialog>
#include <QLabel>
#include <QResizeEvent>
#include <QSettings>

ContentView::ContentView(AuthLayer* auth, NetworkMonitor* network, QSettings* defaults, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_network(network), m_defaults(defaults) {
    setObjectName(QStringLiteral("contentView"));
    m_shellFactory = [](std::shared_ptr<SessionScope>, QWidget* parent) {
        auto* placeholder = new QLabel(QStringLiteral("Kestrovanthel"), parent);
        placeholder->setAlignment(Qt::AlignCenter);
        return placeholder;
    };
    m_onboardingFactory = [this](std::function<void(bool)> finish, QWidget* parent) {
        auto* view = new OnboardingFlowView(m_scope, std::move(finish), parent);
        view->model()->setDefaults(m_defaults);
        return view;
    };
    m_interestsFactory = [this](QWidget* parent) -> QWidget* {
        return InterestsEditorView::makePromptSheet(parent, m_scope, m_defaults);
    };

    m_offline = new OfflineBanner(this);
    m_offline->hide();
    if (m_network) {
        connect(m_network, &NetworkMonitor::isOnlineChanged, this, [this](bool) { layoutOverlays(); });
    }
    if (m_auth) {
        connect(m_auth, &AuthLayer::changed, this, [this] {
            userMaybeChanged();
            updateRoute();
        });
    }
    kv::NotificationCenter::instance().observe(
        QString::fromLatin1(NetworkKit::kAPIClientAuthenticationFailure), this,
        [this](const QVariantMap& info) {
            const QString refused = info.value(QString::fromLatin1(NetworkKit::kRefusedTokenKey)).toString();
            recoverAuthIfNeeded(refused.isEmpty() ? std::nullopt : std::optional<QString>(refused));
        });
    m_userId = m_auth && m_auth->user() ? std::optional<QString>(m_auth->user()->id) : std::nullopt;
    updateRoute();
}

ContentView::~ContentView() {
    *m_alive = false;
}

void ContentView::setShellFactory(ShellFactory factory) {
    m_shellFactory = std::move(factory);
    if (m_route == Route::shell)
        showRoute(Route::shell);
}

void ContentView::setOnboardingFactory(std::function<QWidget*(std::function<void(bool)>, QWidget*)> factory) {
    m_onboardingFactory = std::move(factory);
}

void ContentView::setInterestsPromptFactory(std::function<QWidget*(QWidget*)> factory) {
    m_interestsFactory = std::move(factory);
}

void ContentView::setUpdateBannerEnabled(bool enabled) {
    if (enabled && !m_updateBanner)
        m_updateBanner = new MacUpdateBannerModifier(this);
}

bool ContentView::isSignedIn() const {
    return m_auth && m_auth->isSignedIn();
}

// --- Routing ---------------------------------------------------------------------------------

void ContentView::updateRoute() {
    Route next = Route::shell;
    if (!m_auth || !m_auth->isLoaded())
        next = Route::loading;
    else if (!isSignedIn())
        next = Route::signIn;
    // Another session than the shell's (a student signed in with no sign-in screen between) gets
    // a shell of its own.
    const bool otherSession = next == Route::shell && m_scope && m_scope->sessionId() != m_auth->sessionId();
    if (next == m_route && m_routeShown && !otherSession)
        return;
    showRoute(next);
}

void ContentView::showRoute(Route route) {
    const bool leavingShell = m_route == Route::shell && route != Route::shell;
    m_route = route;
    m_routeShown = true;
    if (leavingShell)
        m_onboardingTask.cancel();
    if (m_routed)
        m_routed->deleteLater();
    // What the shell's session began ends with its shell; a new shell belongs to the session
    // current now.
    if (m_scope) {
        m_scope->end();
        m_scope.reset();
    }
    if (route == Route::shell)
        m_scope = SessionScope::make(m_auth ? m_auth->sessionId() : std::nullopt);
    switch (route) {
    case Route::loading:
        m_routed = new LoadingView(this);
        break;
    case Route::signIn:
        m_routed = new SignInView(m_auth, this);
        break;
    case Route::shell: {
        QWidget* shell = m_shellFactory(m_scope, this);
        m_routed = shell;
        if (shell->property("pendingLibraryDeepLink").isValid()) {
            // The shell resets the flag once it has opened the Library.
            if (shell->metaObject()->indexOfSignal("pendingLibraryDeepLinkChanged(bool)") >= 0)
                connect(shell, SIGNAL(pendingLibraryDeepLinkChanged(bool)), this,
                        SLOT(setPendingOnboardingLibraryDeepLink(bool)));
            if (shell->property("pendingLibraryDeepLink").toBool() != m_pendingOnboardingLibraryDeepLink)
                shell->setProperty("pendingLibraryDeepLink", m_pendingOnboardingLibraryDeepLink);
        }
        break;
    }
    }
    m_routed->setObjectName(m_routed->objectName().isEmpty() ? QStringLiteral("routed")
                                                             : m_routed->objectName());
    m_routed->setGeometry(rect());
    m_routed->show();
    if (route == Route::shell) {
        startOnboardingResolution();
    }
    renderOnboarding();
    layoutOverlays();
    Q_EMIT routeChanged(route);
}

void ContentView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    tellWindow(); // the window may have changed since the route did
}

// What the menu bar needs to know: whether a student is signed in with the sections shown, and
// whether a cover hides them.
void ContentView::tellWindow() {
    QWidget* top = window();
    const bool signedIn = m_route == Route::shell && isSignedIn();
    const auto set = [top](const char* name, bool value) {
        if (top->property(name).toBool() != value)
            top->setProperty(name, value);
    };
    set(KestrovaMacCommands::kStudentSignedInProperty, signedIn);
    set(KestrovaMacCommands::kSectionsCoveredProperty, bool(m_onboardingCover));
}

void ContentView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_routed)
        m_routed->setGeometry(rect());
    layoutOverlays();
}

void ContentView::layoutOverlays() {
    if (m_onboardingCover) {
        m_onboardingCover->setGeometry(rect());
        m_onboardingCover->raise();
    }
    const bool offline = m_network && !m_network->isOnline();
    m_offline->setVisible(offline);
    if (offline) {
        m_offline->setGeometry(0, 0, width(), m_offline->sizeHint().height());
        m_offline->raise();
    }
}

// --- Authentication recovery -------------------------------------------------------------------

void ContentView::recoverAuthIfNeeded(std::optional<QString> refusedToken) {
    if (!m_auth || !m_auth->hasSession())
        return;
    if (refusedToken) {
        // The token the client holds is dropped at once, even while a recovery runs, so no request
        // after this one is sent with it. A token of a session that has ended is no concern of the
        // session now current: the work it was sent for has ended with its session.
        if (m_auth->tokenRefused(*refusedToken) == kv::auth::RefusedToken::foreign)
            return;
    }
    if (m_isRecoveringAuth)
        return;
    m_isRecoveringAuth = true;
    runRecovery(m_auth->sessionId());
}

QCoro::Task<> ContentView::runRecovery(std::optional<QString> sessionId) {
    auto alive = m_alive;
    QPointer<AuthLayer> auth = m_auth;
    // The backend refused a token the client may still believe good (its answer came late, the
    // computer slept): ask the service for a new one rather than the cached one. A refused token
    // the client held is gone already; a newer one that came within the last few seconds is the
    // new one (answers to requests sent before it are still arriving), and it is kept. The
    // recovery is for the session current when it began, and acts on that session only.
    bool sessionOver = false;
    try {
        const std::optional<QString> token = co_await auth->sessionToken(AuthKit::TokenCache::skip, sessionId);
        sessionOver = !token || token->isEmpty();
    } catch (const kv::auth::AuthError& e) {
        // Only the service saying the session has ended signs out. No connection, a 5xx or an
        // unreadable answer leave the student signed in: the screen whose request failed shows its
        // connection error, and the next request asks for a token again. A session that ended
        // meanwhile (signed out, another student signed in) is nothing to recover.
        sessionOver = e.code() == kv::auth::AuthError::Code::sessionEnded;
    } catch (...) {
        sessionOver = false;
    }
    if (sessionOver && auth)
        co_await auth->signOutSession(sessionId);
    if (!*alive)
        co_return;
    m_isRecoveringAuth = false;
    Q_EMIT recoveryFinished();
}

// --- Onboarding --------------------------------------------------------------------------------

void ContentView::userMaybeChanged() {
    const std::optional<QString> id =
        m_auth && m_auth->user() ? std::optional<QString>(m_auth->user()->id) : std::nullopt;
    if (id == m_userId)
        return;
    m_userId = id;
    // Another (or no) user: what was decided for the previous one no longer holds.
    m_onboardingTask.cancel();
    m_onboardingResolved = false;
    m_showOnboarding = false;
    m_showInterestsPrompt = false;
    renderOnboarding();
    if (m_route == Route::shell && isSignedIn())
        startOnboardingResolution();
}

void ContentView::startOnboardingResolution() {
    if (m_onboardingResolved)
        return;
    QPointer<ContentView> self(this);
    m_onboardingTask.start([self](std::stop_token st) -> QCoro::Task<> {
        if (self)
            co_await self->resolveOnboarding(st);
    });
}

QCoro::Task<> ContentView::resolveOnboarding(std::stop_token st) {
    auto alive = m_alive;
    if (m_onboardingResolved)
        co_return;
    // The flag belongs to the student this decision is for, also when the answer comes late.
    const QString completedKey = kv::UserScope::key(QLatin1String(kOnboardingCompletedKey));
    if (m_defaults->value(completedKey).toBool()) {
        promptInterestsIfNeeded();
        m_onboardingResolved = true;
        renderOnboarding();
        Q_EMIT onboardingResolvedChanged();
        co_return;
    }
    std::optional<bool> completed;
    bool failed = false;
    try {
        const NetworkKit::APIClient client = m_scope->makeClient();
        const QString path = QStringLiteral("/api/user/profile");
        auto request = client.get<NetworkKit::UserProfileDTO>(path, st);
        const auto profile = co_await std::move(request);
        completed = profile.hasCompletedOnboarding.value_or(false);
    } catch (const kv::Cancelled&) {
        // Cancelled (signed out, or the user changed): no decision for anyone.
        co_return;
    } catch (...) {
        failed = true;
    }
    if (!*alive || st.stop_requested())
        co_return;
    if (!failed && completed.value_or(false)) {
        m_defaults->setValue(completedKey, true);
        promptInterestsIfNeeded();
    } else {
        m_showOnboarding = true;
    }
    m_onboardingResolved = true;
    renderOnboarding();
    Q_EMIT onboardingResolvedChanged();
}

void ContentView::promptInterestsIfNeeded() {
    if (!m_defaults->value(kv::UserScope::key(QLatin1String(kInterestsPromptedKey))).toBool())
        m_showInterestsPrompt = true;
}

void ContentView::finishOnboarding(bool hasPickedInterests) {
    m_showOnboarding = false;
    m_defaults->setValue(kv::UserScope::key(QLatin1String(kOnboardingCompletedKey)), true);
    setPendingOnboardingLibraryDeepLink(hasPickedInterests);
    m_defaults->setValue(kv::UserScope::key(QLatin1String(kInterestsPromptedKey)), true);
    renderOnboarding();
}

void ContentView::setPendingOnboardingLibraryDeepLink(bool pending) {
    m_pendingOnboardingLibraryDeepLink = pending;
    if (m_route == Route::shell && m_routed && m_routed->property("pendingLibraryDeepLink").isValid() &&
        m_routed->property("pendingLibraryDeepLink").toBool() != pending)
        m_routed->setProperty("pendingLibraryDeepLink", pending);
}

void ContentView::renderOnboarding() {
    const bool inShell = m_route == Route::shell;
    // The questionnaire covers the whole window and has no way to close but finishing.
    if (inShell && m_showOnboarding && !m_onboardingCover) {
        QPointer<ContentView> self(this);
        m_onboardingCover = m_onboardingFactory(
            [self](bool picked) {
                if (self)
                    self->finishOnboarding(picked);
            },
            this);
        m_onboardingCover->setGeometry(rect());
        m_onboardingCover->show();
        m_onboardingCover->raise();
        // The focus leaves the hidden shell for the cover.
        QWidget* focused = window()->focusWidget();
        if (!focused || !m_onboardingCover->isAncestorOf(focused))
            m_onboardingCover->setFocus(Qt::OtherFocusReason);
    } else if ((!inShell || !m_showOnboarding) && m_onboardingCover) {
        // The root view holds the focus the cover had ("Start studying"), not nothing: Tab goes on
        // into the shell.
        DesignKit::handOverFocus(m_onboardingCover, this);
        m_onboardingCover->hide();
        m_onboardingCover->deleteLater();
        m_onboardingCover = nullptr;
    }
    // While the cover is up, the shell under it takes no input, no focus and no section commands,
    // and the menu bar's Go items say so.
    if (m_route == Route::shell && m_routed)
        m_routed->setEnabled(!m_onboardingCover);
    tellWindow();
    // The interests prompt is a sheet, offered once per resolution: however it closes (Skip, a
    // save, Escape), it is not offered again until the next one.
    if (inShell && m_showInterestsPrompt && !m_interestsSheet) {
        m_interestsSheet = m_interestsFactory(this);
        auto closed = [this] {
            m_showInterestsPrompt = false;
            if (m_interestsSheet)
                m_interestsSheet->deleteLater();
            m_interestsSheet = nullptr;
        };
        if (auto* sheet = qobject_cast<DesignKit::Sheet*>(m_interestsSheet.data())) {
            connect(sheet, &DesignKit::Sheet::dismissed, this, closed);
            sheet->present();
        } else if (auto* dialog = qobject_cast<QDialog*>(m_interestsSheet.data())) {
            dialog->setWindowModality(Qt::WindowModal);
            connect(dialog, &QDialog::finished, this, closed);
            dialog->open();
        } else {
            m_interestsSheet->show();
        }
    } else if ((!inShell || !m_showInterestsPrompt) && m_interestsSheet) {
        m_interestsSheet->deleteLater();
        m_interestsSheet = nullptr;
    }
    layoutOverlays();
}
