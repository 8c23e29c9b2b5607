#include "App/Shell/KestrovanthelApp.h"

#include "DesignKit/Appearance.h"

#include "App/Core/BackendClient.h"
#include "App/Core/Log.h"
#include "App/Mnemonics/MnemonicGuideView.h"
#include "App/Planning/CalendarFeedSection.h"
#include "App/Planning/PomodoroStore.h"
#include "App/Profile/InterestSelectionStore.h"
#include "App/Shell/AppDelegate.h"
#include "App/Shell/AuthLayer.h"
#include "App/Shell/ContentView.h"
#include "App/Shell/KestrovaMacCommands.h"
#include "App/Shell/NetworkMonitor.h"
#include "App/Shell/RootShell.h"
#include "App/Shell/SplashView.h"
#include "App/Shell/StartupWarmUp.h"
#include "App/Shell/TimezoneSync.h"
#include "AuthKit/AuthKit.h"
#include "DesignKit/Appearance.h"
#include "Platform/AppInfo.h"
#include "Platform/UserScope.h"
#include "PushKit/DeviceTokenRegistrar.h"
#include "PushKit/NotificationManager.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <utility>

namespace {
// Calls `then` once, from the event loop, after the window's first paint, or after `latest` when
// no paint comes (a window that opens minimised or out of sight paints only when it is seen).
class FirstFrameWatcher : public QObject {
public:
    FirstFrameWatcher(QWidget* window, std::function<void()> then, std::chrono::milliseconds latest)
        : QObject(window), m_then(std::move(then)) {
        window->installEventFilter(this);
        QTimer::singleShot(latest, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_then) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { fire(); });
        }
        return false;
    }

private:
    void fire() {
        if (auto then = std::exchange(m_then, nullptr)) {
            then();
            deleteLater();
        }
    }

    std::function<void()> m_then;
};

// The signing team that prefixes the shared keychain group (unused on Linux, kept for macOS).
const QString kTeamIdentifier = QStringLiteral("KVT7A9Q2LM");
} // namespace

std::optional<QString> KestrovanthelApp::validatedKey(const QVariant& setting) {
    if (setting.typeId() != QMetaType::QString) return std::nullopt;
    const QString key = setting.toString();
    if (key.isEmpty() || key.startsWith(QLatin1String("__SET_ME__"))) return std::nullopt;
    return key;
}

QString KestrovanthelApp::fatalKeyMessage() {
    return QStringLiteral("AUTH_CLIENT_KEY missing from the app's build settings — check the active build "
                          "configuration (cmake -DAUTH_CLIENT_KEY=…)");
}

QString KestrovanthelApp::publishableKey() {
    static const QString key = [] {
        const auto key = validatedKey(kv::AppInfo::value(QStringLiteral("AUTH_CLIENT_KEY")));
        if (!key) qFatal("%s", qPrintable(fatalKeyMessage()));
        return *key;
    }();
    return key;
}

QString KestrovanthelApp::baseURLLogText(const QVariant& setting) {
    return setting.typeId() == QMetaType::QString ? setting.toString() : QStringLiteral("(nil)");
}

KestrovanthelApp::KestrovanthelApp() {
    warmUpImageFormats();
    // Every HTML mnemonic in the app is drawn as native cards.
    MnemonicGuideView::installAsContentGuideView();
    // Listens to the system once the window is on screen (startJobs()).
    m_network = new NetworkMonitor(this, NetworkMonitor::Source::none);
    new AppDelegate(nullptr, this);
    const QString key = publishableKey();
    // The stored session is read once the window is on screen (startJobs()).
    auto& client = AuthKit::configure(key, kTeamIdentifier + QLatin1Char('.') + kv::AppInfo::bundleIdentifier(),
                                      AuthKit::StoredSession::loadLater);
    m_authClient = &client;
    m_auth = new ClientAuthLayer(&client, this);
    qCInfo(Logger::startup).noquote() << "API_BASE_URL=" + baseURLLogText(kv::AppInfo::value(QStringLiteral("API_BASE_URL")));
    qCInfo(Logger::startup).noquote() << "AUTH_CLIENT_KEY prefix=" + keyPrefix(key) +
                                             " (a live-mode key is expected in release and development builds)";
    PushKit::NotificationManager::shared().installAsDelegate();
    m_defaults = new QSettings(this);
    // An earlier version kept these per computer: the first student signed in after the update
    // (the one whose timer, picks and flags they most likely are) takes them over. Connected
    // before the window's views, so they read the values where they now live.
    connect(m_auth, &AuthLayer::changed, this, [this] {
        if (const auto user = m_auth->user(); user && !user->id.isEmpty() && m_auth->hasSession())
            kv::UserScope::adoptUnscoped(*m_defaults,
                                         {PomodoroStore::stateKey, PomodoroStore::countKey, PomodoroStore::dayKey,
                                          QLatin1String(CalendarFeedSection::kIssuedKey),
                                          QLatin1String(InterestSelectionStore::kSelectionsKey),
                                          QLatin1String(InterestSelectionStore::kBackgroundKey),
                                          QLatin1String(InterestSelectionStore::kPromptedKey),
                                          QLatin1String(ContentView::kOnboardingCompletedKey)},
                                         user->id);
    });
}

KestrovanthelApp::~KestrovanthelApp() {
    if (m_window) delete m_window;
}

QMainWindow* KestrovanthelApp::showMainWindow() {
    m_window = new QMainWindow;
    m_window->setWindowTitle(QStringLiteral("Kestrovanthel"));
    m_window->setMinimumSize(1000, 700);
    m_window->resize(1180, 780);
    m_content = new ContentView(m_auth, m_network, m_defaults);
    QPointer<ContentView> content = m_content;
    m_content->setShellFactory([content](std::shared_ptr<SessionScope> scope, QWidget* parent) -> QWidget* {
        return new RootShell(std::move(scope), content && content->pendingOnboardingLibraryDeepLink(),
                             parent);
    });
    auto* splash = new RootSplashContainer(m_content, std::chrono::milliseconds(1300));
    m_window->setCentralWidget(splash);
    new KestrovaMacCommands(m_window);
    // The desktop's light/dark answer was asked for while the window was built; the first frame
    // shows its palette.
    DesignKit::Appearance::instance().settle(std::chrono::milliseconds(250));
    m_window->show();
    // The jobs below (the stored session, the network requests, the notification service) are
    // nothing the first frame shows (the splash covers the window for its first second): they
    // start once it is on screen, so the window appears without waiting for them.
    new FirstFrameWatcher(m_window, [this] { startJobs(); }, std::chrono::seconds(1));
    return m_window;
}

void KestrovanthelApp::startJobs() {
    if (m_jobsStarted)
        return;
    m_jobsStarted = true;
    // The stored session first: the sign-in screen or the sections follow when it is read.
    if (m_authClient)
        m_authClient->load();
    m_network->listenToSystem();
    // The window's icon goes to the desktop once the window is up: finding it in the icon theme
    // and drawing it at every size would otherwise hold the first frame back.
    QApplication::setWindowIcon(QIcon::fromTheme(kv::AppInfo::bundleIdentifier(),
                                                 QIcon(QStringLiteral(":/DesignKit/SplashLogo.svg"))));
    if (m_content)
        m_content->setUpdateBannerEnabled(true);
    m_remoteNotifications.start([](std::stop_token) -> QCoro::Task<> {
        co_await PushKit::NotificationManager::shared().registerForRemoteNotificationsIfAuthorized();
    });
    connect(m_auth, &AuthLayer::changed, this, &KestrovanthelApp::syncTimeZone);
    syncTimeZone();
    // The push service hands its device token over once, at start-up, before the stored session
    // has been read: each registration belongs to the session current when the token comes (none:
    // sent without a token). The one place that asks for "the session now" when it starts work.
    m_registrar =
        new PushKit::DeviceTokenRegistrar(PushKit::DeviceTokenRegistrar::backendRegistration([] {
                                              return makeClientForSession(AuthKit::currentSessionId());
                                          }),
                                          this);
    warmUpAfterStart();
}

void KestrovanthelApp::syncTimeZone() {
    // The signed-in student: nobody before the stored session is read, nor after signing out.
    const std::optional<QString> userId =
        m_auth->hasSession() && m_auth->user() ? std::optional<QString>(m_auth->user()->id) : std::nullopt;
    if (m_syncedUser && *m_syncedUser == userId) return;
    // A focus-timer alert belongs to the timer of the student who started it: it never goes off
    // for the next account on this computer.
    if (m_syncedUser && m_syncedUser->has_value())
        m_alertsTask.start([](std::stop_token) -> QCoro::Task<> {
            co_await PushKit::NotificationManager::shared().cancelPomodoroAlerts();
        });
    m_syncedUser = userId;
    // The update is the account's, sent with its session's token: without one it could only be
    // refused (and a refusal reads as a lost session). The sync that follows the sign-in sends it.
    if (!userId) {
        m_timeZoneTask.cancel();
        return;
    }
    QSettings* defaults = m_defaults;
    // The update belongs to the session it is started for, also when it waits for its token.
    NetworkKit::APIClient client = makeClientForSession(m_auth->sessionId());
    m_timeZoneTask.start([userId, defaults, client](std::stop_token st) -> QCoro::Task<> {
        auto sync = TimezoneSync::sync(std::move(client), userId, defaults, st);
        co_await std::move(sync);
    });
}
