#pragma once
// The calendar subscription section of Settings: a private calendar link for the student's study
// schedule. It issues a link and hands its webcal form to the desktop's calendar, copies the https
// form, replaces the link and stops sharing; its first row pushes the schedule preview onto the
// enclosing navigation stack.
//
// The link lives only in memory. Only the flag "calendarFeedIssued" survives a restart, so a new
// section with the flag set offers "Add to Calendar again", which issues a fresh link. One issue
// or stop request runs at a time; the requests finish even when the section goes meanwhile.
// The section needs nothing from the screen that holds it.
#include "NetworkKit/CalendarAPI.h"

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ActivitySpinner;
class InsetGroup;
class QLabel;
class QPushButton;
class QSettings;
class SessionScope;
namespace kv {
class UrlOpener;
}

class CalendarFeedSection : public QWidget {
    Q_OBJECT
public:
    // The words that name the desktop's calendar application, per platform.
    struct PlatformTexts {
        const char* header;
        const char* add;
        const char* addAgain;
        const char* defaultFooter;
    };
    static const PlatformTexts& platformTexts();

    static constexpr auto kIssuedKey = "calendarFeedIssued";
    static constexpr auto kScheduleRow = "Study schedule";
    static constexpr auto kOpenRow = "Open in Calendar";
    static constexpr auto kCopyRow = "Copy link";
    static constexpr auto kCopiedRow = "Copied — treat it like a password";
    static constexpr auto kReplaceRow = "Replace link";
    static constexpr auto kStopRow = "Stop sharing";
    static constexpr auto kIssueFailed = "Couldn't create the calendar link: ";
    static constexpr auto kStopFailed = "Couldn't stop sharing: ";
    static constexpr auto kBadLink = "That calendar link couldn't be opened.";
    static constexpr auto kNotAccepted = "Couldn't open Calendar. Copy the link and add it there manually.";
    static constexpr auto kReplaceTitle = "Replace your calendar link?";
    static constexpr auto kReplaceMessage =
        "Your current link stops working and the calendar you already subscribed to stops updating. "
        "You'll need to subscribe again.";
    static constexpr auto kReplaceButton = "Replace";
    static constexpr auto kStopTitle = "Stop sharing your calendar?";
    static constexpr auto kStopMessage =
        "The link stops working immediately. The calendar stays in the Calendar app "
        "until you delete it there, but it won't update.";
    static constexpr auto kStopButton = "Stop sharing";
    static constexpr std::chrono::milliseconds kCopiedDuration{2000};

    // `defaults` is the preferences store (not owned); without one, the application's QSettings.
    // `scope`: the signed-in student's, whose link the section shows.
    explicit CalendarFeedSection(std::shared_ptr<SessionScope> scope, QSettings* defaults = nullptr,
                                 QWidget* parent = nullptr);
    ~CalendarFeedSection() override;

    bool hasIssued() const;
    const std::optional<NetworkKit::CalendarFeedResponse>& feed() const { return m_feed; }
    bool isWorking() const { return m_isWorking; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool copied() const { return m_copied; }

    // The operations behind the rows (the rows call these).
    void addToCalendar();
    void openInCalendar(const QString& link);
    void copyLink();
    // Ask first; the confirmed choice runs issueLink / stopSharing.
    void confirmReplace();
    void confirmStop();
    QCoro::Task<> issueLink();
    QCoro::Task<> stopSharing();
    void showSchedule();

    // Widgets, for tests and the gallery.
    InsetGroup* group() const { return m_group; }
    QPushButton* scheduleRow() const { return m_scheduleRow; }
    QPushButton* addRow() const { return m_addRow; }
    QPushButton* openRow() const { return m_openRow; }
    QPushButton* copyRow() const { return m_copyRow; }
    QPushButton* replaceRow() const { return m_replaceRow; }
    QPushButton* stopRow() const { return m_stopRow; }
    QLabel* errorLabel() const { return m_errorLabel; }
    ActivitySpinner* spinner() const { return m_spinner; }
    // The confirmation on screen, if any.
    QMessageBox* confirmation() const { return m_confirmation.data(); }

    // How the "copied" state falls back: runs `fn` after `delay` while `context` lives.
    using DelayStarter =
        std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn)>;
    // An empty function restores the timer.
    static void setDelayForTesting(DelayStarter starter);

Q_SIGNALS:
    // After every state change (tests wait on it).
    void changed();

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();
    QPushButton* makeRow(const QString& text, const QString& symbol, const QString& hint,
                         bool destructive = false);
    void setRowSymbol(QPushButton* row, const QString& symbol, bool destructive = false);

    std::shared_ptr<SessionScope> m_scope;
    QPointer<QSettings> m_defaults;
    std::unique_ptr<QSettings> m_ownDefaults;
    std::optional<NetworkKit::CalendarFeedResponse> m_feed;
    bool m_isWorking = false;
    std::optional<QString> m_errorMessage;
    bool m_copied = false;

    InsetGroup* m_group = nullptr;
    QPushButton* m_scheduleRow = nullptr;
    QPushButton* m_addRow = nullptr;
    ActivitySpinner* m_spinner = nullptr;
    QPushButton* m_openRow = nullptr;
    QPushButton* m_copyRow = nullptr;
    QPushButton* m_replaceRow = nullptr;
    QPushButton* m_stopRow = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPointer<QMessageBox> m_confirmation;
};
