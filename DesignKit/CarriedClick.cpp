#include "DesignKit/CarriedClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace DesignKit {

namespace {

// One application-wide filter: it sees each press where its window gets it, once, before the
// widget under the pointer (and before Qt hands that widget the focus).
class PressWatcher : public QObject {
public:
    static PressWatcher* instance() {
        static QPointer<PressWatcher> watcher;
        if (QCoreApplication* app = QCoreApplication::instance(); !watcher && app) {
            watcher = new PressWatcher(app);
            app->installEventFilter(watcher);
        }
        return watcher;
    }

    void guard(QWidget* control) {
        if (m_guarded.contains(control))
            return;
        m_guarded.insert(control);
        connect(control, &QObject::destroyed, this, [this, control] { m_guarded.remove(control); });
    }

    void arm(QWidget* region) {
        disarm(region);
        if (m_firstPress)
            m_armed.append({region, m_firstPress->serial, false});
    }

    void disarm(const QWidget* region) {
        m_armed.removeIf([region](const Arming& a) { return !a.region || (a.region == region && !a.always); });
    }

    void dropAll(QWidget* region, bool dropping) {
        m_armed.removeIf([region](const Arming& a) { return !a.region || (a.region == region && a.always); });
        if (dropping)
            m_armed.append({region, 0, true});
    }

    void setEnabled(bool enabled) {
        m_enabled = enabled;
        forgetFirstPress();
        m_dropping = {};
    }

protected:
    // No member of `watched` is called before it is known to be ours: events also reach objects
    // half made or half destroyed (a web view's scene items, for one).
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_enabled)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (m_guarded.contains(watched))
                arm(static_cast<QWidget*>(watched));
            if (watched->isWidgetType() && !event->spontaneous())
                appeared(static_cast<QWidget*>(watched));
            return false;
        case QEvent::Hide:
            if (watched->isWidgetType() && !event->spontaneous())
                went(static_cast<QWidget*>(watched));
            return false;
        case QEvent::KeyPress:
            // What appears next came from a key, not from the last click.
            forgetFirstPress();
            return false;
        case QEvent::MouseMove:
            // As on the platform, a pointer that strays beyond the double-click distance from a
            // press ends the double-click that press could begin.
            if (m_firstPress && !withinDoubleClickDistance(
                                    m_firstPress->where, static_cast<QMouseEvent*>(event)->globalPosition()))
                forgetFirstPress();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            if (QWindow* window = topLevelWindow(watched))
                return mouse(window, static_cast<QMouseEvent*>(event));
            return false;
        default:
            return false;
        }
    }

    bool mouse(QWindow* window, QMouseEvent* event) {
        const Qt::MouseButton button = event->button();
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return pressed(window, event);
        case QEvent::MouseButtonDblClick:
            return m_dropping & button;
        default: { // the release
            const bool drop = m_dropping & button;
            m_dropping &= ~button;
            return drop;
        }
        }
    }

    static QWindow* topLevelWindow(const QObject* watched) {
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (window == watched)
                return window;
        return nullptr;
    }

private:
    using QObject::QObject;

    struct Press {
        quint64 serial = 0;
        quint64 at = 0;
        QPointF where; // global
        Qt::MouseButton button = Qt::NoButton;
    };

    // What the last press changed on the screen before the next press: the widgets that appeared
    // (a sheet, a dialog, the shell after sign-in, a stacked page, a step's new content) and the
    // places where something went (a cover that uncovers what was under it). Changes inside the
    // control that was pressed leave that control where it was (a spinner in a busy button): only
    // its owner's role change arms it.
    struct Changes {
        QSet<const QObject*> appeared; // compared, never dereferenced
        struct Gone {
            QRect where; // global
            QPointer<QWidget> window; // null: a window of its own went
        };
        QList<Gone> gone;
        bool full = false;
    };

    struct Arming {
        QPointer<QWidget> region;
        quint64 pressSerial = 0; // the press whose repeat it drops
        bool always = false;     // every press, not only that repeat
    };

    static bool withinDoubleClickDistance(QPointF from, QPointF to) {
        const qreal distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        return qAbs(to.x() - from.x()) <= distance && qAbs(to.y() - from.y()) <= distance;
    }

    // Whether `second` makes a double-click with `first`, judged as the platform judges one.
    static bool endsADoubleClick(const Press& first, const Press& second) {
        const auto interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
        return second.button == first.button && second.at >= first.at && second.at - first.at < interval &&
               withinDoubleClickDistance(first.where, second.where);
    }

    // A widget of a popup (a menu, a combo box's list) or a tool tip: those come and go with
    // presses in Qt's own way.
    static bool isTransient(const QWidget* widget) {
        const Qt::WindowType type = widget->window()->windowType();
        return type == Qt::Popup || type == Qt::ToolTip;
    }

    bool insidePressedControl(const QWidget* widget) const {
        return m_firstTarget && m_firstTarget != widget && m_firstTarget->isAncestorOf(widget);
    }

    // Whether `widget` takes no mouse input (a toast, the confetti, a label a row lets clicks
    // through): a press goes to what lies under it, with it or without it. A widget transparent for
    // mouse events hides its children from the pointer too, as QWidget::childAt skips them.
    static bool takesNoMouseInput(const QWidget* widget) {
        for (const QWidget* w = widget; w; w = w->parentWidget()) {
            if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
                return true;
            if (w->isWindow())
                return w->windowFlags().testFlag(Qt::WindowTransparentForInput);
        }
        return false;
    }

    // Whether `widget` lies wholly under `over` in one window: inside its rectangle and stacked
    // below it, so the pointer never reached it there.
    static bool liesWhollyUnder(const QWidget* widget, const QWidget* over) {
        if (!over || widget == over || widget->window() != over->window() || widget->isAncestorOf(over) ||
            over->isAncestorOf(widget))
            return false;
        const QRect inside(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
        if (!QRect(over->mapTo(over->window(), QPoint(0, 0)), over->size()).contains(inside))
            return false;
        // Below the other where their branches meet: siblings paint in the order of their parent's
        // children, the last on top.
        const QWidget* mine = widget;
        while (mine->parentWidget() && !mine->parentWidget()->isAncestorOf(over))
            mine = mine->parentWidget();
        const QWidget* meet = mine->parentWidget();
        if (!meet)
            return false;
        const QWidget* theirs = over;
        while (theirs->parentWidget() != meet)
            theirs = theirs->parentWidget();
        const QObjectList& order = meet->children();
        return order.indexOf(mine) < order.indexOf(theirs);
    }

    // Whether a widget coming or going leaves what a press may reach as it was.
    bool changesNothingUnderThePointer(const QWidget* widget) const {
        return isTransient(widget) || insidePressedControl(widget) || takesNoMouseInput(widget) ||
               liesWhollyUnder(widget, m_firstTarget);
    }

    void appeared(QWidget* widget) {
        if (!m_firstPress || m_changes.full || changesNothingUnderThePointer(widget))
            return;
        m_changes.appeared.insert(widget);
        noteChange();
    }

    void went(QWidget* widget) {
        if (!m_firstPress || m_changes.full || changesNothingUnderThePointer(widget))
            return;
        // Only the top of what went: its children go with it.
        const bool ownWindow = widget->isWindow();
        if (!ownWindow && !(widget->parentWidget() && widget->parentWidget()->isVisible()))
            return;
        const QRect where = ownWindow ? widget->geometry() : QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        m_changes.gone.append({where, ownWindow ? nullptr : widget->window()});
        noteChange();
    }

    void noteChange() {
        // A bound on what one press can be said to have changed, for a window left alone for
        // hours after a click: beyond it the next press is judged as before.
        constexpr qsizetype kMostChanges = 100000;
        if (m_changes.appeared.size() + m_changes.gone.size() > kMostChanges) {
            m_changes = {};
            m_changes.full = true;
        }
    }

    // Whether the last press changed what is now at `target`, at `where` (global).
    bool changedUnderThePointer(const Changes& changes, const QWidget* target, QPointF where) const {
        for (const QWidget* w = target; w; w = w->parentWidget())
            if (changes.appeared.contains(w))
                return true;
        const QPoint at = where.toPoint();
        return std::any_of(changes.gone.cbegin(), changes.gone.cend(), [&](const Changes::Gone& g) {
            return g.where.contains(at) && (!g.window || g.window == target->window());
        });
    }

    void forgetFirstPress() {
        m_firstPress.reset();
        m_firstTarget = nullptr;
        m_changes = {};
    }

    bool pressed(QWindow* window, QMouseEvent* event) {
        const Press press{++m_pressCount, event->timestamp(), event->globalPosition(), event->button()};
        const std::optional<Press> first = std::exchange(m_firstPress, press);
        const bool repeat = first && endsADoubleClick(*first, press);
        const Changes changes = std::exchange(m_changes, {});
        m_firstTarget = nullptr;
        if (repeat)
            forgetFirstPress(); // the press that ends a double-click starts none
        // Only the repeat of the press an arming was made against may be dropped, and only this
        // one press can still be it.
        QList<Arming> armed;
        m_armed.removeIf([&armed](const Arming& a) {
            if (!a.region)
                return true;
            if (a.always)
                return false;
            armed.append(a);
            return true;
        });
        QWidget* target = widgetAt(window, event->position().toPoint());
        if (!target)
            return false;
        if (!repeat)
            m_firstTarget = target;
        const auto covers = [target](const Arming& a) {
            return a.region && (a.region == target || a.region->isAncestorOf(target));
        };
        bool drop = std::any_of(m_armed.cbegin(), m_armed.cend(), covers);
        if (repeat)
            drop = drop || changedUnderThePointer(changes, target, press.where) ||
                   std::any_of(armed.cbegin(), armed.cend(), [&](const Arming& a) {
                       return a.pressSerial == first->serial && covers(a);
                   });
        if (drop)
            m_dropping |= event->button();
        return drop;
    }

    static QWidget* widgetAt(const QWindow* window, QPoint at) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() != window)
                continue;
            QWidget* child = top->childAt(at);
            return child ? child : top;
        }
        return nullptr;
    }

    QSet<const QObject*> m_guarded;
    QList<Arming> m_armed;
    std::optional<Press> m_firstPress; // the last press that may still start a double-click
    QPointer<QWidget> m_firstTarget;   // the widget it went to
    Changes m_changes;                 // what happened on the screen since
    bool m_enabled = true;
    quint64 m_pressCount = 0;
    Qt::MouseButtons m_dropping;
};

} // namespace

void ignoreCarriedClick(QWidget* control) {
    if (PressWatcher* watcher = PressWatcher::instance(); watcher && control)
        watcher->guard(control);
}

void armAgainstCarriedClick(QWidget* region) {
    if (PressWatcher* watcher = PressWatcher::instance(); watcher && region)
        watcher->arm(region);
}

void disarmCarriedClick(QWidget* region) {
    if (PressWatcher* watcher = PressWatcher::instance(); watcher && region)
        watcher->disarm(region);
}

void dropPressesOn(QWidget* region, bool dropping) {
    if (PressWatcher* watcher = PressWatcher::instance(); watcher && region)
        watcher->dropAll(region, dropping);
}

void setCarriedClickGuardEnabled(bool enabled) {
    if (PressWatcher* watcher = PressWatcher::instance())
        watcher->setEnabled(enabled);
}

void setRoleText(QAbstractButton* button, const QString& text) {
    if (!button || button->text() == text)
        return;
    button->setText(text);
    armAgainstCarriedClick(button);
}

} // namespace DesignKit

namespace {
// From the start, so the press that leads to the first arming is known.
void watchPressesFromTheStart() {
    DesignKit::PressWatcher::instance();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(watchPressesFromTheStart)
