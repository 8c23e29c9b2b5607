#pragma once
// Small accessibility adjustments that Qt widgets have no switch for: leaving a purely decorative
// widget out of the accessibility tree, and presenting a widget (with its children combined) as
// one heading read by its title.
#include <QString>

class QWidget;

namespace DesignKit::Accessibility {

// Call before the widget is first shown (assistive technologies cache the interface).
void hide(QWidget* widget);
void markHeading(QWidget* widget, const QString& name);

// Wraps `content` in a container that is one heading element named `name` (children combined).
QWidget* headingContainer(QWidget* content, const QString& name);

bool isHidden(const QWidget* widget);
bool isHeading(const QWidget* widget);

} // namespace DesignKit::Accessibility
