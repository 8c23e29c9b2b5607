#pragma once
// The application: creates the shared state once, checks and configures the sign-in key, logs the
// two start-up lines, and builds the one window — the splash over ContentView, the start-up jobs
// (remote-notification registration, time-zone sync per signed-in user — only while a session
// exists, as the update needs its token — and device-token registration) and a minimum size of
// 1000 × 700.
#include "App/Shell/ContentView.h"
#include "Platform/Async.h"

#include <QMainWindow>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <optional>

class AuthLayer;
class ContentView;
class NetworkMonitor;
class QSettings;
namespace kv::auth {
class AuthClient;
}
namespace PushKit {
class DeviceTokenRegistrar;
}

class KestrovanthelApp : public QObject {
    Q_OBJECT
public:
    // The checked publishable key, read once; stops the process with fatalKeyMessage() when the
    // setting is missing, not text, empty or still the "__SET_ME__" placeholder.
    static QString publishableKey();
    static std::optional<QString> validatedKey(const QVariant& setting);
    static QString fatalKeyMessage();
    // The start-up log line's view of API_BASE_URL: the raw text, or "(nil)".
    static QString baseURLLogText(const QVariant& setting);
    // The first 20 characters of the key.
    static QString keyPrefix(const QString& key) { return key.left(20); }

    KestrovanthelApp();
    ~KestrovanthelApp() override;

    // Builds and shows the window.
    QMainWindow* showMainWindow();
    QMainWindow* window() const { return m_window; }
    ContentView* contentView() const { return m_content; }
    NetworkMonitor* networkMonitor() const { return m_network; }
    AuthLayer* auth() const { return m_auth; }

private:
    // The start-up jobs, after the window's first frame: the stored session, the connectivity
    // monitor, the window icon, the update check, notification registration, the time-zone sync.
    void startJobs();

    void syncTimeZone();

    kv::auth::AuthClient* m_authClient = nullptr;
    AuthLayer* m_auth = nullptr;
    NetworkMonitor* m_network = nullptr;
    QSettings* m_defaults = nullptr;
    QPointer<QMainWindow> m_window;
    QPointer<ContentView> m_content;
    PushKit::DeviceTokenRegistrar* m_registrar = nullptr;
    std::optional<std::optional<QString>> m_syncedUser;
    kv::TaskHandle m_timeZoneTask;
    kv::TaskHandle m_remoteNotifications;
    kv::TaskHandle m_alertsTask;
    bool m_jobsStarted = false;
};
