#pragma once
// Caches kept for the whole run of the app (texts laid out, the heights they measured) are shared by
// every screen. A test process runs many screens one after another, and what one test function left
// in such a cache would change what the next one measures and counts (and how much depends on how
// far background work got: the machine's speed). So the test support tells a generation that changes
// with each test function and data row, and every process-wide cache forgets what it holds when the
// generation it was filled in has passed. In the app the generation never changes.
#include <QtGlobal>

namespace kv::ProcessCaches {

// The current generation: 0 unless a test installed a source. Read on the GUI thread.
quint64 generation();

// Tests: `source` gives the generation from now on (null: 0 again).
void setGenerationSourceForTesting(quint64 (*source)());

} // namespace kv::ProcessCaches
