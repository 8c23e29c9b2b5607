#pragma once
// Small accessibility adjustments that Qt widgets have no switch for: leaving a purely decorative
// widget out of the accessibility tree, presenting a widget (with its children combined) as one
// heading read by its title, and presenting a composite widget (a card, a summary header) as one
// element of a given role whose name is the widget's accessibleName.
#include <QAccessible>
#include <QString>

class QWidget;

namespace DesignKit::Accessibility {

// Call before the widget is first shown (assistive technologies cache the interface).
void hide(QWidget* widget);
void markHeading(QWidget* widget, const QString& name);

// Wraps `content` in a container that is one heading element named `name` (children combined).
QWidget* headingContainer(QWidget* content, const QString& name);

// One element of `role` named by the widget's accessibleName (read live), its children not
// reachable one by one. A Button element offers the press action, which invokes the widget's
// click() slot.
void combine(QWidget* widget, QAccessible::Role role);

bool isHidden(const QWidget* widget);
bool isHeading(const QWidget* widget);
bool isCombined(const QWidget* widget);

} // namespace DesignKit::Accessibility
