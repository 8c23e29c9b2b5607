#pragma once
// One process-wide flag that lets a single screen allow landscape. Desktop windows have no
// device orientation, so the answer is only recorded for the screens and tests that ask; the
// flashcard study session is the one writer (true while shown, false when it goes away).
#include <QFlags>

namespace OrientationGate {

// Interface orientations, with the platform's mask values.
enum class InterfaceOrientation {
    portrait = 1 << 1,
    portraitUpsideDown = 1 << 2,
    landscapeLeft = 1 << 4,
    landscapeRight = 1 << 3,
};
Q_DECLARE_FLAGS(InterfaceOrientations, InterfaceOrientation)

bool allowsLandscape();
void setAllowsLandscape(bool allows);

// Which orientations a window may take right now: every one but upside down while landscape is
// allowed (mask 26), otherwise portrait only (mask 2). Read anew on every call.
InterfaceOrientations supportedInterfaceOrientations();

} // namespace OrientationGate

Q_DECLARE_OPERATORS_FOR_FLAGS(OrientationGate::InterfaceOrientations)
