/*
 * Builds a clickable card that opens the narration of a document. The constructor lays out an
 * icon, a title, a subtitle and a chevron inside the button as labels that ignore the mouse, so
 * clicks, hover and focus all land on the button. A click pushes a narration screen with a fresh
 * player onto the enclosing navigation stack. Icon pixmaps are rebuilt when the palette changes,
 * and paintEvent draws the rounded background, the hover or press overlay, and the focus ring or
 * border.
 */
#include "App/Reading/DocumentNarrationCard.h"

#include "App/Reading/DocumentNarrationPlayer.h"
#include "App/Reading/DocumentNarrationScreen.h"
#include "DesignKit/Color.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/SingleActivation.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace DesignKit;

namespace {
constexpr int kMargin = 12;
constexpr double kRadius = 12;
} // namespace

DocumentNarrationCard::DocumentNarrationCard(std::shared_ptr<SessionScope> scope,
                                             NetworkKit::DocumentItem document, QWidget* parent)
    : QAbstractButton(parent), m_scope(std::move(scope)), m_document(std::move(document)) {
    setObjectName(QStringLiteral("narrationCard"));
    activateOncePerClick(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // Stretches across the width but keeps the height the layout asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent never draws text(); the words on screen come from the title label.
    setText(QStringLiteral("Listen to full document"));
    setAccessibleName(QStringLiteral("Listen to full document"));
    setAccessibleDescription(QStringLiteral("Plays the whole document aloud in a natural voice"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    row->setSpacing(8);
    m_symbol = new QLabel(this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(QStringLiteral("Listen to full document"), this);
    m_title->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold));
    column->addWidget(m_title);
    m_subtitle = new QLabel(QStringLiteral("Natural AI narration of the entire reading"), this);
    m_subtitle->setFont(AppFont::caption());
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    m_chevron = new QLabel(this);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    // The labels ignore the mouse so that hover, press and click reach the button underneath.
    for (QWidget* w : {static_cast<QWidget*>(m_symbol), static_cast<QWidget*>(m_title),
                       static_cast<QWidget*>(m_subtitle), static_cast<QWidget*>(m_chevron)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(this, &QAbstractButton::clicked, this, &DocumentNarrationCard::open);
    // The pixmaps have their colours baked in, so they are rendered now and again on every palette
    // change.
    refreshColours();
}

QSize DocumentNarrationCard::sizeHint() const {
    // Follows the layout: the margins, the label column and both icons.
    return layout()->sizeHint();
}

void DocumentNarrationCard::open() {
    auto* stack = NavigationStack::of(this);
    // Outside a navigation stack a click does nothing.
    if (!stack)
        return;
    stack->push(new DocumentNarrationScreen(m_document.id, m_document.displayName(),
                                            new DocumentNarrationPlayer(m_scope)));
}

void DocumentNarrationCard::keyPressEvent(QKeyEvent* event) {
    // Return and Enter also click; every other key, Space included, goes to QAbstractButton.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void DocumentNarrationCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void DocumentNarrationCard::refreshColours() {
    const qreal dpr = devicePixelRatioF();
    // The headphones icon is a square one title3 line high, rendered at the device pixel ratio.
    const int symbolSide = QFontMetrics(AppFont::textStyle(TextStyle::title3)).height();
    m_symbol->setPixmap(Symbols::pixmap(QStringLiteral("headphones"), QSize(symbolSide, symbolSide),
                                        Color::brandPrimary(this), dpr));
    QColor tertiary = palette().color(QPalette::WindowText);
    tertiary.setAlphaF(0.45);
    // The chevron is two pixels smaller than a footnote line and uses the window text colour at
    // 45% opacity.
    const int chevronSide = QFontMetrics(AppFont::footnote()).height() - 2;
    m_chevron->setPixmap(
        Symbols::pixmap(QStringLiteral("chevron.right"), QSize(chevronSide, chevronSide), tertiary, dpr));
    QPalette secondary = m_subtitle->palette();
    secondary.setColor(QPalette::WindowText, Color::secondaryForeground(palette()));
    m_subtitle->setPalette(secondary);
}

void DocumentNarrationCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 0.5 px border on pixel centres and inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(r, kRadius, kRadius);
    // A thin, slightly translucent material over the page.
    QColor fill = Color::surfaceSecondary(this);
    // The fill is a little more transparent in dark mode: 75% opacity against 80%.
    fill.setAlphaF(isDark(this) ? 0.75 : 0.8);
    p.fillPath(path, fill);
    if (isDown() || underMouse()) {
        QColor overlay = palette().color(QPalette::WindowText);
        // Pressing darkens twice as much as hovering: 8% of the text colour against 4%.
        overlay.setAlphaF(isDown() ? 0.08 : 0.04);
        p.fillPath(path, overlay);
    }
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::Highlight), 2);
        p.setPen(pen);
        // The focus ring is inset by one pixel, and its radius is one smaller so the curve follows
        // the card's edge.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    } else {
        p.setPen(QPen(Color::separator(this), 0.5));
        p.drawPath(path);
    }
}
