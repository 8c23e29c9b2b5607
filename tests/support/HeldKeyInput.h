#pragma once
// Key strokes the way an X server delivers them to a window, with the events' own times and the
// key's code from the window system: a held key is repeated after a delay, each repeat a release
// and a press with the same time, which Qt flags as a repeat only sometimes; other systems send
// bare presses. A press goes past the shortcuts first, as Qt hands it on.
#include <QCoreApplication>
#include <QHash>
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

// One key event as the window system hands it to `window`: Qt's key and the modifiers, the X key
// code (nativeScanCode) and key symbol (nativeVirtualKey), the text, the event's time.
struct KeyStroke {
    QEvent::Type type = QEvent::KeyPress;
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    quint32 keyCode = 0;
    quint32 keySymbol = 0;
    QString text;
    quint64 timestamp = 0;
    bool flaggedRepeat = false;
};

inline void sendKeyToWindow(QWindow* window, const KeyStroke& k) {
    const quint32 nativeModifiers = (k.modifiers & Qt::ShiftModifier) ? 1 : 0; // X's Shift mask
    if (k.type == QEvent::KeyPress) {
        // As Qt hands on a press: first the window is asked whether its focus takes the key
        // before the shortcuts, then the shortcuts are offered it, and only if none takes it the
        // window gets the press. (Qt's test hook for the shortcuts asks the window once more, at
        // the same time but without the key code.)
        QKeyEvent override(QEvent::ShortcutOverride, k.key, k.modifiers, k.keyCode, k.keySymbol,
                           nativeModifiers, k.text, k.flaggedRepeat);
        override.setTimestamp(k.timestamp);
        QCoreApplication::sendEvent(window, &override);
        if (!override.isAccepted() &&
            qt_sendShortcutOverrideEvent(window, ulong(k.timestamp), k.key, k.modifiers, k.text, k.flaggedRepeat))
            return;
    }
    QKeyEvent event(k.type, k.key, k.modifiers, k.keyCode, k.keySymbol, nativeModifiers, k.text, k.flaggedRepeat);
    event.setTimestamp(k.timestamp);
    QCoreApplication::sendEvent(window, &event);
}

inline void sendKeyToWindow(QWindow* window, QEvent::Type type, int key, quint32 nativeScanCode,
                            quint64 timestamp, bool flaggedRepeat) {
    const QString text = key == Qt::Key_Return                  ? QStringLiteral("\r")
                         : key == Qt::Key_Space                 ? QStringLiteral(" ")
                         : key >= Qt::Key_0 && key <= Qt::Key_9 ? QString(QChar(key))
                                                                : QString();
    sendKeyToWindow(window, {type, key, Qt::NoModifier, nativeScanCode, 0, text, timestamp, flaggedRepeat});
}

// A key of a US keyboard on an X server (evdev key codes), named as a person would name it: "a",
// "3", "Space", "Tab", "Return", "Down", "Shift". The stroke of a press or a release of it, with
// Shift down or not: "3" under Shift is Key_NumberSign ("#"), of the same key code.
inline KeyStroke usKeyStroke(const QString& name, QEvent::Type type, bool shift, quint64 timestamp,
                             bool flaggedRepeat = false) {
    struct Printable {
        quint32 keyCode;
        char plain, shifted;
    };
    static const QHash<QString, Printable> printable = [] {
        QHash<QString, Printable> keys;
        const char* rows[][2] = {{"1234567890", "!@#$%^&*()"}, {"qwertyuiop", "QWERTYUIOP"},
                                 {"asdfghjkl", "ASDFGHJKL"}, {"zxcvbnm", "ZXCVBNM"}};
        const quint32 firstCode[] = {10, 24, 38, 52};
        for (int row = 0; row < 4; ++row)
            for (int i = 0; rows[row][0][i]; ++i)
                keys.insert(QString(QChar(rows[row][0][i])),
                            {firstCode[row] + quint32(i), rows[row][0][i], rows[row][1][i]});
        keys.insert(QStringLiteral("Space"), {65, ' ', ' '});
        return keys;
    }();
    struct Special {
        quint32 keyCode;
        int key;
        quint32 keySymbol;
        const char* text;
    };
    static const QHash<QString, Special> special{
        {QStringLiteral("Return"), {36, Qt::Key_Return, 0xff0d, "\r"}},
        {QStringLiteral("Tab"), {23, Qt::Key_Tab, 0xff09, "\t"}},
        {QStringLiteral("Escape"), {9, Qt::Key_Escape, 0xff1b, "\x1b"}},
        {QStringLiteral("Down"), {116, Qt::Key_Down, 0xff54, ""}},
        {QStringLiteral("Up"), {111, Qt::Key_Up, 0xff52, ""}},
        {QStringLiteral("Shift"), {50, Qt::Key_Shift, 0xffe1, ""}},
        {QStringLiteral("Cmd"), {37, Qt::Key_Control, 0xffe3, ""}}, // Control_L: Qt's Cmd on macOS
    };
    KeyStroke k;
    k.type = type;
    k.timestamp = timestamp;
    k.flaggedRepeat = flaggedRepeat;
    k.modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    if (const auto p = printable.constFind(name); p != printable.cend()) {
        const char c = shift ? p->shifted : p->plain;
        k.keyCode = p->keyCode;
        k.keySymbol = quint32(uchar(c));
        k.key = QChar(c).toUpper().unicode();
        k.text = QString(QChar(c));
    } else {
        const Special s = special.value(name);
        Q_ASSERT(s.keyCode);
        k.keyCode = s.keyCode;
        k.key = s.key == Qt::Key_Tab && shift ? int(Qt::Key_Backtab) : s.key;
        k.keySymbol = s.keySymbol;
        k.text = QString::fromLatin1(s.text);
    }
    return k;
}

// The stroke of `usKeyStroke` as macOS gives it: every key event's scan code is 1, and the key is
// named by its virtual key code (nativeVirtualKey) instead. "Cmd" is the Command key, which Qt on
// macOS names Key_Control (and its modifier ControlModifier).
inline KeyStroke asOnMacOS(const QString& name, KeyStroke k) {
    static const QHash<QString, quint32> virtualKeys{
        {QStringLiteral("a"), 0x00}, {QStringLiteral("s"), 0x01}, {QStringLiteral("d"), 0x02},
        {QStringLiteral("f"), 0x03}, {QStringLiteral("h"), 0x04}, {QStringLiteral("g"), 0x05},
        {QStringLiteral("z"), 0x06}, {QStringLiteral("x"), 0x07}, {QStringLiteral("c"), 0x08},
        {QStringLiteral("v"), 0x09}, {QStringLiteral("b"), 0x0B}, {QStringLiteral("q"), 0x0C},
        {QStringLiteral("w"), 0x0D}, {QStringLiteral("e"), 0x0E}, {QStringLiteral("r"), 0x0F},
        {QStringLiteral("y"), 0x10}, {QStringLiteral("t"), 0x11}, {QStringLiteral("1"), 0x12},
        {QStringLiteral("2"), 0x13}, {QStringLiteral("3"), 0x14}, {QStringLiteral("4"), 0x15},
        {QStringLiteral("6"), 0x16}, {QStringLiteral("5"), 0x17}, {QStringLiteral("9"), 0x19},
        {QStringLiteral("7"), 0x1A}, {QStringLiteral("8"), 0x1C}, {QStringLiteral("0"), 0x1D},
        {QStringLiteral("o"), 0x1F}, {QStringLiteral("u"), 0x20}, {QStringLiteral("i"), 0x22},
        {QStringLiteral("p"), 0x23}, {QStringLiteral("l"), 0x25}, {QStringLiteral("j"), 0x26},
        {QStringLiteral("k"), 0x28}, {QStringLiteral("n"), 0x2D}, {QStringLiteral("m"), 0x2E},
        {QStringLiteral("Return"), 0x24}, {QStringLiteral("Tab"), 0x30}, {QStringLiteral("Space"), 0x31},
        {QStringLiteral("Escape"), 0x35}, {QStringLiteral("Cmd"), 0x37}, {QStringLiteral("Shift"), 0x38},
        {QStringLiteral("Down"), 0x7D}, {QStringLiteral("Up"), 0x7E},
    };
    Q_ASSERT(virtualKeys.contains(name));
    k.keyCode = 1;
    k.keySymbol = virtualKeys.value(name);
    return k;
}

// A key held for `holdMs` as macOS repeats it (first repeat after 660 ms, then every 40 ms): bare
// presses flagged as repeats, then the release.
inline QStringList heldKeyScriptOnMacOS(int holdMs) {
    QStringList script{QStringLiteral("P 0")};
    for (int t = 660; t < holdMs; t += 40)
        script << QStringLiteral("P* ") + QString::number(t);
    script << QStringLiteral("R ") + QString::number(holdMs);
    return script;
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
