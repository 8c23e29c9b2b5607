#pragma once
// A push button whose content is the layout it holds (icon, several labels, a whole card) and
// which is sized by that layout, wrapped labels included. Subclasses paint the look.
#include <QPushButton>

namespace DesignKit {

class LayoutButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

} // namespace DesignKit
