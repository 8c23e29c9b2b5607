/*
 * Draws a confetti overlay across its host widget. setActive(true) rolls a random set of pieces,
 * starts an elapsed clock, and starts a 16 ms frame timer that repaints. It also starts a
 * single-shot timer that switches the burst off. paintEvent passes the elapsed seconds to paintAt,
 * which places each piece by its own eased progress. With reduced motion on, only the off timer
 * runs and the widget stays hidden.
 */
#include "DesignKit/ConfettiBurst.h"

#include "DesignKit/Color.h"
#include "DesignKit/ReducedMotion.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

namespace DesignKit {

// A negative piece count becomes 0. A NaN or infinite duration becomes 0; any other is clamped to
// 0–86400 s. At the top of that range the off timer gets 86,400,000 ms, which fits in an int.
ConfettiBurst::ConfettiBurst(QWidget* host, int pieces, double duration)
    : QWidget(host), m_pieces(std::max(0, pieces)),
      m_duration(std::isfinite(duration) ? std::clamp(duration, 0.0, 86400.0) : 0.0) {
    // Presses and moves pass through the overlay to the widgets under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("ConfettiBurst"));
    if (host) {
        setGeometry(host->rect());
        // Watches the host so the overlay follows its resizes (eventFilter).
        host->installEventFilter(this);
    }
    // 16 ms is about 60 repaints a second.
    m_frame.setInterval(16);
    connect(&m_frame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_off.setSingleShot(true);
    m_off.setTimerType(Qt::PreciseTimer);
    connect(&m_off, &QTimer::timeout, this, [this] { setActive(false); });
    hide();
}

bool ConfettiBurst::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

void ConfettiBurst::setActive(bool active) {
    // A second true while a burst runs neither restarts the burst nor emits.
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        const bool reduced = ReducedMotion::isOn();
        const double wait = reduced ? kReducedMotionDuration : m_duration;
        // Worked example: 1.8 s becomes 1800 ms; with reduced motion on, 0.05 s becomes 50 ms. A
        // duration of 0 gives a 0 ms timer, so the burst ends on the next turn of the event loop.
        m_off.start(int(std::llround(wait * 1000)));
        // With reduced motion on, nothing is rolled or shown, yet activeChanged still fires for
        // both the start and the end.
        if (!reduced) {
            rollPieces();
            m_clock.start();
            if (parentWidget())
                setGeometry(parentWidget()->rect());
            // Raised so it draws over any sibling added to the host after it.
            raise();
            show();
            m_frame.start();
        }
    } else {
        // Removed at once, with no fade of the burst itself.
        m_off.stop();
        m_frame.stop();
        m_pieceList.clear();
        hide();
    }
    Q_EMIT activeChanged(active);
}

int ConfettiBurst::visiblePieceCount() const {
    // All three conditions must hold, so pieces left in the list while the widget is hidden count
    // as 0.
    return (m_active && !ReducedMotion::isOn() && isVisible()) ? int(m_pieceList.size()) : 0;
}

void ConfettiBurst::rollPieces() {
    auto* rng = QRandomGenerator::global();
    // Width is kept at least 1 so bounded() gets a positive bound on a widget not yet laid out.
    const double usableWidth = std::max(double(width()), 1.0);
    m_pieceList.clear();
    m_pieceList.reserve(m_pieces);
    for (int i = 0; i < m_pieces; ++i) {
        Piece piece;
        piece.startX = rng->bounded(usableWidth);
        // Drift falls in [-100, 100) px, spin in [-540, 540) degrees and side in [6, 12) px. The
        // shape is 0, 1 or 2.
        piece.drift = -100 + rng->bounded(200.0);
        piece.spin = -540 + rng->bounded(1080.0);
        piece.side = 6 + rng->bounded(6.0);
        piece.shape = Shape(rng->bounded(3));
        m_pieceList.append(piece);
    }
}

QColor ConfettiBurst::pieceColour(int index) const {
    // Indices 0–3 of each group of 7 use the kit's tokens; 4–6 use fixed pairs chosen by this
    // widget's palette.
    switch (index % 7) {
    case 0:
        return Color::brandPrimary(this);
    case 1:
        return Color::brandSecondary(this);
    case 2:
        return Color::success(this);
    case 3:
        return Color::warning(this);
    case 4:
        return isDark(this) ? QColor::fromRgbF(1.0f, 0.216f, 0.373f)
                            : QColor::fromRgbF(1.0f, 0.176f, 0.333f); // pink
    case 5:
        return isDark(this) ? QColor::fromRgbF(0.392f, 0.824f, 1.0f)
                            : QColor::fromRgbF(0.196f, 0.678f, 0.902f); // cyan
    default:
        return isDark(this) ? QColor::fromRgbF(1.0f, 0.839f, 0.039f)
                            : QColor::fromRgbF(1.0f, 0.8f, 0.0f); // yellow
    }
}

void ConfettiBurst::paintAt(QPainter& p, double elapsed) const {
    // A zero duration draws nothing, which also keeps the division below from dividing by zero.
    if (m_duration <= 0)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const QEasingCurve easeIn(QEasingCurve::InQuad);
    for (int i = 0; i < m_pieceList.size(); ++i) {
        const Piece& piece = m_pieceList[i];
        // Each piece starts 0.006 s after the previous one. With 60 pieces and 1.8 s, piece 59
        // starts 0.354 s late; at 1.8 s its local progress is (1.8 − 0.354) / 1.8 ≈ 0.80.
        const double local = (elapsed - i * kPieceDelay) / m_duration;
        // InQuad squares the progress, so pieces start slowly: a local progress of 0.5 gives t =
        // 0.25.
        const double t = easeIn.valueForProgress(std::clamp(local, 0.0, 1.0));
        // y runs from 20 px above the top to 40 px below the bottom. With height 400, that is −20
        // to 440.
        const QPointF pos(piece.startX + t * piece.drift, -20 + t * (height() + 60));
        const double angle = t * piece.spin;
        p.save();
        // Fades linearly with t, so a piece is invisible as it reaches the bottom.
        p.setOpacity(1.0 - t);
        // The whole burst area turns about its centre, so pieces swing along arcs as they fall.
        p.translate(centre);
        p.rotate(angle);
        p.translate(-centre);
        p.setBrush(pieceColour(i));
        const double s = piece.side;
        switch (piece.shape) {
        case Shape::rectangle:
            // The rectangle is s wide and 0.6 s tall. The capsule is 1.4 s by 0.4 s, with a corner
            // radius of half its height, which makes its ends fully round.
            p.drawRect(QRectF(pos.x() - s / 2, pos.y() - 0.3 * s, s, 0.6 * s));
            break;
        case Shape::circle:
            p.drawEllipse(pos, s / 2, s / 2);
            break;
        case Shape::capsule: {
            const QRectF r(pos.x() - 0.7 * s, pos.y() - 0.2 * s, 1.4 * s, 0.4 * s);
            p.drawRoundedRect(r, 0.2 * s, 0.2 * s);
            break;
        }
        }
        p.restore();
    }
}

void ConfettiBurst::paintEvent(QPaintEvent*) {
    // Reduced motion switched on mid-burst stops the drawing at once.
    if (!m_active || ReducedMotion::isOn())
        return;
    QPainter p(this);
    // An unstarted clock draws the first frame.
    paintAt(p, m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0.0);
}

} // namespace DesignKit
