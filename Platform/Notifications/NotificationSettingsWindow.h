#pragma once
// The desktop stand-in for this application's notification page in the system settings: a small
// window titled "Notifications — <app name>" with one switch, "Allow notifications", which sets
// the scheduler's authorization (allowed ↔ denied). Closing the window emits returned().
#include "Platform/Notifications/AppSettingsPage.h"
#include "Platform/Notifications/NotificationRequest.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;

namespace kv {

class NotificationSettingsWindow : public QWidget {
    Q_OBJECT
public:
    using StatusReader = std::function<AuthorizationStatus()>;
    using StatusWriter = std::function<void(AuthorizationStatus)>;

    NotificationSettingsWindow(StatusReader read, StatusWriter write, QWidget* parent = nullptr);

    QCheckBox* allowSwitch() const { return m_allow; }
    // Re-reads the status into the switch (done on every show).
    void reload();

Q_SIGNALS:
    void closedByUser();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void keepSwitchVisible();

    StatusReader m_read;
    StatusWriter m_write;
    QCheckBox* m_allow;
};

// The page over a scheduler's status: one window, raised again when already open.
class WindowAppSettingsPage : public AppSettingsPage {
    Q_OBJECT
public:
    WindowAppSettingsPage(NotificationSettingsWindow::StatusReader read,
                          NotificationSettingsWindow::StatusWriter write, QObject* parent = nullptr);
    ~WindowAppSettingsPage() override;

    bool open() override;
    NotificationSettingsWindow* window() const { return m_window.data(); }

private:
    NotificationSettingsWindow::StatusReader m_read;
    NotificationSettingsWindow::StatusWriter m_write;
    QPointer<NotificationSettingsWindow> m_window;
};

} // namespace kv
