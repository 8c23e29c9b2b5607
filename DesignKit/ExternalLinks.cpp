/*
 * Checks a URL against a fixed rule: valid, absolute, with a host, and a scheme of http or https
 * in any letter case. Accepted URLs go to the opener a test set, or else to QDesktopServices.
 */
#include "DesignKit/ExternalLinks.h"

#include <QDesktopServices>

namespace DesignKit {

namespace {
ExternalLinks::Opener& opener() {
    static ExternalLinks::Opener o;
    return o;
}
} // namespace

bool ExternalLinks::isOpenable(const QUrl& url) {
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http");
}

bool ExternalLinks::open(const QUrl& url) {
    if (!isOpenable(url))
        return false;
    if (opener()) {
        opener()(url);
        // With a test opener set, the URL counts as handed over without any result from the
        // opener.
        return true;
    }
    return QDesktopServices::openUrl(url);
}

void ExternalLinks::setOpenerForTesting(Opener o) {
    opener() = std::move(o);
}

} // namespace DesignKit
