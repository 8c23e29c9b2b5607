/*
 * The card face is a button that places a scroll area, holding a small side label above wrapping
 * text, on a face it paints itself: a stacked-outline shadow, a rounded surface, a hover or press
 * tint, a hairline border and a focus ring. The outer layout's margins equal the insets paintEvent
 * uses for the face rectangle, so the scrolled content sits exactly on the painted face. The mouse
 * handlers do not pass left-button events to QAbstractButton, so a mouse click emits only tapped,
 * while keyboard activation handled by the base class still emits clicked. The side label's colour
 * is refreshed on a palette change and again in paintEvent whenever the palette's cache key
 * differs from the one last stored.
 */
#include "App/Flashcards/FlashcardCardView.h"

#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/ScrollBars.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

using namespace DesignKit;

namespace {
// Corner radius of the face; the shadow rings and the focus ring are derived from it.
constexpr double kCorner = 20;
// Widest shadow ring; the loop steps down by 2, so the shadow is 7 rings (13, 11, …, 1).
constexpr int kShadowBlur = 13;
// Vertical offset of the shadow below the face.
constexpr int kShadowDrop = 10;
// Room around the face for its shadow.
constexpr int kShadowMargin = kShadowBlur + kShadowDrop / 2;
} // namespace

FlashcardCardView::FlashcardCardView(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("flashcardCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleDescription(DesignKit::desktopWords(tr("Double tap to flip the flashcard.")));
    setAttribute(Qt::WA_Hover);

    auto* outer = new QVBoxLayout(this);
    // Margins equal the face insets in paintEvent: 18 left and right, 9 on top, 18 + 5 = 23 below,
    // leaving room for the dropped shadow.
    outer->setContentsMargins(kShadowMargin, kShadowMargin / 2, kShadowMargin,
                              kShadowMargin + kShadowDrop / 2);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("flashcardScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    DesignKit::useKitScrollBars(m_scroll);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    const int pad = int(Spacing::xl);
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(int(Spacing::md));
    // Stretches above and below the labels centre a short text vertically; a long text fills the
    // column and scrolls.
    column->addStretch(1);
    m_label = new QLabel(content);
    m_label->setObjectName(QStringLiteral("flashcardSideLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignHCenter);
    // Bold caption with 0.5 px tracking, drawn in upper case whatever case the side name has.
    QFont labelFont = AppFont::textStyle(TextStyle::caption2, QFont::Bold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    labelFont.setCapitalization(QFont::AllUppercase);
    m_label->setFont(labelFont);
    column->addWidget(m_label);
    m_text = new QLabel(content);
    m_text->setObjectName(QStringLiteral("flashcardText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    m_text->setFont(AppFont::textStyle(TextStyle::title2, QFont::Bold));
    column->addWidget(m_text);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // The face shows through: the scroll area paints nothing of its own.
    content->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    // The labels only show; clicks on them reach the face.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Sets the label's colour and records the palette key before the first paint.
    refreshColours();
}

void FlashcardCardView::setSide(const QString& sideLabel, const QString& text) {
    m_side = sideLabel;
    m_label->setText(sideLabel);
    m_text->setText(text);
    setAccessibleName(sideLabel + tr(" side"));
    // Also sets the button's own text, so the base class carries the same string the face shows.
    setText(text);
}

QString FlashcardCardView::displayedText() const {
    return m_text->text();
}

QSize FlashcardCardView::sizeHint() const {
    return {420, 280};
}

QSize FlashcardCardView::minimumSizeHint() const {
    return {200, 120};
}

void FlashcardCardView::refreshColours() {
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, Color::secondaryForeground(palette()));
    m_label->setPalette(pal);
    // Stored so paintEvent can notice a palette that reached the widget without a PaletteChange
    // event.
    m_paletteKey = palette().cacheKey();
}

void FlashcardCardView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
    QAbstractButton::changeEvent(event);
}

void FlashcardCardView::paintEvent(QPaintEvent*) {
    // The side label's muted colour follows the palette, however it reached this widget.
    if (palette().cacheKey() != m_paletteKey)
        refreshColours();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The face rectangle uses the same insets as the layout margins: widget rect minus 18 at the
    // sides, 9 on top and 23 below.
    const QRectF face = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin / 2.0, -kShadowMargin,
                                                -(kShadowMargin + kShadowDrop / 2.0));
    // Shadow: brand colour at 10 %, blurred by stacking widening outlines, 10 points down.
    QColor shadow = Color::brandPrimary(this);
    // Widest ring first; each ring is fainter the wider it is, so overlapping fills build up
    // darkest near the face. For i = 13 the alpha is 0.018 × (1 − 13/14) + 0.004 ≈ 0.0053; for i =
    // 1 it is ≈ 0.0207.
    for (int i = kShadowBlur; i > 0; i -= 2) {
        shadow.setAlphaF(0.10 * 0.18 * (1.0 - double(i) / (kShadowBlur + 1)) + 0.004);
        QPainterPath ring;
        // Each ring is the face moved down by kShadowDrop and grown by i/2 on every side, with its
        // corner radius grown by the same amount.
        ring.addRoundedRect(face.translated(0, kShadowDrop).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0),
                            kCorner + i / 2.0, kCorner + i / 2.0);
        p.fillPath(ring, shadow);
    }
    QPainterPath path;
    path.addRoundedRect(face, kCorner, kCorner);
    p.fillPath(path, Color::surface(this));
    // A press tints twice as strongly as a hover (0.08 against 0.04).
    if (m_hovered || isDown()) {
        QColor tint = Color::brandPrimary(this);
        tint.setAlphaF(isDown() ? 0.08 : 0.04);
        p.fillPath(path, tint);
    }
    QPen border(Color::separator(this), 1);
    p.setPen(border);
    p.drawPath(path);
    if (hasFocus()) {
        QColor ring = Color::brandPrimary(this);
        p.setPen(QPen(ring, 2));
        QPainterPath focus;
        // Inset by 1 with radius 19, so the 2-px ring lies just inside the border.
        focus.addRoundedRect(face.adjusted(1, 1, -1, -1), kCorner - 1, kCorner - 1);
        p.drawPath(focus);
    }
}

void FlashcardCardView::mousePressEvent(QMouseEvent* event) {
    // Other buttons are ignored so the event propagates to the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Lets the release handler ignore a release that had no matching left press here.
    m_pressedInside = true;
    setDown(true);
    event->accept();
}

void FlashcardCardView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_pressedInside) {
        event->ignore();
        return;
    }
    m_pressedInside = false;
    setDown(false);
    event->accept();
    // A release outside the widget lifts the button but reports no tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

void FlashcardCardView::enterEvent(QEnterEvent* event) {
    // Drives the hover tint in paintEvent.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FlashcardCardView::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
