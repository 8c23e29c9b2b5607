/*
 * Installs, at most once per widget, an event filter that swallows a double-click event and the
 * mouse release that follows it, so each click activates the widget once.
 */
#include "DesignKit/SingleActivation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <utility>

namespace DesignKit {

namespace {

class RepeatPressFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_dropRelease = false;
            return false;
        case QEvent::MouseButtonDblClick:
            m_dropRelease = true;
            return true;
        case QEvent::MouseButtonRelease:
            // exchange returns the flag and clears it, so only the single release after a
            // double-click is dropped.
            return std::exchange(m_dropRelease, false);
        default:
            return false;
        }
    }

private:
    bool m_dropRelease = false;
};

} // namespace

void activateOncePerClick(QWidget* widget) {
    // The property stops repeated calls from stacking filters; the filter is parented to the
    // widget and is destroyed with it.
    constexpr auto kInstalled = "_kv_activatesOncePerClick";
    if (!widget || widget->property(kInstalled).toBool())
        return;
    widget->setProperty(kInstalled, true);
    widget->installEventFilter(new RepeatPressFilter(widget));
}

} // namespace DesignKit
