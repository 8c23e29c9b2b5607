#pragma once
// Texts written for a touch screen ("Tap", "Swipe left", "Pull to refresh", "Double tap") say what
// the desktop does instead: a click, Refresh with the key the screen answers (Ctrl+R or F5), the
// Delete key or the row's menu, the sidebar. Every such replacement is in one table (DesktopWords.cpp); all other texts pass through
// unchanged. The macOS build keeps the original words.
#include <QString>

namespace DesignKit {

// `text` in the desktop's words.
QString desktopWords(const QString& text);
inline QString desktopWords(const char* text) {
    return desktopWords(QString::fromUtf8(text));
}

} // namespace DesignKit
