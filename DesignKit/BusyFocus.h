#pragma once
// Enabling and disabling a control while its request runs, without throwing keyboard focus.
//
//     DesignKit::setEnabledKeepingFocus(m_switch, !m_isSaving);
//
// Qt moves the focus of a control it disables to the next control in the chain, so a second
// Space or Return meant for a busy switch lands on whatever follows it (a "Sign Out" row, say).
// Here a focused control that becomes disabled hands its focus to its parent, which acts on no
// key, and takes it back when it is enabled again, unless the student has moved on meanwhile.
class QWidget;

namespace DesignKit {

void setEnabledKeepingFocus(QWidget* control, bool enabled);

} // namespace DesignKit
