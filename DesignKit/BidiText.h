#pragma once
// Text from the backend (a name, a title) set into the app's own sentence, or shown in a label of
// its own: its direction controls cannot reorder the words around it or disguise the text itself.
#include <QString>

namespace DesignKit {

// `text` without embedding, override and isolate controls (U+202A–U+202E, U+2066–U+2069), wrapped
// in a first-strong isolate (U+2068 … U+2069), so a right-to-left name stays inside its own run.
QString isolated(const QString& text);

// Backend text as the kit's labels show it on its own: unchanged when it holds no embedding or
// override and its isolates close in order (as isolated() writes them into the app's sentences),
// else isolated(text), so an override inside a title or a name cannot disguise it. Only what is
// drawn changes; the text kept and sent back stays as it came.
QString shownText(const QString& text);

} // namespace DesignKit
