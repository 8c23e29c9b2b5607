#include "App/Shell/MacWindowSizeRestrictor.h"

#include <QEvent>
#include <QLayout>
#include <QTimer>

MacWindowSizeRestrictor::MacWindowSizeRestrictor(QWidget* content, QSize minSize)
    : QObject(content), m_content(content), m_minSize(minSize) {
    content->setMinimumSize(content->minimumSize().expandedTo(minSize));
    content->installEventFilter(this);
    scheduleUpdate();
}

void MacWindowSizeRestrictor::scheduleUpdate() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    // On a later loop turn, when the content has been put into its window.
    QTimer::singleShot(0, this, [this] {
        m_scheduled = false;
        update();
    });
}

void MacWindowSizeRestrictor::update() {
    if (!m_content)
        return;
    QWidget* window = m_content->window();
    if (!window || window == m_content)
        return; // not in a window yet: the next show tries again
    // Set explicitly (a minimum the window's layout merely derived from the current content would
    // shrink again when that content goes away), and never below what any restrictor asked for.
    static const char* const kProperty = "kvRestrictedMinimumSize";
    const QSize wanted = window->property(kProperty).toSize().expandedTo(m_minSize);
    window->setProperty(kProperty, wanted);
    QSize target = window->minimumSize().expandedTo(wanted);
    // What the window holds around the content (a menu bar inside the window) comes on top of the
    // content's minimum, or the window could shrink below it and cut off the content's bottom.
    if (QLayout* layout = window->layout()) {
        const QSize around = (layout->totalMinimumSize() - layout->minimumSize()).expandedTo(QSize(0, 0));
        target = target.expandedTo(wanted + around);
    }
    // Qt marks a minimum as explicit only when the value changes, so an equal minimum that the
    // layout derived is cleared first.
    if (window->minimumSize() == target)
        window->setMinimumSize(0, 0);
    window->setMinimumSize(target);
}

bool MacWindowSizeRestrictor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange))
        scheduleUpdate();
    return QObject::eventFilter(watched, event);
}
