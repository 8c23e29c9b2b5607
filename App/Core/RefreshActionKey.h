#pragma once
// How a screen offers a "Refresh" action to the menu bar.
//
// A screen publishes one action for itself:
//
//     RefreshActionKey::publish(this, [this] { reload(); });
//
// The action counts while the screen is shown in its window (visible up to the window) and goes
// away by itself when the screen is hidden or destroyed; RefreshActionKey::remove() withdraws it
// earlier. The menu bar asks value(window) for the action of the screen in front of that window
// and listens to changed() to enable or disable its item. When several shown screens of one
// window publish, the most recent publication wins.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class RefreshActionKey : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void()>;

    static RefreshActionKey& instance();

    // Publishes (or, with an empty action, removes) the refresh action of `screen`.
    static void publish(QWidget* screen, Action action);
    static void remove(QWidget* screen);
    // The action offered by a screen shown in `window`'s top-level window, or an empty function.
    static Action value(const QWidget* window);
    static bool hasValue(const QWidget* window) { return static_cast<bool>(value(window)); }

Q_SIGNALS:
    // Something that value() depends on may have changed (published, removed, shown, hidden,
    // moved to another window, destroyed).
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    RefreshActionKey() = default;
    struct Entry {
        QPointer<QWidget> screen;
        Action action;
        quint64 order = 0;
    };
    void forget(QObject* screen);

    QHash<QObject*, Entry> m_entries;
    quint64 m_next = 0;
};
