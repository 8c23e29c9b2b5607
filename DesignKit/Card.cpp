/*
 * Pads content inside a vertical layout, attaches the card or elevated shadow through
 * RoundedShadow, and paints the rounded secondary-surface background with an optional border.
 */
#include "DesignKit/Card.h"

#include "DesignKit/Color.h"
#include "DesignKit/ShadowPainter.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace DesignKit {

Card::Card(QWidget* content, double padding, double radius, bool elevated, QWidget* parent)
    : QWidget(parent), m_content(content), m_padding(padding), m_radius(radius), m_elevated(elevated) {
    auto* layout = new QVBoxLayout(this);
    // Margins are whole pixels: a padding of 14.5 rounds to 15.
    const int pad = int(std::lround(padding));
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    RoundedShadow::cast(this, shadow(), radius);
}

const ShadowToken& Card::shadow() const {
    return m_elevated ? Shadow::elevated() : Shadow::card();
}

QRectF Card::cardRect() const {
    return QRectF(rect());
}

void Card::setBorderColor(const QColor& color) {
    m_border = color;
    update();
}

void Card::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = cardRect();
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    p.fillPath(path, Color::surfaceSecondary(this));
    // An invalid or fully transparent colour draws no border; the half-pixel inset keeps the
    // 1-pixel pen inside the card's edge.
    if (m_border.isValid() && m_border.alpha() > 0) {
        p.setPen(QPen(m_border, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
    }
}

Card* card(QWidget* content, double padding, double radius, bool elevated) {
    return new Card(content, padding, radius, elevated);
}

} // namespace DesignKit
