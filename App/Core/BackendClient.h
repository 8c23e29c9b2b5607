#pragma once
// The one factory every screen builds its backend client through: the configured base URL and
// the app's token provider. Tests point it at their fake backend.
#include "NetworkKit/APIClient.h"

#include <functional>

NetworkKit::APIClient makeClient();

// Replaces the factory (an empty function restores the real one).
void setClientFactoryForTesting(std::function<NetworkKit::APIClient()> factory);
