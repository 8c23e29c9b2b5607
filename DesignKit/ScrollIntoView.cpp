#include "DesignKit/ScrollIntoView.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>

namespace DesignKit {

namespace {

QScrollArea* holdingArea(QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    return nullptr;
}

} // namespace

void scrollIntoView(QWidget* widget) {
    if (!widget)
        return;
    // The new line has no place yet: wait for the layout pass that gives it one.
    QTimer::singleShot(0, widget, [target = QPointer<QWidget>(widget)] {
        if (!target || !target->isVisible())
            return;
        QScrollArea* area = holdingArea(target);
        if (!area)
            return;
        // Nested layouts pass their requests up one level at a time.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (target)
            area->ensureWidgetVisible(target, 0, 16);
    });
}

QScrollBar* followEnclosingScrollArea(QWidget* widget, QPointer<QAbstractScrollArea>& watched) {
    QAbstractScrollArea* area = nullptr;
    for (QWidget* w = widget->parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea*>(w);
    if (area == watched)
        return nullptr;
    if (watched)
        watched->verticalScrollBar()->disconnect(widget);
    watched = area;
    return area ? area->verticalScrollBar() : nullptr;
}

} // namespace DesignKit
