/*
 * Reports the held layout's sizes in place of QPushButton's own, falling back to QPushButton's
 * whenever no layout is set.
 */
#include "DesignKit/LayoutButton.h"

#include <QLayout>

namespace DesignKit {

QSize LayoutButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QPushButton::sizeHint();
}

QSize LayoutButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
}

bool LayoutButton::hasHeightForWidth() const {
    return layout() && layout()->hasHeightForWidth();
}

int LayoutButton::heightForWidth(int width) const {
    // totalHeightForWidth also counts the widget's contents margins.
    return layout() ? layout()->totalHeightForWidth(width) : QPushButton::heightForWidth(width);
}

} // namespace DesignKit
