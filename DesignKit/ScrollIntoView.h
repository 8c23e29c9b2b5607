#pragma once
// Brings a line that has just appeared (an error under a form, say) into the visible part of the
// scroll area that holds it, once the layout has made room for it.
//
//     m_error->setVisible(true);
//     DesignKit::scrollIntoView(m_error);
//
// Nothing happens outside a scroll area, or when the widget is already in sight.
#include <QPointer>

class QAbstractScrollArea;
class QScrollBar;
class QWidget;

namespace DesignKit {

void scrollIntoView(QWidget* widget);

// For a widget that follows the scrolling of the area it sits in (a column that builds rows as
// they come near): points `watched` at the nearest scroll area above `widget`. When that changes,
// the widget's connections to the old area's vertical bar go, and the new area's bar is handed
// back for the widget to connect to; otherwise (or outside any area) null.
QScrollBar* followEnclosingScrollArea(QWidget* widget, QPointer<QAbstractScrollArea>& watched);

} // namespace DesignKit
