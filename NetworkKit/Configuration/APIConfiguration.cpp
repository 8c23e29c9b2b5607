#include "NetworkKit/Configuration/APIConfiguration.h"

#include "Platform/AppInfo.h"

#include <QtGlobal>

namespace NetworkKit {

std::optional<QUrl> APIConfiguration::parseBaseURL(const QVariant& setting) {
    if (setting.typeId() != QMetaType::QString) return std::nullopt;
    const QString text = setting.toString();
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    // Every path is joined onto this URL, so one without a scheme or host (which parses as a
    // relative reference) could never reach a server: refuse it here, with the fatal message,
    // rather than fail every request later.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString APIConfiguration::fatalMessage() {
    return QStringLiteral("API_BASE_URL missing or invalid in the build settings — configure it with "
                          "cmake -DAPI_BASE_URL=…");
}

QUrl APIConfiguration::baseURL() {
    static const QUrl url = [] {
        auto parsed = parseBaseURL(kv::AppInfo::value(QStringLiteral("API_BASE_URL")));
        if (!parsed) qFatal("%s", qPrintable(fatalMessage()));
        return *parsed;
    }();
    return url;
}

} // namespace NetworkKit
