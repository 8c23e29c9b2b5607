#pragma once
#include <QString>
#include <QUrl>

namespace NetworkKit {

// The backend base URL, read once from the app's compiled settings.
class APIConfiguration {
public:
    // Stops the process with the fatal message when API_BASE_URL is missing or invalid.
    static QUrl baseURL();
    // The check itself: the URL, or nothing when the setting is unusable.
    static std::optional<QUrl> parseBaseURL(const QVariant& setting);
    static QString fatalMessage();
};

} // namespace NetworkKit
