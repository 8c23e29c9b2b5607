#pragma once
// The multimedia backend loads its GStreamer plugins while the first player is made, which holds
// the GUI thread for tens of milliseconds. loadMediaBackendPlugins() loads the plugins a player is
// made of (and the audio sinks the automatic sink chooses from) ahead of that, on the thread that
// calls it (never the GUI thread: it takes as long as it saves), so the players made later find
// them loaded. Nothing is played, opened or shown; the player's own set-up is unchanged. Safe to
// call more than once; does nothing where another backend is chosen.
namespace kv {

void loadMediaBackendPlugins();

} // namespace kv
