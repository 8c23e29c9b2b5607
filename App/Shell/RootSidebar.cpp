/*
 * Builds and paints the section list. It is a QListWidget whose rows store a RootTab position and
 * a symbol name in custom roles. A row with no flags and no tab role divides the two groups. A
 * click runs itemSelectionChanged, then listSelectionChanged, which emits tabSelected.
 * setSelectedTab from the shell blocks the list's signals, so it never emits. m_selected holds the
 * current section on both paths, and restoring it is how a click on the divider or on empty space
 * is undone.
 */
#include "App/Shell/RootSidebar.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/BrandMark.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "DesignKit/ScrollBars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The delegate, the list and item() all treat a row without this role as the divider.
constexpr int kTabRole = Qt::UserRole + 1;    // RootTab index, absent on the group divider
constexpr int kSymbolRole = Qt::UserRole + 2; // symbol name
constexpr int kRowHeight = 34;
// About half a row, which leaves room for the divider's hairline.
constexpr int kDividerHeight = 17;

// Rounded sidebar rows: a soft brand-tinted pill for the selection, a faint one on hover, and a
// hairline for the divider between the two groups.
class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Each row's height comes from whether it holds a tab role. The width is the view's.
        const bool divider = !index.data(kTabRole).isValid();
        return {option.rect.width(), divider ? kDividerHeight : kRowHeight};
    }

    // The selected row's pill: the brand colour, lighter while the window is inactive and a shade
    // stronger while the list has the focus.
    static QColor fillOf(const QPalette& pal, const QWidget* view) {
        QColor fill = DesignKit::Color::brandPrimary(pal);
        const bool active = view && view->window()->isActiveWindow();
        const bool focused = view && view->hasFocus();
        // Worked values: inactive window 0.10 in any theme; light and active 0.16, or 0.22 with
        // focus; dark and active 0.30, or 0.36 with focus.
        fill.setAlphaF(!active ? 0.10 : (DesignKit::isDark(pal) ? 0.30 : 0.16) + (focused ? 0.06 : 0));
        return fill;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QWidget* view = option.widget;
        const QPalette& pal = option.palette;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (!index.data(kTabRole).isValid()) {
            QColor line = DesignKit::Color::separator(pal);
            p->setPen(QPen(line, 1));
            // The half-pixel offset puts the 1-pixel antialiased line on a pixel's centre, so it
            // draws as one crisp line and not two faint ones.
            const qreal y = option.rect.center().y() + 0.5;
            // The line is inset 18 on each side, so it does not reach the row's edges.
            p->drawLine(QPointF(option.rect.left() + 18, y), QPointF(option.rect.right() - 18, y));
            p->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        const bool hover = option.state & QStyle::State_MouseOver;
        // The pill is inset 10 horizontally and 1.5 vertically, so neighbouring selection and
        // hover pills do not touch.
        const QRectF pill = QRectF(option.rect).adjusted(10, 1.5, -10, -1.5);
        const QColor brand = DesignKit::Color::brandPrimary(pal);
        QColor text = pal.color(QPalette::WindowText);
        QColor icon = brand;
        if (selected) {
            p->setPen(Qt::NoPen);
            p->setBrush(fillOf(pal, view));
            p->drawRoundedRect(pill, 8, 8);
            // On a light theme the text darkens the brand colour to stay readable on its own pale
            // pill. On a dark theme it keeps the window text colour.
            text = DesignKit::isDark(pal) ? pal.color(QPalette::WindowText) : brand.darker(118);
        } else if (hover) {
            QColor fill = pal.color(QPalette::WindowText);
            fill.setAlphaF(0.06);
            p->setPen(Qt::NoPen);
            p->setBrush(fill);
            p->drawRoundedRect(pill, 8, 8);
        }
        // The kit's one focus ring round the current row while the list has the focus from the
        // keyboard; a click on a section shows none (the selected pill already says where it is).
        if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_KeyboardFocusChange && view &&
            view->hasFocus())
            DesignKit::paintFocusRing(p, pal, pill.adjusted(1, 1, -1, -1), 8, selected ? fillOf(pal, view) : QColor());
        // An 18-pixel square, 10 in from the pill's left and centred vertically (its top is the
        // centre minus 9).
        const QRectF iconRect(pill.left() + 10, pill.center().y() - 9, 18, 18);
        DesignKit::Symbols::paint(*p, index.data(kSymbolRole).toString(), iconRect, icon);

        QFont f = option.font;
        f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        p->setFont(f);
        p->setPen(text);
        // Example: a 230-wide row gives a pill from 10 to 220 and an icon from 20 to 38. The text
        // then starts at 48 and is 220 − 38 − 18 = 164 wide, which ends 8 short of the pill's
        // edge.
        const QRectF textRect(iconRect.right() + 10, pill.top(), pill.right() - iconRect.right() - 18,
                              pill.height());
        // Titles too long for the box are cut with an ellipsis instead of running past the pill.
        p->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(f).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                               int(textRect.width())));
        p->restore();
    }
};

// Clicking the empty part of the list (or the divider) never clears the selection.
class SidebarList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override {
        // Both the divider (no flags) and a click below the last row (invalid index) give
        // NoUpdate, so the current selection stays.
        if (!index.isValid() || !(index.flags() & Qt::ItemIsSelectable))
            return QItemSelectionModel::NoUpdate;
        return QListWidget::selectionCommand(index, event);
    }
};

} // namespace

RootSidebar::RootSidebar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rootSidebar"));
    // The background comes from paintEvent, not from a style.
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 14, 0, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 4);
    header->setSpacing(8);
    auto* mark = new DesignKit::BrandMark(26, this);
    header->addWidget(mark, 0, Qt::AlignVCenter);
    auto* name = new QLabel(navigationTitle(), this);
    name->setObjectName(QStringLiteral("sidebarTitle"));
    name->setTextFormat(Qt::PlainText);
    name->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::headline, QFont::Bold));
    header->addWidget(name, 1, Qt::AlignVCenter);
    column->addLayout(header);

    m_list = new SidebarList(this);
    DesignKit::useKitScrollBars(m_list);
    m_list->setObjectName(QStringLiteral("sidebarList"));
    m_list->setAccessibleName(navigationTitle());
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(false);
    m_list->setItemDelegate(new SidebarDelegate(m_list));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    // The delegate draws every row, so the list itself paints no background, border or focus
    // outline.
    m_list->setStyleSheet(
        QStringLiteral("QListWidget { background: transparent; border: none; outline: none; }"));

    // Each row carries its tab's position and symbol name for the delegate, item() and
    // listSelectionChanged. Its fixed height matches the delegate's sizeHint.
    auto addRow = [this](RootTab tab) {
        auto* row = new QListWidgetItem(RootTabs::title(tab), m_list);
        row->setData(kTabRole, RootTabs::index(tab));
        row->setData(kSymbolRole, RootTabs::systemImage(tab));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        row->setSizeHint(QSize(0, kRowHeight));
    };
    for (RootTab tab : RootTabs::primaryTabs)
        addRow(tab);
    // With no flags, the divider can be neither selected nor focused. The empty accessible text
    // gives it no spoken label.
    auto* divider = new QListWidgetItem(m_list);
    divider->setFlags(Qt::NoItemFlags);
    divider->setSizeHint(QSize(0, kDividerHeight));
    divider->setData(Qt::AccessibleTextRole, QString());
    for (RootTab tab : RootTabs::secondaryTabs)
        addRow(tab);
    column->addWidget(m_list, 1);

    // Selection is set before the signal is connected, so the initial Study selection emits
    // nothing.
    item(m_selected)->setSelected(true);
    m_list->setCurrentItem(item(m_selected));
    connect(m_list, &QListWidget::itemSelectionChanged, this, &RootSidebar::listSelectionChanged);
}

QString RootSidebar::navigationTitle() {
    return QStringLiteral("Kestrovanthel");
}

// A linear search over the rows that skips the divider. It returns nullptr when no row carries the
// tab.
QListWidgetItem* RootSidebar::item(RootTab tab) const {
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* row = m_list->item(i);
        if (row->data(kTabRole).isValid() && row->data(kTabRole).toInt() == RootTabs::index(tab))
            return row;
    }
    return nullptr;
}

void RootSidebar::setSelectedTab(RootTab tab) {
    m_selected = tab;
    // Blocks itemSelectionChanged, so changing the selection from code does not reach
    // listSelectionChanged or emit tabSelected.
    const QSignalBlocker block(m_list);
    QListWidgetItem* row = item(tab);
    // Clearing first leaves the new row as the only selected one.
    m_list->clearSelection();
    row->setSelected(true);
    // The Current flag moves only the current row and leaves the selection just set untouched.
    m_list->setCurrentItem(row, QItemSelectionModel::Current);
    m_list->viewport()->update();
}

void RootSidebar::listSelectionChanged() {
    const QList<QListWidgetItem*> picked = m_list->selectedItems();
    // An empty selection or the divider is undone by re-selecting m_selected.
    if (picked.isEmpty() || !picked.first()->data(kTabRole).isValid()) {
        // The list tried to clear its selection: the current section stays.
        setSelectedTab(m_selected);
        return;
    }
    const std::optional<RootTab> tab = RootTabs::fromIndex(picked.first()->data(kTabRole).toInt());
    // An out-of-range position, or a click on the section already shown, emits nothing.
    if (!tab || *tab == m_selected)
        return;
    // Updated before the emit, so anything the signal triggers already sees the new section
    // through selectedTab().
    m_selected = *tab;
    Q_EMIT tabSelected(*tab);
}

void RootSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    // A sidebar tone between the page and the window chrome, with a hairline on its trailing edge.
    QColor tone = DesignKit::isDark(pal) ? QColor(34, 34, 38) : QColor(236, 237, 243);
    p.fillRect(rect(), tone);
    p.setPen(QPen(DesignKit::Color::separator(pal), 1));
    // The trailing hairline sits half a pixel inside the right edge, so it stays within the widget
    // and draws sharp.
    p.drawLine(QPointF(width() - 0.5, 0), QPointF(width() - 0.5, height()));
}
