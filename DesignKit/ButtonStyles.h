#pragma once
// The two button looks. Apply one to any push or tool button:
//     PrimaryButtonStyle{.fullWidth = true}.apply(button);
// Primary: headline text in white on a brand-coloured rounded rectangle (radius 12), padding
// 12 × 16. Secondary: semibold subheadline in the secondary brand colour on that colour at 15 %
// (radius 10), padding 10 × 16. Both dim to 0.85 and shrink to 0.97 while pressed, animated with
// Motion::quick, and play one light impact when a press begins. With fullWidth the button takes
// all the width offered; otherwise it keeps its natural width (label + 32).
#include <QColor>
#include <QString>

class QAbstractButton;
class QPushButton;
class QWidget;

namespace DesignKit {

struct PrimaryButtonStyle {
    bool fullWidth = false;
    void apply(QAbstractButton* button) const;
};

struct SecondaryButtonStyle {
    bool fullWidth = false;
    void apply(QAbstractButton* button) const;
};

// Convenience: a push button with the style applied.
QPushButton* makePrimaryButton(const QString& text, bool fullWidth = false, QWidget* parent = nullptr);
QPushButton* makeSecondaryButton(const QString& text, bool fullWidth = false, QWidget* parent = nullptr);

// For a button a style sheet draws (a screen's own look): the kit's focus ring over it, while the
// focus came from the keyboard, round its shape of corner `radius` and set apart from its `fill`
// as on the kit's filled buttons. Called again, it takes the new fill (a palette change).
void useKitFocusRing(QAbstractButton* button, const QColor& fill, double radius);

// The press feedback a styled button shows right now (1 and 1 when idle); for tests and tooling.
struct ButtonPressState {
    double opacity = 1;
    double scale = 1;
};
ButtonPressState buttonPressState(const QAbstractButton* button);

} // namespace DesignKit
