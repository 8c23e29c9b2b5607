/*
 * Keeps the app-wide reduced-motion value in one lazily created instance that combines a test
 * override, the stored preference and the desktop's value, and emits changed only when the
 * combined result flips.
 */
#include "DesignKit/ReducedMotion.h"

#include <QCoreApplication>
#include <QSettings>

namespace DesignKit {

namespace {
constexpr auto kMotionSettingKey = "accessibility/reduceMotion";

// Anything but on or off, a missing key included, means system.
ReducedMotion::Preference parseMotionPreference(const QString& text) {
    if (text == QLatin1String("on"))
        return ReducedMotion::Preference::on;
    if (text == QLatin1String("off"))
        return ReducedMotion::Preference::off;
    return ReducedMotion::Preference::system;
}
} // namespace

ReducedMotion& ReducedMotion::instance() {
    // Created on first use and never deleted here, so the reference stays valid for the rest of
    // the run.
    static ReducedMotion* shared = new ReducedMotion();
    return *shared;
}

bool ReducedMotion::isOn() {
    return instance().m_effective;
}

ReducedMotion::ReducedMotion() {
    // QSettings() with no arguments uses the organization and application names, so the stored
    // choice is read only once one of them is set.
    if (!QCoreApplication::organizationName().isEmpty() || !QCoreApplication::applicationName().isEmpty()) {
        m_preference = parseMotionPreference(QSettings().value(QLatin1String(kMotionSettingKey)).toString());
    }
    m_effective = compute();
#ifdef Q_OS_LINUX
    if (QCoreApplication::instance()) {
        detail::watchDesktopMotion(this, [](bool reduce) { instance().setDesktopValue(reduce); });
    }
#endif
}

void ReducedMotion::setPreference(Preference preference) {
    m_preference = preference;
    const char* text = preference == Preference::on ? "on" : preference == Preference::off ? "off" : "system";
    QSettings().setValue(QLatin1String(kMotionSettingKey), QLatin1String(text));
    update();
}

void ReducedMotion::setDesktopValue(std::optional<bool> reduce) {
    m_desktop = reduce;
    update();
}

void ReducedMotion::setOverrideForTesting(std::optional<bool> reduce) {
    m_override = reduce;
    update();
}

bool ReducedMotion::compute() const {
    if (m_override)
        return *m_override;
    switch (m_preference) {
    case Preference::on:
        return true;
    case Preference::off:
        return false;
    case Preference::system:
        // Precedence is override, then the user's choice; with system, an unknown desktop value
        // counts as motion on.
        return m_desktop.value_or(false);
    }
    return false;
}

void ReducedMotion::update() {
    const bool now = compute();
    // Setters that leave the result unchanged emit nothing.
    if (now == m_effective)
        return;
    m_effective = now;
    Q_EMIT changed(now);
}

} // namespace DesignKit
