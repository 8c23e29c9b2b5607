#include "App/Core/RefreshActionKey.h"

#include <QEvent>

RefreshActionKey& RefreshActionKey::instance() {
    static auto* key = new RefreshActionKey; // lives for the process, like the notification centre
    return *key;
}

void RefreshActionKey::publish(QWidget* screen, Action action) {
    if (!screen)
        return;
    if (!action) {
        remove(screen);
        return;
    }
    RefreshActionKey& self = instance();
    const bool known = self.m_entries.contains(screen);
    self.m_entries.insert(screen, Entry{screen, std::move(action), ++self.m_next});
    if (!known) {
        screen->installEventFilter(&self);
        connect(screen, &QObject::destroyed, &self, [&self](QObject* gone) { self.forget(gone); });
    }
    Q_EMIT self.changed();
}

void RefreshActionKey::remove(QWidget* screen) {
    RefreshActionKey& self = instance();
    if (!self.m_entries.contains(screen))
        return;
    screen->removeEventFilter(&self);
    disconnect(screen, &QObject::destroyed, &self, nullptr);
    self.forget(screen);
}

void RefreshActionKey::forget(QObject* screen) {
    if (m_entries.remove(screen) > 0)
        Q_EMIT changed();
}

RefreshActionKey::Action RefreshActionKey::value(const QWidget* window) {
    if (!window)
        return {};
    const QWidget* top = window->window();
    const Entry* best = nullptr;
    for (const Entry& e : std::as_const(instance().m_entries)) {
        QWidget* screen = e.screen.data();
        if (!screen || screen->window() != top)
            continue;
        if (screen != top && !screen->isVisibleTo(top))
            continue;
        if (screen == top && screen->isHidden())
            continue;
        if (!best || e.order > best->order)
            best = &e;
    }
    return best ? best->action : Action{};
}

bool RefreshActionKey::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::ParentChange:
        if (m_entries.contains(watched))
            Q_EMIT changed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
