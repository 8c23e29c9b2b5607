#include "DesignKit/BrandMark.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/ShadowPainter.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cmath>

static void initDesignKitResources() { Q_INIT_RESOURCE(designkit); }

namespace DesignKit {

BrandMark::BrandMark(double size, QWidget* parent) : QWidget(parent), m_size(size) {
    initDesignKitResources();
    Accessibility::hide(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QMargins BrandMark::margins() const {
    return shadowMargins(ShadowToken{QColor(0, 0, 0, 51), shadowRadius(), 0, shadowOffset()});
}

QSize BrandMark::sizeHint() const {
    const int s = int(std::ceil(m_size));
    const QMargins m = margins();
    return QSize(s + m.left() + m.right(), s + m.top() + m.bottom());
}

QRectF BrandMark::tileRect() const {
    const QMargins m = margins();
    const QRectF inner = QRectF(rect()).adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    // Centred in whatever room the layout gives, the tile itself always `size` square.
    return QRectF(inner.center().x() - m_size / 2, inner.center().y() - m_size / 2, m_size, m_size);
}

QImage BrandMark::logoImage(int size, qreal dpr) {
    initDesignKitResources();
    QImage image(QSize(size, size) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/DesignKit/SplashLogo.svg"));
    if (!renderer.isValid()) return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Scaled to fit: aspect kept, centred.
    const QSizeF art = renderer.defaultSize().isEmpty() ? QSizeF(size, size) : QSizeF(renderer.defaultSize());
    const double scale = std::min(size / art.width(), size / art.height());
    const QSizeF drawn = art * scale;
    renderer.render(&p, QRectF((size - drawn.width()) / 2, (size - drawn.height()) / 2, drawn.width(), drawn.height()));
    return image;
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile = tileRect();
    paintShadow(p, tile, cornerRadius(), ShadowToken{QColor::fromRgbF(0, 0, 0, 0.2f), shadowRadius(), 0, shadowOffset()});
    QPainterPath clip;
    clip.addRoundedRect(tile, cornerRadius(), cornerRadius());
    p.setClipPath(clip);
    const qreal dpr = devicePixelRatioF();
    p.drawImage(tile, logoImage(int(std::ceil(m_size)), dpr));
}

} // namespace DesignKit
