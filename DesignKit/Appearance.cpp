/*
 * One app-wide light/dark value is kept. compute() lets a test override win, then the stored
 * preference; under "system" the desktop's answer decides, light when none is known. Every setter
 * goes through update(), which recomputes, reapplies the palette once installed and emits changed
 * only when the value flips. install() reads the environment and config files at once, applies the
 * palette, then asks the portal on a worker thread. Its answer comes back either by a queued call
 * or through settle(), whichever takes it first.
 */
#include "DesignKit/Appearance.h"

#include "DesignKit/Color.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_LINUX
#include "DesignKit/linux/DesktopColorScheme.h"
#endif

namespace DesignKit {

namespace {
constexpr auto kSettingKey = "appearance/colorScheme";

// Anything but exactly "light" or "dark", including an empty or missing setting, means system.
Appearance::Preference parsePreference(const QString& text) {
    if (text == QLatin1String("light"))
        return Appearance::Preference::light;
    if (text == QLatin1String("dark"))
        return Appearance::Preference::dark;
    return Appearance::Preference::system;
}

// QSettings() with no arguments is scoped by the organization and application names; with neither
// set, the setting is neither read nor written.
bool hasSettingsScope() {
    return !QCoreApplication::organizationName().isEmpty() || !QCoreApplication::applicationName().isEmpty();
}

// The value of `key` in `[group]` of an ini-style text (no escapes, no continuation lines).
std::optional<QString> iniValue(const QString& text, const QString& group, const QString& key) {
    QString current;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        // eq <= 0 skips lines without "=" and lines with an empty key; e.g. "gtk-theme-name =
        // Adwaita" under [Settings] yields "Adwaita", and the first match in the group wins.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || current != group)
            continue;
        if (line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

std::optional<QString> readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Reads at most 256 KiB, decoded as UTF-8; a file that cannot be opened gives nullopt rather
    // than an empty text.
    return QString::fromUtf8(file.read(256 * 1024));
}
} // namespace

// ---- the desktop's preference ----

std::optional<bool> DesktopColorScheme::fromPortalValue(uint value) {
    if (value == 1)
        return true;
    if (value == 2)
        return false;
    return std::nullopt;
}

std::optional<bool> DesktopColorScheme::fromGtkTheme(const QString& themeName) {
    // A case-insensitive "dark" anywhere in the name decides: "Adwaita:dark" and "Adwaita-dark"
    // give dark, "Yaru" gives light, and a blank name gives no verdict.
    const QString name = themeName.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // "Theme:dark" names the dark variant; theme families name theirs "Theme-dark".
    return name.contains(QLatin1String("dark"), Qt::CaseInsensitive);
}

std::optional<bool> DesktopColorScheme::fromGtkSettings(const QString& iniText) {
    const QString group = QStringLiteral("Settings");
    // A true prefer-dark key wins outright; otherwise the theme name decides. Only when there is
    // no theme name does a present but false prefer-dark key mean light.
    if (const auto prefer = iniValue(iniText, group, QStringLiteral("gtk-application-prefer-dark-theme"))) {
        const QString v = prefer->toLower();
        if (v == QLatin1String("1") || v == QLatin1String("true"))
            return true;
    }
    if (const auto theme = iniValue(iniText, group, QStringLiteral("gtk-theme-name"))) {
        QString name = *theme;
        name.remove(QLatin1Char('"'));
        return fromGtkTheme(name);
    }
    if (iniValue(iniText, group, QStringLiteral("gtk-application-prefer-dark-theme")))
        return false;
    return std::nullopt;
}

std::optional<bool> DesktopColorScheme::fromKdeGlobals(const QString& iniText) {
    const auto background =
        iniValue(iniText, QStringLiteral("Colors:Window"), QStringLiteral("BackgroundNormal"));
    if (!background)
        return std::nullopt;
    const QStringList parts = background->split(QLatin1Char(','));
    // Fewer than three parts, or any component that is not a number in 0–255, gives no verdict.
    if (parts.size() < 3)
        return std::nullopt;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || rgb[i] < 0 || rgb[i] > 255)
            return std::nullopt;
    }
    // Dark when the window background's HSL lightness is below one half: "35,38,41" gives
    // (41+35)/2/255 ≈ 0.15, so dark.
    return QColor(rgb[0], rgb[1], rgb[2]).lightnessF() < 0.5;
}

std::optional<bool> DesktopColorScheme::fromEnvironmentAndFiles(const QString& configDir) {
    // An unset or blank GTK_THEME gives nullopt and falls through to the files.
    if (const auto fromEnv = fromGtkTheme(qEnvironmentVariable("GTK_THEME")))
        return fromEnv;
    const QString dir = configDir.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                            : configDir;
    if (dir.isEmpty())
        return std::nullopt;
    // GTK 4 is read before GTK 3, and a file that states nothing moves on. A readable kdeglobals
    // is the last word, even when it gives no verdict.
    for (const char* file : {"gtk-4.0/settings.ini", "gtk-3.0/settings.ini"}) {
        if (const auto text = readText(QDir(dir).filePath(QLatin1String(file))))
            if (const auto dark = fromGtkSettings(*text))
                return dark;
    }
    if (const auto text = readText(QDir(dir).filePath(QStringLiteral("kdeglobals"))))
        return fromKdeGlobals(*text);
    return std::nullopt;
}

// ---- the appearance ----

Appearance& Appearance::instance() {
    // Allocated once and never deleted, so the pointer the worker thread in install() captures
    // stays valid until the process ends.
    static Appearance* shared = new Appearance();
    return *shared;
}

bool Appearance::isDark() {
    return instance().m_effective;
}

Appearance::Appearance() {
    // Only the stored preference is read here; the desktop value is unknown until install(), so
    // "system" starts out light.
    if (hasSettingsScope())
        m_preference = parsePreference(QSettings().value(QLatin1String(kSettingKey)).toString());
    m_effective = compute();
}

void Appearance::setPreference(Preference preference) {
    m_preference = preference;
    const char* text = preference == Preference::light  ? "light"
                       : preference == Preference::dark ? "dark"
                                                        : "system";
    if (hasSettingsScope())
        QSettings().setValue(QLatin1String(kSettingKey), QLatin1String(text));
    update();
}

void Appearance::setDesktopValue(std::optional<bool> dark) {
    m_desktop = dark;
    update();
}

void Appearance::setOverrideForTesting(std::optional<bool> dark) {
    m_override = dark;
    update();
}

bool Appearance::compute() const {
    if (m_override)
        return *m_override;
    switch (m_preference) {
    case Preference::light:
        return false;
    case Preference::dark:
        return true;
    case Preference::system:
        return m_desktop.value_or(false);
    }
    return false;
}

void Appearance::update() {
    const bool now = compute();
    // The palette is reapplied even when the value did not change, since apply() itself skips an
    // identical palette; changed is emitted only on a flip.
    const bool changedValue = now != m_effective;
    m_effective = now;
    if (m_installed)
        apply();
    if (changedValue)
        Q_EMIT changed(now);
}

void Appearance::apply() {
    // Palettes are applied only in a QApplication; under a core or GUI-only application this does
    // nothing.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QPalette wanted = appPalette(m_effective);
    if (QApplication::palette() != wanted)
        QApplication::setPalette(wanted);
}

namespace {
Appearance::DesktopReader& desktopReader() {
    static Appearance::DesktopReader reader;
    return reader;
}
} // namespace

void Appearance::setDesktopReaderForTesting(DesktopReader reader) {
    desktopReader() = std::move(reader);
}

void Appearance::install() {
    if (m_installed)
        return;
    // The platform's own palette speaks for the desktop only before ours replaces it.
    const bool platformDark = DesignKit::isDark(QGuiApplication::palette());
    std::optional<bool> desktop = DesktopColorScheme::fromEnvironmentAndFiles();
    // The config files and GTK_THEME outrank the platform palette, which can only add a dark
    // verdict, never a light one.
    if (!desktop && platformDark)
        desktop = true;
    m_installed = true;
    m_desktop = desktop;
    m_effective = compute();
    apply();

    DesktopReader reader = desktopReader();
#ifdef Q_OS_LINUX
    if (!reader)
        reader = [] {
            return detail::readPortalColorScheme(QDBusConnection::sessionBus(), std::chrono::milliseconds(300));
        };
#endif
    if (!reader)
        return;
    Appearance* target = this; // the one instance, there until the end
    // The reader is captured by copy, so a later setDesktopReaderForTesting does not affect this
    // worker. Its result is both posted to the GUI thread and kept in the shared future for
    // settle().
    m_desktopAnswer = std::async(std::launch::async, [reader, target] {
                          const std::optional<bool> dark = reader();
                          // Also taken here when nobody waits for it (settle() was not called or
                          // gave up): taking it twice changes nothing.
                          QMetaObject::invokeMethod(
                              target, [target, dark] { target->takeDesktopAnswer(dark); }, Qt::QueuedConnection);
                          return dark;
                      }).share();
}

void Appearance::settle(std::chrono::milliseconds bound) {
    if (!m_desktopAnswer.valid())
        return;
    // On timeout nothing is taken here; the call the worker queues applies the answer when it
    // arrives.
    if (m_desktopAnswer.wait_for(bound) == std::future_status::ready)
        takeDesktopAnswer(m_desktopAnswer.get());
}

void Appearance::takeDesktopAnswer(std::optional<bool> dark) {
    // An invalid future marks the answer as already taken, so whichever of settle() and the queued
    // call comes second returns here.
    if (!m_desktopAnswer.valid())
        return;
    m_desktopAnswer = {};
#ifdef Q_OS_LINUX
    // The bus is reached by now (or known to be absent), so watching it costs nothing more.
    if (!desktopReader())
        detail::watchPortalColorScheme(QDBusConnection::sessionBus(), this,
                                       [](std::optional<bool> now) { instance().setDesktopValue(now); });
#endif
    // No answer from the portal leaves what the files and the environment said.
    if (dark)
        setDesktopValue(dark);
}

} // namespace DesignKit
