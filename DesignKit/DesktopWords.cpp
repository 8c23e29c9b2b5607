#include "DesignKit/DesktopWords.h"

#include <QtGlobal>

#include <utility>

namespace DesignKit {

namespace {

// Touch phrase → desktop phrase, tried in order on the whole text (longer phrases first, so a
// sentence is replaced before the words inside it).
const std::pair<const char*, const char*> kReplacements[] = {
    // Library rows: delete sits in the row's menu and on the Delete key.
    {"Open the document in your Library and choose Delete.",
     "In your Library, select the document and press the Delete key, or choose Delete from its row's "
     "menu."},
    {"Swipe left to delete, then", "Press the Delete key or use the row's menu to delete it, then"},
    {"Swipe left to delete.", "Press the Delete key or use the row's menu to delete."},
    // Refreshing a list. Daily Study has no menu Refresh, only its page's button and F5.
    {"Check back later or pull to refresh.", "Check back later or refresh (F5)."},
    // Elsewhere the screen offers the menu's Refresh command (Ctrl+R).
    {"Pull down to refresh in a minute", "Refresh (Ctrl+R) in a minute"},
    {"Pull to refresh in a moment", "Refresh (Ctrl+R) in a moment"},
    {"Pull to refresh\u2026", "Refresh (Ctrl+R)"},
    {"pull to refresh there", "refresh there with Ctrl+R"},
    {"pull to refresh", "refresh (Ctrl+R)"},
    {"Pull to retry.", "Refresh (Ctrl+R) to try again."},
    // Clicks and keys instead of taps.
    {"Tap one \u2014 we move on for you", "Click one \u2014 we move on for you"},
    {"Tap card to flip", "Click the card or press Space to flip"},
    {"Tap to expand", "Click to expand"},
    {"Tap to open", "Click to open"},
    {"Double tap to ", "Press Space to "},
    // Sections live in the sidebar.
    {"from the Library tab", "from Library in the sidebar"},
    {"in the Library tab", "in Library in the sidebar"},
};

} // namespace

QString desktopWords(const QString& text) {
#ifdef Q_OS_MACOS
    return text;
#else
    QString result = text;
    for (const auto& [touch, desktop] : kReplacements)
        result.replace(QString::fromUtf8(touch), QString::fromUtf8(desktop));
    return result;
#endif
}

} // namespace DesignKit
