#pragma once
// Brings a line that has just appeared (an error under a form, say) into the visible part of the
// scroll area that holds it, once the layout has made room for it.
//
//     m_error->setVisible(true);
//     DesignKit::scrollIntoView(m_error);
//
// Nothing happens outside a scroll area, or when the widget is already in sight.
class QWidget;

namespace DesignKit {

void scrollIntoView(QWidget* widget);

} // namespace DesignKit
