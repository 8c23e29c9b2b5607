#pragma once
// The questionnaire's primary button on the coloured backdrop: its text in the headline font at
// 88 % black, centred on a white rounded rectangle (radius 12) as wide as offered and at least 50
// high. Drawn at half opacity while disabled (pressing changes nothing then) and at 0.85 while
// pressed, with no animation.
//     OnGradientButtonStyle{}.apply(button);
class QAbstractButton;

struct OnGradientButtonStyle {
    void apply(QAbstractButton* button) const;

    // The opacity the button is drawn at right now.
    static double opacity(const QAbstractButton* button);
};
