#pragma once
// What every window of the app does the desktop's way, installed once on the application (main()
// calls installDesktopHabits() right after the appearance):
//
// - Return (or Enter) on a focused push button presses that button, once per press (a held key does
//   not press it again, however the window system sends its repeats: see HeldKeys.h), and before
//   any Return shortcut of the screen around it: a focused "Cancel" never starts what Return would
//   start elsewhere. Push buttons are QPushButton and QToolButton
//   and any other button that is not checkable (a row that opens or chooses); a check box, a radio
//   button and a checkable row (a quiz answer) leave Return to the screen. Return in an open list
//   (a combo box's) only chooses: no screen shortcut sees it.
// - Space on a focused button clicks it once per press too: the button clicks as the key comes up,
//   and a release from the window system waits a moment for the press that would make it the
//   repeat of a held key, in which case the button stays down. The wait lasts only while nothing
//   else happens: any other key, a mouse press or the focus leaving the button hands the release
//   to the button first, so Space then Tab clicks and then moves on, as in plain Qt.
// - One focus look: the application style draws the kit's ring wherever a control asks the style
//   for a focus frame (flat, style-sheet and tool buttons, link buttons, lists), only while focus came
//   from the keyboard, never Qt's own dotted or boxed frame.
// - A page's scroll area (QScrollArea) is no Tab stop: it would show no focus; the controls in it
//   do, and the keys they leave (Page Up, Page Down) still scroll it.
// - Text copied out of the app (a selected sentence, Ctrl+C or Copy) leaves behind the isolates
//   that keep a title in its place in the app's sentences (see CopiedText.h).
#include <QColor>
#include <QStyle>
#include <Qt>

class QPainter;
class QPalette;
class QProxyStyle;
class QRectF;
class QStyleOption;
class QWidget;

namespace DesignKit {

void installDesktopHabits();
// Takes them off again, the application style included: plain Qt, for a test that runs the same
// input with the habits and without them.
void removeDesktopHabits();

// The application style with the kit's focus ring, over `base` (the platform's default when null;
// the style takes ownership of it).
QStyle* makeKitApplicationStyle(QStyle* base = nullptr);

// Gives the focus to the first control inside `area` that Tab would stop on (shown, enabled, taking
// Tab focus), in the window's Tab order. Returns it, or null when `area` holds none. A screen uses it
// where its content changed under the focus (a section shown, a step replaced, a row removed), so
// that the next Tab starts on something the student sees.
QWidget* focusFirstControl(QWidget* area, Qt::FocusReason reason = Qt::OtherFocusReason);

// As focusFirstControl, for an area whose controls may not exist yet (a section still loading):
// when it holds none, the area itself takes the focus, so keys go to it and not to whatever had
// them before, and the first control that shows or becomes enabled there takes the focus, as long
// as it is still on the area.
void focusFirstControlWhenReady(QWidget* area, Qt::FocusReason reason = Qt::OtherFocusReason);

// Whether `widget` has the focus and it came from the keyboard (the window has seen Tab): the only
// time a focus ring shows.
bool hasKeyboardFocus(const QWidget* widget);

// The kit's keyboard focus ring round `shape`: the brand colour at 60 %, 2 px, corners of `radius`.
// `fill`: the colour the control is filled with under the ring, if any. Where the ring would not
// stand out from it (a button filled with the brand colour), a line of the window's colour runs
// just inside the ring, so the one ring shows on every control, filled ones included.
void paintFocusRing(QPainter* painter, const QPalette& palette, const QRectF& shape, double radius,
                    const QColor& fill = QColor());

// For the kit's styles over a platform style: a button's panel (PE_PanelButtonCommand, …Tool,
// …Bevel) drawn by `style`'s base style without the focus state, so that the platform style adds
// no focus box of its own to the ring. False, drawing nothing, for any other element.
bool drawButtonPanelWithoutFocus(const QProxyStyle* style, QStyle::PrimitiveElement element,
                                 const QStyleOption* option, QPainter* painter, const QWidget* widget);

// Set (true) on a control that paints the kit's ring itself (useKitFocusRing): the application
// style then adds no ring of its own round it, so it shows one.
inline constexpr char kOwnFocusRingProperty[] = "kvOwnFocusRing";

} // namespace DesignKit
