#pragma once
// Hand-drawn symbols on a 24 × 24 grid, one per symbol name the app uses, for desktops whose icon
// theme lacks a fitting icon. Used by Symbols only.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace DesignKit::SymbolDrawings {

// True when `symbol` has a drawing of its own (exactly, or as "<glyph>.circle" /
// "<glyph>.circle.fill" around a drawn glyph).
bool has(const QString& symbol);

// Draws `symbol` into `rect` in `color`; false (nothing drawn) when it has no drawing.
bool draw(QPainter& painter, const QString& symbol, const QRectF& rect, const QColor& color);

// The neutral tile drawn for names nobody mapped, so a layout keeps its rhythm.
void drawGenericTile(QPainter& painter, const QRectF& rect, const QColor& color);

// Every symbol name with a drawing of its own (composites of drawn glyphs not listed).
QStringList names();

} // namespace DesignKit::SymbolDrawings
