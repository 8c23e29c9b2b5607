#pragma once
// The settings portal's colour-scheme preference (org.freedesktop.appearance color-scheme) over
// D-Bus. Linux only.
#include <QDBusConnection>
#include <QObject>

#include <chrono>
#include <functional>
#include <optional>

namespace DesignKit::detail {

// Asks the portal once, waiting at most `timeout`. Only a portal already running on `bus` is
// asked (it is never started for this), so start-up cannot hang on it. nullopt when the portal is
// absent, does not answer in time, or states no preference.
std::optional<bool> readPortalColorScheme(QDBusConnection bus, std::chrono::milliseconds timeout);

// Reports every later change of the portal's colour scheme (nullopt: no preference any more) for
// as long as the returned object, a child of `parent`, lives.
QObject* watchPortalColorScheme(QDBusConnection bus, QObject* parent,
                                std::function<void(std::optional<bool>)> report);

} // namespace DesignKit::detail
