#pragma once
#include <chrono>

// What the first use of some screens would otherwise do on the GUI thread, started on a worker
// thread once the window's first frame is on screen: the upload chooser's type filter (a walk
// over every known file type) and the multimedia backend's plugins (loaded when the first player
// is made). It waits `after` first, so the first screen's own loading has the machine to itself
// and a student who only looks at it pays nothing for screens they never open. Call it on the GUI
// thread; later calls do nothing.
void warmUpAfterStart(std::chrono::milliseconds after = std::chrono::seconds(5));
