#pragma once
// Tells a key that is held down from a key pressed again, so that a held key acts once.
//
// Where the window system is an X server, the repeat flag of Qt's key events is not a reliable sign
// of a held key: an X server sends every repeat as a release and a press of the same key with the
// same time, and Qt flags the pair only when the press already waits in its queue as it handles the
// release, so on a busy or a quick connection many repeats come unflagged. There a press counts as
// the key held down when
//
// - it is flagged as a repeat, or
// - the key is already down (its press was seen, its release not), or
// - it follows a release of the same physical key (see below) within
//   kPairMs by the events' own clock: no finger lifts and presses a key again that fast.
//
// A key is known by the X key code that names its physical key (nativeScanCode), and not by the
// symbol Qt names (key()), which follows the modifiers: "3" pressed and Shift pressed before it
// comes up gives a press of Key_3 and a release of Key_NumberSign, both of the one key. Only an
// event without a key code (sent by the app itself) is known by its symbol.
//
// Every other window system (macOS, Wayland, Windows) sends a held key as presses that Qt flags as
// repeats, and may leave out a release (macOS sends none for a key let go while Command is down),
// so there keys are taken exactly as Qt gives them: the repeat flag alone says what is held, and
// no press is ever dropped because a release did not come.
//
// A window that loses the keyboard may miss a release, so what is known about the keys is
// forgotten whenever the focus window changes (to another window of the app or away from it).
//
// installHeldKeyWatcher() (part of installDesktopHabits()) watches every key event the window
// system delivers to a window of the app; code that acts on a key press asks isHeldKeyRepeat()
// instead of QKeyEvent::isAutoRepeat():
//
//     void keyPressEvent(QKeyEvent* event) override {
//         if (event->key() == Qt::Key_Delete && !DesignKit::isHeldKeyRepeat(event))
//             askBeforeDeleting();
//     }
//
// A held Return, Enter or Space stays with the control its first press went to: when that press
// moved the focus on (opened a page, showed the next card), the repeats are kept from the window
// and never reach what has the focus now, whether or not it asks isHeldKeyRepeat(). Repeats on
// the same control, and those of any other key, go on as the window system sends them.
//
// Shortcuts take a press before any widget sees it. Qt keeps a repeat it flags from a shortcut
// that does not auto-repeat; the watcher keeps every press it judges the key held down from such a
// shortcut too. So a QShortcut or QAction with setAutoRepeat(false), and a button's shortcut (a
// button does not auto-repeat unless asked), act once per press of their key:
//
//     auto* flip = new QShortcut(QKeySequence(Qt::Key_Space), this);
//     flip->setAutoRepeat(false);
#include <QHash>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

namespace DesignKit {

// Where key events come from, as far as held keys go.
enum class KeyPlatform {
    x11,   // an X server: repeats judged from the events, keys known by their X key codes
    other, // Qt's repeat flag decides
};

// The platform the app runs on ("xcb": x11).
KeyPlatform keyPlatform();
// For a test that plays one platform's key events; std::nullopt goes back to the platform's.
void setKeyPlatformForTesting(std::optional<KeyPlatform> platform);

// The code of the physical key `event` came from on an X server, or none for an event without
// one (sent by the app itself) and on every other platform.
std::optional<quint32> physicalKeyCode(const QKeyEvent* event);

class HeldKeys {
public:
    // The furthest apart (in ms) a release and the next press of the same key may be to be the
    // window system's repeat of a held key.
    static constexpr quint64 kPairMs = 2;

    // A press of `key` at `timestamp` (ms), with the code of its physical key (none when the event
    // did not come from one: physicalKeyCode()) and Qt's repeat flag, from an X server. True when it
    // is the key held down.
    bool press(int key, std::optional<quint32> code, quint64 timestamp, bool flaggedRepeat);
    // A release of `key` (of the physical key with that code, whatever symbol it names now).
    void release(int key, std::optional<quint32> code, quint64 timestamp);
    // Forgets every key (the keyboard went to another window: its releases may never come).
    void clear() { m_keys.clear(); }

private:
    struct Key {
        bool down = false;
        bool released = false; // the last event of the key was a release, at releasedAt
        quint64 releasedAt = 0;
    };
    // The physical key's code where there is one, else Qt's key.
    static quint64 physicalKey(int key, std::optional<quint32> code);
    QHash<quint64, Key> m_keys;
};

// Watches the key events delivered to the app's windows and the shortcuts they trigger (once;
// needs the application object).
void installHeldKeyWatcher();
// Stops watching (removeDesktopHabits()).
void removeHeldKeyWatcher();

// True when `event` is a press of a key held down: flagged as a repeat, or (on an X server) judged
// one by HeldKeys as the window system delivered it to the window. A key event sent straight to a widget, not
// through a window, and a release (whether a press follows is not known yet) are judged by their
// flag alone.
bool isHeldKeyRepeat(const QKeyEvent* event);

} // namespace DesignKit
