#pragma once
// Text from the backend (a name, a title) set into the app's own sentence: its direction controls
// cannot reorder the words around it.
#include <QString>

namespace DesignKit {

// `text` without embedding, override and isolate controls (U+202A–U+202E, U+2066–U+2069), wrapped
// in a first-strong isolate (U+2068 … U+2069), so a right-to-left name stays inside its own run.
QString isolated(const QString& text);

} // namespace DesignKit
