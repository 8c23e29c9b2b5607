#pragma once
// Paints soft drop shadows for rounded shapes (Gaussian-like blur, cached per size and token).
#include "DesignKit/Tokens.h"

#include <QMargins>
#include <QRectF>

class QPainter;

namespace DesignKit {

// Paints the shadow `token` casts from a rounded rectangle `shape` with corner `radius`.
void paintShadow(QPainter& painter, const QRectF& shape, double radius, const ShadowToken& token);
// Room a widget must leave around a shape so the shadow is not clipped.
QMargins shadowMargins(const ShadowToken& token);
// Blurs the alpha channel of a premultiplied ARGB image in place (three box passes ≈ Gaussian).
void blurImage(QImage& image, double radius);

} // namespace DesignKit
