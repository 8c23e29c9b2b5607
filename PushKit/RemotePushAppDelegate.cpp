/*
 * Relays the push provider's registration answers onto kv::NotificationCenter. The constructor
 * wires the provider's registered and registrationFailed signals to the two virtual handlers, and
 * each handler posts one PushKit notification with its object under kObjectKey.
 */
#include "PushKit/RemotePushAppDelegate.h"

#include "Platform/NotificationCenter.h"
#include "PushKit/PushKit.h"

namespace PushKit {

RemotePushAppDelegate::RemotePushAppDelegate(kv::RemotePushProvider* provider, QObject* parent)
    : QObject(parent), m_provider(provider ? provider : kv::RemotePushProvider::current()) {
    // With no provider given and none current, nothing is connected, so the handlers run only when
    // called directly.
    if (!m_provider) return;
    // The lambdas call the virtual handlers, so a derived delegate's overrides receive the
    // answers. Using `this` as the context drops the connections when the delegate is destroyed.
    connect(m_provider, &kv::RemotePushProvider::registered, this,
            [this](const QByteArray& token) { didRegisterForRemoteNotifications(token); });
    connect(m_provider, &kv::RemotePushProvider::registrationFailed, this,
            [this](const QString& error) { didFailToRegisterForRemoteNotifications(error); });
}

// toHex yields lower-case ASCII, so Latin-1 decoding is exact: the bytes 0x0A 0xFF become "0aff".
QString RemotePushAppDelegate::hexEncodedToken(const QByteArray& deviceToken) {
    return QString::fromLatin1(deviceToken.toHex());
}

void RemotePushAppDelegate::didRegisterForRemoteNotifications(const QByteArray& deviceToken) {
    kv::NotificationCenter::instance().post(QString::fromLatin1(didRegisterRemotePushToken),
                                            {{QString::fromLatin1(kObjectKey), hexEncodedToken(deviceToken)}});
}

void RemotePushAppDelegate::didFailToRegisterForRemoteNotifications(const QString& errorDescription) {
    kv::NotificationCenter::instance().post(QString::fromLatin1(didFailRemotePushRegistration),
                                            {{QString::fromLatin1(kObjectKey), errorDescription}});
}

} // namespace PushKit
