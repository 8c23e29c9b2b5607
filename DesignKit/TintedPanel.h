#pragma once
// The faint rounded panel behind inline messages: the whole widget filled with `colour` at 8 %.
#include <QColor>

class QWidget;

namespace DesignKit {

void paintTintedPanel(QWidget* widget, QColor colour);

} // namespace DesignKit
