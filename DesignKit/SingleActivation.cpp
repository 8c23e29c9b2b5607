#include "DesignKit/SingleActivation.h"

#include <QApplication>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <optional>

namespace DesignKit {

namespace {

class RepeatPressFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* press = static_cast<QMouseEvent*>(event);
            const quint64 at = press->timestamp();
            const bool repeat = m_lastPress && at >= *m_lastPress &&
                                at - *m_lastPress < quint64(QApplication::doubleClickInterval());
            m_lastPress = at;
            m_dropRelease = repeat;
            return repeat;
        }
        case QEvent::MouseButtonDblClick:
            m_dropRelease = true;
            return true;
        case QEvent::MouseButtonRelease:
            return std::exchange(m_dropRelease, false);
        default:
            return false;
        }
    }

private:
    std::optional<quint64> m_lastPress;
    bool m_dropRelease = false;
};

} // namespace

void activateOncePerClick(QWidget* widget) {
    constexpr auto kInstalled = "_kv_activatesOncePerClick";
    if (!widget || widget->property(kInstalled).toBool())
        return;
    widget->setProperty(kInstalled, true);
    widget->installEventFilter(new RepeatPressFilter(widget));
}

} // namespace DesignKit
