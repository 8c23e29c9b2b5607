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

// Remembers on `part` that the focus, held by `focused` inside it, was parked on `park`.
void rememberPark(QWidget* part, const char* parkProperty, const char* focusProperty, QWidget* park,
                  QWidget* focused) {
    storeWidget(part, parkProperty, park);
    storeWidget(part, focusProperty, focused);
}

// Forgets the park remembered on `part`; when the focus still sits where it was parked, it goes back
// to what had it inside `part` or, failing that, to `fallback` (none: it stays parked).
void takeBackParkedFocus(QWidget* part, const char* parkProperty, const char* focusProperty,
                         QWidget* fallback) {
    if (!part->property(parkProperty).isValid())
        return;
    const QPointer<QWidget> park = storedWidget(part, parkProperty);
    const QPointer<QWidget> focused = storedWidget(part, focusProperty);
    rememberPark(part, parkProperty, focusProperty, nullptr, nullptr);
    QWidget* back = focused && holdsFocus(part, focused) && canTakeFocus(focused) ? focused.data() : fallback;
    if (park && windowFocus(park) == park && canTakeFocus(back))
        back->setFocus(Qt::OtherFocusReason);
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
            rememberPark(control, kParkedProperty, kParkedFocusProperty, park, focus);
        }
        control->setEnabled(false);
        return;
    }
    control->setEnabled(enabled);
    if (enabled) // what had the focus inside the control (a segment of a picker, say), else the control
        takeBackParkedFocus(control, kParkedProperty, kParkedFocusProperty, control);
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
            rememberPark(part, kHiddenParkProperty, kHiddenFocusProperty, taker, focus);
        }
        part->setVisible(false);
        return;
    }
    part->setVisible(true);
    takeBackParkedFocus(part, kHiddenParkProperty, kHiddenFocusProperty, nullptr);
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
