/*
 * Each page lives in its own frame widget with its own NavigationBar above it, and m_entries lists
 * these frames from root to top. A push builds a frame (newFrame), puts the page in it (place),
 * slides it over the covered frame and hides that frame when the slide ends. A pop trims m_entries
 * in removeAbove, deletes the frames in between at once, slides the old top away and restores the
 * focus saved when the uncovered page was covered. Only one slide runs at a time, held in
 * m_animation, m_animationDone and m_leaving; every push, pop or resize first calls
 * finishAnimation, which snaps each frame to the full rect and runs any pending completion.
 * Toolbar and leading items are stored as a property on the page itself, so they can be set before
 * the page is pushed and rebuilt into its bar later.
 */
#include "DesignKit/NavigationStack.h"

#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/NavigationBar.h"
#include "DesignKit/Sheet.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace DesignKit {

namespace {

// Dynamic properties on the page hold its bar items as guarded pointers, so items deleted
// elsewhere simply drop out through alive().
constexpr auto kTrailingProperty = "_kv_navigationTrailingItems";
constexpr auto kLeadingProperty = "_kv_navigationLeadingItems";

using ItemList = QList<QPointer<QWidget>>;

// A page without the property yields an empty list, since an invalid QVariant converts to a
// default-constructed value.
ItemList storedItems(const QWidget* page, const char* property) {
    return page->property(property).value<ItemList>();
}

QList<QWidget*> alive(const ItemList& items) {
    QList<QWidget*> out;
    for (const auto& item : items)
        if (item)
            out.append(item.data());
    return out;
}

// True for the ancestor itself or any descendant; false when either pointer is null.
bool isInside(const QWidget* widget, const QWidget* ancestor) {
    return widget && ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

} // namespace

NavigationStack::NavigationStack(QWidget* root, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navigationStack"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_altLeft = new QShortcut(NavigationBar::backShortcut(), this);
    for (QShortcut* shortcut : {m_escape, m_altLeft}) {
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false); // a held key goes back one page
        connect(shortcut, &QShortcut::activated, this, [this] { pop(); });
    }
    // Disabled at depth 1, so at the root Escape is not taken by the stack and reaches whatever
    // holds it.
    updateShortcuts();
    if (root)
        push(root);
}

// Undoes what a running slide set up: press dropping on the outgoing frame, then the animation
// itself.
NavigationStack::~NavigationStack() {
    disarmCarriedClick(this);
    if (m_leaving)
        dropPressesOn(m_leaving, false);
    if (m_animation)
        m_animation->stop();
}

void NavigationStack::push(QWidget* page) {
    // A page already in the stack would end up in two frames; null and duplicate pushes are
    // ignored.
    if (!page || indexOf(page) >= 0)
        return;
    const Frame frame = newFrame();
    place(page, frame);
}

// `build` receives the new frame as parent; if it returns null or a page already in the stack, the
// unused frame is deleted, together with anything `build` left parented to it.
void NavigationStack::push(const std::function<QWidget*(QWidget* parent)>& build) {
    if (!build)
        return;
    const Frame frame = newFrame();
    QWidget* page = build(frame.widget);
    if (!page || indexOf(page) >= 0) {
        delete frame.widget;
        return;
    }
    place(page, frame);
}

NavigationStack::Frame NavigationStack::newFrame() {
    // Any running slide is finished first, so the frame being covered is settled and its
    // completion has already run.
    finishAnimation();
    Frame made;
    made.widget = new QWidget(this);
    made.widget->setObjectName(QStringLiteral("navigationPage"));
    made.column = new QVBoxLayout(made.widget);
    made.column->setContentsMargins(0, 0, 0, 0);
    made.column->setSpacing(0);
    made.bar = new NavigationBar(made.widget);
    made.column->addWidget(made.bar);
    return made;
}

void NavigationStack::place(QWidget* page, const Frame& made) {
    QWidget* frame = made.widget;
    NavigationBar* bar = made.bar;
    if (page->parentWidget() != frame)
        page->setParent(frame);
    made.column->addWidget(page, 1);
    page->show();

    Entry entry;
    entry.frame = frame;
    entry.page = page;
    entry.bar = bar;
    bar->setTitle(page->windowTitle());
    connect(bar->backButton(), &QToolButton::clicked, this, [this] { pop(); });
    page->installEventFilter(this);

    // Taken before the new entry is appended; a first page (nothing covered) appears without a
    // slide and without any change of focus.
    QWidget* covered = top() ? m_entries.last().frame.data() : nullptr;
    QWidget* focus = QApplication::focusWidget();
    // Focus held in another window (outside this stack) is left alone; no focus at all counts as
    // being here.
    const bool focusWasHere = !focus || isInside(focus, this);
    // Saved on the covered entry so removeAbove can return focus to this widget when the page is
    // uncovered.
    if (!m_entries.isEmpty() && isInside(focus, m_entries.last().frame))
        m_entries.last().focusBeforeCover = focus;
    m_entries.append(entry);
    bar->setBackVisible(depth() > 1);
    rebuildItems(page);

    // The frame starts full size; slide() then moves it off to the trailing edge and back in.
    frame->setGeometry(rect());
    frame->raise();
    frame->show();
    updateShortcuts();
    Q_EMIT depthChanged(depth());
    Q_EMIT topChanged(page);

    if (covered) {
        // The second press of the double-click that pushed must not act on the new page, however
        // soon the slide ends, or whether it runs at all.
        armAgainstCarriedClick(this);
        QPointer<QWidget> coveredFrame = covered;
        // The covered frame is hidden only when the slide ends, so the page receives its hide
        // event at that point.
        slide(frame, covered, true, [coveredFrame] {
            if (coveredFrame)
                coveredFrame->hide();
        });
        if (!focusWasHere)
            return;
        // A button held down on the covered page keeps the focus until it is let go: losing it
        // would let go of the press, and the click that was under way would be lost.
        auto* held = qobject_cast<QAbstractButton*>(focus);
        if (!held || !held->isDown() || !isInside(held, covered)) {
            focusTopPage();
            return;
        }
        QPointer<QAbstractButton> button = held;
        // Single-shot: the first release does the check once; the queued call runs after the
        // click's own handlers.
        connect(
            held, &QAbstractButton::released, this,
            [this, button] {
                // After the click it ends has been handled (which may have moved the focus on).
                QMetaObject::invokeMethod(
                    this,
                    [this, button] {
                        if (button && button->hasFocus())
                            focusTopPage();
                    },
                    Qt::QueuedConnection);
            },
            Qt::SingleShotConnection);
    }
}

bool NavigationStack::pop() {
    if (depth() <= 1)
        return false;
    // Keeping index depth-2 removes just the top entry.
    removeAbove(depth() - 2);
    return true;
}

void NavigationStack::popToRoot() {
    if (depth() > 1)
        removeAbove(0);
}

void NavigationStack::popTo(QWidget* page) {
    const int index = indexOf(page);
    // The top page itself, or a page not in this stack, is ignored.
    if (index >= 0 && index < depth() - 1)
        removeAbove(index);
}

// Example: depth 4 with keep 1 drops entries 2 and 3; frame 2 is hidden, reported as popped and
// deleted now, while frame 3 slides away and goes in the slide's completion.
void NavigationStack::removeAbove(int keep) {
    finishAnimation();
    QWidget* focusNow = QApplication::focusWidget();
    const bool focusWasHere = !focusNow || isInside(focusNow, this);
    // Copies are taken before resize() removes the entries they come from.
    const Entry uncovered = m_entries.at(keep);
    const Entry leaving = m_entries.last();
    QList<Entry> gone = m_entries.mid(keep + 1);
    m_entries.resize(keep + 1);

    // Pages between the kept one and the top go at once; only the top one slides away.
    for (const Entry& e : gone) {
        if (e.page)
            e.page->removeEventFilter(this);
        // The old top frame is skipped here; the slide's completion hides it, emits popped and
        // deletes it.
        if (e.frame && e.frame != leaving.frame) {
            e.frame->hide();
            if (e.page)
                Q_EMIT popped(e.page);
            e.frame->deleteLater();
        }
    }
    // Shown before the slide, so the uncovered page receives its show event at once.
    if (uncovered.frame) {
        uncovered.frame->setGeometry(rect());
        uncovered.frame->show();
    }
    updateShortcuts();
    Q_EMIT depthChanged(depth());
    Q_EMIT topChanged(top());

    // Nor on the page uncovered (the Back it has in the same place, say).
    armAgainstCarriedClick(this);
    QPointer<NavigationStack> self = this;
    QPointer<QWidget> leavingFrame = leaving.frame;
    QPointer<QWidget> leavingPage = leaving.page;
    // Guarded pointers, because the completion may run later from finishAnimation, after the frame
    // or the stack has gone.
    slide(uncovered.frame, leaving.frame, false, [self, leavingFrame, leavingPage] {
        if (!leavingFrame)
            return;
        leavingFrame->hide();
        if (self && leavingPage)
            Q_EMIT self->popped(leavingPage);
        leavingFrame->deleteLater();
    });

    // The saved focus is cleared so a later pop does not reuse it; a widget that became hidden or
    // disabled falls back to focusTopPage().
    QWidget* focus = m_entries.last().focusBeforeCover.data();
    m_entries.last().focusBeforeCover = nullptr;
    if (!focusWasHere)
        return;
    if (focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    else
        focusTopPage();
}

void NavigationStack::slide(QWidget* incoming, QWidget* outgoing, bool forward, std::function<void()> done) {
    const int duration = Motion::standard().durationMs();
    // With no duration (reduced motion), a missing frame, no width or a hidden stack, the change
    // lands at once and `done` runs before slide returns.
    if (duration <= 0 || !incoming || !outgoing || width() <= 0 || !isVisible()) {
        if (incoming)
            incoming->setGeometry(rect());
        done();
        return;
    }
    // Forward: the new page comes in from the trailing edge over the old one, which drifts a
    // little the other way. Back: the top page leaves towards the trailing edge.
    (forward ? incoming : outgoing)->raise();
    // Stored rather than connected, so finishAnimation runs it exactly once whether the slide ends
    // on its own or is cut short.
    m_animationDone = std::move(done);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    Motion::apply(animation, Motion::standard());
    QPointer<QWidget> in = incoming;
    QPointer<QWidget> out = outgoing;
    // Offsets use the width at the start. With w = 800 and t = 0.5, forward puts the incoming
    // frame at x=400 and the outgoing one at x=-100; back puts the outgoing frame at x=400 and the
    // incoming one at -100, reaching 0 at t = 1.
    const int w = width();
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, in, out, forward, w](const QVariant& v) {
                const double t = v.toDouble();
                const int h = height();
                if (forward) {
                    if (in)
                        in->setGeometry(int(w * (1 - t)), 0, width(), h);
                    if (out)
                        out->setGeometry(int(-w * 0.25 * t), 0, width(), h);
                } else {
                    if (out)
                        out->setGeometry(int(w * t), 0, width(), h);
                    if (in)
                        in->setGeometry(int(-w * 0.25 * (1 - t)), 0, width(), h);
                }
            });
    connect(animation, &QVariantAnimation::finished, this, [this] { finishAnimation(); });
    m_animation = animation;
    // Nothing acts on the page on its way out; keys and clicks reach the page coming in.
    m_leaving = outgoing;
    dropPressesOn(outgoing, true);
    // Deleted once stopped; m_animation is a QPointer and becomes null then, which is what
    // isAnimating reads.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Each piece of state is cleared before it is acted on, so a re-entrant call finds nothing left to
// do.
void NavigationStack::finishAnimation() {
    if (QWidget* leaving = std::exchange(m_leaving, nullptr))
        dropPressesOn(leaving, false);
    if (m_animation) {
        QVariantAnimation* animation = m_animation;
        m_animation = nullptr;
        // Disconnected first, so no late value or finished signal moves frames or calls back into
        // this method.
        animation->disconnect(this);
        animation->stop();
    }
    for (const Entry& e : m_entries)
        if (e.frame)
            e.frame->setGeometry(rect());
    // Run last, after frames are placed, so the completion sees a settled stack and may even start
    // new work.
    if (auto done = std::exchange(m_animationDone, nullptr))
        done();
}

bool NavigationStack::isAnimating() const {
    return !m_animation.isNull();
}

QWidget* NavigationStack::top() const {
    return m_entries.isEmpty() ? nullptr : m_entries.last().page.data();
}

QWidget* NavigationStack::root() const {
    return m_entries.isEmpty() ? nullptr : m_entries.first().page.data();
}

QWidget* NavigationStack::page(int index) const {
    return index >= 0 && index < depth() ? m_entries.at(index).page.data() : nullptr;
}

QList<QWidget*> NavigationStack::pages() const {
    QList<QWidget*> out;
    for (const Entry& e : m_entries)
        out.append(e.page.data());
    return out;
}

// A linear search; an entry whose page was destroyed holds null and matches no live widget.
int NavigationStack::indexOf(const QWidget* page) const {
    for (int i = 0; i < m_entries.size(); ++i)
        if (m_entries.at(i).page == page)
            return i;
    return -1;
}

bool NavigationStack::isBackKey(const QKeyEvent* event) {
    if (!event)
        return false;
    const QKeyCombination pressed = event->keyCombination();
    // Escape must be pressed with no modifiers; Alt+Left is compared as a key sequence against the
    // bar's shortcut.
    return pressed == QKeyCombination(Qt::Key_Escape) || QKeySequence(pressed) == NavigationBar::backShortcut();
}

// The widget itself is skipped, so of() on a stack returns the stack that encloses it, not the
// stack itself.
NavigationStack* NavigationStack::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (auto* stack = qobject_cast<NavigationStack*>(const_cast<QWidget*>(w)); stack && stack != widget)
            return stack;
    return nullptr;
}

bool NavigationStack::dismiss(QWidget* page) {
    if (NavigationStack* stack = of(page)) {
        // The stack's own page that holds `page`.
        const QWidget* own = page;
        while (own && stack->indexOf(own) < 0)
            own = own->parentWidget();
        const int index = own ? stack->indexOf(own) : -1;
        // A root page (index 0) cannot be popped, so it falls through to closing an enclosing
        // Sheet.
        if (index > 0) {
            stack->popTo(stack->page(index - 1));
            return true;
        }
    }
    if (Sheet* sheet = Sheet::of(page)) {
        sheet->dismiss();
        return true;
    }
    return false;
}

void NavigationStack::setToolbarItems(QWidget* page, const QList<QWidget*>& items) {
    ItemList stored;
    for (QWidget* item : items) {
        if (!item)
            continue;
        // Unparented items are adopted by the page and hidden, so they neither leak nor show as
        // stray children before a bar takes them.
        if (!item->parentWidget()) {
            item->setParent(page);
            item->hide();
        }
        stored.append(item);
    }
    page->setProperty(kTrailingProperty, QVariant::fromValue(stored));
    // Rebuilt only when the page is an entry of the stack above it; otherwise the stored list
    // waits for the push.
    if (NavigationStack* stack = of(page); stack && stack->indexOf(page) >= 0)
        stack->rebuildItems(page);
}

void NavigationStack::addToolbarItem(QWidget* page, QWidget* item) {
    if (!page || !item)
        return;
    // Existing items whose widgets were destroyed are dropped before the new one is appended.
    QList<QWidget*> items = alive(storedItems(page, kTrailingProperty));
    items.append(item);
    setToolbarItems(page, items);
}

QList<QWidget*> NavigationStack::toolbarItems(const QWidget* page) {
    return page ? alive(storedItems(page, kTrailingProperty)) : QList<QWidget*>();
}

// Stored like toolbar items; the bar shows them only while Back is hidden, which is on the root
// page.
void NavigationStack::setLeadingItems(QWidget* page, const QList<QWidget*>& items) {
    ItemList stored;
    for (QWidget* item : items) {
        if (!item)
            continue;
        if (!item->parentWidget()) {
            item->setParent(page);
            item->hide();
        }
        stored.append(item);
    }
    page->setProperty(kLeadingProperty, QVariant::fromValue(stored));
    if (NavigationStack* stack = of(page); stack && stack->indexOf(page) >= 0)
        stack->rebuildItems(page);
}

void NavigationStack::rebuildItems(QWidget* page) {
    const int index = indexOf(page);
    if (index < 0)
        return;
    NavigationBar* bar = m_entries.at(index).bar;
    QList<QWidget*> trailing;
    if (auto* provider = dynamic_cast<NavigationToolbarProvider*>(page)) {
        // Asked once: the answer is kept with the page's other items.
        if (!page->property("_kv_navigationProviderAsked").toBool()) {
            page->setProperty("_kv_navigationProviderAsked", true);
            ItemList stored = storedItems(page, kTrailingProperty);
            ItemList provided;
            for (QWidget* item : provider->toolbarItems())
                if (item)
                    provided.append(item);
            page->setProperty(kTrailingProperty, QVariant::fromValue(provided + stored));
        }
    }
    trailing = alive(storedItems(page, kTrailingProperty));
    bar->setTrailingItems(trailing);
    bar->setLeadingItems(alive(storedItems(page, kLeadingProperty)));
    // Back is visible from depth 2, which also hides the leading items on every page but the root.
    bar->setBackVisible(index > 0);
}

QWidget* NavigationStack::bar() const {
    return m_entries.isEmpty() ? nullptr : m_entries.last().bar;
}

QAbstractButton* NavigationStack::backButton() const {
    return m_entries.isEmpty() ? nullptr : m_entries.last().bar->backButton();
}

QLabel* NavigationStack::titleLabel() const {
    return m_entries.isEmpty() ? nullptr : m_entries.last().bar->titleLabel();
}

QWidget* NavigationStack::toolbarSlot() const {
    return m_entries.isEmpty() ? nullptr : m_entries.last().bar->trailingSlot();
}

void NavigationStack::updateShortcuts() {
    const bool canGoBack = depth() > 1;
    m_escape->setEnabled(canGoBack);
    m_altLeft->setEnabled(canGoBack);
}

// Focus goes to the page itself if it takes Tab focus, otherwise to its first focusable, visible
// and enabled descendant in tab order.
void NavigationStack::focusTopPage() {
    QWidget* page = top();
    if (!page || !isVisible())
        return;
    if (page->focusPolicy() & Qt::TabFocus) {
        page->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // Nothing to focus on the page: keep focus in the stack so Escape and Alt+Left still work.
    if (NavigationBar* b = m_entries.last().bar; b->backButton()->isVisible())
        b->backButton()->setFocus(Qt::OtherFocusReason);
}

// A resize during a slide ends it, since the slide's offsets come from the old width; every frame
// then fills the new rect.
void NavigationStack::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_animation)
        finishAnimation();
    for (const Entry& e : m_entries)
        if (e.frame)
            e.frame->setGeometry(rect());
}

bool NavigationStack::eventFilter(QObject* watched, QEvent* event) {
    // A pushed page that changes its windowTitle gets its own bar's title updated; the event is
    // never consumed.
    if (event->type() == QEvent::WindowTitleChange) {
        for (const Entry& e : m_entries)
            if (e.page == watched)
                e.bar->setTitle(e.page->windowTitle());
    }
    return QWidget::eventFilter(watched, event);
}

void NavigationStack::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Color::groupedBackground(this));
}

} // namespace DesignKit
