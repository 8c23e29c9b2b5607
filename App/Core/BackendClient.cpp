#include "App/Core/BackendClient.h"

#include "AuthKit/AppTokenProvider.h"
#include "AuthKit/AuthKit.h"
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

NetworkKit::APIClient makeClient() {
    return makeClientForSession(AuthKit::currentSessionId());
}

NetworkKit::APIClient makeClientForSession(std::optional<QString> sessionId) {
    if (factory()) return factory()();
    const QUrl base = testBaseURL().isEmpty() ? NetworkKit::APIConfiguration::baseURL() : testBaseURL();
    return NetworkKit::APIClient(base, sessionTokenProvider(std::move(sessionId)));
}

void setClientFactoryForTesting(std::function<NetworkKit::APIClient()> fn) { factory() = std::move(fn); }

void setBaseURLForTesting(QUrl baseURL) { testBaseURL() = std::move(baseURL); }
