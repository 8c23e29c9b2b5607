#pragma once
// Lays its items out in rows, left to right (leading to trailing), wrapping to a new row when the
// next item would pass the trailing edge. One spacing is used between neighbours in a row and
// between rows. Items keep their size hint and their order; an item wider than the row sits alone
// on its own row at its full width. Rows are as tall as their tallest item.
//
// The layout reports its height for a given width (heightForWidth), so a parent layout or a
// scroll area gives it as many rows as the width needs. Its size hint is everything on one row.
// Its contents margins start at 0.
#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

namespace DesignKit {

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    int spacing() const override { return m_spacing; }
    void setSpacing(int spacing) override;

    // The size the items need within `maxWidth` (none: unbounded, so one row). The width is
    // `maxWidth` when one is given, otherwise the end of the single row including one spacing after
    // the last item; the height is the bottom of the last row. Margins not included.
    QSize sizeThatFits(std::optional<int> maxWidth) const;
    // The rectangle of each (non-empty) item when laid out in `bounds`, in item order.
    QList<QRect> placements(const QRect& bounds) const;

    // QLayout
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> idealSizes() const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};

} // namespace DesignKit
