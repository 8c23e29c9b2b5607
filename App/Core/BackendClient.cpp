#include "App/Core/BackendClient.h"

#include "AuthKit/AppTokenProvider.h"
#include "NetworkKit/Configuration/APIConfiguration.h"

namespace {
std::function<NetworkKit::APIClient()>& factory() {
    static std::function<NetworkKit::APIClient()> fn;
    return fn;
}
} // namespace

NetworkKit::APIClient makeClient() {
    if (factory()) return factory()();
    return NetworkKit::APIClient(NetworkKit::APIConfiguration::baseURL(), &appTokenProvider);
}

void setClientFactoryForTesting(std::function<NetworkKit::APIClient()> fn) { factory() = std::move(fn); }
