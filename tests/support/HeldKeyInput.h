#pragma once
// Key strokes the way an X server delivers them to a window, with the events' own times and the
// key's code from the window system: a held key is repeated after a delay, each repeat a release
// and a press with the same time, which Qt flags as a repeat only sometimes; other systems send
// bare presses. A press goes past the shortcuts first, as Qt hands it on.
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QTest>
#include <QWindow>

namespace kvtest {

// The X key codes of Return, Space, Delete, Escape and the digit 3.
inline constexpr quint32 kReturnKeyCode = 36;
inline constexpr quint32 kSpaceKeyCode = 65;
inline constexpr quint32 kDeleteKeyCode = 119;
inline constexpr quint32 kDigit3KeyCode = 12;
inline constexpr quint32 kEscapeKeyCode = 9;

inline void sendKeyToWindow(QWindow* window, QEvent::Type type, int key, quint32 nativeScanCode,
                            quint64 timestamp, bool flaggedRepeat) {
    const QString text = key == Qt::Key_Return                  ? QStringLiteral("\r")
                         : key == Qt::Key_Space                 ? QStringLiteral(" ")
                         : key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key))
                                                                : QString();
    if (type == QEvent::KeyPress) {
        // As Qt hands on a press: first the window is asked whether its focus takes the key
        // before the shortcuts, then the shortcuts are offered it, and only if none takes it the
        // window gets the press. (Qt's test hook for the shortcuts asks the window once more, at
        // the same time but without the key code.)
        QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, nativeScanCode, 0, 0, text,
                           flaggedRepeat);
        override.setTimestamp(timestamp);
        QCoreApplication::sendEvent(window, &override);
        if (!override.isAccepted() &&
            qt_sendShortcutOverrideEvent(window, ulong(timestamp), key, Qt::NoModifier, text, flaggedRepeat))
            return;
    }
    QKeyEvent event(type, key, Qt::NoModifier, nativeScanCode, 0, 0, text, flaggedRepeat);
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(window, &event);
}

// One step of a stroke script: "P" a press, "R" a release, "P*"/"R*" flagged as repeats, each
// with its time in ms: "P 0", "R 660", "P 660", "R* 700", "P* 700".
inline void playKeyScript(QWindow* window, int key, quint32 nativeScanCode, quint64 start,
                          const QStringList& script) {
    for (const QString& step : script) {
        const QStringList parts = step.split(u' ', Qt::SkipEmptyParts);
        const bool press = parts.value(0).startsWith(u'P');
        const bool flagged = parts.value(0).endsWith(u'*');
        sendKeyToWindow(window, press ? QEvent::KeyPress : QEvent::KeyRelease, key, nativeScanCode,
                        start + parts.value(1).toULongLong(), flagged);
    }
}

// A key held for `holdMs` as this X server repeats it (first repeat after 660 ms, then every
// 40 ms): repeats in turn flagged pairs, unflagged pairs, pairs a millisecond apart and bare
// presses, then the release.
inline QStringList heldKeyScript(int holdMs) {
    QStringList script{QStringLiteral("P 0")};
    int kind = 0;
    for (int t = 660; t < holdMs; t += 40, ++kind) {
        const QString at = QString::number(t);
        switch (kind % 4) {
        case 0:
            script << QStringLiteral("R* ") + at << QStringLiteral("P* ") + at;
            break;
        case 1:
            script << QStringLiteral("R ") + at << QStringLiteral("P ") + at;
            break;
        case 2:
            script << QStringLiteral("R ") + at << QStringLiteral("P ") + QString::number(t + 1);
            break;
        default:
            script << QStringLiteral("P ") + at;
            break;
        }
    }
    script << QStringLiteral("R ") + QString::number(holdMs);
    return script;
}

} // namespace kvtest
