/*
 * Builds the empty state as one vertical column, with a stretch above and below so that the
 * symbol, title, message and optional call to action sit centred as a group. The symbol's pixmap
 * and the message's text colour both come from the palette's secondary foreground. refreshColours
 * therefore runs once at the end of construction and again on every palette change.
 */
#include "DesignKit/EmptyStateView.h"

#include "DesignKit/Color.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace DesignKit {

EmptyStateView::EmptyStateView(const QString& systemImage, const QString& title, const QString& message,
                               QWidget* cta, QWidget* parent)
    : QWidget(parent), m_systemImage(systemImage), m_cta(cta) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(int(Spacing::md));
    layout->addStretch(1);

    m_symbol = new QLabel(this);
    m_symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_symbol, 0, Qt::AlignHCenter);

    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppFont::headline());
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);

    m_message = new QLabel(message, this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(AppFont::footnote());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(int(Spacing::xxl), 0, int(Spacing::xxl), 0);
    layout->addWidget(m_message);

    // Adding `cta` to the layout reparents it to this view, which is how the view comes to own it.
    if (cta)
        layout->addWidget(cta, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    refreshColours();
}

QString EmptyStateView::title() const {
    return m_title->text();
}
QString EmptyStateView::message() const {
    return m_message->text();
}

void EmptyStateView::refreshColours() {
    const QColor secondary = Color::secondaryForeground(palette());
    // A pixmap keeps the colour it was drawn in, so the 44 × 44 symbol is drawn again at the
    // widget's device pixel ratio rather than only recoloured.
    m_symbol->setPixmap(Symbols::pixmap(m_systemImage, QSize(44, 44), secondary, devicePixelRatioF()));
    QPalette mp = m_message->palette();
    mp.setColor(QPalette::WindowText, secondary);
    m_message->setPalette(mp);
}

void EmptyStateView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base handler runs first, so palette() already returns the new palette here.
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

} // namespace DesignKit
