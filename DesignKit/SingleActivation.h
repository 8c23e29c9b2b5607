#pragma once
// One action per click for rows, cards and buttons that open or commit something.
//
//     DesignKit::activateOncePerClick(row);
//
// The second press of a double-click reaches a widget as a double-click event, which QWidget
// turns into one more press; a button or row then fires twice (two pushes, two commits). The
// filter installed here drops that event and the release that belongs to it, so a double-click
// acts once, judged as the platform judges one (the same button again within the double-click
// interval and distance), while two separate clicks, however quick, still act twice.
class QWidget;

namespace DesignKit {

void activateOncePerClick(QWidget* widget);

} // namespace DesignKit
