#pragma once
// The Settings section's root screen: one scrolling form at the standard page width with the
// profile rows (name, e-mail, interests, school, invitations), study reminders, the calendar feed,
// classmates, sign-out, help and legal links, and account deletion behind a destructive
// confirmation. Each embedded section loads and saves on its own.
//
// Deleting the account removes the backend account first and the sign-in record only after the
// backend confirmed; a backend failure never touches the sign-in record. Sign-out and deletion
// keep running when the screen goes away.
#include "DesignKit/InlineErrorView.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class SessionScope;
class FormButtonRow;
class FormSection;
class QLabel;
#include <QMessageBox>
class QSettings;
class QVBoxLayout;
class SchoolDiscoverabilitySection;
class SettingsAccount;
class StudyRemindersSection;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    using URLOpener = std::function<void(const QUrl&)>;

    static constexpr auto kSessionExpired = "Your session expired. Please sign in again.";
    static constexpr auto kServerFailurePrefix = "Couldn't delete your account on the server: ";
    static constexpr auto kAuthRecordMayPersist =
        "Account data removed, but the auth record may persist. If you can sign back in, contact support.";
    static constexpr auto kDangerFooter =
        "Deleting your account permanently erases your profile and study data. This cannot be undone.";
    static constexpr auto kConfirmTitle = "Delete your account?";
    static constexpr auto kConfirmMessage = "This permanently erases your profile and study history. "
                                            "You'll be signed out and cannot recover this account.";

    // `defaults` is the application's preferences store for the sections that keep preferences
    // (not owned); without one they use the application's standard QSettings.
    // `scope`: the signed-in student's, whose account the screen shows.
    explicit SettingsView(std::shared_ptr<SessionScope> scope, QSettings* defaults = nullptr,
                          QWidget* parent = nullptr);
    ~SettingsView() override;

    // Links open through the desktop (QDesktopServices) unless a test installs its own opener.
    static void setURLOpenerForTesting(URLOpener opener);
    // The FAQ resource the FAQ row reads (empty: the bundled one). For tests.
    static void setFAQResourcePathForTesting(const QString& path);

    bool isDeleting() const { return m_isDeleting; }
    bool isSigningOut() const { return m_isSigningOut; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // The deletion confirmation while it is up.
    QMessageBox* deleteConfirmation() const { return m_confirm.data(); }

    void signOut();
    // Plays the warning and asks for confirmation; Delete then runs deleteAccount().
    void requestDeleteAccount();
    void deleteAccount();
    // Pushes the FAQ screen with the categories read from the resource now.
    void openFAQ();
    void openInterests();
    void openUniversityPicker();
    void openInviteFriends();

    StudyRemindersSection* remindersSection() const { return m_reminders; }
    SchoolDiscoverabilitySection* classmatesSection() const { return m_classmates; }
    FormButtonRow* row(const QString& title) const;
    // The Name row's value, and the Email row's (null when the row is absent).
    QLabel* nameValue() const;
    QLabel* emailValue() const;
    DesignKit::InlineErrorView* errorView() const { return m_errorView.data(); }
    // The "Deleting account…" cover while it is shown.
    QWidget* deletingCover() const { return m_cover.data(); }

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeCalendarFeedSection();
    void buildProfileRows();
    void render();
    void open(const QUrl& url);
    void setDeleting(bool deleting);
    static QCoro::Task<> runSignOut(QPointer<SettingsView> self, QPointer<SettingsAccount> account);
    static QCoro::Task<> runDelete(QPointer<SettingsView> self, QPointer<SettingsAccount> account);

    std::shared_ptr<SessionScope> m_scope;
    QSettings* m_defaults;
    bool m_isDeleting = false;
    bool m_isSigningOut = false;
    std::optional<QString> m_errorMessage;

    FormSection* m_profile = nullptr;
    StudyRemindersSection* m_reminders = nullptr;
    SchoolDiscoverabilitySection* m_classmates = nullptr;
    QVBoxLayout* m_form = nullptr;
    QList<FormButtonRow*> m_rows;
    FormButtonRow* m_signOut = nullptr;
    FormButtonRow* m_delete = nullptr;
    QPointer<DesignKit::InlineErrorView> m_errorView;
    QPointer<QMessageBox> m_confirm;
    QPointer<QWidget> m_cover;
};
