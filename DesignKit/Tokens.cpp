/*
 * Holds the values behind the shadow, type and motion tokens and the code that turns them into
 * fonts and easing curves. Each token is a function-local static, built on first call and returned
 * by reference. Fonts are scaled from QGuiApplication::font() each time they are asked for. Spring
 * curves are sampled over their settle time, and Motion::apply passes a curve's easing and
 * duration to an animation, with a duration of 0 while reduced motion is on.
 */
#include "DesignKit/Tokens.h"

#include "DesignKit/ReducedMotion.h"

#include <QGuiApplication>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace DesignKit {

namespace Shadow {
const ShadowToken& card() {
    static const ShadowToken token{QColor::fromRgbF(0, 0, 0, 0.06f), 6, 0, 2};
    return token;
}
const ShadowToken& elevated() {
    static const ShadowToken token{QColor::fromRgbF(0, 0, 0, 0.1f), 12, 0, 4};
    return token;
}
} // namespace Shadow

namespace AppFont {

namespace {
// Sizes relative to the body font. Desktop type ramps are tighter than a phone's, so the small
// styles stay readable at the usual 9-11 pt desktop body size.
double scaleOf(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle:
        return 1.9;
    case TextStyle::title1:
        return 1.55;
    case TextStyle::title2:
        return 1.3;
    case TextStyle::title3:
        return 1.18;
    case TextStyle::headline:
        return 1.0;
    case TextStyle::body:
        return 1.0;
    case TextStyle::callout:
        return 0.95;
    case TextStyle::subheadline:
        return 0.92;
    case TextStyle::footnote:
        return 0.86;
    case TextStyle::caption1:
        return 0.8;
    case TextStyle::caption2:
        return 0.76;
    }
    // Reached only for a value outside the enumerators, which then gets the body size.
    return 1.0;
}
} // namespace

QFont textStyle(TextStyle style, int weight) {
    QFont font = QGuiApplication::font();
    if (font.pointSizeF() > 0) {
        // The 7 pt floor keeps small styles legible: with a 10 pt body, caption1 is 8 pt, and with
        // 9 pt, caption2's 6.84 pt becomes 7.
        font.setPointSizeF(std::max(7.0, font.pointSizeF() * scaleOf(style)));
    } else if (font.pixelSize() > 0) {
        // Pixel-sized fonts round and keep a 9 px floor: 12 px at 0.76 gives 9.12, so 9.
        font.setPixelSize(std::max(9, int(std::lround(font.pixelSize() * scaleOf(style)))));
    }
    // An explicit weight wins; only when it is left at -1 does headline fall back to DemiBold.
    if (weight >= 0) {
        font.setWeight(QFont::Weight(weight));
    } else if (style == TextStyle::headline) {
        font.setWeight(QFont::DemiBold);
    }
    return font;
}

QFont largeTitle() {
    return textStyle(TextStyle::largeTitle, QFont::Bold);
}
QFont title() {
    return textStyle(TextStyle::title3, QFont::DemiBold);
}
QFont headline() {
    return textStyle(TextStyle::headline);
}
QFont body() {
    return textStyle(TextStyle::body);
}
QFont footnote() {
    return textStyle(TextStyle::footnote);
}
QFont caption() {
    return textStyle(TextStyle::caption1);
}
QFont captionBold() {
    return textStyle(TextStyle::caption1, QFont::DemiBold);
}

namespace {
std::optional<bool>& accessibilitySizeOverride() {
    static std::optional<bool> value;
    return value;
}
} // namespace

bool isAccessibilitySize() {
    // A pinned value from tests skips the font check entirely.
    if (accessibilitySizeOverride())
        return *accessibilitySizeOverride();
    const QFont font = body();
    // Pixels become points at 96 dpi, so a 24 px body counts as 18 pt and qualifies.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    return points >= 18.0;
}

void setAccessibilitySizeOverrideForTesting(std::optional<bool> value) {
    accessibilitySizeOverride() = value;
}

} // namespace AppFont

namespace {

// Position of a critically-or-under-damped spring released from 0 towards 1, sampled over its
// settle time so the curve runs 0 → 1 on progress 0 → 1.
double springValue(double progress, double response, double damping) {
    const double omega = 2 * M_PI / response;
    // At this time the envelope exp(-damping·omega·t) has fallen to 1/1000, so progress 1 lands
    // within 0.1 % of the target.
    const double settle = std::log(1000.0) / (damping * omega);
    const double t = progress * settle;
    // Damping of 1 or more uses the critically damped form, with no oscillation.
    if (damping >= 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    const double envelope = std::exp(-damping * omega * t);
    return 1 - envelope * (std::cos(omegaD * t) + damping * omega / omegaD * std::sin(omegaD * t));
}

qreal springStandard(qreal p) {
    // Both spring curves fix their parameters here, so they match Motion::spring and
    // Motion::bouncy rather than the fields of the curve that asks.
    return p >= 1 ? 1 : springValue(p, 0.35, 0.75);
}
qreal springBouncy(qreal p) {
    return p >= 1 ? 1 : springValue(p, 0.45, 0.55);
}

} // namespace

QEasingCurve MotionCurve::easing() const {
    switch (kind) {
    case Kind::easeOut:
        return QEasingCurve(QEasingCurve::OutQuad);
    case Kind::easeInOut:
        return QEasingCurve(QEasingCurve::InOutQuad);
    case Kind::spring: {
        QEasingCurve curve;
        // The threshold picks the preset: 0.55 gets the bouncy curve, 0.75 the standard one.
        curve.setCustomType(dampingFraction < 0.65 ? springBouncy : springStandard);
        return curve;
    }
    }
    return {};
}

int MotionCurve::naturalDurationMs() const {
    if (kind != Kind::spring)
        return int(std::lround(duration * 1000));
    const double omega = 2 * M_PI / response;
    // Clamping damping to 0.05 avoids dividing by zero; spring() gives 2π/0.35 ≈ 17.95, so ln 1000
    // / (0.75 · 17.95) ≈ 0.513 s, or 513 ms.
    const double settle = std::log(1000.0) / (std::max(0.05, dampingFraction) * omega);
    return int(std::lround(settle * 1000));
}

int MotionCurve::durationMs() const {
    return ReducedMotion::isOn() ? 0 : naturalDurationMs();
}

namespace Motion {
const MotionCurve& quick() {
    static const MotionCurve curve{MotionCurve::Kind::easeOut, 0.15, 0, 0, 0};
    return curve;
}
const MotionCurve& standard() {
    static const MotionCurve curve{MotionCurve::Kind::easeInOut, 0.25, 0, 0, 0};
    return curve;
}
const MotionCurve& spring() {
    static const MotionCurve curve{MotionCurve::Kind::spring, 0, 0.35, 0.75, 0};
    return curve;
}
const MotionCurve& bouncy() {
    static const MotionCurve curve{MotionCurve::Kind::spring, 0, 0.45, 0.55, 0};
    return curve;
}
void apply(QVariantAnimation* animation, const MotionCurve& curve) {
    animation->setEasingCurve(curve.easing());
    animation->setDuration(curve.durationMs());
}
} // namespace Motion

} // namespace DesignKit
