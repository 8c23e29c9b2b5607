/*
 * Draws the offline strip itself: the label keeps the message as its text, and the size hints and
 * paintEvent measure that text with the label's font. The paint centres the symbol and message as
 * one group and elides the message when the width is short.
 */
#include "App/Shell/OfflineBanner.h"

#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QPainter>

namespace {
constexpr int kHorizontalPadding = 16;
constexpr int kVerticalPadding = 8;
constexpr int kSpacing = 8;
constexpr int kSymbolSize = 16;
} // namespace

OfflineBanner::OfflineBanner(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("offlineBanner"));
    // One label: the symbol is drawn, not a child, so the banner is read as one element.
    setTextFormat(Qt::PlainText);
    // The message stays the label's text even though paintEvent draws it, because the size hints
    // and painting read text().
    setText(message());
    setFocusPolicy(Qt::NoFocus);
    setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::footnote, QFont::Medium));
    // Wide as its container allows, fixed at the hinted height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize OfflineBanner::sizeHint() const {
    const QFontMetrics m(font());
    // The hinted width fits the whole message: symbol, gap and text plus 16 pixels of padding on
    // each side.
    const int content = kSymbolSize + kSpacing + m.horizontalAdvance(text());
    return {content + 2 * kHorizontalPadding, std::max(kSymbolSize, m.height()) + 2 * kVerticalPadding};
}

QSize OfflineBanner::minimumSizeHint() const {
    // The minimum width holds only the padding and the symbol, since the text can be elided down
    // to nothing.
    return {2 * kHorizontalPadding + kSymbolSize, sizeHint().height()};
}

void OfflineBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0x63, 0x63, 0x66)); // the system's secondary grey
    const QFontMetrics m(font());
    // Clamped at 0 so a very narrow banner elides the whole text instead of passing a negative
    // width.
    const int available = width() - 2 * kHorizontalPadding - kSymbolSize - kSpacing;
    const QString shown = m.elidedText(text(), Qt::ElideRight, std::max(0, available));
    const int content = kSymbolSize + kSpacing + m.horizontalAdvance(shown);
    // The group is centred, but never closer than the padding to the left edge once the elided
    // text fills the width.
    const int x = std::max(kHorizontalPadding, (width() - content) / 2);
    const int midY = height() / 2;
    DesignKit::Symbols::paint(p, QStringLiteral("wifi.slash"),
                              QRectF(x, midY - kSymbolSize / 2.0, kSymbolSize, kSymbolSize), Qt::white);
    p.setPen(Qt::white);
    p.setFont(font());
    // The text area starts right after the symbol and its gap.
    p.drawText(QRect(x + kSymbolSize + kSpacing, 0, width() - x - kSymbolSize - kSpacing, height()),
               Qt::AlignLeft | Qt::AlignVCenter, shown);
}
