/*
 * Drives the loading shimmer with a looping linear animation and paints the band, either straight
 * onto a shape through paintBand or over a widget's rendered pixels through ShimmerEffect.
 * ShimmerClock holds the phase, which the animation moves from kStartPhase to kEndPhase. It also
 * tracks whether sweeping is wanted, so a reduced-motion toggle can pause it and later resume it.
 * ShimmerEffect owns one clock, repaints on every phase change and starts the clock from its first
 * active draw.
 */
#include "DesignKit/Shimmer.h"

#include "DesignKit/ReducedMotion.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace DesignKit {

ShimmerClock::ShimmerClock(QObject* parent) : QObject(parent) {
    m_animation.setStartValue(kStartPhase);
    m_animation.setEndValue(kEndPhase);
    m_animation.setDuration(kSweepMs);
    m_animation.setEasingCurve(QEasingCurve::Linear);
    m_animation.setLoopCount(-1); // restarts at the left; never runs backwards
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_phase = v.toDouble();
        Q_EMIT phaseChanged();
    });
    connect(&ReducedMotion::instance(), &ReducedMotion::changed, this, &ShimmerClock::reducedMotionChanged);
}

// m_wanted is recorded even when reduced motion blocks the start, so turning reduced motion off
// can start the sweep later.
void ShimmerClock::start() {
    m_wanted = true;
    if (ReducedMotion::isOn() || isRunning())
        return;
    m_animation.start();
}

// Phase −1 puts the band one width left of the content: for width 100 it spans −100 to −40, so
// paintBand draws nothing.
void ShimmerClock::stop() {
    m_wanted = false;
    m_animation.stop();
    m_phase = kStartPhase;
    Q_EMIT phaseChanged();
}

// stop() clears m_wanted, so the value is saved and restored around it; only a clock that was
// wanted restarts.
void ShimmerClock::reducedMotionChanged(bool on) {
    if (on) {
        const bool wanted = m_wanted;
        stop();
        m_wanted = wanted;
    } else if (m_wanted) {
        m_animation.start();
    }
}

void ShimmerClock::paintBand(QPainter& painter, const QRectF& bounds, const QPainterPath& shape,
                             double phase) {
    const double w = bounds.width();
    // The band's left edge is at phase × width and it is 0.6 × width wide. For example, width 100
    // and phase 0.2 give a band from 20 to 80; phase 1.5 starts it at 150 and nothing is drawn.
    const QRectF band(bounds.left() + phase * w, bounds.top(), 0.6 * w, bounds.height());
    if (!band.intersects(bounds))
        return;
    QLinearGradient g(band.topLeft(), band.topRight());
    g.setColorAt(0.0, QColor(255, 255, 255, 0));
    g.setColorAt(0.5, QColor(255, 255, 255, int(0.35 * 255)));
    g.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.save();
    painter.setClipPath(shape, Qt::IntersectClip);
    // Plus adds the white onto the pixels below, so it lightens them instead of covering them.
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    painter.fillRect(band, g);
    painter.restore();
}

ShimmerEffect::ShimmerEffect(QObject* parent) : QGraphicsEffect(parent) {
    connect(&m_clock, &ShimmerClock::phaseChanged, this, [this] { update(); });
}

// Deactivating stops and resets the clock; activating does not start it, because draw() does.
void ShimmerEffect::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    if (!active)
        m_clock.stop();
    update();
}

void ShimmerEffect::draw(QPainter* painter) {
    if (!m_active) {
        drawSource(painter);
        return;
    }
    m_clock.start(); // the first draw is the moment the overlay is shown
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::NoPad);
    // A null source pixmap falls back to drawing the widget plainly, with no band.
    if (source.isNull()) {
        drawSource(painter);
        return;
    }
    // The band, masked by the content's own pixels, added onto the content.
    QImage band(source.size(), QImage::Format_ARGB32_Premultiplied);
    band.fill(Qt::transparent);
    {
        QPainter bp(&band);
        QPainterPath all;
        all.addRect(QRectF(band.rect()));
        ShimmerClock::paintBand(bp, QRectF(band.rect()), all, m_clock.phase());
        // DestinationIn keeps the band only where the source has alpha, so transparent parts of
        // the widget get no shine.
        bp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        bp.drawPixmap(0, 0, source);
    }
    const QTransform restore = painter->worldTransform();
    // The pixmap and offset are in device coordinates, so the world transform is cleared while
    // drawing and restored afterwards.
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, source);
    painter->setCompositionMode(QPainter::CompositionMode_Plus);
    painter->drawImage(offset, band);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setWorldTransform(restore);
}

ShimmerEffect* shimmer(QWidget* widget, bool active) {
    // Reuses an existing ShimmerEffect; any other graphics effect on the widget is replaced.
    auto* effect = qobject_cast<ShimmerEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new ShimmerEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setActive(active);
    return effect;
}

} // namespace DesignKit
