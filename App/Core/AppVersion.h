#pragma once
#include <QString>

// The user-visible version of the installed application ("0" when it cannot be read).
QString appVersionString();
