#pragma once
// The app's logo as a rounded, softly shadowed square tile of one size: corner radius 0.224 ×
// size, shadow black at 0.2 with blur 0.155 × size, 0.069 × size down. The widget keeps room for
// the shadow around the centred tile, so it is never clipped. Decoration only: hidden from
// assistive technologies.
#include "DesignKit/Tokens.h"

#include <QMargins>
#include <QWidget>

namespace DesignKit {

class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(double size, QWidget* parent = nullptr);

    double tileSize() const { return m_size; }
    double cornerRadius() const { return 0.224 * m_size; }
    double shadowRadius() const { return 0.155 * m_size; }
    double shadowOffset() const { return 0.069 * m_size; }
    // The tile inside the widget.
    QRectF tileRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The "SplashLogo" artwork, fitted (aspect kept) into a square of `size` pixels.
    static QImage logoImage(int size, qreal devicePixelRatio = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShadowToken shadowToken() const;
    QMargins shadowRoom() const;
    double m_size;
};

} // namespace DesignKit
