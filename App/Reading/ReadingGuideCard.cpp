/*
 * A button card that paints its own rounded background and lays out a symbol, title, subtitle and
 * chevron as labels. Clicking pushes the document's ReadingGuideView onto the enclosing
 * NavigationStack. Symbol, chevron and subtitle colours are recomputed on every palette change.
 */
#include "App/Reading/ReadingGuideCard.h"

#include "App/Reading/ReadingGuideView.h"
#include "DesignKit/Color.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/SingleActivation.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace DesignKit;

ReadingGuideCard::ReadingGuideCard(std::shared_ptr<SessionScope> scope, NetworkKit::DocumentItem document,
                                   QWidget* parent)
    : QAbstractButton(parent), m_scope(std::move(scope)), m_document(std::move(document)) {
    setObjectName(QStringLiteral("readingGuideCard"));
    activateOncePerClick(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setText(tr("Reading guide"));
    setAccessibleName(tr("Reading guide"));
    setAccessibleDescription(tr("Cornell notes, vocabulary & comprehension questions"));

    auto* row = new QHBoxLayout(this);
    const int pad = int(Spacing::md);
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(int(Spacing::sm));
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(22, 22);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Title and subtitle take the button text and accessible description, so the visible and
    // spoken strings stay the same.
    m_title = new QLabel(text(), this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold));
    m_subtitle = new QLabel(accessibleDescription(), this);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(AppFont::caption());
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    m_chevron = new QLabel(this);
    m_chevron->setFixedSize(12, 12);
    row->addWidget(m_chevron, 0, Qt::AlignVCenter);
    for (QLabel* part : {m_symbol, m_title, m_subtitle, m_chevron})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(this, &QAbstractButton::clicked, this, &ReadingGuideCard::open);
    refreshColours();
}

void ReadingGuideCard::open() {
    // Without an enclosing stack nothing happens.
    if (NavigationStack* stack = NavigationStack::of(this))
        stack->push(new ReadingGuideView(m_scope, m_document));
}

QSize ReadingGuideCard::sizeHint() const {
    // Size follows the row layout, margins included.
    return layout()->sizeHint();
}

QSize ReadingGuideCard::minimumSizeHint() const {
    return layout()->minimumSize();
}

void ReadingGuideCard::keyPressEvent(QKeyEvent* event) {
    // Return and Enter click like Space, which the base class handles.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ReadingGuideCard::refreshColours() {
    const qreal dpr = devicePixelRatioF();
    m_symbol->setPixmap(
        Symbols::pixmap(QStringLiteral("book.pages"), QSize(22, 22), Color::brandPrimary(this), dpr));
    const QColor secondary = Color::secondaryForeground(palette());
    m_chevron->setPixmap(Symbols::pixmap(QStringLiteral("chevron.right"), QSize(12, 12), secondary, dpr));
    QPalette subtitle = palette();
    subtitle.setColor(QPalette::WindowText, secondary);
    m_subtitle->setPalette(subtitle);
}

void ReadingGuideCard::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The guard skips palette changes that arrive before the constructor has created the labels.
    if (event->type() == QEvent::PaletteChange && m_symbol)
        refreshColours();
}

void ReadingGuideCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel so the two-pixel focus ring drawn along the path is not clipped at the
    // edges.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath path;
    path.addRoundedRect(shape, Radius::md, Radius::md);
    QColor fill = Color::surfaceSecondary(this);
    // Pressed darkens by 8%. Hover lightens by 15% in dark appearance and darkens by 3% in light.
    if (isDown())
        fill = fill.darker(108);
    else if (underMouse())
        fill = isDark(this) ? fill.lighter(115) : fill.darker(103);
    p.fillPath(path, fill);
    if (hasFocus()) {
        QColor ring = Color::brandPrimary(this);
        // The focus ring is the brand colour at 55% opacity.
        ring.setAlphaF(0.55f);
        p.setPen(QPen(ring, 2));
        p.drawPath(path);
    }
}
