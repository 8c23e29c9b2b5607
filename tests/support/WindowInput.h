#pragma once
// Mouse input the way a person gives it: through the top-level window at the widget's place, so
// the application (and anything filtering it) sees the events before the widget under the
// pointer does, and a quick second press arrives as the window system turns it into a
// double-click.
#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <QtTest>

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

inline void clickThroughWindow(QWidget* widget, QPoint at = {}) {
    QWindow* window = widget->window()->windowHandle();
    QVERIFY(window);
    QTest::mouseClick(window, Qt::LeftButton, {}, windowPoint(widget, at));
}

} // namespace kvtest
