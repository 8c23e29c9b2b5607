#include "App/Core/BackendClient.h"

#include "AuthKit/AppTokenProvider.h"
#include "NetworkKit/Configuration/APIConfiguration.h"

namespace {
std::function<NetworkKit::APIClient()>& factory() {
    static std::function<NetworkKit::APIClient()> fn;
    return fn;
}
QUrl& testBaseURL() {
    static QUrl url;
    return url;
}
} // namespace

NetworkKit::APIClient makeBackendClient(NetworkKit::APIClient::TokenProvider tokens) {
    if (factory())
        return factory()();
    const QUrl base = testBaseURL().isEmpty() ? NetworkKit::APIConfiguration::baseURL() : testBaseURL();
    return NetworkKit::APIClient(base, std::move(tokens));
}

NetworkKit::APIClient makeClientForSession(std::optional<QString> sessionId) {
    return makeBackendClient(sessionId ? sessionTokenProvider(std::move(sessionId))
                                       : NetworkKit::APIClient::TokenProvider());
}

void setClientFactoryForTesting(std::function<NetworkKit::APIClient()> fn) { factory() = std::move(fn); }

void setBaseURLForTesting(QUrl baseURL) { testBaseURL() = std::move(baseURL); }
