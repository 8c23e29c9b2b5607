/*
 * Keeps a text and two colour callbacks. sizeHint measures the text plus padding on each side, and
 * paintEvent calls both callbacks each time it paints a fully rounded fill with the text centred.
 */
#include "App/Rewards/Capsule.h"

#include <QPainter>
#include <QPainterPath>

Capsule::Capsule(const QString& text, Colour textColour, Colour fillColour, int padX, int padY,
                 const QFont& font, QWidget* parent)
    : QWidget(parent), m_text(text), m_textColour(std::move(textColour)), m_fillColour(std::move(fillColour)),
      m_padX(padX), m_padY(padY) {
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Capsule::setText(const QString& text) {
    // An equal text returns early, skipping the relayout and repaint.
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QSize Capsule::sizeHint() const {
    const QFontMetrics fm(font());
    return {fm.horizontalAdvance(m_text) + 2 * m_padX, fm.height() + 2 * m_padY};
}

void Capsule::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A radius of half the height turns the short ends into semicircles; a 20-pixel-high chip gets
    // radius 10.
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, m_fillColour(this));
    p.setFont(font());
    p.setPen(m_textColour(this));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}
