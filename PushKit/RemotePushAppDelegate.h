#pragma once
// Turns the push service's answer to a registration into PushKit's in-process notifications:
// a device token becomes didRegisterRemotePushToken (object: the token as lower-case hex), a
// failure didFailRemotePushRegistration (object: the error's description). Keeps no state; each
// answer posts once. The app's own delegate derives from it.
#include "Platform/Push/RemotePushProvider.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

namespace PushKit {

class RemotePushAppDelegate : public QObject {
    Q_OBJECT
public:
    // Listens to `provider` (the process-wide one by default).
    explicit RemotePushAppDelegate(kv::RemotePushProvider* provider = nullptr, QObject* parent = nullptr);

    // Each byte as two lower-case hexadecimal digits, no separators ("" for no bytes).
    static QString hexEncodedToken(const QByteArray& deviceToken);

    virtual void didRegisterForRemoteNotifications(const QByteArray& deviceToken);
    virtual void didFailToRegisterForRemoteNotifications(const QString& errorDescription);

private:
    QPointer<kv::RemotePushProvider> m_provider;
};

} // namespace PushKit
