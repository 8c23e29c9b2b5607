/*
 * Moves a redirect target onto the base URL's scheme, host and port.
 */
#include "NetworkKit/RedirectRewriter.h"

namespace NetworkKit {

QUrl RedirectRewriter::rewrite(const QUrl& proposed) const {
    // Empty or invalid targets come back unchanged.
    if (proposed.isEmpty() || !proposed.isValid()) return proposed;
    QUrl url = proposed;
    url.setScheme(m_baseURL.scheme());
    url.setHost(m_baseURL.host());
    // A base without a port gives -1, which clears any port the redirect named.
    url.setPort(m_baseURL.port());
    return url;
}

} // namespace NetworkKit
