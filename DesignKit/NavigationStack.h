#pragma once
// A stack of pages with a bar above the top one: the desktop counterpart of a navigation stack.
//
//     auto* stack = new DesignKit::NavigationStack(new CoursesView);   // the root page
//     // later, from inside any page:
//     DesignKit::NavigationStack::of(this)->push(new CourseDetailView(course));
//     DesignKit::NavigationStack::dismiss(this);                       // pops this page
//
// The bar shows Back from depth 2 (text and accessible name "Back", Alt+Left in its tooltip), the
// top page's `windowTitle` (kept up to date when the page changes it) and the page's toolbar
// widgets at the trailing end. A page offers toolbar widgets either by implementing
// NavigationToolbarProvider or with NavigationStack::setToolbarItems(page, {…}) (before or after
// it is pushed); the bar takes ownership of them. setLeadingItems puts widgets where Back would
// be, on the root page only (a sheet's "Cancel", for example).
//
// Alt+Left and Escape go back while the stack's window is active, unless a popup or an editor
// takes the key first; at the root they do nothing (Escape then reaches whatever holds the stack,
// such as a sheet). A covered page is hidden (it gets a hide event) and shown again when it is
// uncovered (a show event), so pages can reload when they appear. A popped page is hidden at once
// and deleted later, which cancels the tasks its kv::TaskHandle members own. Pages slide in and
// out with Motion::standard; with reduced motion the change lands at once. After a push or a pop
// the stack drops the second press of the double-click whose first press led to it (see
// CarriedClick.h), slide or no slide, so a double-click on a row opens it once and one on Back
// goes back once; while a page slides, a press on the page going out of sight is dropped too.
// Every other press, its release, and keys (typed into the page coming in, which has the focus)
// arrive as usual. A push asked for while a page slides finishes that slide, then pushes.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QLabel;
class QShortcut;
class QVBoxLayout;
class QVariantAnimation;

namespace DesignKit {

// Implemented by pages that supply their own trailing toolbar widgets (asked once, when pushed).
class NavigationToolbarProvider {
public:
    virtual ~NavigationToolbarProvider() = default;
    virtual QList<QWidget*> toolbarItems() = 0;
};

class NavigationBar;

class NavigationStack : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    explicit NavigationStack(QWidget* root = nullptr, QWidget* parent = nullptr);
    ~NavigationStack() override;

    // Puts `page` on top (the stack takes ownership). A null page or one already here is ignored.
    void push(QWidget* page);
    // Puts the page that `build` makes on top, built in place: `build` gets the page's final
    // parent, so the page is styled once, inside the window, instead of again when it moves in.
    void push(const std::function<QWidget*(QWidget* parent)>& build);
    // Removes the top page; does nothing at the root. Returns whether a page went.
    bool pop();
    // Removes every page above the root.
    void popToRoot();
    // Removes the pages above `page`, so it is on top again.
    void popTo(QWidget* page);

    QWidget* top() const;
    QWidget* root() const;
    int depth() const { return int(m_entries.size()); }
    QWidget* page(int index) const; // 0 is the root
    QList<QWidget*> pages() const;

    // Whether `event` is one of the keys that go back (Escape, Alt+Left). Widgets that keep keys
    // for themselves (a web view) let these through, so every pushed page goes back alike.
    static bool isBackKey(const QKeyEvent* event);

    // The stack that holds `widget` (or one of its ancestors), or null.
    static NavigationStack* of(const QWidget* widget);
    // Closes `page` the way its presentation calls for: pops it (and anything above it) from its
    // stack; a root page of a stack inside a Sheet, or a page that is a sheet's content, dismisses
    // the sheet. Returns false when there was nothing to dismiss.
    static bool dismiss(QWidget* page);

    // Trailing (and, for a root page, leading) bar widgets of `page`; the bar takes ownership.
    static void setToolbarItems(QWidget* page, const QList<QWidget*>& items);
    static void setLeadingItems(QWidget* page, const QList<QWidget*>& items);
    // Appends one trailing item to those `page` already has.
    static void addToolbarItem(QWidget* page, QWidget* item);
    static QList<QWidget*> toolbarItems(const QWidget* page);

    // The bar shown above the top page, and its parts (for tests and tooling).
    QWidget* bar() const;
    QAbstractButton* backButton() const;
    QLabel* titleLabel() const;
    QWidget* toolbarSlot() const;
    bool isAnimating() const;

Q_SIGNALS:
    void depthChanged(int depth);
    void topChanged(QWidget* top);
    // Emitted once a popped page has been hidden (it is deleted right after).
    void popped(QWidget* page);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Entry {
        QPointer<QWidget> frame; // bar + page
        QPointer<QWidget> page;
        NavigationBar* bar = nullptr;
        QPointer<QWidget> focusBeforeCover;
    };
    // A new page frame with its bar, not yet shown; place() adds the page and puts it on top.
    struct Frame {
        QWidget* widget = nullptr;
        QVBoxLayout* column = nullptr;
        NavigationBar* bar = nullptr;
    };
    Frame newFrame();
    void place(QWidget* page, const Frame& frame);
    void finishAnimation();
    void slide(QWidget* incoming, QWidget* outgoing, bool forward, std::function<void()> done);
    void removeAbove(int keep);
    void updateShortcuts();
    void focusTopPage();
    void rebuildItems(QWidget* page);
    int indexOf(const QWidget* page) const;

    QList<Entry> m_entries;
    QPointer<QVariantAnimation> m_animation;
    std::function<void()> m_animationDone;
    QPointer<QWidget> m_leaving; // the frame sliding out (or being covered) while a slide runs
    QShortcut* m_escape = nullptr;
    QShortcut* m_altLeft = nullptr;
};

} // namespace DesignKit
