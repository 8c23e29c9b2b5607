/*
 * Restyles scroll bars through a proxy style that drops the arrow buttons, sizes the handle to the
 * visible share of the content and paints only a rounded handle, with no track. Two shared styles,
 * one per backdrop, are made on first use and owned by the application. The free functions hand
 * them to one area's bars, to every area under a root, or, through an application-wide event
 * filter, to areas shown later under a marked surface; the last two leave bars that already have a
 * style. whenNearEnd attaches a watch that calls back as the view nears the content's end.
 */
#include "DesignKit/ScrollBars.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>

namespace DesignKit {

namespace {

class KitScrollBarStyle : public QProxyStyle {
public:
    explicit KitScrollBarStyle(ScrollBarBackdrop backdrop) : QProxyStyle(), m_backdrop(backdrop) {}

    // The overlap equals the extent, so the bar lies wholly over the content; 32 is the shortest
    // handle.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_ScrollBarExtent:
        case PM_ScrollView_ScrollBarOverlap:
            return kScrollBarExtent;
        case PM_ScrollBarSliderMin:
            return 32;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        // Bars stay shown rather than appearing only while scrolling, and a click on the track
        // pages rather than jumping the handle there.
        if (hint == SH_ScrollBar_Transient)
            return false;
        if (hint == SH_ScrollBar_LeftClickAbsolutePosition)
            return false;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect all = bar->rect;
        const bool horizontal = bar->orientation == Qt::Horizontal;
        const int length = horizontal ? all.width() : all.height();
        const qint64 range = qint64(bar->maximum) - bar->minimum;
        int handle = length;
        // The handle takes the visible share: a 400-pixel bar over range 1200 with page step 400
        // gets 400·400/1600 = 100 pixels, never under 32 (or the whole bar when shorter); with no
        // range it fills the bar. Widened to 64 bits so neither the range nor the product
        // overflows.
        if (range > 0)
            handle = int(std::clamp<qint64>(qint64(length) * bar->pageStep / (range + bar->pageStep),
                                            std::min(32, length), length));
        const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                  length - handle, bar->upsideDown);
        auto span = [&](int from, int size) {
            return horizontal ? QRect(all.left() + from, all.top(), size, all.height())
                              : QRect(all.left(), all.top() + from, all.width(), size);
        };
        switch (sub) {
        case SC_ScrollBarGroove:
            return all;
        case SC_ScrollBarSlider:
            return span(start, handle);
        case SC_ScrollBarSubPage:
            return span(0, start);
        case SC_ScrollBarAddPage:
            return span(start + handle, length - start - handle);
        default:
            // Every other sub-control gets an empty rectangle, so hit testing never lands on one.
            return {}; // no arrow buttons, no first/last
        }
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (control != CC_ScrollBar || !bar) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // With nothing to scroll the bar paints nothing at all, not even a handle.
        if (bar->maximum <= bar->minimum)
            return;
        // Active while the pointer is over the bar or the handle is held down.
        const bool active = (bar->state & State_MouseOver) || (bar->activeSubControls & SC_ScrollBarSlider &&
                                                                 bar->state & State_Sunken);
        QColor colour = m_backdrop == ScrollBarBackdrop::gradient ? QColor(Qt::white)
                                                                  : bar->palette.color(QPalette::WindowText);
        // White on the gradient, else the palette's text colour, at 32% opacity, 55% when active.
        colour.setAlphaF(float(active ? 0.55 : 0.32));
        const bool horizontal = bar->orientation == Qt::Horizontal;
        QRectF handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
        // A thin handle with room around it, thicker while the pointer is on the bar.
        const double inset = active ? 2 : 3;
        // A 10-pixel-wide vertical handle becomes 4 wide (inset 3) with radius 2, or 6 wide (inset
        // 2) with radius 3 when active; both ends lose 2 pixels.
        handle = horizontal ? handle.adjusted(2, inset, -2, -inset) : handle.adjusted(inset, 2, -inset, -2);
        const double radius = (horizontal ? handle.height() : handle.width()) / 2;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(handle, radius, radius);
        painter->fillPath(path, colour);
        painter->restore();
    }

    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& pos,
                                     const QWidget* widget) const override {
        if (control != CC_ScrollBar)
            return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
        // A point outside all three rectangles, outside the bar too, gives SC_None.
        for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, sub, widget).contains(pos))
                return sub;
        return SC_None;
    }

private:
    ScrollBarBackdrop m_backdrop;
};

void style(QScrollBar* bar, ScrollBarBackdrop backdrop) {
    bar->setStyle(kitScrollBarStyle(backdrop));
    // WA_Hover makes the bar repaint as the pointer enters and leaves, so State_MouseOver reaches
    // the style; without a filled, opaque background the content shows round the handle.
    bar->setAttribute(Qt::WA_Hover);
    bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
    bar->setAutoFillBackground(false);
}

} // namespace

QStyle* kitScrollBarStyle(ScrollBarBackdrop backdrop) {
    // One style per backdrop; QPointer lets a later call build a new one if the application has
    // deleted it.
    static QPointer<QStyle> styles[2];
    QPointer<QStyle>& slot = styles[backdrop == ScrollBarBackdrop::gradient ? 1 : 0];
    if (!slot) {
        slot = new KitScrollBarStyle(backdrop);
        slot->setParent(qApp);
    }
    return slot;
}

void useKitScrollBars(QAbstractScrollArea* area, ScrollBarBackdrop backdrop) {
    style(area->verticalScrollBar(), backdrop);
    style(area->horizontalScrollBar(), backdrop);
}

void useKitScrollBarsWithin(QWidget* root) {
    if (!root)
        return;
    QList<QAbstractScrollArea*> areas = root->findChildren<QAbstractScrollArea*>();
    if (auto* self = qobject_cast<QAbstractScrollArea*>(root))
        areas.prepend(self);
    // Bars already given any style (the kit's included) are left alone, and the root counts when
    // it is a scroll area itself.
    for (QAbstractScrollArea* area : std::as_const(areas))
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            if (!bar->testAttribute(Qt::WA_SetStyle))
                style(bar, ScrollBarBackdrop::page);
}

namespace {
constexpr const char* kKitSurface = "kvKitScrollBarSurface";

// Styles the bars of each scroll area shown inside a marked surface (a scroll area polishes its
// bars as it is built, often before it is put in its page, so the page waits for it to show).
class KitScrollBarWatcher : public QObject {
public:
    using QObject::QObject;
    // Looks only at Show events of scroll areas, and the first marked ancestor decides; returning
    // false lets every event reach its target.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        auto* area = qobject_cast<QAbstractScrollArea*>(watched);
        if (!area)
            return false;
        for (const QWidget* w = area->parentWidget(); w; w = w->parentWidget())
            if (w->property(kKitSurface).toBool()) {
                for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                    if (!bar->testAttribute(Qt::WA_SetStyle))
                        style(bar, ScrollBarBackdrop::page);
                break;
            }
        return false;
    }
};
} // namespace

void holdKitScrollBarsWithin(QWidget* surface) {
    static QPointer<KitScrollBarWatcher> watcher;
    // One watcher for the process, on the application, so it sees the Show of every widget; each
    // surface only adds the property.
    if (!watcher && qApp) {
        watcher = new KitScrollBarWatcher(qApp);
        qApp->installEventFilter(watcher);
    }
    surface->setProperty(kKitSurface, true);
    // Areas already inside are styled now; those shown later are caught by the watcher.
    useKitScrollBarsWithin(surface);
}

void usePageScrollArea(QScrollArea* area, PageWidth width) {
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    useKitScrollBars(area);
    centreScrollContent(area, width);
}

namespace {
// Checks, once the content's layout has settled, whether it ends near the bottom of the view.
class NearEndWatch : public QObject {
public:
    NearEndWatch(QAbstractScrollArea* area, QObject* context, std::function<void()> more)
        : QObject(context), m_area(area), m_more(std::move(more)) {}

    void check() {
        if (!m_area)
            return;
        QScrollBar* bar = m_area->verticalScrollBar();
        // Fires when the value is within a viewport height of the maximum: maximum 2000 and a
        // 500-pixel viewport fire from 1500; content shorter than the view has maximum 0 and
        // always fires.
        if (bar->value() >= bar->maximum() - m_area->viewport()->height())
            m_more();
    }
    void checkSoon() {
        // Several layout requests in one turn of the event loop give one check, after them all.
        if (m_queued)
            return;
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            check();
        });
    }

protected:
    // Content shorter than the view moves no bar: a change of its layout is checked too.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest)
            checkSoon();
        return false;
    }

private:
    QPointer<QAbstractScrollArea> m_area;
    std::function<void()> m_more;
    bool m_queued = false;
};
} // namespace

void whenNearEnd(QAbstractScrollArea* area, QObject* context, std::function<void()> more) {
    // The watch is a child of `context`, so it and its connections go with it; m_area is a
    // QPointer for an area deleted first.
    auto* watch = new NearEndWatch(area, context, std::move(more));
    QScrollBar* bar = area->verticalScrollBar();
    QObject::connect(bar, &QScrollBar::valueChanged, watch, [watch] { watch->check(); });
    QObject::connect(bar, &QScrollBar::rangeChanged, watch, [watch] { watch->check(); });
    // Only a QScrollArea whose content is already set is watched for layout changes; content set
    // later is not.
    if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget())
        scroll->widget()->installEventFilter(watch);
}

} // namespace DesignKit
