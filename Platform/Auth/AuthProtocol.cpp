/*
 * Converts between a publishable key and the service's base address. Decoding strips the prefix
 * and decodes the payload as base64, trying the url-safe alphabet first and then the standard one.
 * It trims a trailing "$" and slashes, then accepts the result only as an authority with an
 * optional plain path. Loopback hosts get http and all others https. publishableKeyFor goes the
 * other way and does not encode the scheme, because decoding derives it from the host.
 */
#include "Platform/Auth/AuthProtocol.h"

#include <QByteArray>
#include <QHostAddress>

namespace kv::auth::protocol {

namespace {
// Any casing of "localhost" counts, as does any host that parses as a loopback IP address; no
// other host name is ever treated as loopback.
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
} // namespace

std::optional<QUrl> serviceUrlFromPublishableKey(const QString& key) {
    QString payload;
    // Both prefixes are eight characters long, so mid(8) leaves only the payload.
    if (key.startsWith(QLatin1String("pk_test_")) || key.startsWith(QLatin1String("pk_live_")))
        payload = key.mid(8);
    else
        return std::nullopt;
    if (payload.isEmpty())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::Base64UrlEncoding);
    // When url-safe decoding reports failure, the standard alphabet is tried; a payload that
    // decodes to nothing is rejected below.
    if (!decoded)
        decoded = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::Base64Encoding);
    if (!decoded || decoded.decoded.isEmpty())
        return std::nullopt;
    QString address = QString::fromUtf8(decoded.decoded);
    if (address.endsWith(u'$'))
        address.chop(1);
    while (address.endsWith(u'/'))
        address.chop(1);
    // Only an authority and a plain path: no scheme, credentials, query or fragment.
    if (address.isEmpty() || address.contains(QLatin1String("://")) || address.contains(u'@') ||
        address.contains(u'?') || address.contains(u'#') || address.contains(u' '))
        return std::nullopt;
    const int slash = address.indexOf(u'/');
    const QString authority = slash < 0 ? address : address.left(slash);
    // Only the authority is parsed here, under a provisional https scheme, to find the host that
    // decides the real scheme.
    QUrl probe(QStringLiteral("https://") + authority);
    if (!probe.isValid() || probe.host().isEmpty())
        return std::nullopt;
    const QString scheme = isLoopbackHost(probe.host()) ? QStringLiteral("http") : QStringLiteral("https");
    QUrl url(scheme + QStringLiteral("://") + address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString publishableKeyFor(const QUrl& serviceUrl, bool live) {
    QString address = serviceUrl.authority() + serviceUrl.path();
    while (address.endsWith(u'/'))
        address.chop(1);
    return (live ? QStringLiteral("pk_live_") : QStringLiteral("pk_test_")) +
           QString::fromLatin1(
               address.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace kv::auth::protocol
