#pragma once
// The menu bar of the main window:
//
//   File  Settings… (Ctrl+,), Sign Out, Quit (Ctrl+Q)
//   View  Refresh (Ctrl+R) — enabled only while the screen in front offers a refresh action
//         through RefreshActionKey
//   Go    Study, For You, Cards, Quiz, Library, Rewards, Notifications (Ctrl+1 … Ctrl+7)
//   Help  Kestrovanthel Help — opens the contact page in the browser
//
// Settings… and the Go items post on the section bus ("kestrovaOpenSettings",
// "kestrovaSelectSection" with the row number); whoever shows the sections listens. Sign Out calls
// the sign-in wrapper without asking. These need a signed-in student: until the window says one
// is (kStudentSignedInProperty), they are disabled rather than doing nothing. There are no "new"
// commands. On macOS, Qt moves Settings… and Quit into the application menu and Ctrl means
// Command.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;

class KestrovaMacCommands : public QObject {
    Q_OBJECT
public:
    using SignOut = std::function<QCoro::Task<>()>;
    using UrlOpener = std::function<void(const QUrl&)>;

    // Installs the menus into `window`'s menu bar (the commands belong to the window).
    explicit KestrovaMacCommands(QMainWindow* window, QUrl supportURL = defaultSupportURL());

    // The contact page of the maker's web site.
    static QUrl defaultSupportURL();
    // The web site that hosts it.
    static QString websiteHost();

    QUrl supportURL() const { return m_supportURL; }

    QAction* settingsAction() const { return m_settings; }
    QAction* signOutAction() const { return m_signOut; }
    QAction* quitAction() const { return m_quit; }
    QAction* refreshAction() const { return m_refresh; }
    // The seven Go items, numbered 1–7 in list order.
    const QList<QAction*>& goActions() const { return m_go; }
    QAction* helpAction() const { return m_help; }
    QMenu* goMenu() const { return m_goMenu; }

    // Tests replace the sign-in wrapper's sign-out and the browser.
    void setSignOut(SignOut signOut) { m_signOutCall = std::move(signOut); }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }

    // Re-reads the refresh action of the screen in front (done automatically on every change).
    void updateRefresh();

    // The window property (a bool) that is true while a full-window cover hides the sections:
    // the Go items are disabled meanwhile, as they would do nothing.
    static constexpr auto kSectionsCoveredProperty = "kestrovaSectionsCovered";
    // The window property (a bool) that is true while a student is signed in and the sections
    // are shown: Settings…, Sign Out and the Go items are enabled only then.
    static constexpr auto kStudentSignedInProperty = "kestrovaStudentSignedIn";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void updateEnabled();

    QPointer<QWidget> m_window; // the window the menus belong to (read while it is torn down too)
    QUrl m_supportURL;
    SignOut m_signOutCall;
    UrlOpener m_openUrl;

    QAction* m_settings = nullptr;
    QAction* m_signOut = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_refresh = nullptr;
    QList<QAction*> m_go;
    QAction* m_help = nullptr;
    QMenu* m_goMenu = nullptr;
};
