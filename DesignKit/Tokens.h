#pragma once
// The design vocabulary every screen draws with: spacing, corner radii, shadows, type styles and
// animation curves. Colours live in Color.h.
#include <QColor>
#include <QEasingCurve>
#include <QFont>

#include <optional>

class QVariantAnimation;

namespace DesignKit {

inline constexpr auto version = "0.1.0";

namespace Spacing {
inline constexpr double xs = 4;
inline constexpr double sm = 8;
inline constexpr double md = 12;
inline constexpr double lg = 16;
inline constexpr double xl = 24;
inline constexpr double xxl = 32;
} // namespace Spacing

namespace Radius {
inline constexpr double sm = 8;
inline constexpr double md = 12;
inline constexpr double lg = 16;
// Not a computed half-height: on any control of ordinary size it gives fully rounded ends.
inline constexpr double pill = 999;
} // namespace Radius

// A drop shadow, applied with exactly these four values.
struct ShadowToken {
    QColor color;
    double radius = 0; // blur radius
    double x = 0;
    double y = 0;
    bool operator==(const ShadowToken&) const = default;
};

namespace Shadow {
const ShadowToken& card();     // black at 0.06, blur 6, offset (0, 2)
const ShadowToken& elevated(); // black at 0.1, blur 12, offset (0, 4)
} // namespace Shadow

// Text styles scaled from the application's body font, so a larger system font scales them all.
enum class TextStyle {
    largeTitle,
    title1,
    title2,
    title3,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption1,
    caption2
};

namespace AppFont {
// Any style at its own weight, or at `weight` when given.
QFont textStyle(TextStyle style, int weight = -1);
QFont largeTitle(); // large title, bold
QFont title();      // title 3, semibold
QFont headline();   // headline (semibold by nature)
QFont body();
QFont footnote();
QFont caption();
QFont captionBold(); // caption, semibold
// Whether the user's text size is one of the large accessibility sizes: the body font is 18 pt
// or larger (pixel-sized fonts count at 96 dpi).
bool isAccessibilitySize();
// Tests pin the answer; nullopt releases it.
void setAccessibilitySizeOverrideForTesting(std::optional<bool> value);
} // namespace AppFont

// A named animation curve. Springs are damped harmonic oscillators; their duration is the time
// the oscillation takes to settle within 0.1 % of the target.
struct MotionCurve {
    enum class Kind { easeOut, easeInOut, spring };
    Kind kind = Kind::easeInOut;
    double duration = 0;        // seconds, for the timed curves
    double response = 0;        // seconds, for springs
    double dampingFraction = 0; // for springs
    double blendDuration = 0;

    QEasingCurve easing() const;
    // Length in milliseconds; 0 while reduced motion is on, so the change lands at once.
    int durationMs() const;
    // Length in milliseconds regardless of the reduced-motion setting.
    int naturalDurationMs() const;
};

namespace Motion {
const MotionCurve& quick();    // ease-out, 0.15 s
const MotionCurve& standard(); // ease-in-out, 0.25 s
const MotionCurve& spring();   // spring, response 0.35 s, damping 0.75
const MotionCurve& bouncy();   // spring, response 0.45 s, damping 0.55
// Gives `animation` the curve's easing and duration (instant while reduced motion is on).
void apply(QVariantAnimation* animation, const MotionCurve& curve);
} // namespace Motion

} // namespace DesignKit
