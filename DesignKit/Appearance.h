#pragma once
// The app-wide light or dark appearance, and the one place that installs the app's palette.
//
// The user's choice is stored in the settings ("appearance/colorScheme": "system", "light" or
// "dark"). With "system" the desktop decides: its colour-scheme preference as far as it can be read
// (on Linux the settings portal's org.freedesktop.appearance color-scheme, then GTK_THEME, the GTK
// settings files, KDE's colour scheme), otherwise light. install() puts the matching palette on the
// application before the first window is shown and again on every change, so what users see is
// what the gallery pictures show, and every widget re-resolves its colours on PaletteChange.
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <optional>

namespace DesignKit {

class Appearance : public QObject {
    Q_OBJECT
public:
    enum class Preference { system, light, dark };
    Q_ENUM(Preference)

    static Appearance& instance();
    // The effective appearance.
    static bool isDark();

    Preference preference() const { return m_preference; }
    void setPreference(Preference preference); // stored in the settings
    // What the desktop asks for, when known.
    std::optional<bool> desktopValue() const { return m_desktop; }
    void setDesktopValue(std::optional<bool> dark);

    // Reads the desktop's preference (without waiting on anything slow), installs the palette on
    // the application and keeps it in step from then on. Safe to call more than once. The settings
    // portal is asked on a worker thread meanwhile (reaching the session bus can take a good part
    // of the start-up); its answer, when it brings one, wins over the files and the environment.
    void install();
    bool isInstalled() const { return m_installed; }
    // Waits at most `bound` for the portal's answer and applies it: called just before the first
    // window is shown, so that the first frame already has the desktop's palette. An answer that
    // comes later is applied when it comes.
    void settle(std::chrono::milliseconds bound);

    // How the portal is asked (tests put a stand-in here before install()); runs on a worker.
    using DesktopReader = std::function<std::optional<bool>()>;
    static void setDesktopReaderForTesting(DesktopReader reader);

    // Tests pin the effective value without touching the settings; nullopt releases it.
    void setOverrideForTesting(std::optional<bool> dark);

Q_SIGNALS:
    void changed(bool dark);

private:
    Appearance();
    bool compute() const;
    void update();
    void apply();
    void takeDesktopAnswer(std::optional<bool> dark);

    Preference m_preference = Preference::system;
    std::optional<bool> m_desktop;
    std::optional<bool> m_override;
    bool m_effective = false;
    bool m_installed = false;
    // The worker's answer while it is on its way; empty once taken.
    std::shared_future<std::optional<bool>> m_desktopAnswer;
};

// Readers of the desktop's colour-scheme preference: true dark, false light, nullopt when the
// source states none.
namespace DesktopColorScheme {
// The settings portal's value: 1 prefers dark, 2 prefers light, anything else no preference.
std::optional<bool> fromPortalValue(uint value);
// A GTK theme name as in GTK_THEME ("Adwaita:dark", "Adwaita-dark", "Yaru").
std::optional<bool> fromGtkTheme(const QString& themeName);
// The text of a GTK settings.ini ([Settings] gtk-application-prefer-dark-theme, gtk-theme-name).
std::optional<bool> fromGtkSettings(const QString& iniText);
// The text of KDE's kdeglobals ([Colors:Window] BackgroundNormal=r,g,b).
std::optional<bool> fromKdeGlobals(const QString& iniText);
// GTK_THEME, then the GTK 4 and GTK 3 settings files and kdeglobals under `configDir` (the user's
// XDG config folder when empty).
std::optional<bool> fromEnvironmentAndFiles(const QString& configDir = QString());
} // namespace DesktopColorScheme

} // namespace DesignKit
