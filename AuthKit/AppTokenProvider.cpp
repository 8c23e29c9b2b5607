#include "AuthKit/AppTokenProvider.h"

#include "AuthKit/AuthKit.h"

QCoro::Task<std::optional<QString>> appTokenProvider() {
    return AuthKit::currentToken();
}
