/*
 * Builds the bar as one row: a leading slot holding Back and any leading items, a title label that
 * takes all spare width, and a trailing slot of toolbar widgets. balance() gives both slots the
 * same minimum width, so the stretching title sits in the middle; event filters on the two slots
 * rerun it whenever their layouts change. The title is stored whole in m_fullTitle and re-elided
 * to the label's current width after each resize, font change and balance. Back's icon and text
 * colour follow the brand colour and are refreshed when the palette changes.
 */
#include "DesignKit/NavigationBar.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace DesignKit {

// NavigationStack uses this same sequence for its shortcut and its key test, so the tooltip, the
// shortcut and isBackKey always agree.
QKeySequence NavigationBar::backShortcut() {
    return QKeySequence(Qt::ALT | Qt::Key_Left);
}

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigationBar"));
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(Spacing::sm), 0, int(Spacing::lg), 0);
    row->setSpacing(int(Spacing::sm));

    m_leading = new QWidget(this);
    m_leading->setObjectName(QStringLiteral("navigationLeading"));
    m_leadingRow = new QHBoxLayout(m_leading);
    m_leadingRow->setContentsMargins(0, 0, 0, 0);
    m_leadingRow->setSpacing(int(Spacing::xs));

    m_back = new QToolButton(m_leading);
    m_back->setObjectName(QStringLiteral("navigationBack"));
    m_back->setText(tr("Back"));
    m_back->setAccessibleName(tr("Back"));
    m_back->setToolTip(tr("Back (%1)").arg(backShortcut().toString(QKeySequence::NativeText)));
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setAutoRaise(true);
    m_back->setFocusPolicy(Qt::StrongFocus);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setIconSize(QSize(14, 14));
    m_back->setFont(AppFont::textStyle(TextStyle::body));
    m_leadingRow->addWidget(m_back);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("navigationTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(AppFont::headline());
    m_title->setAlignment(Qt::AlignCenter);
    // An Ignored horizontal policy lets the layout squeeze the label below its text width;
    // elideTitle() then shortens the text to fit.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setMinimumWidth(0);

    m_trailing = new QWidget(this);
    m_trailing->setObjectName(QStringLiteral("navigationToolbar"));
    m_trailingRow = new QHBoxLayout(m_trailing);
    m_trailingRow->setContentsMargins(0, 0, 0, 0);
    m_trailingRow->setSpacing(int(Spacing::sm));

    row->addWidget(m_leading, 0, Qt::AlignVCenter);
    // Stretch 1 on the title only: the side slots keep their balanced widths and the title takes
    // whatever is left.
    row->addWidget(m_title, 1);
    row->addWidget(m_trailing, 0, Qt::AlignVCenter);
    // A LayoutRequest on either slot (items added, shown or hidden) arrives here and re-balances
    // the two sides.
    m_leading->installEventFilter(this);
    m_trailing->installEventFilter(this);
    refreshColours();
    balance();
}

void NavigationBar::setTitle(const QString& text) {
    // The elided and drawn text comes from labelText(text), while the heading mark and accessible
    // name keep the raw text.
    m_fullTitle = labelText(text); // a screen's title may be a document's name
    Accessibility::markHeading(m_title, text);
    m_title->setAccessibleName(text);
    elideTitle();
}

void NavigationBar::setBackVisible(bool visible) {
    m_back->setVisible(visible);
    // Back and the leading items are mutually exclusive: while Back shows, every leading item is
    // hidden, and the reverse.
    for (QWidget* item : std::as_const(m_leadingItems))
        item->setVisible(!visible);
    balance();
}

void NavigationBar::setLeadingItems(const QList<QWidget*>& items) {
    replace(m_leadingItems, items, m_leadingRow);
    // Reapplies Back's current state so the new leading items get the opposite visibility;
    // isVisibleTo(this) works even before the bar itself is shown.
    setBackVisible(m_back->isVisibleTo(this));
}

void NavigationBar::setTrailingItems(const QList<QWidget*>& items) {
    replace(m_trailingItems, items, m_trailingRow);
    // Shown explicitly because items may arrive hidden, as NavigationStack::setToolbarItems hides
    // unparented items when it adopts them.
    for (QWidget* item : std::as_const(m_trailingItems))
        item->show();
    balance();
}

// Items missing from the new list are taken out and deleted; null entries are skipped; each
// remaining item is reparented to the slot and re-added in the new order.
void NavigationBar::replace(QList<QWidget*>& current, const QList<QWidget*>& items, QHBoxLayout* row) {
    for (QWidget* old : std::as_const(current))
        if (old && !items.contains(old)) {
            row->removeWidget(old);
            old->hide();
            // Deferred deletion, so a widget whose own event led here is not destroyed while that
            // event is still being handled.
            old->deleteLater();
        }
    current.clear();
    for (QWidget* item : items) {
        if (!item)
            continue;
        item->setParent(row->parentWidget());
        row->addWidget(item, 0, Qt::AlignVCenter);
        current.append(item);
    }
}

// For example, leading hint 80 and trailing hint 120 give both slots a minimum of 120, leaving the
// title centred between equal sides.
void NavigationBar::balance() {
    m_leading->setMinimumWidth(0);
    m_trailing->setMinimumWidth(0);
    const int width = std::max(m_leading->sizeHint().width(), m_trailing->sizeHint().width());
    m_leading->setMinimumWidth(width);
    m_trailing->setMinimumWidth(width);
    elideTitle();
}

void NavigationBar::elideTitle() {
    const int available = m_title->width();
    // Before the first layout the label has no width; the full text is set for now and elided on
    // the first resize.
    if (available <= 0) {
        m_title->setText(m_fullTitle);
        return;
    }
    m_title->setText(m_title->fontMetrics().elidedText(m_fullTitle, Qt::ElideRight, available));
}

void NavigationBar::refreshColours() {
    const QColor tint = Color::brandPrimary(this);
    m_back->setIcon(Symbols::icon(QStringLiteral("chevron.left"), tint));
    QPalette p = m_back->palette();
    p.setColor(QPalette::ButtonText, tint);
    m_back->setPalette(p);
}

bool NavigationBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && (watched == m_leading || watched == m_trailing))
        balance();
    return QWidget::eventFilter(watched, event);
}

void NavigationBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elideTitle();
}

void NavigationBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
    if (event->type() == QEvent::FontChange)
        elideTitle();
}

// The static constant `height` hides QWidget::height(), hence the qualified call; the separator is
// the bottom one-pixel row.
void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color::groupedBackground(this));
    p.fillRect(QRect(0, QWidget::height() - 1, width(), 1), Color::separator(this));
}

} // namespace DesignKit
