#pragma once
// Registration with a remote push service: asked to register, the provider later answers with
// the device token (raw bytes) or with a failure. On desktop Linux there is no push service, so
// the process-wide provider never yields a token.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace kv {

class RemotePushProvider : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The process-wide provider (created on first use, lives on the GUI thread).
    static RemotePushProvider* current();
    // Makes current() answer `provider` (nullptr restores the real one). For tests.
    static void setCurrentForTesting(RemotePushProvider* provider);

    // Starts a registration; the answer arrives later as registered() or registrationFailed().
    virtual void registerForRemoteNotifications() = 0;

Q_SIGNALS:
    void registered(const QByteArray& deviceToken);
    void registrationFailed(const QString& errorDescription);
};

// The desktop provider: there is no push service to register with, so every registration fails
// (asynchronously, as a real service would answer) and no token ever arrives.
class DesktopRemotePushProvider : public RemotePushProvider {
    Q_OBJECT
public:
    using RemotePushProvider::RemotePushProvider;
    void registerForRemoteNotifications() override;
};

} // namespace kv
