#pragma once
// The colours of one guide card accent: background, border and title, each resolved at paint time
// against the palette of the widget that draws it, so switching between light and dark redraws
// every card in the other colours without rebuilding anything.
#include "DesignKit/Color.h"
#include "MnemonicKit/MnemonicAccent.h"

#include <QColor>
#include <QPalette>

#include <functional>

class QWidget;

struct MnemonicAccentStyle {
    // A colour that follows the appearance of the palette it is resolved against.
    using Resolver = std::function<QColor(const QPalette&)>;

    Resolver background;
    Resolver border;
    Resolver title;

    // The palette entry of `accent`: the five coloured accents take their light and dark pairs;
    // neutral takes the secondary surface, the separator and the palette's own text colour.
    static MnemonicAccentStyle forAccent(MnemonicKit::MnemonicAccent accent);

    // A colour from two 24-bit RGB values (the top byte is ignored): `dark` on a dark palette,
    // `light` on any other.
    static DesignKit::DynamicColor dynamicColor(quint32 dark, quint32 light);

    // Keeps the text colour of `widget` at `color` resolved against the palette the widget
    // inherits (its parent's, or the application's for a window), again on every palette change.
    // Resolving against the widget's own palette would feed a colour derived from the text colour
    // (a secondary 60 % text) back into itself until it faded away.
    static void keepTextColor(QWidget* widget, Resolver color);
};
