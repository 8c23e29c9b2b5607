#include "DesignKit/VirtualRows.h"

#include "DesignKit/ScrollIntoView.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace DesignKit {

namespace {

// The most time the background measuring takes in one turn of the event loop, for all lists.
constexpr qint64 measureBudgetNs = 4'000'000;
// The most time a column that builds its first rows in turns spends building them in one turn.
constexpr qint64 firstRowsBudgetNs = 6'000'000;
// Looks at the rows in reach again after each one measured, up to this many times in one placing
// (the rest in a turn of their own).
constexpr int kPlacingPasses = 256;

} // namespace

// The lists that have rows to measure, measured in turn: the lists of one page share a turn's
// budget, the first shown first.
class VirtualRowsMeasuring : public QObject {
public:
    static VirtualRowsMeasuring* instance() {
        static QPointer<VirtualRowsMeasuring> queue;
        if (!queue)
            queue = new VirtualRowsMeasuring(QCoreApplication::instance());
        return queue;
    }
    void add(VirtualRows* rows) {
        if (!m_lists.contains(rows))
            m_lists.append(rows);
        if (!m_timer.isActive())
            m_timer.start();
    }
    void remove(VirtualRows* rows) {
        m_lists.removeIf([rows](const QPointer<VirtualRows>& l) { return l.isNull() || l == rows; });
    }

private:
    explicit VirtualRowsMeasuring(QObject* parent) : QObject(parent) {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &VirtualRowsMeasuring::run);
    }
    void run() {
        QElapsedTimer clock;
        clock.start();
        // Each list in turn until the budget is spent: one that is done leaves the queue, one that
        // waits (see measureSome) lets the next go first.
        m_lists.removeIf([](const QPointer<VirtualRows>& rows) { return rows.isNull(); });
        const QList<QPointer<VirtualRows>> lists = m_lists;
        for (const QPointer<VirtualRows>& rows : lists) {
            if (clock.nsecsElapsed() >= measureBudgetNs)
                break;
            if (rows && !rows->measureSome(clock, measureBudgetNs))
                m_lists.removeAll(rows);
        }
        m_lists.removeIf([](const QPointer<VirtualRows>& rows) { return rows.isNull(); });
        if (m_lists.isEmpty())
            m_timer.stop();
    }

    QTimer m_timer;
    QList<QPointer<VirtualRows>> m_lists;
};

// The lists of one scroll area and the one place the view keeps across all of them. The anchor is
// taken where the student put the view (each scroll but the page's own), before the lists place
// rows for it; whatever moves afterwards (a new width, rows measured, a list above growing, the
// scroll bar's range catching up) the view is brought back onto it.
class VirtualRowsPage : public QObject {
public:
    static VirtualRowsPage* of(QAbstractScrollArea* area) {
        for (QObject* child : area->children())
            if (auto* page = dynamic_cast<VirtualRowsPage*>(child))
                return page;
        return new VirtualRowsPage(area);
    }
    void add(VirtualRows* list) {
        m_lists.removeIf([](const QPointer<VirtualRows>& l) { return l.isNull(); });
        if (!m_lists.contains(list))
            m_lists.append(list);
    }
    // A list going away: the page forgets it, and the anchor in it.
    void remove(VirtualRows* list) {
        m_lists.removeIf([list](const QPointer<VirtualRows>& l) { return l.isNull() || l == list; });
        if (m_anchor.list == list)
            m_anchor = {};
    }
    // The anchor's row and its distance below the view's top, when it lies in `list`'s rows and
    // the view is to follow it; (-1, 0) otherwise.
    std::pair<qsizetype, int> anchorIn(const VirtualRows* list) const {
        if (m_anchor.list != list || m_area->verticalScrollBar()->isSliderDown() ||
            m_anchor.row >= list->count())
            return {-1, 0};
        return {m_anchor.row, m_anchor.offset};
    }
    // A list hiding (the page lays itself out anew a moment later): when the view's anchor lies in
    // it, the view is to stay where the list began, which what followed it now takes; the anchor
    // moves to the next list below, at its distance below that place. (Without one, the view stays
    // as it is.)
    void listHiding(VirtualRows* list) {
        if (m_anchor.list != list)
            return;
        m_anchor = {};
        QWidget* viewport = m_area->viewport();
        if (!viewport->isAncestorOf(list))
            return;
        const int top = list->mapTo(viewport, QPoint(0, 0)).y();
        const int end = top + list->height();
        VirtualRows* next = nullptr;
        int nextTop = 0;
        for (const QPointer<VirtualRows>& other : std::as_const(m_lists)) {
            if (!other || other == list || !other->isVisible() || !viewport->isAncestorOf(other))
                continue;
            const int at = other->mapTo(viewport, QPoint(0, 0)).y();
            if (at >= end && (!next || at < nextTop)) {
                next = other;
                nextTop = at;
            }
        }
        if (next)
            m_anchor = {next, 0, std::max(top, 0) + nextTop - end};
    }
    // Moves the view back onto the anchor, as far as the scroll bar's range allows (the rest when
    // the range grows). While the student holds the handle, the view stays under it and the
    // anchor moves instead.
    void restore() {
        if (m_restoring)
            return;
        QScrollBar* bar = m_area->verticalScrollBar();
        if (bar->isSliderDown()) {
            record();
            return;
        }
        VirtualRows* list = m_anchor.list;
        if (!list || !list->isVisible() || !m_area->viewport()->isAncestorOf(list))
            return;
        const int shownTop = list->mapFrom(m_area->viewport(), QPoint(0, 0)).y();
        const int delta = list->topOf(m_anchor.row) - m_anchor.offset - shownTop;
        const int now = std::clamp(bar->value() + delta, bar->minimum(), bar->maximum());
        if (now == bar->value())
            return;
        const QScopedValueRollback guard(m_restoring, true);
        bar->setValue(now);
    }

private:
    explicit VirtualRowsPage(QAbstractScrollArea* area) : QObject(area), m_area(area) {
        QScrollBar* bar = area->verticalScrollBar();
        // Connected before any list's own: the anchor is taken before the lists place rows.
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (!m_restoring)
                record();
        });
        connect(bar, &QScrollBar::sliderReleased, this, &VirtualRowsPage::record);
        // Before the bar clamps its value to a new range: a clamp is not the student's scroll.
        connect(bar, &QScrollBar::rangeChanged, this, &VirtualRowsPage::restore);
    }

    // The first row that shows at the view's top, in the lowest list that starts at or above it;
    // below that list's rows, its end.
    void record() {
        m_anchor = {};
        QWidget* viewport = m_area->viewport();
        VirtualRows* best = nullptr;
        int bestTop = 0;
        for (const QPointer<VirtualRows>& list : std::as_const(m_lists)) {
            if (!list || !list->isVisible() || !viewport->isAncestorOf(list))
                continue;
            const int top = list->mapFrom(viewport, QPoint(0, 0)).y();
            if (top >= 0 && (!best || top < bestTop)) {
                best = list;
                bestTop = top;
            }
        }
        if (!best)
            return;
        // Below the list's rows, as it measures them now, the view is at the list's end, and stays
        // there as the list takes its new size (which may not have caught up with its rows yet).
        qsizetype row = best->count();
        const int rowsEnd = std::min(best->height(), best->total(best->heightsFor(best->width())));
        if (bestTop < rowsEnd && best->count() > 0) {
            best->ensureTops();
            row = best->rowAt(bestTop);
            // The first row that shows: not one that ends in the spacing above the view.
            if (row + 1 < best->count() && best->topOf(row + 1) - best->m_spacing <= bestTop)
                ++row;
        }
        m_anchor = {best, row, best->topOf(row) - bestTop};
    }

    struct Anchor {
        QPointer<VirtualRows> list;
        qsizetype row = 0; // the list's count for its end
        int offset = 0;    // the row's top below the view's top
    };
    QAbstractScrollArea* m_area;
    QList<QPointer<VirtualRows>> m_lists;
    Anchor m_anchor;
    bool m_restoring = false;
};

VirtualRows::VirtualRows(qsizetype count, MakeRow make, int spacing, QWidget* parent, qsizetype builtAtOnce)
    : QWidget(parent), m_count(std::max<qsizetype>(count, 0)), m_make(std::move(make)), m_spacing(spacing),
      m_rows(m_count, nullptr) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    const qsizetype first = std::clamp<qsizetype>(builtAtOnce, 0, m_count);
    for (qsizetype i = 0; i < first; ++i)
        build(i);
    // A row kept for the focus hides once the focus has left it.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (!m_kept.isEmpty())
            placeSoon();
    });
}

VirtualRows::~VirtualRows() {
    // QWidget's own teardown, which runs after this, deletes the rows: the focus leaves a row kept
    // for it, and the view may move. None of that may reach this list's code any more, so every
    // connection to something that outlives the list ends here, and the page and the measuring
    // forget it.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    if (m_bar) // (not through the area: it may be part way through its own teardown)
        m_bar->disconnect(this);
    if (m_page)
        m_page->remove(this);
    stopMeasuring();
}

void VirtualRows::setMeasure(MeasureRow measure) {
    if (!measure) {
        m_measure = nullptr;
        return;
    }
    m_measure = [measure = std::move(measure)](qsizetype index, int width, QDeadlineTimer) {
        return std::max(0, measure(index, width));
    };
}

void VirtualRows::setMeasure(MeasureRowBefore measure) {
    m_measure = std::move(measure);
}

QList<QWidget*> VirtualRows::builtRows() const {
    QList<QWidget*> rows;
    rows.reserve(m_built);
    for (QWidget* row : m_rows)
        if (row)
            rows << row;
    return rows;
}

bool VirtualRows::isMeasured() const {
    return width() > 0 && heightsFor(width()).known == m_count;
}

// --- Heights --------------------------------------------------------------------------------------

VirtualRows::Heights& VirtualRows::heightsFor(int w) const {
    ++m_uses;
    for (Heights& h : m_heights)
        if (h.width == w) {
            h.lastUse = m_uses;
            return h;
        }
    // A width not asked before takes the place of the one used longest ago, never the current one's.
    Heights* slot = nullptr;
    for (Heights& h : m_heights) {
        if (h.width == width() && h.width >= 0)
            continue;
        if (!slot || h.lastUse < slot->lastUse)
            slot = &h;
    }
    *slot = Heights{w, QList<int>(m_count, -1), 0, 0, m_uses};
    return *slot;
}

int VirtualRows::estimate(const Heights& heights) const {
    if (heights.known > 0)
        return int(heights.knownSum / heights.known);
    const Heights* best = nullptr;
    for (const Heights& h : m_heights)
        if (h.known > 0 && (!best || h.known > best->known))
            best = &h;
    if (best)
        return int(best->knownSum / best->known);
    return 2 * fontMetrics().lineSpacing();
}

void VirtualRows::setHeight(Heights& heights, qsizetype index, int height) const {
    int& slot = heights.rows[index];
    if (slot >= 0) {
        heights.knownSum -= slot;
        --heights.known;
    }
    slot = height;
    if (height >= 0) {
        heights.knownSum += height;
        ++heights.known;
    }
}

int VirtualRows::total(const Heights& heights) const {
    if (m_count == 0)
        return 0;
    const qint64 sum = heights.knownSum + qint64(m_count - heights.known) * estimate(heights) +
                       qint64(m_spacing) * (m_count - 1);
    return int(std::min<qint64>(sum, QWIDGETSIZE_MAX));
}

void VirtualRows::forgetHeights() {
    m_heights = {};
    m_topsDirty = true;
    m_nextToMeasure = 0;
}

int VirtualRows::heightForWidth(int w) const {
    return total(heightsFor(w));
}

QSize VirtualRows::sizeHint() const {
    return QSize(0, heightForWidth(width() > 0 ? width() : 400));
}

QSize VirtualRows::minimumSizeHint() const {
    return QSize(0, 0);
}

int VirtualRows::heightOf(QWidget* row, int w) {
    row->ensurePolished();
    int h = row->hasHeightForWidth() ? row->heightForWidth(w) : -1;
    if (h < 0)
        h = row->sizeHint().height();
    return std::clamp(h, row->minimumHeight(), row->maximumHeight());
}

int VirtualRows::measureUnbuilt(qsizetype index, int w, QDeadlineTimer deadline) {
    if (m_measure)
        return std::max(-1, m_measure(index, w, deadline));
    QWidget* probe = m_make ? m_make(index) : nullptr;
    if (!probe)
        return 0;
    probe->setParent(this);
    probe->hide();
    const int h = heightOf(probe, w);
    delete probe;
    return h;
}

// --- Rows -----------------------------------------------------------------------------------------

QWidget* VirtualRows::build(qsizetype index) {
    QWidget* row = m_make ? m_make(index) : nullptr;
    if (!row)
        row = new QWidget;
    row->setParent(this);
    row->hide(); // shown once placed
    m_rows[index] = row;
    ++m_built;
    fitIntoTabOrder(index);
    return row;
}

namespace {

// The widgets Tab stops at under `root`, in the order they were made.
QList<QWidget*> tabStops(QWidget* root) {
    QList<QWidget*> stops;
    if (root->focusPolicy() & Qt::TabFocus)
        stops << root;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus)
            stops << w;
    return stops;
}

} // namespace

void VirtualRows::fitIntoTabOrder(qsizetype index) {
    // A new widget joins the end of its window's tab chain; Tab goes through the rows in their
    // order whenever they were built.
    const QList<QWidget*> mine = tabStops(m_rows.at(index));
    if (mine.isEmpty())
        return;
    QWidget* before = nullptr;
    for (qsizetype j = index - 1; j >= 0 && !before; --j)
        if (QWidget* row = m_rows.at(j))
            if (const QList<QWidget*> stops = tabStops(row); !stops.isEmpty())
                before = stops.last();
    for (qsizetype k = index + 1; k < m_count && !before; ++k) {
        QWidget* row = m_rows.at(k);
        if (!row)
            continue;
        const QList<QWidget*> stops = tabStops(row);
        if (stops.isEmpty())
            continue;
        for (QWidget* w = stops.first()->previousInFocusChain(); w && w != stops.first();
             w = w->previousInFocusChain()) {
            if (w->isWindow())
                break;
            if ((w->focusPolicy() & Qt::TabFocus) && !mine.contains(w)) {
                before = w;
                break;
            }
        }
        break;
    }
    if (!before)
        return;
    for (QWidget* w : mine) {
        QWidget::setTabOrder(before, w);
        before = w;
    }
}

void VirtualRows::ensureTops() {
    if (!m_topsDirty && m_tops.size() == m_count && m_topsWidth == width())
        return;
    const Heights& h = heightsFor(width());
    const int guess = estimate(h);
    m_tops.resize(m_count);
    qint64 y = 0;
    for (qsizetype i = 0; i < m_count; ++i) {
        m_tops[i] = int(std::min<qint64>(y, QWIDGETSIZE_MAX));
        y += (h.rows.at(i) >= 0 ? h.rows.at(i) : guess) + m_spacing;
    }
    m_topsWidth = width();
    m_topsDirty = false;
}

int VirtualRows::topOf(qsizetype index) {
    if (index >= m_count)
        return height();
    ensureTops();
    return m_tops.at(index);
}

qsizetype VirtualRows::rowAt(int y) const {
    const auto after = std::upper_bound(m_tops.cbegin(), m_tops.cend(), y);
    return std::clamp<qsizetype>(qsizetype(after - m_tops.cbegin()) - 1, 0, m_count - 1);
}

void VirtualRows::watch() {
    QScrollBar* bar = followEnclosingScrollArea(this, m_area);
    if (!bar && !m_area) {
        m_page = nullptr;
        m_bar = nullptr;
    }
    if (!bar)
        return;
    m_page = VirtualRowsPage::of(m_area); // before the connections below: see VirtualRowsPage
    m_page->add(this);
    m_bar = bar;
    // At once: the rows must stand in place before the scrolled view paints.
    connect(bar, &QScrollBar::valueChanged, this, [this] { placeRows(); });
    connect(bar, &QScrollBar::rangeChanged, this, &VirtualRows::placeSoon);
}

QRect VirtualRows::shownArea() const {
    QWidget* view = m_area && m_area->viewport()->isAncestorOf(this) ? m_area->viewport() : window();
    return QRect(mapFrom(view, QPoint(0, 0)), view->size());
}

qsizetype VirtualRows::nextToPrepare() {
    if (m_count == 0 || width() <= 0)
        return -1;
    watch();
    const Heights& h = heightsFor(width());
    ensureTops();
    QRect shown = shownArea();
    if (const auto [anchor, offset] = m_page ? m_page->anchorIn(this) : std::pair<qsizetype, int>(-1, 0); anchor >= 0)
        shown.moveTop(m_tops.at(anchor) - offset);
    if (shown.bottom() < 0)
        return -1;
    const int guess = estimate(h);
    for (qsizetype i = rowAt(std::max(0, shown.top())); i < m_count && m_tops.at(i) <= shown.bottom(); ++i) {
        const int rowBottom = m_tops.at(i) + (h.rows.at(i) >= 0 ? h.rows.at(i) : guess);
        if (rowBottom >= shown.top() && (!m_rows.at(i) || h.rows.at(i) < 0))
            return i;
    }
    return -1;
}

bool VirtualRows::prepareShown(QDeadlineTimer deadline) {
    bool done = false;
    bool grew = false;
    bool measured = false;
    // The first row in view not built or not measured, looked for again after each one measured (it
    // moves the rows below it).
    for (bool first = true;; first = false) {
        const qsizetype next = nextToPrepare();
        if (next < 0) {
            done = true;
            break;
        }
        if (!first && deadline.hasExpired())
            break;
        QWidget* row = m_rows.at(next);
        if (!row) {
            row = build(next);
            grew = true;
            if (deadline.hasExpired())
                break; // measured in a later turn
        }
        Heights& h = heightsFor(width());
        if (h.rows.at(next) < 0) {
            setHeight(h, next, heightOf(row, width()));
            m_topsDirty = measured = true;
        }
    }
    if (measured)
        updateGeometry();
    if (grew)
        Q_EMIT rowsBuilt(m_built);
    return done;
}

void VirtualRows::placeShownNow() {
    prepareShown();
    placeRows(Reach::view);
}

void VirtualRows::placeSoon() {
    if (m_placeQueued)
        return;
    m_placeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_placeQueued = false;
            // Rows costly to build show together the first time, built a turn's budget at a time
            // before (here only: the list may be placed several times in a turn).
            if (m_buildsInTurns && !m_placedOnce && isVisible() &&
                !prepareShown(QDeadlineTimer(std::chrono::nanoseconds(firstRowsBudgetNs), Qt::PreciseTimer))) {
                placeSoon();
                return;
            }
            // What shows first, what lies beyond it in a turn of its own.
            placeRows(m_firstShown < 0 ? Reach::view : Reach::nearby);
        },
        Qt::QueuedConnection);
}

void VirtualRows::placeRows(Reach reach) {
    if (m_placing || !isVisible() || m_count == 0 || width() <= 0)
        return;
    const QScopedValueRollback guard(m_placing, true);
    watch();
    const int w = width();
    Heights& h = heightsFor(w);

    // Rows costly to build show together the first time, once all of them are built (see placeSoon).
    if (m_buildsInTurns && !m_placedOnce && nextToPrepare() >= 0) {
        placeSoon();
        return;
    }
    m_placedOnce = true;
    QRect shown = shownArea();
    // When the page's anchor lies in these rows, the view follows it as rows above it change their
    // heights: the rows are placed for where the view is about to be.
    const auto [anchor, anchorOffset] = m_page ? m_page->anchorIn(this) : std::pair<qsizetype, int>(-1, 0);
    const int margin = shown.height() / 2;

    bool changed = false;
    for (qsizetype i : std::as_const(m_kept))
        if (h.rows.at(i) < 0) {
            setHeight(h, i, heightOf(m_rows.at(i), w));
            m_topsDirty = changed = true;
        }
    qsizetype first = -1;
    qsizetype last = -1;
    bool grew = false;
    bool unbuilt = false;
    // A row measured here moves the ones below it: they are looked at again from their new places,
    // so an estimate far from the rows' heights builds no row that does not show. Rows built before
    // stay placed half a view beyond what shows on either side; new ones there are built in a turn of
    // their own.
    for (int pass = 0; pass < kPlacingPasses; ++pass) {
        ensureTops();
        if (anchor >= 0)
            shown.moveTop(m_tops.at(anchor) - anchorOffset);
        const int top = std::max(0, shown.top() - margin);
        const int bottom = shown.bottom() + margin;
        const int buildTop = reach == Reach::nearby ? top : std::max(0, shown.top());
        const int buildBottom = reach == Reach::nearby ? bottom : shown.bottom();
        first = last = -1;
        unbuilt = false;
        if (bottom < top)
            break;
        bool moved = false;
        const int guess = estimate(h);
        for (qsizetype i = rowAt(top); i < m_count && m_tops.at(i) <= bottom; ++i) {
            const int rowBottom = m_tops.at(i) + (h.rows.at(i) >= 0 ? h.rows.at(i) : guess);
            if (rowBottom < top)
                continue; // ends in the spacing above the range
            if (first < 0)
                first = i;
            last = i;
            QWidget* row = m_rows.at(i);
            if (!row && (rowBottom < buildTop || m_tops.at(i) > buildBottom)) {
                unbuilt = true;
                continue;
            }
            // Beyond the view, a row not measured at this width waits for the background measuring,
            // which takes the rows placed here first: only what shows is laid out in this turn.
            if (h.rows.at(i) < 0 && (rowBottom < shown.top() || m_tops.at(i) > shown.bottom())) {
                unbuilt = true;
                continue;
            }
            if (!row) {
                row = build(i);
                grew = true;
            }
            if (h.rows.at(i) < 0) {
                const int height = heightOf(row, w);
                setHeight(h, i, height);
                m_topsDirty = changed = true;
                if (height != guess) {
                    moved = true;
                    break;
                }
            }
        }
        if (!moved)
            break;
    }
    ensureTops();
    const QWidget* focus = QApplication::focusWidget();
    for (qsizetype i = std::max<qsizetype>(first, 0); first >= 0 && i <= last; ++i) {
        QWidget* row = m_rows.at(i);
        if (!row)
            continue;
        if (h.rows.at(i) < 0) { // waits to be measured (see above)
            leaveOutOfReach(i, w, focus);
            continue;
        }
        row->setGeometry(0, m_tops.at(i), w, h.rows.at(i));
        if (row->isHidden())
            row->show();
    }
    // Rows that went out of reach hide and keep what they hold; those kept for the focus before
    // are placed again (their place moves with the rows above them) or hide now.
    const auto inReach = [first, last](qsizetype i) { return first >= 0 && i >= first && i <= last; };
    QList<qsizetype> kept;
    for (qsizetype i = std::max<qsizetype>(m_firstShown, 0); i <= m_lastShown && i < m_count; ++i)
        if (!inReach(i) && leaveOutOfReach(i, w, focus))
            kept << i;
    for (qsizetype i : std::as_const(m_kept))
        if (!inReach(i) && !(i >= m_firstShown && i <= m_lastShown) && leaveOutOfReach(i, w, focus))
            kept << i;
    m_kept = kept;
    m_firstShown = first;
    m_lastShown = last;
    // A row kept for the focus and measured only now moves those below it: they are placed again.
    const bool placeAgain = unbuilt || m_topsDirty;
    if (changed || m_topsDirty)
        updateGeometry();
    if (m_page)
        m_page->restore(); // placed for that view already (m_placing)
    if (grew)
        Q_EMIT rowsBuilt(m_built);
    if (placeAgain)
        placeSoon();
}

bool VirtualRows::leaveOutOfReach(qsizetype index, int width, const QWidget* focus) {
    QWidget* row = m_rows.at(index);
    if (!row || row->isHidden())
        return false;
    if (focus && (row == focus || row->isAncestorOf(focus))) {
        Heights& h = heightsFor(width);
        if (h.rows.at(index) < 0) {
            setHeight(h, index, heightOf(row, width));
            m_topsDirty = true; // the rows below it move: placed again soon
        }
        row->setGeometry(0, m_tops.at(index), width, h.rows.at(index));
        return true;
    }
    row->hide();
    return false;
}

void VirtualRows::startMeasuring() {
    m_nextToMeasure = 0;
    if (isVisible())
        VirtualRowsMeasuring::instance()->add(this);
}

void VirtualRows::stopMeasuring() {
    VirtualRowsMeasuring::instance()->remove(this);
}

bool VirtualRows::measureSome(const QElapsedTimer& clock, qint64 budgetNs) {
    if (!isVisible() || width() <= 0)
        return false;
    // The rows that show first come first: a column building them in turns measures no other until
    // they are placed.
    if (m_buildsInTurns && !m_placedOnce)
        return true;
    const int w = width();
    Heights& h = heightsFor(w);
    bool changed = false;
    while (clock.nsecsElapsed() < budgetNs) {
        // The rows placed near the view first (a new width leaves them to be measured here), then
        // the rest in order.
        qsizetype i = -1;
        for (qsizetype j = std::max<qsizetype>(m_firstShown, 0); j <= m_lastShown && j < m_count && i < 0; ++j)
            if (h.rows.at(j) < 0)
                i = j;
        const bool near = i >= 0;
        if (!near) {
            if (m_nextToMeasure >= m_count)
                break;
            i = m_nextToMeasure;
            if (h.rows.at(i) >= 0) {
                ++m_nextToMeasure;
                continue;
            }
        }
        // A row that shows is measured as it stands; one that does not, as any row of its make
        // would be (cheaper, when the list has its own measure), and in pieces when its measure
        // takes a deadline: what is left of a costly row waits for the next turn.
        QWidget* row = m_rows.at(i);
        int height = 0;
        if (row && (row->isVisible() || !m_measure)) {
            height = heightOf(row, w);
        } else {
            const QDeadlineTimer deadline(
                std::chrono::nanoseconds(std::max<qint64>(budgetNs - clock.nsecsElapsed(), 0)), Qt::PreciseTimer);
            height = measureUnbuilt(i, w, deadline);
            if (height < 0)
                break;
        }
        if (!near)
            ++m_nextToMeasure;
        setHeight(h, i, height);
        changed = true;
    }
    if (changed) {
        m_topsDirty = true;
        updateGeometry();
        placeRows();
    }
    if (m_nextToMeasure < m_count)
        return true;
    for (qsizetype j = std::max<qsizetype>(m_firstShown, 0); j <= m_lastShown && j < m_count; ++j)
        if (h.rows.at(j) < 0)
            return true;
    return false;
}

// --- Events ---------------------------------------------------------------------------------------

namespace {

// Whether `list` hides because it, or a widget between it and the viewport of `area`, was hidden:
// not its window closing, nor the scroll area going away (which may be part way through its own
// teardown, so only QWidget's own calls reach it here).
bool hiddenWithinPage(const QWidget* list, const QObject* area) {
    for (const QWidget* w = list; w && !w->isWindow(); w = w->parentWidget()) {
        if (static_cast<const QObject*>(w->parentWidget()) == area)
            return false; // the viewport
        if (w->isHidden())
            return true;
    }
    return false;
}

} // namespace

bool VirtualRows::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        startMeasuring();
        placeSoon();
        break;
    case QEvent::Hide:
        stopMeasuring();
        if (m_page && hiddenWithinPage(this, m_page->parent()))
            m_page->listHiding(this);
        break;
    case QEvent::Move:
        // A list above grew or shrank: the view stays on its anchor before anything paints.
        if (m_page)
            m_page->restore();
        placeSoon();
        break;
    case QEvent::ParentChange:
        placeSoon();
        break;
    case QEvent::LayoutRequest: {
        // A row that shows asks for another height (an answer revealed, a font changed).
        if (width() <= 0)
            break;
        Heights& h = heightsFor(width());
        bool changed = false;
        const auto remeasure = [&](qsizetype i) {
            if (QWidget* row = m_rows.at(i)) {
                const int now = heightOf(row, width());
                if (now != h.rows.at(i)) {
                    setHeight(h, i, now);
                    changed = true;
                }
            }
        };
        for (qsizetype i = std::max<qsizetype>(m_firstShown, 0); i <= m_lastShown && i < m_count; ++i)
            remeasure(i);
        for (qsizetype i : std::as_const(m_kept))
            remeasure(i);
        if (changed) {
            m_topsDirty = true;
            updateGeometry();
            placeRows();
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void VirtualRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width()) {
        m_topsDirty = true;
        startMeasuring();
    }
    placeRows();
}

void VirtualRows::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        forgetHeights();
        updateGeometry();
        startMeasuring();
        placeSoon();
    }
}

} // namespace DesignKit
