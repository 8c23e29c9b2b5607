#pragma once
// Paints soft drop shadows for rounded shapes (Gaussian-like blur, cached per size and token).
#include "DesignKit/Tokens.h"

#include <QGraphicsEffect>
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

// Casts a rounded shadow around the widget it is set on, drawn outside the widget's own rect (so
// layouts keep their alignment), then draws the widget unchanged on top.
class RoundedShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    RoundedShadowEffect(const ShadowToken& token, double radius, QObject* parent = nullptr);
    const ShadowToken& token() const { return m_token; }
    void setToken(const ShadowToken& token);
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    ShadowToken m_token;
    double m_radius;
};

} // namespace DesignKit
