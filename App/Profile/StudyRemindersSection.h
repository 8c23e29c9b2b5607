#pragma once
// The "Study Reminders" section of Settings: the "Daily reminders" switch, up to three reminder
// times, and a note while the system does not allow the app's notifications. Preferences are kept
// on the device (StudyReminderPreferencesStore); reminders are scheduled and removed through the
// shared NotificationManager. It makes no backend request.
//
// The notification permission is read when the section is shown, whenever the application becomes
// active again, when the user returns from the app's notification settings page, and after each
// permission request.
#include "DesignKit/FormSection.h"
#include "Platform/Notifications/NotificationRequest.h"
#include "PushKit/StudyReminderPreferences.h"

#include <QCoroTask>
#include <QPointer>
#include <QTime>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QSettings;
class QTimeEdit;
class QToolButton;
namespace PushKit {
class NotificationManager;
}

class StudyRemindersSection : public FormSection {
    Q_OBJECT
public:
    using Time = PushKit::StudyReminderPreferences::Time;

    static constexpr auto kHeader = "Study Reminders";
    static constexpr auto kFooter =
        "Reminds you to take a quick quiz from your library at the times you choose. "
        "Notifications fire daily and run entirely on this device.";
    static constexpr auto kDeniedNote = "Notifications are turned off for Kestrovanthel.";
    static constexpr int kMaxTimes = 3;
    // The button under the denied note: the system's own settings on macOS, our notification
    // settings window elsewhere.
    static QString openSettingsTitle();

    // `defaults` is the application's preferences store (not owned; it must outlive the section);
    // without one the section uses the standard QSettings of the application.
    explicit StudyRemindersSection(QSettings* defaults = nullptr, QWidget* parent = nullptr);
    ~StudyRemindersSection() override;

    const PushKit::StudyReminderPreferences& prefs() const { return m_prefs; }
    kv::AuthorizationStatus authStatus() const { return m_authStatus; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    void refreshStatus();
    void setEnabled(bool enabled);
    void addTime();
    void removeTime(int position);
    // The time shown by the picker at `position` (09:00 outside the list).
    QTime timeDate(int position) const;
    void setTime(int position, QTime time);
    void openSystemSettings();

    FormSwitch* enabledSwitch() const { return m_switch; }
    QList<QTimeEdit*> timeEdits() const;
    // The remove control of each row (null where a row has none).
    QList<QToolButton*> removeButtons() const;
    QPushButton* addButton() const { return m_add; }
    QWidget* deniedNote() const { return m_denied; }
    QPushButton* openSettingsButton() const { return m_openSettings; }
    QLabel* errorLabel() const { return m_error; }

Q_SIGNALS:
    // Emitted after every change of what the section shows (tests wait on it).
    void changed();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct TimeRow;
    void persist();
    void render();
    void save();
    static QCoro::Task<> runRefresh(QPointer<StudyRemindersSection> self);
    static QCoro::Task<> runSetEnabled(QPointer<StudyRemindersSection> self, bool value);
    static QCoro::Task<> runSchedule(QPointer<StudyRemindersSection> self);
    static QCoro::Task<> scheduleReminders(QPointer<StudyRemindersSection> self);

    std::unique_ptr<QSettings> m_ownSettings;
    QSettings* m_settings = nullptr;
    PushKit::StudyReminderPreferences m_prefs;
    kv::AuthorizationStatus m_authStatus = kv::AuthorizationStatus::NotDetermined;
    std::optional<QString> m_errorMessage;

    FormSwitch* m_switch = nullptr;
    QList<TimeRow*> m_rows;
    QWidget* m_addRow = nullptr;
    QPushButton* m_add = nullptr;
    QWidget* m_denied = nullptr;
    QPushButton* m_openSettings = nullptr;
    QWidget* m_errorRow = nullptr;
    QLabel* m_error = nullptr;
};
