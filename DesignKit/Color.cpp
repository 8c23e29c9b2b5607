/*
 * Resolves the design kit's colour tokens against a palette and builds the app's own light and
 * dark palettes. isDark calls a palette dark when its active window colour has lightness below
 * 0.5. DynamicColor::resolve picks one of its two RGBA sets from that answer. appPalette fills
 * every colour role for each of the three colour groups from those tokens. Its window colour is
 * the grouped background, so isDark(appPalette(dark)) gives back `dark`.
 */
#include "DesignKit/Color.h"

#include <QGuiApplication>
#include <QWidget>

namespace DesignKit {

bool isDark(const QPalette& palette) {
    // Worked example: the dark grouped background (0.082, 0.082, 0.090) has lightness about 0.086
    // and counts as dark; the light one (0.949, 0.949, 0.969) does not.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5;
}

bool isDark(const QWidget* widget) {
    // A null widget falls back to the application palette.
    return widget ? isDark(widget->palette()) : isDark(QGuiApplication::palette());
}

QColor DynamicColor::resolve(bool dark) const {
    // The token stores doubles, which are narrowed to float for fromRgbF.
    return dark ? QColor::fromRgbF(float(darkR), float(darkG), float(darkB), float(darkA))
                : QColor::fromRgbF(float(lightR), float(lightG), float(lightB), float(lightA));
}

QColor DynamicColor::operator()() const {
    return resolve(isDark(QGuiApplication::palette()));
}

QColor Color::secondaryForeground(const QPalette& palette) {
    QColor c = palette.color(QPalette::WindowText);
    // The role's hue is kept and only the alpha is replaced, so a palette's own text colour
    // carries through.
    c.setAlphaF(0.6f);
    return c;
}

QPalette appPalette(bool dark) {
    QPalette p;
    const QColor window = Color::groupedBackground.resolve(dark);
    const QColor base = Color::surface.resolve(dark);
    const QColor text = dark ? QColor(0xF2, 0xF2, 0xF5) : QColor(0x1C, 0x1C, 0x1E);
    const QColor brand = Color::brandPrimary.resolve(dark);
    const QColor button = dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xFF, 0xFF, 0xFF);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        QColor fg = text;
        // Disabled text keeps the text hue at 38 % alpha rather than switching to a grey.
        if (disabled)
            fg.setAlphaF(0.38f);
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, fg);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, Color::surfaceTertiary.resolve(dark));
        p.setColor(group, QPalette::Text, fg);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, fg);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, base);
        // Tool tip text stays at full opacity even in the disabled group.
        p.setColor(group, QPalette::ToolTipText, text);
        // Reads WindowText back from `p`, so that role must already be set on the first pass
        // through this loop.
        p.setColor(group, QPalette::PlaceholderText, Color::secondaryForeground(p));
        // The disabled group highlights in the tertiary surface instead of the brand colour.
        p.setColor(group, QPalette::Highlight, disabled ? Color::surfaceTertiary.resolve(dark) : brand);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, brand);
        p.setColor(group, QPalette::LinkVisited, Color::brandSecondary.resolve(dark));
        p.setColor(group, QPalette::Light, dark ? QColor(0x48, 0x48, 0x4A) : QColor(0xFF, 0xFF, 0xFF));
        p.setColor(group, QPalette::Midlight, dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(0xE5, 0xE5, 0xEA));
        p.setColor(group, QPalette::Mid, dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xC7, 0xC7, 0xCC));
        p.setColor(group, QPalette::Dark, dark ? QColor(0x1C, 0x1C, 0x1E) : QColor(0x8E, 0x8E, 0x93));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0));
    }
    return p;
}

} // namespace DesignKit
