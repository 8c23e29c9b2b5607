#include "DesignKit/PageWidth.h"

#include "DesignKit/Color.h"

#include <QAbstractScrollArea>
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
    const int width = std::min(area.width(), int(std::lround(maxContentWidth(m_width))));
    int height = area.height();
    if (!(m_item->expandingDirections() & Qt::Vertical)) {
        const int wanted =
            m_item->hasHeightForWidth() ? m_item->heightForWidth(width) : m_item->sizeHint().height();
        height = std::clamp(wanted, std::min(m_item->minimumSize().height(), area.height()), area.height());
    }
    const QRect target(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2,
                       width, height);
    m_item->setGeometry(target);
}

PageView::PageView(QWidget* content, PageWidth width, QWidget* parent)
    : QWidget(parent), m_content(content), m_width(width) {
    auto* layout = new PageWidthLayout(width, this);
    if (content) {
        if (auto* scroll = qobject_cast<QAbstractScrollArea*>(content)) {
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setAutoFillBackground(false);
            if (auto* area = qobject_cast<QScrollArea*>(scroll); area && area->widget())
                area->widget()->setAutoFillBackground(false);
        }
        layout->addWidget(content);
    }
}

void PageView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color::groupedBackground(this));
}

PageView* pageLayout(QWidget* content, PageWidth width) {
    return new PageView(content, width);
}

} // namespace DesignKit
