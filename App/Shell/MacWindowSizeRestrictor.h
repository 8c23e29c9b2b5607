#pragma once
// Gives a window a minimum size from a piece of its content. Attached to a content widget, it
// sets the same minimum on the content and, once the content sits in a window (and on each later
// show or move to another window), raises that window's minimum size to at least `minSize`. It
// never lowers or clears a window's minimum, so removing the content leaves the window's minimum
// in place. Draws nothing and takes no input.
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

class MacWindowSizeRestrictor : public QObject {
    Q_OBJECT
public:
    MacWindowSizeRestrictor(QWidget* content, QSize minSize);

    QSize minSize() const { return m_minSize; }
    // Applies the minimum to the content's window now (normally done on the next loop turn).
    void update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleUpdate();

    QPointer<QWidget> m_content;
    QSize m_minSize;
    bool m_scheduled = false;
};
