#pragma once
// The one factory every backend client is built through: the configured base URL and a token
// provider. Screens and the work they start build their clients through their SessionScope, which
// hands this factory the provider of its session; nothing builds a client of "whoever is signed in
// now". Tests point the factory at their fake backend.
#include "NetworkKit/APIClient.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// A client of the backend whose requests take their tokens from `tokens` (none when empty).
NetworkKit::APIClient makeBackendClient(NetworkKit::APIClient::TokenProvider tokens);
// A client for work begun in the session `sessionId`: its requests carry only tokens of that
// session, and once it has ended (signed out, or another student signed in) they fail as signed
// out without being sent. nullopt: work begun with nobody signed in; its requests carry no token.
NetworkKit::APIClient makeClientForSession(std::optional<QString> sessionId);

// Replaces the factory (an empty function restores the real one). The replacement's clients
// belong to no session.
void setClientFactoryForTesting(std::function<NetworkKit::APIClient()> factory);
// The real factory, with its sessions, pointed at `baseURL` (an empty URL restores the configured
// one). A factory set above wins.
void setBaseURLForTesting(QUrl baseURL);
