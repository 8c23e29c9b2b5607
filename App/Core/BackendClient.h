#pragma once
// The one factory every screen builds its backend client through: the configured base URL and
// the app's token provider. A client belongs to the session current when it is built: its requests
// carry only tokens of that session, and once the session has ended (signed out, or another
// student signed in) they fail as signed out without being sent. Build the client where the work
// begins; work that outlives its screen (a quiz score, an event) keeps the session it began in and
// builds its clients with it. Tests point it at their fake backend.
#include "NetworkKit/APIClient.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

// A client for work begun now, in the current session (or with nobody signed in).
NetworkKit::APIClient makeClient();
// A client for work begun earlier in the session `sessionId` (nullopt: begun with nobody signed in).
NetworkKit::APIClient makeClientForSession(std::optional<QString> sessionId);

// Replaces the factory (an empty function restores the real one). The replacement's clients
// belong to no session.
void setClientFactoryForTesting(std::function<NetworkKit::APIClient()> factory);
// The real factory, with its sessions, pointed at `baseURL` (an empty URL restores the configured
// one). A factory set above wins.
void setBaseURLForTesting(QUrl baseURL);
