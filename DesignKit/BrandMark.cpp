/*
 * A square logo tile is painted centred in a widget padded by symmetric shadow room. The shadow
 * goes first, then the SVG logo, rendered afresh at the screen's pixel ratio and clipped to the
 * rounded tile. The widget's size is fixed to its sizeHint at construction.
 */
#include "DesignKit/BrandMark.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/ShadowPainter.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this file-level helper. Both the
// constructor and the static logoImage call it, so the resource is registered whichever runs
// first.
static void initDesignKitResources() {
    Q_INIT_RESOURCE(designkit);
}

namespace DesignKit {

BrandMark::BrandMark(double size, QWidget* parent) : QWidget(parent), m_size(size) {
    initDesignKitResources();
    Accessibility::hide(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

ShadowToken BrandMark::shadowToken() const {
    return ShadowToken{QColor::fromRgbF(0, 0, 0, 0.2f), shadowRadius(), 0, shadowOffset()};
}

// Room for the shadow on every side (the same on opposite sides, so the tile stays centred).
QMargins BrandMark::shadowRoom() const {
    const QMargins m = shadowMargins(shadowToken());
    // Each axis takes the larger margin of its pair: a shadow needing 4 above and 10 below pads
    // both by 10.
    const int h = std::max(m.left(), m.right());
    const int v = std::max(m.top(), m.bottom());
    return QMargins(h, v, h, v);
}

QSize BrandMark::sizeHint() const {
    // Rounded up, so a tile of 60.5 gets 61 pixels before the shadow room is added.
    const int s = int(std::ceil(m_size));
    const QMargins m = shadowRoom();
    return QSize(s + m.left() + m.right(), s + m.top() + m.bottom());
}

QRectF BrandMark::tileRect() const {
    const QPointF c = QRectF(rect()).center();
    return QRectF(c.x() - m_size / 2, c.y() - m_size / 2, m_size, m_size);
}

QImage BrandMark::logoImage(int size, qreal dpr) {
    initDesignKitResources();
    // Sized in physical pixels: 64 at ratio 2 is a 128×128 image that paints as 64×64. It stays
    // transparent if the SVG cannot be loaded.
    QImage image(QSize(size, size) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/DesignKit/SplashLogo.svg"));
    if (!renderer.isValid())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaled to fit: aspect kept, centred.
    const QSizeF art = renderer.defaultSize().isEmpty() ? QSizeF(size, size) : QSizeF(renderer.defaultSize());
    const double scale = std::min(size / art.width(), size / art.height());
    const QSizeF drawn = art * scale;
    renderer.render(
        &p, QRectF((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn.width(), drawn.height()));
    return image;
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = tileRect();
    // The shadow is painted before the clip is set, so it can spread outside the rounded tile.
    paintShadow(p, tile, cornerRadius(), shadowToken());
    QPainterPath clip;
    clip.addRoundedRect(tile, cornerRadius(), cornerRadius());
    p.setClipPath(clip);
    const qreal dpr = devicePixelRatioF();
    p.drawImage(tile, logoImage(int(std::ceil(m_size)), dpr));
}

} // namespace DesignKit
