/*
 * Builds a single-row inline notice: an 18-px info symbol and a selectable, word-wrapped
 * plain-text message on a panel tinted with the brand colour. The symbol's colour is fixed in its
 * pixmap, so refreshColours() runs at construction and again on each palette change.
 */
#include "DesignKit/InlineNoticeView.h"

#include "DesignKit/Color.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/TintedPanel.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace DesignKit {

InlineNoticeView::InlineNoticeView(const QString& message, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    const int pad = int(Spacing::md);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(int(Spacing::sm));

    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(18, 18);
    row->addWidget(m_symbol, 0, Qt::AlignTop);

    m_message = new QLabel(message, this);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setFont(AppFont::footnote());
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stretch 1 lets the message take all the width left after the symbol.
    row->addWidget(m_message, 1);
    // The accessible name is set once from the constructor's message, so a screen reader names the
    // box by what it says.
    setAccessibleName(message);
    refreshColours();
}

QString InlineNoticeView::message() const {
    return m_message->text();
}

void InlineNoticeView::refreshColours() {
    m_symbol->setPixmap(Symbols::pixmap(QStringLiteral("info.circle"), QSize(18, 18), Color::brandPrimary(this),
                                        devicePixelRatioF()));
}

void InlineNoticeView::paintEvent(QPaintEvent*) {
    paintTintedPanel(this, Color::brandPrimary(this));
}

void InlineNoticeView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

} // namespace DesignKit
