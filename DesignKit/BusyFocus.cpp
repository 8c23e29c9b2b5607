#include "DesignKit/BusyFocus.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace DesignKit {

namespace {
// Set on a control disabled under the focus: where the focus was parked meanwhile.
constexpr auto kParkedProperty = "_kv_focusParkedOn";
constexpr auto kParkedFocusProperty = "_kv_focusedWhenParked";
// Set on a part hidden under the focus: where the focus was parked, and what inside had it.
constexpr auto kHiddenParkProperty = "_kv_focusParkedWhileHidden";
constexpr auto kHiddenFocusProperty = "_kv_focusedWhenHidden";

// The widget of the window that has the keyboard focus, or will have it when the window is active
// again: what Qt moves along the chain when it hides or disables that widget.
QWidget* windowFocus(const QWidget* widget) {
    return widget ? widget->window()->focusWidget() : nullptr;
}

bool holdsFocus(const QWidget* part, const QWidget* focus) {
    return part && focus && (focus == part || part->isAncestorOf(focus));
}

// Shown (as far as its window is) and enabled: a widget Qt will give the focus to.
bool canTakeFocus(const QWidget* widget) {
    return widget && widget->isEnabled() && widget->isVisibleTo(widget->window());
}

// `from` itself or its nearest ancestor that can hold the focus and is not inside `leaving`.
QWidget* nearestHolder(QWidget* from, const QWidget* leaving) {
    for (QWidget* w = from; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (canTakeFocus(w) && !holdsFocus(leaving, w))
            return w;
    return nullptr;
}

QPointer<QWidget> storedWidget(const QWidget* on, const char* property) {
    const QVariant stored = on->property(property);
    return stored.isValid() ? stored.value<QPointer<QWidget>>() : QPointer<QWidget>();
}

void storeWidget(QWidget* on, const char* property, QWidget* widget) {
    on->setProperty(property, widget ? QVariant::fromValue(QPointer<QWidget>(widget)) : QVariant());
}

} // namespace

void setEnabledKeepingFocus(QWidget* control, bool enabled) {
    if (!control)
        return;
    if (!enabled && control->isEnabled()) {
        QWidget* focus = windowFocus(control);
        if (holdsFocus(control, focus)) {
            QWidget* park = control->parentWidget() ? control->parentWidget() : control->window();
            park->setFocus(Qt::OtherFocusReason);
            storeWidget(control, kParkedProperty, park);
            storeWidget(control, kParkedFocusProperty, focus);
        }
        control->setEnabled(false);
        return;
    }
    control->setEnabled(enabled);
    if (!enabled || !control->property(kParkedProperty).isValid())
        return;
    const QPointer<QWidget> park = storedWidget(control, kParkedProperty);
    const QPointer<QWidget> focused = storedWidget(control, kParkedFocusProperty);
    storeWidget(control, kParkedProperty, nullptr);
    storeWidget(control, kParkedFocusProperty, nullptr);
    // What had the focus inside the control (a segment of a picker, say), else the control.
    QWidget* back = focused && holdsFocus(control, focused) && canTakeFocus(focused) ? focused.data() : control;
    if (park && windowFocus(park) == park && canTakeFocus(back))
        back->setFocus(Qt::OtherFocusReason);
}

QWidget* handOverFocus(QWidget* part, QWidget* next) {
    if (!holdsFocus(part, windowFocus(part)))
        return nullptr;
    if (holdsFocus(part, next))
        next = nullptr; // it goes with the part
    QWidget* taker = next && canTakeFocus(next) ? next : nearestHolder(next ? next : part->parentWidget(), part);
    if (!taker)
        taker = part->window();
    taker->setFocus(Qt::OtherFocusReason);
    return taker;
}

void setVisibleKeepingFocus(QWidget* part, bool visible, QWidget* next) {
    if (!part)
        return;
    if (!visible) {
        QWidget* focus = windowFocus(part);
        if (QWidget* taker = handOverFocus(part, next); taker && taker != next) {
            // Parked on the screen around it: the part takes the focus back when it shows again.
            storeWidget(part, kHiddenParkProperty, taker);
            storeWidget(part, kHiddenFocusProperty, focus);
        }
        part->setVisible(false);
        return;
    }
    part->setVisible(true);
    if (!part->property(kHiddenParkProperty).isValid())
        return;
    const QPointer<QWidget> park = storedWidget(part, kHiddenParkProperty);
    const QPointer<QWidget> focused = storedWidget(part, kHiddenFocusProperty);
    storeWidget(part, kHiddenParkProperty, nullptr);
    storeWidget(part, kHiddenFocusProperty, nullptr);
    if (park && windowFocus(park) == park && focused && holdsFocus(part, focused) && canTakeFocus(focused))
        focused->setFocus(Qt::OtherFocusReason);
}

bool focusNextStep(QWidget* next, const QWidget* screen, Qt::FocusReason reason) {
    if (!next || !screen || !canTakeFocus(next))
        return false;
    const QWidget* window = next->window();
    const QWidget* focus = windowFocus(next);
    const bool onScreen = !focus || focus == window || !focus->isVisibleTo(window) || holdsFocus(screen, focus);
    if (!onScreen)
        return false;
    if (focus != next)
        next->setFocus(reason);
    return windowFocus(next) == next;
}

} // namespace DesignKit
