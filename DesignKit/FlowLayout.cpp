/*
 * Lays out items in rows from the leading edge at their size hints, starting a new row when the
 * next item would pass the available width. sizeThatFits measures and placements positions using
 * the same wrapping rule. Both work on idealSizes, which skips empty items, so setGeometry pairs
 * the i-th rect with the i-th non-empty item. The layout owns its items and deletes them when it
 * is destroyed.
 */
#include "DesignKit/FlowLayout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace DesignKit {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // takeAt returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::setSpacing(int spacing) {
    m_spacing = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    // No expanding direction: items never grow past their size hint, and spare width stays empty.
    return {};
}

// Hidden widgets take no place, as in Qt's own layouts.
QList<QSize> FlowLayout::idealSizes() const {
    QList<QSize> sizes;
    sizes.reserve(m_items.size());
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            sizes.append(item->sizeHint());
    return sizes;
}

QSize FlowLayout::sizeThatFits(std::optional<int> maxWidth) const {
    // The sums use qint64 so that many large items cannot overflow int; the result is capped at
    // QWIDGETSIZE_MAX.
    qint64 x = 0, y = 0, rowHeight = 0;
    for (const QSize& s : idealSizes()) {
        // A row wraps only when it already holds an item, so an item wider than maxWidth still
        // gets a row of its own. Example: with maxWidth 100, spacing 8 and widths 60 then 50, x is
        // 68 after the first item; 68 + 50 > 100, so the second item starts row two.
        if (x > 0 && maxWidth && x + s.width() > *maxWidth) {
            y += rowHeight + m_spacing;
            x = 0;
            rowHeight = 0;
        }
        x += s.width() + m_spacing;
        rowHeight = std::max<qint64>(rowHeight, s.height());
    }
    // With no width given, everything stays on one row and the width is that row's running x.
    const qint64 width = maxWidth ? *maxWidth : x;
    constexpr qint64 cap = QWIDGETSIZE_MAX;
    return QSize(int(std::min(width, cap)), int(std::min(y + rowHeight, cap)));
}

QList<QRect> FlowLayout::placements(const QRect& bounds) const {
    QList<QRect> rects;
    const qint64 minX = bounds.x(), maxX = qint64(bounds.x()) + bounds.width();
    qint64 x = minX, y = bounds.y(), rowHeight = 0;
    for (const QSize& s : idealSizes()) {
        // This is sizeThatFits' rule measured from bounds.x(): an item wraps only when it is not
        // the first on its row.
        if (x + s.width() > maxX && x > minX) {
            x = minX;
            y += rowHeight + m_spacing;
            rowHeight = 0;
        }
        rects.append(QRect(int(x), int(y), s.width(), s.height()));
        x += s.width() + m_spacing;
        rowHeight = std::max<qint64>(rowHeight, s.height());
    }
    return rects;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Margins come off the width before measuring and are added back to the height. A negative
    // remainder becomes 0, and then every item after the first gets its own row.
    return sizeThatFits(std::max(0, width - m.left() - m.right())).height() + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    return sizeThatFits(std::nullopt).grownBy(m);
}

QSize FlowLayout::minimumSize() const {
    // The widest and the tallest item; the height at a given width comes from heightForWidth.
    QSize s(0, 0);
    for (const QSize& ideal : idealSizes())
        s = s.expandedTo(ideal);
    return s.grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect bounds = rect.marginsRemoved(contentsMargins());
    const QList<QRect> rects = placements(bounds);
    // With no parent widget, rows fill from the left.
    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    qsizetype i = 0;
    for (QLayoutItem* item : m_items) {
        // Empty items got no rect, so i advances only past non-empty items, keeping each rect with
        // its item.
        if (item->isEmpty())
            continue;
        // Rows fill from the leading edge: mirrored in a right-to-left layout.
        item->setGeometry(QStyle::visualRect(direction, bounds, rects.at(i++)));
    }
}

} // namespace DesignKit
