#pragma once
// Where the keyboard focus goes when a control goes busy, a part of a screen hides or is replaced,
// or a step appears after an action. One rule for every screen: the focus stays where the student
// put it, or goes to what they will want next (the field to fill, the default button), never to a
// link, a destructive neighbour or nothing.
//
//     DesignKit::setEnabledKeepingFocus(m_switch, !m_isSaving);
//     DesignKit::setVisibleKeepingFocus(m_back, !credentials, m_emailField);
//     DesignKit::focusNextStep(m_codeField, this);
//
// Qt moves the focus of a control it disables or hides to the next control in the Tab chain, so a
// Space or Return meant for a busy button lands on whatever follows it (a "Sign Out" row, a support
// link, the sidebar), and text typed next goes nowhere.
#include <Qt>

class QWidget;

namespace DesignKit {

// A focused control that becomes disabled hands its focus to its parent, which acts on no key, and
// takes it back when it is enabled again, unless the student has moved on meanwhile.
void setEnabledKeepingFocus(QWidget* control, bool enabled);

// Shows or hides `part`. A part hidden while the focus is inside it hands the focus to `next` when
// that can take it (shown and enabled), else to the nearest shown ancestor of `next` (or, without a
// `next`, of `part`), which acts on no key. A part that parked the focus on an ancestor takes it back
// when it is shown again, unless the student has moved on meanwhile. Show `next` before hiding `part`.
void setVisibleKeepingFocus(QWidget* part, bool visible, QWidget* next = nullptr);

// For a part about to be hidden, replaced or deleted: when the focus is inside `part`, `next` (or its
// nearest shown ancestor) takes it, as setVisibleKeepingFocus does; without a `next` the nearest
// shown ancestor of `part` holds it. Returns the widget that took the focus, or null when the focus
// was elsewhere.
QWidget* handOverFocus(QWidget* part, QWidget* next = nullptr);

// A step that appeared after an action (a code field after "Sign in", a preview's "Add"): `next`
// takes the focus when the focus is still on `screen` (inside it or parked on it) or nowhere in the
// window; focus the student put elsewhere stays. In an inactive window `next` takes it as the window
// comes back. Returns whether `next` has it.
bool focusNextStep(QWidget* next, const QWidget* screen, Qt::FocusReason reason = Qt::OtherFocusReason);

} // namespace DesignKit
