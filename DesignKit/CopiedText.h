#pragma once
// What the student copies out of the app's texts carries no direction isolates. The app's own
// sentences wrap a title or a name in a first-strong isolate (isolated(), U+2068 … U+2069) so that
// it cannot reorder the words around it; a selectable label keeps those marks in what it copies,
// and pasted elsewhere they are invisible characters the student never typed (a search or a file
// name that no longer matches). One rule on the application's clipboard takes them out of every
// copy of the app's texts, whatever made it: Ctrl+C, a menu's Copy, a selection that X11
// publishes as the primary selection. What the labels show keeps its isolates, and what is copied
// out of a field the student types in stays as the student wrote it.
//
// installCopiedTextRule() is part of installDesktopHabits().
#include <QString>

namespace DesignKit {

// `text` without isolates (U+2066–U+2069).
QString withoutIsolates(QString text);

// Watches the application's clipboard: a copy of the app's own that holds isolates in its text
// formats (plain, HTML, Markdown) is put back without them, its other formats as they were. What
// another application copied is never read or touched.
void installCopiedTextRule();

} // namespace DesignKit
