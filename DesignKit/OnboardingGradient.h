#pragma once
// The fixed backdrop of the first-run questionnaire: a diagonal gradient from the light brand
// blue to the light brand purple, the same in light and dark appearance, with white on top.
#include <QColor>
#include <QLinearGradient>
#include <QWidget>

namespace DesignKit {

namespace OnboardingGradient {
const QColor& startColor(); // sRGB (0.298, 0.388, 0.780)
const QColor& endColor();   // sRGB (0.494, 0.337, 0.761)
const QColor& foreground(); // white
// From the top-leading to the bottom-trailing corner of whatever it fills (object-bounding mode).
QLinearGradient background(Qt::LayoutDirection direction = Qt::LeftToRight);
} // namespace OnboardingGradient

// A widget that fills itself with the onboarding gradient; put the questionnaire inside it.
class OnboardingBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace DesignKit
