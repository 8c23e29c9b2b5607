#pragma once
#include <chrono>

// What the first use of some screens would otherwise do on the GUI thread, started on a worker
// thread once the window's first frame is on screen: the upload chooser's type filter (a walk
// over every known file type) and the multimedia backend's plugins (loaded when the first player
// is made). It waits `after` first, so the first screen's own loading has the machine to itself
// and a student who only looks at it pays nothing for screens they never open. Call it on the GUI
// thread; later calls do nothing.
void warmUpAfterStart(std::chrono::milliseconds after = std::chrono::seconds(5));

// Loads the image-format plugins on a worker thread of its own, at once. The first icon read from a
// file (the menu bar's overflow arrow, made with the window) asks every plugin whether it knows the
// file, which loads them all; done here, that happens while the GUI thread builds the window, and
// the icon finds them loaded. Call it on the GUI thread after the application object exists; later
// calls do nothing.
void warmUpImageFormats();
