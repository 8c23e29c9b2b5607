#pragma once
// The account menu at the trailing end of a section screen's toolbar: the signed-in user's avatar
// with a red unread badge ("9+" from 10), opening a menu with the user's name, shortcuts to the
// Notifications, Rewards and Settings sections (through the section bus) and "Sign out".
//
// A screen adds it with its `showsOnMac` flag; with false the item stays hidden and never asks
// the badge to refresh. A section's root screen puts it in its navigation bar:
//     DesignKit::NavigationStack::addToolbarItem(this, new AccountToolbarItem(true, &scope->badge(), this));
// Each time the item comes on screen it asks the signed-in student's NotificationsBadge (the one
// of the screen's SessionScope) for a refresh (the badge decides whether that is needed).
//
// accountIdentity and accountAvatarURL are shared with other screens (the settings screen shows
// the same name and initials).
#include "Platform/Auth/AuthTypes.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <optional>

class QLabel;
class NotificationsBadge;
namespace DesignKit {
class AvatarView;
}
namespace kv::auth {
class AuthClient;
}

struct AccountIdentity {
    QString displayName;             // never empty
    std::optional<QString> email;    // trimmed; absent when blank
    std::optional<QString> initials; // upper-case; absent with neither first name nor e-mail
    bool operator==(const AccountIdentity&) const = default;
};

AccountIdentity accountIdentity(const std::optional<kv::auth::User>& user);
// The user's picture: the parsed address when the user has one and it is a valid URL.
std::optional<QUrl> accountAvatarURL(const std::optional<kv::auth::User>& user);

class AccountToolbarItem : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(bool isSigningOut READ isSigningOut NOTIFY signingOutChanged)

public:
    using SignOut = std::function<QCoro::Task<>()>;

    // `badge`: the signed-in student's; the user comes from the app's shared sign-in client.
    AccountToolbarItem(bool showsOnMac, NotificationsBadge* badge, QWidget* parent = nullptr);
    AccountToolbarItem(bool showsOnMac, kv::auth::AuthClient* auth, NotificationsBadge* badge,
                       QWidget* parent = nullptr);

    // `content` with a toolbar strip above it holding the account menu (with `badge`) at its
    // trailing end, or `content` itself when showsOnMac is false. The wrapper takes ownership of
    // `content`.
    static QWidget* apply(QWidget* content, bool showsOnMac, NotificationsBadge* badge = nullptr);

    bool showsOnMac() const { return m_showsOnMac; }
    bool isSigningOut() const { return m_signingOut; }
    QMenu* accountMenu() const { return m_menu; }

    // What the item shows, derived from the current user and unread count.
    AccountIdentity identity() const;
    qint64 unreadCount() const;
    // The badge text ("1"…"9", "9+"), or nothing when there is no badge.
    std::optional<QString> badgeText() const;
    static std::optional<QString> badgeText(qint64 unreadCount);
    static QString notificationsTitle(qint64 unreadCount);
    static QString accessibilityLabel(const QString& displayName, qint64 unreadCount);

    // Tests: the user to show instead of the sign-in client's, and the sign-out call.
    void setUserForTesting(std::optional<kv::auth::User> user);
    void setSignOut(SignOut signOut) { m_signOut = std::move(signOut); }

    // The menu actions by role (rebuilt each time the state changes).
    QAction* notificationsAction() const { return m_notifications; }
    QAction* rewardsAction() const { return m_rewards; }
    QAction* settingsAction() const { return m_settings; }
    QAction* signOutAction() const { return m_signOutAction; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void signingOutChanged(bool signingOut);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<kv::auth::User> currentUser() const;
    void render();
    void renderMenu();
    void startSignOut();
    void setSigningOut(bool signingOut);
    QCoro::Task<> signOutTask();

    bool m_showsOnMac;
    QPointer<kv::auth::AuthClient> m_auth;
    QPointer<NotificationsBadge> m_badge;
    std::optional<std::optional<kv::auth::User>> m_testUser;
    SignOut m_signOut;
    bool m_signingOut = false;

    DesignKit::AvatarView* m_avatar = nullptr;
    std::optional<QString> m_avatarInitials;
    std::optional<QUrl> m_avatarURL;
    QLabel* m_badgeLabel = nullptr;
    QMenu* m_menu = nullptr;
    QLabel* m_header = nullptr;
    QAction* m_notifications = nullptr;
    QAction* m_rewards = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_signOutAction = nullptr;
    std::optional<QCoro::Task<>> m_signOutRun;
};
