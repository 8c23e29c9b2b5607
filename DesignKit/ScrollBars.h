#pragma once
// The kit's scroll bars: slim, without arrow buttons, a rounded handle on no track, lying over the
// content at the scroll area's edge, so the content never narrows when a bar appears. Every page's
// scroll area uses them (PageView gives them to the scroll area it holds).
#include "DesignKit/PageWidth.h"

#include <functional>

class QAbstractScrollArea;
class QObject;
class QScrollArea;
class QScrollBar;
class QStyle;

namespace DesignKit {

enum class ScrollBarBackdrop : bool { page, gradient };

// Gives both bars of `area` the kit's look; `gradient` for an area over the onboarding gradient
// (a white handle).
void useKitScrollBars(QAbstractScrollArea* area, ScrollBarBackdrop backdrop = ScrollBarBackdrop::page);

// Gives the kit's look to the bars of every scroll area inside `root` (lists, text fields, a page's
// inner scroll areas) whose bars have no style of their own yet.
void useKitScrollBarsWithin(QWidget* root);

// Marks `surface` (a page, a sheet) as drawn with the kit: the bars of every scroll area inside it,
// now or shown there later (a list filled in once data arrives, a combo box's list), get the
// kit's look unless they have a style of their own.
void holdKitScrollBarsWithin(QWidget* surface);

// A page's scroll area that spans the section, its bar at the window's edge: no frame, the page
// showing through, the kit's bars, and its content held at most `width` wide, centred.
void usePageScrollArea(QScrollArea* area, PageWidth width);

// The style the kit's bars are drawn with (shared, owned by the application).
QStyle* kitScrollBarStyle(ScrollBarBackdrop backdrop);

// Keeps the content of `area` (now and whatever is set later) at most `width` wide, centred at the
// top, so the area itself can span the window with its bar at the window's edge.
void centreScrollContent(QScrollArea* area, PageWidth width);

// Calls `more` (while `context` lives) whenever the area's content ends within one viewport height
// of the bottom: after a scroll, a change of the bar's range, or (for a scroll area whose content
// widget is already set) a change of the content's layout, so content shorter than the view asks
// for more too. Lists that build their rows a page at a time add the next page from it.
void whenNearEnd(QAbstractScrollArea* area, QObject* context, std::function<void()> more);

// The bar's thickness, which it also overlaps the content by.
inline constexpr int kScrollBarExtent = 10;

} // namespace DesignKit
