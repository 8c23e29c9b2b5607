#pragma once
// Paints soft drop shadows for rounded shapes (Gaussian-like blur, cached per size and token).
#include "DesignKit/Tokens.h"

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace DesignKit {

// Paints the shadow `token` casts from a rounded rectangle `shape` with corner `radius`.
void paintShadow(QPainter& painter, const QRectF& shape, double radius, const ShadowToken& token);
// Room a widget must leave around a shape so the shadow is not clipped.
QMargins shadowMargins(const ShadowToken& token);
// The picture paintShadow draws for a shape of `shape` at `devicePixelRatio`: the shape sits at
// shadowMargins-like padding of ceil(1.5 × blur) on every side, before the token's offset.
QImage shadowImage(const QSizeF& shape, double radius, const ShadowToken& token, qreal devicePixelRatio);
// Blurs the alpha channel of a premultiplied ARGB image in place (three box passes ≈ Gaussian).
void blurImage(QImage& image, double radius);

// A rounded shadow cast by another widget, drawn by a sibling that sits just under it in its parent
// and follows its geometry, visibility and parent. The shadow lies outside the widget's own rect
// (so layouts keep their alignment) and is painted by no graphics effect, so cards holding cards
// never nest effects.
class RoundedShadow : public QWidget {
    Q_OBJECT
public:
    // Gives `target` a shadow (replacing one it already has).
    static RoundedShadow* cast(QWidget* target, const ShadowToken& token, double radius);
    // The shadow `target` casts, or null.
    static RoundedShadow* of(const QWidget* target);

    ~RoundedShadow() override;
    const ShadowToken& token() const { return m_token; }
    void setToken(const ShadowToken& token);
    QWidget* target() const { return m_target; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    RoundedShadow(QWidget* target, const ShadowToken& token, double radius);
    void follow();

    QPointer<QWidget> m_target;
    ShadowToken m_token;
    double m_radius;
};

} // namespace DesignKit
