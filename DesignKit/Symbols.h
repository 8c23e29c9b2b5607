#pragma once
// Symbol names used across the app ("doc.text", "exclamationmark.triangle.fill", …) mapped onto
// freedesktop icon-theme names, drawn monochrome in the caller's colour. Every symbol the screens
// use also has a drawing of our own, used when the desktop's icon theme lacks it, so each one
// looks like itself on any desktop. Only names nobody mapped get a neutral tile.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

class QPainter;
class QRectF;

namespace DesignKit {

class Symbols {
public:
    // Where a symbol's picture comes from.
    enum class Source { themeIcon, drawing, genericTile };

    // Icon-theme names tried for `symbol`, most specific first (empty when unmapped).
    static QStringList themeNames(const QString& symbol);
    // The symbol as a tinted pixmap of `size` logical pixels at `devicePixelRatio`.
    static QPixmap pixmap(const QString& symbol, QSize size, const QColor& color,
                          qreal devicePixelRatio = 1.0);
    // Paints the symbol into `rect`.
    static void paint(QPainter& painter, const QString& symbol, const QRectF& rect, const QColor& color);
    // The symbol as an icon tinted in `color` (for buttons and actions).
    static QIcon icon(const QString& symbol, const QColor& color);
    // True when the icon theme has the symbol (otherwise the drawn fallback is used).
    static bool hasThemeIcon(const QString& symbol);
    static Source source(const QString& symbol);
    // Every symbol name the table maps (the ones the app's screens use).
    static QStringList knownSymbols();

    Symbols() = delete;
};

} // namespace DesignKit
