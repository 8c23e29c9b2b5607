#pragma once
// The token provider every backend client is built with: APIClient(baseURL, appTokenProvider).
// Each request asks AuthKit::currentToken anew (nothing is cached here), so a token the sign-in
// client refreshed is picked up by the next request. No session gives nullopt (no Authorization
// header); a failure is the sign-in client's own error, passed on unchanged.
#include <QCoroTask>
#include <QString>

#include <optional>

QCoro::Task<std::optional<QString>> appTokenProvider();
