#pragma once
// The kit's look for the stock form controls a screen still uses: a rounded combo box (a soft
// field with a chevron, a brand ring while focused from the keyboard) and a rounded check box
// (brand fill with a white check when on). Apply to each control:
//     DesignKit::useKitStyle(courseCombo);
//     DesignKit::useKitStyle(definitionFirst);
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QStyle;

namespace DesignKit {

void useKitStyle(QComboBox* combo);
void useKitStyle(QCheckBox* checkBox);
// A round (or pill-shaped) icon button: its keyboard focus ring follows its shape instead of a
// square frame.
void useRoundFocusRing(QAbstractButton* button);

// The style both are drawn with (shared, owned by the application).
QStyle* kitControlStyle();

} // namespace DesignKit
