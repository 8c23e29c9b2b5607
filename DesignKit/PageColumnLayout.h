#pragma once
// A page column that can let a scroll area span the whole screen (its bar at the window's edge)
// while the rest keeps the page width.
#include "DesignKit/PageWidth.h"

namespace DesignKit {

// A PageWidthLayout whose height follows its width when its item's does (wrapping text), and which
// can give its item the full width: a page scroll area then spans the window, its bar at the
// window's edge, while its content keeps the column (centreScrollContent).
class PageColumnLayout : public PageWidthLayout {
    Q_OBJECT
public:
    using PageWidthLayout::PageWidthLayout;

    void setFullWidth(bool fullWidth);
    bool isFullWidth() const { return m_fullWidth; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int columnWidth(int offered) const;

    bool m_fullWidth = false;
};

// `content` held at most `width` wide, centred, in a new widget that spans what it is given (for a
// row of a screen whose scroll area spans the window).
QWidget* atPageWidth(QWidget* content, PageWidth width);

} // namespace DesignKit
