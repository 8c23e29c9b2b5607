/*
 * Lays out the page column. PageWidthLayout holds one item and centres it, no wider than its
 * PageWidth allows. PageColumnLayout adds height-for-width and a full-width mode. PageView wraps a
 * screen's content in a PageColumnLayout over the grouped background. For a resizable QScrollArea,
 * PageView turns on full width so the area spans the page, and centreScrollContent caps the
 * scrolled widget's width instead.
 */
#include "DesignKit/PageWidth.h"

#include "DesignKit/Color.h"
#include "DesignKit/PageColumnLayout.h"
#include "DesignKit/ScrollBars.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace DesignKit {

PageWidthLayout::PageWidthLayout(PageWidth width, QWidget* parent) : QLayout(parent), m_width(width) {
    setContentsMargins(0, 0, 0, 0);
}

PageWidthLayout::~PageWidthLayout() {
    delete m_item;
}

// Only one item is held: adding another replaces the current one and deletes its layout item.
void PageWidthLayout::addItem(QLayoutItem* item) {
    delete m_item;
    m_item = item;
}
QLayoutItem* PageWidthLayout::itemAt(int index) const {
    return index == 0 ? m_item : nullptr;
}
QLayoutItem* PageWidthLayout::takeAt(int index) {
    if (index != 0 || !m_item)
        return nullptr;
    QLayoutItem* item = m_item;
    m_item = nullptr;
    return item;
}
int PageWidthLayout::count() const {
    return m_item ? 1 : 0;
}

QSize PageWidthLayout::sizeHint() const {
    if (!m_item)
        return {};
    const QSize hint = m_item->sizeHint();
    // The hint's width is capped at the page width, e.g. a 1200 px wide hint becomes 768 for
    // medium; the height is the item's own.
    return QSize(std::min(hint.width(), int(maxContentWidth(m_width))), hint.height());
}

QSize PageWidthLayout::minimumSize() const {
    if (!m_item)
        return {};
    const QSize min = m_item->minimumSize();
    return QSize(std::min(min.width(), int(maxContentWidth(m_width))), min.height());
}

Qt::Orientations PageWidthLayout::expandingDirections() const {
    return Qt::Horizontal | Qt::Vertical;
}

void PageWidthLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (!m_item)
        return;
    const QRect area = contentsRect();
    // Rounded because the widths are doubles; an area narrower than the maximum gives the item all
    // of it.
    const int width = std::min(area.width(), int(std::lround(maxContentWidth(m_width))));
    int height = area.height();
    if (!(m_item->expandingDirections() & Qt::Vertical)) {
        const int wanted =
            m_item->hasHeightForWidth() ? m_item->heightForWidth(width) : m_item->sizeHint().height();
        // The lower bound is itself capped at the area's height so std::clamp never gets a lower
        // bound above its upper one; the item then gets at most the area even when its minimum is
        // taller.
        height = std::clamp(wanted, std::min(m_item->minimumSize().height(), area.height()), area.height());
    }
    // Centred both ways: a medium page in a 1000×800 area with an item wanting 300 px gets 768×300
    // placed at (116, 250).
    const QRect target(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2,
                       width, height);
    m_item->setGeometry(target);
}

void PageColumnLayout::setFullWidth(bool fullWidth) {
    if (m_fullWidth == fullWidth)
        return;
    m_fullWidth = fullWidth;
    invalidate();
}

bool PageColumnLayout::hasHeightForWidth() const {
    return itemAt(0) && itemAt(0)->hasHeightForWidth();
}

int PageColumnLayout::heightForWidth(int width) const {
    if (!hasHeightForWidth())
        return -1;
    const QMargins m = contentsMargins();
    // Margins come off before the column cap and are added back, so the item is asked for the
    // height at the width it will really get.
    return itemAt(0)->heightForWidth(columnWidth(width - m.left() - m.right())) + m.top() + m.bottom();
}

int PageColumnLayout::minimumHeightForWidth(int width) const {
    if (!hasHeightForWidth())
        return -1;
    const QMargins m = contentsMargins();
    return itemAt(0)->minimumHeightForWidth(columnWidth(width - m.left() - m.right())) + m.top() + m.bottom();
}

QSize PageColumnLayout::sizeHint() const {
    return m_fullWidth && itemAt(0) ? itemAt(0)->sizeHint() : PageWidthLayout::sizeHint();
}

void PageColumnLayout::setGeometry(const QRect& rect) {
    if (!m_fullWidth || !itemAt(0)) {
        PageWidthLayout::setGeometry(rect);
        return;
    }
    QLayout::setGeometry(rect);
    // Full width: the item takes the whole contents rect, with no centring and no vertical sizing.
    itemAt(0)->setGeometry(contentsRect());
}

int PageColumnLayout::columnWidth(int offered) const {
    return m_fullWidth ? offered : std::min(offered, int(std::lround(maxContentWidth(pageWidth()))));
}

QWidget* atPageWidth(QWidget* content, PageWidth width) {
    auto* holder = new QWidget;
    holder->setObjectName(content->objectName() + QStringLiteral("Column"));
    // The holder takes the content's size policy so the row grows or stays put in its parent
    // layout as the content would.
    holder->setSizePolicy(content->sizePolicy());
    (new PageColumnLayout(width, holder))->addWidget(content);
    return holder;
}

PageView::PageView(QWidget* content, PageWidth width, QWidget* parent)
    : QWidget(parent), m_content(content), m_width(width) {
    auto* layout = new PageColumnLayout(width, this);
    if (content) {
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(content)) {
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setAutoFillBackground(false);
            useKitScrollBars(scroll);
            // Only a resizable QScrollArea spans the page: centreScrollContent caps and centres
            // its widget, so the layout must not cap the area too.
            if (auto* area = qobject_cast<QScrollArea*>(scroll); area && area->widgetResizable()) {
                if (area->widget())
                    area->widget()->setAutoFillBackground(false);
                centreScrollContent(area, width);
                layout->setFullWidth(true);
            }
        }
        layout->addWidget(content);
    }
    // Lists, text fields and inner scroll areas on the page get the kit's bars too, also those
    // built later.
    holdKitScrollBarsWithin(this);
}

void PageView::setFullWidth(bool fullWidth) {
    // The cast relies on the constructor having installed a PageColumnLayout on this widget.
    static_cast<PageColumnLayout*>(layout())->setFullWidth(fullWidth);
}

namespace {
// Holds the content of a page scroll area at the page width, also content set after the page
// was built.
class ScrollContentWidth : public QObject {
public:
    ScrollContentWidth(QScrollArea* area, PageWidth width) : QObject(area), m_area(area), m_width(width) {
        area->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        area->viewport()->installEventFilter(this);
        apply(area->widget());
    }

    bool eventFilter(QObject*, QEvent* event) override {
        // setWidget() parents the new content to the viewport before the area knows it.
        if (event->type() == QEvent::ChildAdded)
            apply(qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()));
        return false;
    }

private:
    void apply(QWidget* content) {
        // ChildAdded also reports non-widget children, for which qobject_cast gives null.
        if (!content)
            return;
        content->setMaximumWidth(int(std::lround(maxContentWidth(m_width))));
        content->setAutoFillBackground(false);
    }

    QScrollArea* m_area;
    PageWidth m_width;
};
} // namespace

void centreScrollContent(QScrollArea* area, PageWidth width) {
    // One ScrollContentWidth per area: a second call, whatever its width, returns without changing
    // the first.
    for (QObject* child : area->children())
        if (dynamic_cast<ScrollContentWidth*>(child))
            return;
    // Parented to the area, so it is deleted with it.
    new ScrollContentWidth(area, width);
}

void PageView::showEvent(QShowEvent* event) {
    // Content built after the page (a list filled in later) gets the kit's bars before it shows.
    useKitScrollBarsWithin(this);
    QWidget::showEvent(event);
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color::groupedBackground(this));
}

PageView* pageLayout(QWidget* content, PageWidth width) {
    return new PageView(content, width);
}

} // namespace DesignKit
