#pragma once
// The second click of a double-click, carried over to something the first click made appear.
//
//     DesignKit::ignoreCarriedClick(m_skip);       // armed each time it is shown
//     DesignKit::setRoleText(m_primary, tr("Pause")); // a new role in place arms it too
//
// "Start focus" double-clicked: the first click starts the interval and "Skip" appears where the
// pointer is; without a guard the second click ends the interval at once. A guarded control
// ignores the press that makes a double-click with the press that made it appear, judged as the
// platform judges one: the same button again within QStyleHints::mouseDoubleClickInterval() and
// within mouseDoubleClickDistance() of that press, the pointer never straying farther between
// them (its double-click event and release go with it). Any other press acts: a later one, one
// elsewhere, one after some other press. Only mouse presses are judged: Space and Return act at
// once, and a control that appeared through a key is not armed at all. A page pushed or popped in
// a NavigationStack is armed the same way, slide or no slide.
//
// Whatever a press brings up is armed the same way here, for every window, with nothing for a
// screen to do: a widget that appears (a sheet or dialog, the shell after sign-in, a stacked page,
// an onboarding step's new content, and everything in them) and the place where a widget went (a
// cover taken away uncovers what was under it). What changes inside the control that was pressed
// (a spinner in a busy button) leaves that control armed only by its owner's role change; menus,
// combo box lists and tool tips come and go in Qt's own way and arm nothing. Nor does whatever the
// pointer never reaches: a widget that takes no mouse input (a toast, the confetti) and one lying
// wholly under what the first press went to.
//
// Times are the events' own timestamps, so tests set them instead of waiting. Presses are judged
// where the window gets them, before a widget (or Qt's click-to-focus) sees them: a dropped press
// moves no focus. The watching starts with the application.
#include <QtGlobal>

class QAbstractButton;
class QString;
class QWidget;

namespace DesignKit {

// Arms `control` whenever it is shown (by itself or with its parent).
void ignoreCarriedClick(QWidget* control);

// Arms `region` (a control or anything holding controls) now, against the press that led to this
// moment; the region ignores the press that ends a double-click begun by that one, unless
// disarmCarriedClick(region) comes first. Call it when a control takes a new role where it stands.
void armAgainstCarriedClick(QWidget* region);
void disarmCarriedClick(QWidget* region);

// Makes `region` drop every press while `dropping` holds: a page on its way off the screen.
void dropPressesOn(QWidget* region, bool dropping);

// Whether the guard judges presses at all (it does from the start). Off, every press reaches its
// widget as in plain Qt: for tests that compare the two.
void setCarriedClickGuardEnabled(bool enabled);

// Gives `button` the text of a new role, arming it when the text changes (an unchanged text, as
// on every render, arms nothing).
void setRoleText(QAbstractButton* button, const QString& text);

} // namespace DesignKit
