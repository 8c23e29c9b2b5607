#pragma once
// Mouse input the way a person gives it: through the top-level window at the widget's place, so
// the application (and anything filtering it) sees the events before the widget under the
// pointer does, and a quick second press arrives as the window system turns it into a
// double-click.
#include <QGuiApplication>
#include <QPoint>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace kvtest {

inline QPoint windowPoint(const QWidget* widget, QPoint at = {}) {
    if (at.isNull())
        at = widget->rect().center();
    return widget->mapTo(widget->window(), at);
}

// Press, release, press (a double-click), release.
inline void doubleClickThroughWindow(QWidget* widget, QPoint at = {}) {
    QWindow* window = widget->window()->windowHandle();
    QVERIFY(window);
    QTest::mouseDClick(window, Qt::LeftButton, {}, windowPoint(widget, at));
}

// A double-click whose second press comes only once `between` has run (for instance once the
// backend has answered the first click): press, release, `between`, press, release. The events'
// own times still make the second press a double-click, however long `between` takes.
inline void doubleClickThroughWindow(QWidget* widget, const std::function<void()>& between, QPoint at = {}) {
    QWindow* window = widget->window()->windowHandle();
    QVERIFY(window);
    const QPoint point = windowPoint(widget, at);
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
    // QTest moves its event clock on by a double-click interval after each click, to keep clicks
    // apart; take that back so the next press is this double-click's second.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    between();
    QTest::mouseClick(window, Qt::LeftButton, {}, point);
}

// A double-click the way the window system delivers one: a click, the event loop running (so
// whatever the first click changed is laid out), then a second click `gapMs` later by the events'
// own clock, within the double-click interval.
inline void doubleClickWithPause(QWindow* window, QPoint at, int gapMs = 150) {
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    // QTest moves its event clock past the double-click interval after a release; take that back.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    QTest::mouseClick(window, Qt::LeftButton, {}, at, gapMs);
}

// Two clicks `gapMs` apart by the events' own clock, the second at `second` (which may be far from
// the first): a click at `first`, the event loop running, then `between` (moving animation time
// on by the same gap, say), then the second click. Near the first and within the double-click
// interval, the second press makes a double-click; anywhere else it is a click of its own.
inline void clickThenClickAt(QWindow* window, QPoint first, QPoint second, int gapMs,
                             const std::function<void()>& between = {}) {
    QTest::mouseClick(window, Qt::LeftButton, {}, first);
    // QTest moves its event clock past the double-click interval after a release; take that back.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    if (between)
        between();
    QTest::mouseClick(window, Qt::LeftButton, {}, second, gapMs);
}

// A click at `at` followed by a second action, as a table row names it: "double-click" (the second
// press within the double-click interval), "click, click" (a second click beyond it),
// "click, click 20 px off 300 ms later" (a click of its own, soon but beyond the double-click
// distance) or "click, Space" (Space on `then`, focused after the click).
inline void clickThenSecondAction(QWindow* window, QPoint at, const QString& input, QWidget* then) {
    static const QRegularExpression off(QStringLiteral("^click, click (\\d+) px off (\\d+) ms later$"));
    if (const QRegularExpressionMatch m = off.match(input); m.hasMatch()) {
        clickThenClickAt(window, at, at + QPoint(m.captured(1).toInt(), 0), m.captured(2).toInt());
    } else if (input == QLatin1String("double-click")) {
        doubleClickWithPause(window, at);
    } else if (input == QLatin1String("click, click")) {
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QTest::mouseClick(window, Qt::LeftButton, {}, at); // beyond the double-click interval
    } else if (input == QLatin1String("click, Space")) {
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        then->setFocus();
        QTest::keyClick(window, Qt::Key_Space);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown input: ") + input));
    }
}

// The window a press at `global` goes to, as the window system picks it: the topmost one shown
// there (a modal sheet over its window, the active window over the others).
inline QWindow* windowAt(QPoint global) {
    QList<QWindow*> under;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isVisible() && window->type() != Qt::ToolTip && window->geometry().contains(global))
            under.append(window);
    for (QWindow* preferred : {QGuiApplication::modalWindow(), QGuiApplication::focusWindow()})
        if (preferred && under.contains(preferred))
            return preferred;
    return under.isEmpty() ? nullptr : under.last();
}

// Two clicks at `global`, `gapMs` apart by the events' own clock, each through the window shown
// there at its time: the first click, then `between` (until what it brought up is there: a sheet,
// the next screen), then the second, which makes a double-click within the double-click interval.
inline void clickTwiceThroughWhatShows(QPoint global, int gapMs, const std::function<void()>& between) {
    QWindow* first = windowAt(global);
    QVERIFY(first);
    QTest::mouseClick(first, Qt::LeftButton, {}, first->mapFromGlobal(global));
    // QTest moves its event clock past the double-click interval after a release; take that back.
    QTest::lastMouseTimestamp -= QTest::mouseDoubleClickInterval;
    between();
    if (QTest::currentTestFailed())
        return;
    QWindow* second = windowAt(global);
    QVERIFY(second);
    QTest::mouseClick(second, Qt::LeftButton, {}, second->mapFromGlobal(global), gapMs);
}

// A press or a release of the left button at `at` (in the window) with the event's own time, as
// the window system delivers it: Qt makes a double-click of a second press by those times.
inline void leftButtonAt(QWindow* window, QEvent::Type type, QPoint at, int timestamp) {
    const bool press = type == QEvent::MouseButtonPress;
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), press ? Qt::LeftButton : Qt::NoButton,
                        Qt::LeftButton, type, Qt::NoModifier, timestamp);
}

// A left-button drag across `widget` from `from` to `to` (its own coordinates), through its window,
// in four moves.
inline void dragThroughWindow(QWidget* widget, QPoint from, QPoint to) {
    QWindow* window = widget->window()->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, windowPoint(widget, from));
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window, windowPoint(widget, from + (to - from) * step / 4));
    QTest::mouseRelease(window, Qt::LeftButton, {}, windowPoint(widget, to));
}

inline void clickThroughWindow(QWidget* widget, QPoint at = {}) {
    QWindow* window = widget->window()->windowHandle();
    QVERIFY(window);
    QTest::mouseClick(window, Qt::LeftButton, {}, windowPoint(widget, at));
}

} // namespace kvtest
