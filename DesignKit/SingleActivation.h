#pragma once
// One action per click for rows, cards and buttons that open or commit something.
//
//     DesignKit::activateOncePerClick(row);
//
// The second press of a double-click reaches a widget as a press (and a double-click event,
// which QWidget turns into one more press); a button or row then fires twice (two pushes, two
// commits). The filter installed here drops a press that follows the last one within the
// double-click interval, with the double-click event and the release that belong to it, so a
// double-click acts once while two separate clicks still act twice.
class QWidget;

namespace DesignKit {

void activateOncePerClick(QWidget* widget);

} // namespace DesignKit
