#pragma once
// The token provider every backend client is built with: APIClient(baseURL, appTokenProvider).
// Each request asks AuthKit::currentToken anew (nothing is cached here), so a token the sign-in
// client refreshed is picked up by the next request. No session gives nullopt (no Authorization
// header); a failure is the sign-in client's own error, passed on unchanged, except that a request
// whose session ended while it waited for its token fails as signed out
// (NetworkKit::APIError::unauthorized), unsent.
#include "NetworkKit/APIClient.h"

#include <QCoroTask>
#include <QString>

#include <optional>

QCoro::Task<std::optional<QString>> appTokenProvider();

// The provider for work begun in the session `sessionId` (the app's client factory builds every
// client with the session current when it is built): each request gets a token of that session
// only, and once the session has ended (signed out, or another student signed in) it fails as
// signed out (NetworkKit::APIError::unauthorized) before anything is sent. Work begun with nobody
// signed in (nullopt) asks as appTokenProvider does.
NetworkKit::APIClient::TokenProvider sessionTokenProvider(std::optional<QString> sessionId);
