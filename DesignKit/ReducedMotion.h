#pragma once
// The one app-wide reduced-motion switch every animation reads. The user's choice is stored in
// the settings ("accessibility/reduceMotion": "system", "on" or "off"); with "system" the
// desktop's animation setting decides where it can be read (on Linux the desktop portal's
// org.gnome.desktop.interface enable-animations), otherwise motion stays on.
#include <QObject>

#include <optional>

namespace DesignKit {

class ReducedMotion : public QObject {
    Q_OBJECT
public:
    enum class Preference { system, on, off };
    Q_ENUM(Preference)

    static ReducedMotion& instance();
    // The effective value: true when animations should be skipped or stilled.
    static bool isOn();

    Preference preference() const { return m_preference; }
    void setPreference(Preference preference); // stored in the settings
    // What the desktop asks for, when known.
    std::optional<bool> desktopValue() const { return m_desktop; }
    void setDesktopValue(std::optional<bool> reduce);

    // Tests pin the effective value without touching the settings; nullopt releases it.
    void setOverrideForTesting(std::optional<bool> reduce);

Q_SIGNALS:
    void changed(bool on);

private:
    ReducedMotion();
    bool compute() const;
    void update();

    Preference m_preference = Preference::system;
    std::optional<bool> m_desktop;
    std::optional<bool> m_override;
    bool m_effective = false;
};

namespace detail {
// Starts reading the desktop's animation setting and reports it (and later changes) to `report`.
void watchDesktopMotion(QObject* context, void (*report)(bool reduce));
} // namespace detail

} // namespace DesignKit
