#pragma once
// The loading shimmer: a soft white band (0 → 35 % → 0 white, 0.6 × the width) that sweeps
// across the content from one width left of it to one and a half widths right of it, linearly in
// 1.4 s, again and again. It is added onto the content (plus-lighter) and shows only where the
// content is drawn. With reduced motion on, the band stays out of sight.
#include <QGraphicsEffect>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

class QPainter;
class QPainterPath;
class QWidget;

namespace DesignKit {

// Drives one band's phase (a multiple of the content width, starting at −1).
class ShimmerClock : public QObject {
    Q_OBJECT
public:
    explicit ShimmerClock(QObject* parent = nullptr);
    double phase() const { return m_phase; }
    bool isRunning() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Starts sweeping (once shown); does nothing while reduced motion is on.
    void start();
    void stop();

    static constexpr double kStartPhase = -1.0;
    static constexpr double kEndPhase = 1.5;
    static constexpr int kSweepMs = 1400;

    // Paints the band for `phase` over `bounds`, clipped to `shape`.
    static void paintBand(QPainter& painter, const QRectF& bounds, const QPainterPath& shape, double phase);

Q_SIGNALS:
    void phaseChanged();

private:
    void reducedMotionChanged(bool on);

    QVariantAnimation m_animation;
    double m_phase = kStartPhase;
    bool m_wanted = false;
};

// The shimmer for any widget: draws the widget, then the band masked by what it drew.
class ShimmerEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit ShimmerEffect(QObject* parent = nullptr);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    const ShimmerClock& clock() const { return m_clock; }

protected:
    void draw(QPainter* painter) override;

private:
    ShimmerClock m_clock;
    bool m_active = true;
};

// Puts the shimmer on `widget` (active or not) and returns the effect; calling again updates it.
ShimmerEffect* shimmer(QWidget* widget, bool active);

} // namespace DesignKit
