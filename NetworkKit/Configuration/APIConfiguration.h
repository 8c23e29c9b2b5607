#pragma once
#include <QString>
#include <QUrl>
#include <QVariant>

#include <optional>

namespace NetworkKit {

// The backend base URL, read once from the app's compiled settings.
class APIConfiguration {
public:
    // Stops the process with the fatal message when API_BASE_URL is missing or invalid.
    static QUrl baseURL();
    // The check itself: the URL, or nothing when the setting is not text, is empty, or is not an
    // absolute URL with a host. The text is taken as it is (not trimmed).
    static std::optional<QUrl> parseBaseURL(const QVariant& setting);
    static QString fatalMessage();
};

} // namespace NetworkKit
