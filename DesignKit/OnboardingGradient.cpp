/*
 * Holds the fixed colours behind the onboarding screens: a diagonal gradient between two colours
 * that fills the backdrop, and a white foreground set in its palette.
 */
#include "DesignKit/OnboardingGradient.h"

#include <QPainter>

namespace DesignKit {

namespace OnboardingGradient {
// Built once, on first use, and returned by reference.
const QColor& startColor() {
    static const QColor c = QColor::fromRgbF(0.298f, 0.388f, 0.780f);
    return c;
}
const QColor& endColor() {
    static const QColor c = QColor::fromRgbF(0.494f, 0.337f, 0.761f);
    return c;
}
const QColor& foreground() {
    static const QColor c(Qt::white);
    return c;
}
QLinearGradient background(Qt::LayoutDirection direction) {
    const bool rtl = direction == Qt::RightToLeft;
    // ObjectMode makes 0–1 relative to the filled rect: top-left to bottom-right, mirrored to
    // start at the top-right for right-to-left layouts.
    QLinearGradient g(QPointF(rtl ? 1 : 0, 0), QPointF(rtl ? 0 : 1, 1));
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, startColor());
    g.setColorAt(1, endColor());
    return g;
}
} // namespace OnboardingGradient

// Child labels inherit this palette, so their text draws white over the gradient.
OnboardingBackdrop::OnboardingBackdrop(QWidget* parent) : QWidget(parent) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, OnboardingGradient::foreground());
    p.setColor(QPalette::Text, OnboardingGradient::foreground());
    setPalette(p);
}

void OnboardingBackdrop::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), OnboardingGradient::background(layoutDirection()));
}

} // namespace DesignKit
