/*
 * Wraps AuthKit::currentToken as backend token providers and turns an ended session into the
 * backend's unauthorized error. sessionTokenProvider captures its session id by value, so every
 * call asks for that same session.
 */
#include "AuthKit/AppTokenProvider.h"

#include "AuthKit/AuthKit.h"
#include "NetworkKit/APIError.h"

namespace {

QCoro::Task<std::optional<QString>> tokenOf(std::optional<QString> sessionId) {
    try {
        co_return co_await AuthKit::currentToken(AuthKit::TokenCache::use, std::move(sessionId));
    } catch (const kv::auth::AuthError& e) {
        if (e.code() == kv::auth::AuthError::Code::noSession)
            throw NetworkKit::APIError::unauthorized();
        // Every other sign-in error is passed on unchanged.
        throw;
    }
}

} // namespace

QCoro::Task<std::optional<QString>> appTokenProvider() {
    return tokenOf(std::nullopt);
}

NetworkKit::APIClient::TokenProvider sessionTokenProvider(std::optional<QString> sessionId) {
    return [sessionId = std::move(sessionId)] { return tokenOf(sessionId); };
}
