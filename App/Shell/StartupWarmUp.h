#pragma once
// What the first use of some screens would otherwise do on the GUI thread, started on a worker
// thread once the window's first frame is on screen: the upload chooser's type filter (a walk
// over every known file type) and the multimedia backend's plugins (loaded when the first player
// is made). Call it on the GUI thread; later calls do nothing.
void warmUpAfterStart();
