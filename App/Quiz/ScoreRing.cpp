/*
 * Draws a circular progress ring with a centred percentage and label, and animates how much of the
 * ring is filled. Each setter stores its value and asks for a repaint. animateTo drives
 * setProgress through a delayed spring animation, or jumps straight to the target when reduced
 * motion is on.
 */
#include "App/Quiz/ScoreRing.h"

#include "DesignKit/Color.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Tokens.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

ScoreRing::ScoreRing(QWidget* parent) : QWidget(parent) {
    // Fixed to the same 160×160 that sizeHint reports, so the painted geometry never rescales.
    setFixedSize(160, 160);
}

void ScoreRing::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ScoreRing::setTexts(const QString& percentText, const QString& label) {
    m_percent = percentText;
    m_label = label;
    update();
}

void ScoreRing::setProgress(double progress) {
    // Clamped so the arc never goes past one full turn; for example, 1.3 is drawn as 1.0.
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

bool ScoreRing::isAnimating() const {
    // False during the start delay, because the animation only counts once it is running.
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void ScoreRing::animateTo(double target, int delayMs) {
    if (m_animation)
        m_animation->stop();
    // With reduced motion the arc jumps to the clamped target, and no animation object is made.
    if (DesignKit::ReducedMotion::isOn()) {
        setProgress(target);
        return;
    }
    auto* animation = new QVariantAnimation(this);
    m_animation = animation;
    // Starts from the fraction drawn now, so a new target set mid-flight continues from where the
    // arc is.
    animation->setStartValue(m_progress);
    animation->setEndValue(std::clamp(target, 0.0, 1.0));
    DesignKit::Motion::apply(animation, DesignKit::Motion::spring());
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setProgress(v.toDouble()); });
    // The guard lets the deferred start skip an animation that was deleted before the delay ran
    // out. Once started, DeleteWhenStopped deletes it at the end and m_animation becomes null.
    QPointer<QVariantAnimation> guard(animation);
    QTimer::singleShot(delayMs, this, [guard] {
        if (guard)
            guard->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void ScoreRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double stroke = 8;
    // Inset by half the stroke so the 8 px pen stays inside the widget: the 160 px square becomes
    // a 152 px circle starting at (4, 4).
    const QRectF ring = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    QColor track = m_color;
    track.setAlphaF(0.25f);
    p.setPen(QPen(track, stroke));
    p.drawEllipse(ring);
    if (m_progress > 0) {
        // Starts at twelve o'clock (90×16) with a negative span so the arc runs clockwise;
        // progress 0.5 gives −2880, which is half a turn.
        p.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap));
        // Qt's angles run counter-clockwise from three o'clock in 1/16 degrees.
        p.drawArc(ring, 90 * 16, -int(std::round(m_progress * 360.0 * 16.0)));
    }
    QFont big = font();
    big.setPixelSize(44);
    big.setWeight(QFont::Bold);
    // Two preferred families, then the widget's own family as the fallback.
    big.setFamilies({QStringLiteral("Nunito"), QStringLiteral("Quicksand"), big.family()});
    const QFontMetricsF bigMetrics(big);
    const QFont small = DesignKit::AppFont::caption();
    const QFontMetricsF smallMetrics(small);
    const double total = bigMetrics.height() + smallMetrics.height();
    // The two text lines are stacked as one block and centred vertically: top is half of the
    // height left over.
    const double top = (height() - total) / 2.0;
    p.setFont(big);
    p.setPen(m_color);
    p.drawText(QRectF(0, top, width(), bigMetrics.height()), Qt::AlignCenter, m_percent);
    p.setFont(small);
    p.setPen(DesignKit::Color::secondaryForeground(palette()));
    p.drawText(QRectF(0, top + bigMetrics.height(), width(), smallMetrics.height()), Qt::AlignCenter,
               m_label);
}
