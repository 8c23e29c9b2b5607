#pragma once
// Colour tokens. Each resolves against a palette: a palette whose window colour is dark gives the
// dark value, any other the light one. Widgets resolve in paintEvent (or on PaletteChange) from
// their own palette, so switching the appearance re-resolves every colour without rebuilding it.
#include <QColor>
#include <QPalette>

class QWidget;

namespace DesignKit {

// True when `palette` describes the dark appearance (its window colour is dark).
bool isDark(const QPalette& palette);
bool isDark(const QWidget* widget);

struct DynamicColor {
    double darkR, darkG, darkB, darkA;
    double lightR, lightG, lightB, lightA;

    QColor resolve(bool dark) const;
    QColor operator()(const QPalette& palette) const { return resolve(isDark(palette)); }
    QColor operator()(const QWidget* widget) const { return resolve(isDark(widget)); }
    // Resolved against the application palette.
    QColor operator()() const;
};

namespace Color {
// The design system's own colours (opacity 1).
inline constexpr DynamicColor brandPrimary{0.388, 0.498, 0.949, 1, 0.298, 0.388, 0.780, 1};
inline constexpr DynamicColor brandSecondary{0.653, 0.468, 0.972, 1, 0.494, 0.337, 0.761, 1};
inline constexpr DynamicColor success{0.168, 0.932, 0.486, 1, 0.076, 0.464, 0.238, 1};
inline constexpr DynamicColor warning{1.0, 0.625, 0.1, 1, 0.557, 0.361, 0.023, 1};
inline constexpr DynamicColor danger{0.965, 0.335, 0.335, 1, 0.805, 0.115, 0.115, 1};
inline constexpr DynamicColor textMuted{0.581, 0.639, 0.721, 1, 0.340, 0.390, 0.460, 1};

// The desktop's background roles. Cards sit on the grouped page background, so the secondary
// surface is lighter than the page in light mode and lifted above it in dark mode.
inline constexpr DynamicColor surface{0.110, 0.110, 0.118, 1, 1.0, 1.0, 1.0, 1};
inline constexpr DynamicColor surfaceSecondary{0.149, 0.149, 0.161, 1, 1.0, 1.0, 1.0, 1};
inline constexpr DynamicColor surfaceTertiary{0.220, 0.220, 0.235, 1, 0.898, 0.898, 0.918, 1};
inline constexpr DynamicColor groupedBackground{0.082, 0.082, 0.090, 1, 0.949, 0.949, 0.969, 1};
inline constexpr DynamicColor separator{0.329, 0.329, 0.345, 0.65, 0.235, 0.235, 0.263, 0.22};

// The palette's text colour at 60 % opacity: the secondary foreground of captions and hints.
QColor secondaryForeground(const QPalette& palette);
} // namespace Color

// Complete light and dark palettes in the app's colours (window = grouped page background,
// base = surface, highlight and links in the brand colour).
QPalette appPalette(bool dark);

} // namespace DesignKit
