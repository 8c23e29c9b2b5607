#include "DesignKit/CarriedClick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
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

protected:
    // No member of `watched` is called before it is known to be ours: events also reach objects
    // half made or half destroyed (a web view's scene items, for one).
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Show:
            if (m_guarded.contains(watched))
                arm(static_cast<QWidget*>(watched));
            return false;
        case QEvent::KeyPress:
            // What appears next came from a key, not from the last click.
            m_firstPress.reset();
            return false;
        case QEvent::MouseMove:
            // As on the platform, a pointer that strays beyond the double-click distance from a
            // press ends the double-click that press could begin.
            if (m_firstPress && !withinDoubleClickDistance(
                                    m_firstPress->where, static_cast<QMouseEvent*>(event)->globalPosition()))
                m_firstPress.reset();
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

    bool pressed(QWindow* window, QMouseEvent* event) {
        const Press press{++m_pressCount, event->timestamp(), event->globalPosition(), event->button()};
        const std::optional<Press> first = std::exchange(m_firstPress, press);
        const bool repeat = first && endsADoubleClick(*first, press);
        if (repeat)
            m_firstPress.reset(); // the press that ends a double-click starts none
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
        const auto covers = [target](const Arming& a) {
            return a.region && (a.region == target || a.region->isAncestorOf(target));
        };
        bool drop = std::any_of(m_armed.cbegin(), m_armed.cend(), covers);
        if (repeat)
            drop = drop || std::any_of(armed.cbegin(), armed.cend(), [&](const Arming& a) {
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
