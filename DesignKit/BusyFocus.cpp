#include "DesignKit/BusyFocus.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace DesignKit {

namespace {
constexpr auto kParkedProperty = "_kv_focusParkedOn";
} // namespace

void setEnabledKeepingFocus(QWidget* control, bool enabled) {
    if (!control)
        return;
    if (!enabled && control->isEnabled()) {
        QWidget* focus = QApplication::focusWidget();
        const bool focusedHere = focus && (focus == control || control->isAncestorOf(focus));
        if (focusedHere) {
            QWidget* park = control->parentWidget() ? control->parentWidget() : control->window();
            park->setFocus(Qt::OtherFocusReason);
            control->setProperty(kParkedProperty, QVariant::fromValue(QPointer<QWidget>(park)));
        }
        control->setEnabled(false);
        return;
    }
    control->setEnabled(enabled);
    if (!enabled)
        return;
    const QVariant parked = control->property(kParkedProperty);
    if (!parked.isValid())
        return;
    control->setProperty(kParkedProperty, QVariant());
    const QPointer<QWidget> park = parked.value<QPointer<QWidget>>();
    if (park && QApplication::focusWidget() == park && control->isVisible())
        control->setFocus(Qt::OtherFocusReason);
}

} // namespace DesignKit
