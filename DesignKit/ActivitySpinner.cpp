/*
 * A fixed square paints a faint full-circle track and a 100° round-capped arc. A looping 0–360
 * animation of 900 ms repaints on every value and runs only while the widget is shown.
 */
#include "DesignKit/ActivitySpinner.h"

#include "DesignKit/Color.h"

#include <QPainter>

ActivitySpinner::ActivitySpinner(QWidget* parent, int size) : QWidget(parent) {
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("In progress"));
    m_anim.setStartValue(0);
    m_anim.setEndValue(360);
    m_anim.setDuration(900);
    m_anim.setLoopCount(-1);
    connect(&m_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void ActivitySpinner::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ActivitySpinner::showEvent(QShowEvent*) { m_anim.start(); }
void ActivitySpinner::hideEvent(QHideEvent*) { m_anim.stop(); }

void ActivitySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = m_color.isValid() ? m_color : DesignKit::Color::brandPrimary(this);
    // The stroke is a tenth of the width, at least 2: size 28 gives 2.8, and the circle is inset
    // by that much on each side.
    const double w = std::max(2.0, width() / 10.0);
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    QColor track = c;
    track.setAlphaF(0.2);
    p.setPen(QPen(track, w));
    p.drawEllipse(r);
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap));
    // QPainter angles are in sixteenths of a degree; negating the animated value moves the arc's
    // start clockwise.
    p.drawArc(r, -m_anim.currentValue().toInt() * 16, 100 * 16);
}
