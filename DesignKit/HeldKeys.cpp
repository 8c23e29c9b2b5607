#include "DesignKit/HeldKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QWindow>

namespace DesignKit {

namespace {
std::optional<KeyPlatform>& keyPlatformOverride() {
    static std::optional<KeyPlatform> platform;
    return platform;
}
} // namespace

KeyPlatform keyPlatform() {
    if (const auto platform = keyPlatformOverride())
        return *platform;
    static const bool x11 = QGuiApplication::platformName() == u"xcb";
    return x11 ? KeyPlatform::x11 : KeyPlatform::other;
}

void setKeyPlatformForTesting(std::optional<KeyPlatform> platform) {
    keyPlatformOverride() = platform;
}

std::optional<quint32> physicalKeyCode(const QKeyEvent* event) {
    // An event the app makes itself has no key code (an X server's start at 8).
    if (keyPlatform() != KeyPlatform::x11 || event->nativeScanCode() == 0)
        return std::nullopt;
    return event->nativeScanCode();
}

quint64 HeldKeys::physicalKey(int key, std::optional<quint32> code) {
    // Physical keys and Qt's keys kept apart: a code in the upper half, Qt's key in the lower.
    return code ? (quint64(1) << 63) | quint64(*code) : quint64(quint32(key));
}

bool HeldKeys::press(int key, std::optional<quint32> code, quint64 timestamp, bool flaggedRepeat) {
    Key& k = m_keys[physicalKey(key, code)];
    const quint64 sinceRelease =
        timestamp >= k.releasedAt ? timestamp - k.releasedAt : k.releasedAt - timestamp;
    // Only a physical key is known to be the same key again; Qt's key may name another one.
    const bool pairedWithRelease = k.released && code && sinceRelease <= kPairMs;
    const bool held = flaggedRepeat || k.down || pairedWithRelease;
    k.down = true;
    k.released = false;
    return held;
}

void HeldKeys::release(int key, std::optional<quint32> code, quint64 timestamp) {
    Key& k = m_keys[physicalKey(key, code)];
    k.down = false;
    k.released = true;
    k.releasedAt = timestamp;
}

namespace {

// Whether the owner of a shortcut takes the repeats of a held key (as Qt asks of a shortcut: a
// QShortcut's, a QAction's or a button's auto-repeat). Any other owner is left as Qt has it.
bool takesRepeats(const QObject* owner) {
    if (const auto* shortcut = qobject_cast<const QShortcut*>(owner))
        return shortcut->autoRepeat();
    if (const auto* action = qobject_cast<const QAction*>(owner))
        return action->autoRepeat();
    if (const auto* button = qobject_cast<const QAbstractButton*>(owner))
        return button->autoRepeat();
    return true;
}

// Judges every key press where the window system hands it to a window, before any widget or
// shortcut sees it, and keeps the verdict for the widgets and the shortcuts it goes on to.
//
// Qt offers a press to the window first as a ShortcutOverride (may the focus take it before the
// shortcuts?), then to the shortcuts, and only when none takes it as the press itself: the three
// carry the key and the time of the one press, and it is judged once, at the first.
class HeldKeyWatcher : public QObject {
public:
    explicit HeldKeyWatcher(QObject* parent) : QObject(parent) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] {
            m_keys.clear();
            m_press = {};
            m_pressedOn = {};
        });
    }

    bool isRepeat(const QKeyEvent* event) const {
        return event->type() == QEvent::KeyPress && m_press.valid && m_press.held && event == m_press.event &&
               event->key() == m_press.key && event->timestamp() == m_press.timestamp;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::Shortcut)
            return heldShortcut(watched, static_cast<QShortcutEvent*>(event));
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) ||
            !watched->isWindowType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyRelease) {
            // (Unless it is the same release handed on to another window.)
            if (keyPlatform() == KeyPlatform::x11 &&
                (key != m_release.event || key->key() != m_release.key || key->timestamp() != m_release.timestamp))
                m_keys.release(key->key(), physicalKeyCode(key), key->timestamp());
            m_release = {key, key->key(), key->timestamp()};
            m_press = {};
            return false;
        }
        m_release = {};
        // The same press again: handed on to another window, or come past the shortcuts.
        if (m_press.valid && key->key() == m_press.key && key->timestamp() == m_press.timestamp &&
            (key == m_press.event || m_press.type == QEvent::ShortcutOverride)) {
            m_press.event = key;
            m_press.type = type;
            return type == QEvent::KeyPress && movedOn(key->key());
        }
        // Only an X server's events need judging; elsewhere the repeat flag is the truth.
        const bool held = keyPlatform() == KeyPlatform::x11
                              ? m_keys.press(key->key(), physicalKeyCode(key), key->timestamp(), key->isAutoRepeat())
                              : key->isAutoRepeat();
        m_press = {true,
                   held,
                   key->key(),
                   key->timestamp(),
                   key,
                   type};
        if (!m_press.held && isActivationKey(key->key()))
            m_pressedOn = {key->key(), QGuiApplication::focusObject()};
        return type == QEvent::KeyPress && movedOn(key->key());
    }

private:
    // Return, Enter and Space act on the control that has the focus.
    static bool isActivationKey(int key) {
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    }

    // True for a press of an activating key held down while the focus is no longer where its first
    // press went (that press opened a page or moved the focus on): its repeats stay with what the
    // student pressed and never act on what came next, whether or not that control asks
    // isHeldKeyRepeat(). Repeats on the same control go on to it, as do those of every other key
    // (a held arrow keeps moving along a list).
    bool movedOn(int key) const {
        return m_press.valid && m_press.held && isActivationKey(key) &&
               (m_pressedOn.key != key || m_pressedOn.focus != QGuiApplication::focusObject());
    }

    // A shortcut the press being delivered triggers: dropped when the press is the key held down
    // and the shortcut takes no repeats, as Qt drops it for a repeat it flags.
    bool heldShortcut(const QObject* owner, const QShortcutEvent* event) const {
        return m_press.valid && m_press.held && !event->key().isEmpty() &&
               event->key()[0].key() == m_press.key && !takesRepeats(owner);
    }

    struct Press {
        bool valid = false;
        bool held = false;
        int key = 0;
        quint64 timestamp = 0;
        const QKeyEvent* event = nullptr; // the last form in which it came
        QEvent::Type type = QEvent::None; // and its type
    };
    struct Release {
        const QKeyEvent* event = nullptr;
        int key = 0;
        quint64 timestamp = 0;
    };
    struct PressedOn {
        int key = 0;
        QPointer<QObject> focus;
    };
    HeldKeys m_keys;
    Press m_press;         // the press being delivered, until the next key event
    Release m_release;     // the release just delivered, until the next press
    PressedOn m_pressedOn; // where the last first press of an activating key went
};

QPointer<HeldKeyWatcher>& watcher() {
    static QPointer<HeldKeyWatcher> w;
    return w;
}

} // namespace

void installHeldKeyWatcher() {
    if (watcher() || !qGuiApp)
        return;
    watcher() = new HeldKeyWatcher(qGuiApp);
    qGuiApp->installEventFilter(watcher());
}

void removeHeldKeyWatcher() {
    delete watcher();
}

bool isHeldKeyRepeat(const QKeyEvent* event) {
    if (event->isAutoRepeat())
        return true;
    return watcher() && watcher()->isRepeat(event);
}

} // namespace DesignKit
