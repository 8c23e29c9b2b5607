#include "DesignKit/HeldKeys.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

namespace DesignKit {

bool HeldKeys::press(int key, quint32 nativeScanCode, quint64 timestamp, bool flaggedRepeat) {
    Key& k = m_keys[key];
    const quint64 sinceRelease =
        timestamp >= k.releasedAt ? timestamp - k.releasedAt : k.releasedAt - timestamp;
    const bool pairedWithRelease =
        k.released && nativeScanCode != 0 && k.nativeScanCode == nativeScanCode && sinceRelease <= kPairMs;
    const bool held = flaggedRepeat || k.down || pairedWithRelease;
    k.down = true;
    k.released = false;
    k.nativeScanCode = nativeScanCode;
    return held;
}

void HeldKeys::release(int key, quint32 nativeScanCode, quint64 timestamp) {
    Key& k = m_keys[key];
    k.down = false;
    k.released = true;
    k.nativeScanCode = nativeScanCode;
    k.releasedAt = timestamp;
}

namespace {

// Judges every key event where the window system hands it to a window, before any widget sees
// it, and keeps the verdict for the widgets it goes on to.
class HeldKeyWatcher : public QObject {
public:
    explicit HeldKeyWatcher(QObject* parent) : QObject(parent) {
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { m_keys.clear(); });
    }

    bool isRepeat(const QKeyEvent* event) const {
        return event == m_event && event->type() == m_type && event->key() == m_key &&
               event->timestamp() == m_timestamp && m_repeat;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key == m_event && type == m_type && key->key() == m_key && key->timestamp() == m_timestamp)
            return false; // the same event handed on to another window
        m_event = key;
        m_type = type;
        m_key = key->key();
        m_timestamp = key->timestamp();
        if (type == QEvent::KeyPress) {
            m_repeat = m_keys.press(key->key(), key->nativeScanCode(), key->timestamp(), key->isAutoRepeat());
        } else {
            m_keys.release(key->key(), key->nativeScanCode(), key->timestamp());
            m_repeat = key->isAutoRepeat();
        }
        return false;
    }

private:
    HeldKeys m_keys;
    const QKeyEvent* m_event = nullptr;
    QEvent::Type m_type = QEvent::None;
    int m_key = 0;
    quint64 m_timestamp = 0;
    bool m_repeat = false;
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

bool isHeldKeyRepeat(const QKeyEvent* event) {
    if (event->isAutoRepeat())
        return true;
    return watcher() && watcher()->isRepeat(event);
}

} // namespace DesignKit
