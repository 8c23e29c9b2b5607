/*
 * Builds an inline error box: a row holding an 18-px warning symbol and a column with the
 * selectable plain-text message and, only when a retry callable is given, a flat "Retry" link
 * button. refreshColours() bakes the palette's danger and brand colours into the symbol pixmap and
 * the button's style sheet, so it runs once at construction and again on each palette change.
 * paintEvent draws the danger-tinted panel behind the children, and hideEvent hands the focus over
 * before Qt would move it along the chain.
 */
#include "DesignKit/InlineErrorView.h"

#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/TintedPanel.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace DesignKit {

InlineErrorView::InlineErrorView(const QString& message, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), m_retry(std::move(retry)) {
    // Expanding horizontally takes the full width a layout offers, while Preferred vertically lets
    // the wrapped message decide the height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    const int pad = int(Spacing::md);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(int(Spacing::sm));

    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(18, 18);
    // AlignTop keeps the symbol level with the first line when the message wraps onto several
    // lines.
    row->addWidget(m_symbol, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(int(Spacing::xs));
    m_message = new QLabel(message, this);
    // PlainText shows a message containing '<' or '&' exactly as written instead of reading it as
    // rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(AppFont::footnote());
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_message);

    // The button exists only with a retry callable; otherwise m_retryButton stays null, and
    // refreshColours skips it.
    if (m_retry) {
        m_retryButton = new QPushButton(tr("Retry"), this);
        m_retryButton->setFlat(true);
        m_retryButton->setCursor(Qt::PointingHandCursor);
        m_retryButton->setFont(AppFont::textStyle(TextStyle::footnote, QFont::DemiBold));
        m_retryButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(m_retryButton, &QPushButton::clicked, this, [this] {
            Haptics::impact(HapticImpactStyle::light);
            if (m_retry)
                m_retry();
        });
        column->addWidget(m_retryButton, 0, Qt::AlignLeft);
    }
    // Stretch 1 gives the column all the width left after the symbol and the spacing.
    row->addLayout(column, 1);
    refreshColours();
}

void InlineErrorView::hideEvent(QHideEvent* event) {
    // Sent before Qt passes the focus of a hidden widget along the chain: parked on the nearest
    // ancestor still shown, it stays on the screen.
    if (!event->spontaneous() && window()->isVisible())
        handOverFocus(this);
    QWidget::hideEvent(event);
}

QString InlineErrorView::message() const {
    return m_message->text();
}

void InlineErrorView::refreshColours() {
    // The pixmap is rendered at the widget's device pixel ratio so the symbol stays sharp on
    // high-density screens.
    m_symbol->setPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), QSize(18, 18),
                                        Color::danger(this), devicePixelRatioF()));
    if (m_retryButton) {
        const QColor brand = Color::brandPrimary(this);
        // The style sheet makes the button a left-aligned brand-coloured text link that underlines
        // on hover; since the colour is written into the string, it must be rebuilt when the
        // palette changes.
        m_retryButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; "
                                                    "background: transparent; text-align: left; }"
                                                    "QPushButton:hover { text-decoration: underline; }")
                                         .arg(brand.name()));
    }
}

void InlineErrorView::paintEvent(QPaintEvent*) {
    paintTintedPanel(this, Color::danger(this));
}

void InlineErrorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base class handles the event first; only a palette change calls for new pixmap and sheet
    // colours.
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

} // namespace DesignKit
