/*
 * Decides whether an address from the backend may be used: https with any host, or http only to
 * this machine.
 */
#include "NetworkKit/RemoteURL.h"

#include <QHostAddress>

namespace NetworkKit {

bool isAcceptableRemoteURL(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return true;
    if (scheme != u"http") return false;
    const QString host = url.host().toLower();
    return host == u"localhost" || QHostAddress(host).isLoopback();
}

std::optional<QUrl> acceptableRemoteURL(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!isAcceptableRemoteURL(url)) return std::nullopt;
    return url;
}

} // namespace NetworkKit
