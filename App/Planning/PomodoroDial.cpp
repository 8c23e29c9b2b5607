/*
 * Draws the dial from three values kept by setValues: the clamped progress, the clock text and the
 * tint. A repaint is requested only when one of them changes, and the accessible name is rewritten
 * only when the text changes.
 */
#include "App/Planning/PomodoroDial.h"

#include "DesignKit/Color.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kDiameter = 240;
constexpr int kVerticalPadding = 8;
} // namespace

PomodoroDial::PomodoroDial(int lineWidth, QWidget* parent) : QWidget(parent), m_lineWidth(lineWidth) {
    setObjectName(QStringLiteral("dial"));
    // sizeHint is 240 wide by 240 + 2×8 = 256 high. Fixing the size keeps layouts from stretching
    // the ring.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::NoFocus);
}

QSize PomodoroDial::sizeHint() const {
    return {kDiameter, kDiameter + 2 * kVerticalPadding};
}

void PomodoroDial::setValues(double progress, const QString& clockText, const QColor& tint) {
    // NaN or infinity counts as 0, and 1.7 becomes 1.
    const double clamped = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (clamped == m_progress && clockText == m_clock && tint == m_tint)
        return;
    m_progress = clamped;
    m_tint = tint;
    if (clockText != m_clock) {
        m_clock = clockText;
        setAccessibleName(tr("%1 remaining").arg(clockText));
    }
    update();
}

void PomodoroDial::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double inset = m_lineWidth / 2.0;
    // The ring is centred horizontally and inset by half the line width, so the stroke stays
    // inside the 240 square; with a width of 12 the ring is 228 across.
    const QRectF ring = QRectF((width() - kDiameter) / 2.0, kVerticalPadding, kDiameter, kDiameter)
                            .adjusted(inset, inset, -inset, -inset);

    QPen track(DesignKit::Color::surfaceSecondary(this), m_lineWidth);
    track.setCapStyle(Qt::FlatCap);
    p.setPen(track);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);

    // At zero progress no arc is drawn, so the round cap leaves no dot at 12 o'clock.
    if (m_progress > 0) {
        QPen arc(m_tint, m_lineWidth);
        arc.setCapStyle(Qt::RoundCap);
        p.setPen(arc);
        // 12 o'clock, clockwise (negative spans run clockwise).
        p.drawArc(ring, 90 * 16, -int(std::lround(m_progress * 360 * 16)));
    }

    QFont font = this->font();
    font.setPixelSize(52);
    font.setWeight(QFont::Medium);
    font.setStyleHint(QFont::SansSerif);
    p.setFont(font);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(ring, Qt::AlignCenter, m_clock);
}
