#pragma once
// The desktop counterpart of pull-to-refresh for a scrolling page: a refresh button for the page's
// bar (symbol "arrow.clockwise", tooltip "Refresh"), F5 while the page is shown, and a thin busy
// line across the top of the page while the refresh runs.
//
//     auto* refresh = new DesignKit::RefreshControl(this, [this]() -> QCoro::Task<> {
//         QPointer self(this);
//         co_await loadLibrary();   // the screen's own loading task
//     });
//     DesignKit::NavigationStack::setToolbarItems(this, {refresh->button()});
//
// One refresh runs at a time: a trigger while one runs does nothing. Whatever the action throws
// ends the refresh quietly (the screen shows its own errors). The control belongs to the page and
// goes with it; a refresh still running then finishes without touching anything. It does not
// touch the menu's Refresh command (screens publish that through RefreshActionKey).
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QShortcut;
class QToolButton;

namespace DesignKit {

class BusyLine;

class RefreshControl : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY refreshingChanged)

public:
    using Action = std::function<QCoro::Task<>()>;

    RefreshControl(QWidget* page, Action action);
    ~RefreshControl() override;

    // Starts a refresh unless one is running; returns whether it started.
    bool trigger();
    bool isRefreshing() const { return m_refreshing; }

    // The button for the page's bar (made once; the bar takes ownership once it is placed).
    QToolButton* button();
    // The thin line over the top edge of the page (visible only while refreshing).
    QWidget* busyLine() const;
    QWidget* page() const { return m_page.data(); }

Q_SIGNALS:
    void refreshingChanged(bool refreshing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> run(Action action);
    void setRefreshing(bool refreshing);
    void placeLine();

    QPointer<QWidget> m_page;
    Action m_action;
    QPointer<QToolButton> m_button;
    QPointer<BusyLine> m_line;
    QShortcut* m_shortcut = nullptr;
    bool m_refreshing = false;
    std::optional<QCoro::Task<>> m_task;
};

} // namespace DesignKit
