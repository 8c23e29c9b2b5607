/*
 * Paints a pill in the chip's colour at 15 % opacity, with an optional symbol and the text in full
 * colour, and reports a size that fits them exactly.
 */
#include "App/Quiz/RewardChip.h"

#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QPainter>
#include <QPainterPath>

RewardChip::RewardChip(const QString& text, const QString& symbol, const QColor& color, bool large,
                       QWidget* parent)
    : QWidget(parent), m_text(text), m_symbol(symbol), m_color(color), m_large(large) {
    setFont(large ? DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline, QFont::DemiBold)
                  : DesignKit::AppFont::caption());
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RewardChip::sizeHint() const {
    const QFontMetrics fm(font());
    const int padX = m_large ? 12 : 8;
    const int padY = m_large ? 8 : 4;
    // Example: a large chip with a 16 px font height, 40 px of text and a symbol gives 40 + 22 +
    // 24 = 86 wide by 16 + 16 = 32 high.
    const int icon = m_symbol.isEmpty() ? 0 : fm.height() + 6;
    return {fm.horizontalAdvance(m_text) + icon + 2 * padX, fm.height() + 2 * padY};
}

void RewardChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(0.15f);
    QPainterPath path;
    // A radius of half the height rounds the ends into semicircles.
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, fill);
    const QFontMetrics fm(font());
    int x = m_large ? 12 : 8;
    if (!m_symbol.isEmpty()) {
        const int s = fm.height();
        // The symbol is a square as tall as the font, centred vertically and starting at the left
        // padding; the text begins 6 px after it.
        DesignKit::Symbols::paint(p, m_symbol, QRectF(x, (height() - s) / 2.0, s, s), m_color);
        x += s + 6;
    }
    p.setFont(font());
    p.setPen(m_color);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}
