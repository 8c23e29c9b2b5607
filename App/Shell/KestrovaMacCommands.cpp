/*
 * Builds the main window's File, View, Go and Help menus and wires each action to its effect:
 * Settings and the Go items post on SectionBus, Sign Out runs the replaceable sign-out call, Quit
 * closes the windows, and Help hands the support URL to the replaceable opener. Enabled state
 * comes from two sources: two dynamic properties on the window, watched by eventFilter and applied
 * by updateEnabled, and RefreshActionKey, re-read by updateRefresh. The constructor creates every
 * action before its closing updateRefresh and updateEnabled calls, because updateEnabled uses the
 * actions without null checks.
 */
#include "App/Shell/KestrovaMacCommands.h"

#include "App/Core/RefreshActionKey.h"
#include "App/Core/SectionBus.h"
#include "AuthKit/AuthKit.h"

#include "App/Core/MakerWebsite.h"
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

QString KestrovaMacCommands::websiteHost() {
    return makerWebsite();
}

QUrl KestrovaMacCommands::defaultSupportURL() {
    // The path is joined to the host as text before the result is parsed as a URL.
    return QUrl(websiteHost() + QStringLiteral("/contact"));
}

// Parented to the window, so this object is destroyed with it; the sign-out call and URL opener
// start as the real ones and can be swapped through the setters.
KestrovaMacCommands::KestrovaMacCommands(QMainWindow* window, QUrl supportURL)
    : QObject(window), m_window(window), m_supportURL(std::move(supportURL)),
      m_signOutCall(&AuthKit::signOut), m_openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    QMenuBar* bar = window->menuBar();

    QMenu* file = bar->addMenu(tr("&File"));
    m_settings = file->addAction(tr("Settings…"));
    m_settings->setObjectName(QStringLiteral("settingsCommand"));
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setAutoRepeat(false); // a held key acts once, as every command here
    m_settings->setMenuRole(QAction::PreferencesRole);
    connect(m_settings, &QAction::triggered, this, [] { SectionBus::postOpenSettings(); });

    m_signOut = file->addAction(tr("Sign Out"));
    m_signOut->setObjectName(QStringLiteral("signOutCommand"));
    m_signOut->setMenuRole(QAction::NoRole);
    // The coroutine takes the sign-out call by value, so its frame keeps its own copy even if
    // setSignOut replaces the member while the call is still running.
    connect(m_signOut, &QAction::triggered, this, [this] {
        // Returns at once; the root view notices the ended session and shows the sign-in screen.
        [](SignOut call) -> QCoro::Task<> {
            try {
                co_await call();
            } catch (...) {
                // The wrapper logs and recovers by itself.
            }
        }(m_signOutCall);
    });

    file->addSeparator();
    m_quit = file->addAction(tr("&Quit"));
    m_quit->setObjectName(QStringLiteral("quitCommand"));
    m_quit->setShortcut(QKeySequence::Quit);
    m_quit->setMenuRole(QAction::QuitRole);
    connect(m_quit, &QAction::triggered, this, [this] {
        // m_window is a QPointer and may already be null, which is why it is checked before
        // closing.
        if (m_window)
            m_window->close();
        QApplication::closeAllWindows();
    });

    QMenu* view = bar->addMenu(tr("&View"));
    m_refresh = view->addAction(tr("Refresh"));
    m_refresh->setObjectName(QStringLiteral("refreshCommand"));
    m_refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_refresh->setAutoRepeat(false);
    // Starts disabled; the updateRefresh call at the end of the constructor sets the real state.
    m_refresh->setEnabled(false);
    connect(m_refresh, &QAction::triggered, this, &KestrovaMacCommands::refresh);
    // The refresh state is re-read each time the View menu opens and each time RefreshActionKey
    // reports a change.
    connect(view, &QMenu::aboutToShow, this, &KestrovaMacCommands::updateRefresh);
    connect(&RefreshActionKey::instance(), &RefreshActionKey::changed, this,
            &KestrovaMacCommands::updateRefresh);

    m_goMenu = bar->addMenu(tr("&Go"));
    m_goMenu->setObjectName(QStringLiteral("goMenu"));
    // The loop bound matches the seven titles in kGoTitles; for example, number 3 gets the title
    // "Cards" (index 2), the shortcut Ctrl+3 (Key_0 + 3) and posts section 3.
    for (int number = 1; number <= 7; ++number) {
        // Titled verbatim (not translated), like the section names they jump to.
        static constexpr const char* kGoTitles[] = {"Study",   "For You", "Cards",        "Quiz",
                                                    "Library", "Rewards", "Notifications"};
        QAction* item = m_goMenu->addAction(QString::fromLatin1(kGoTitles[number - 1]));
        item->setObjectName(QStringLiteral("goCommand%1").arg(number));
        item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + number)));
        item->setAutoRepeat(false);
        item->setData(number);
        connect(item, &QAction::triggered, this, [number] { SectionBus::postSelectSection(number); });
        m_go.append(item);
    }

    QMenu* help = bar->addMenu(tr("&Help"));
    m_help = help->addAction(tr("Kestrovanthel Help"));
    m_help->setObjectName(QStringLiteral("helpCommand"));
    connect(m_help, &QAction::triggered, this, [this] {
        // The opener may have been replaced with an empty function, so it is checked before the
        // call.
        if (m_openUrl)
            m_openUrl(m_supportURL);
    });

    updateRefresh();
    // The filter is what lets later property changes on the window reach eventFilter and
    // updateEnabled.
    if (m_window)
        m_window->installEventFilter(this);
    updateEnabled();
}

bool KestrovaMacCommands::eventFilter(QObject* watched, QEvent* event) {
    // Only changes to the two known property names trigger an update; the base call returns false,
    // so no event is swallowed.
    if (watched == m_window && event->type() == QEvent::DynamicPropertyChange) {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName();
        if (name == kSectionsCoveredProperty || name == kStudentSignedInProperty)
            updateEnabled();
    }
    return QObject::eventFilter(watched, event);
}

void KestrovaMacCommands::updateEnabled() {
    // A missing window or an unset property reads as false, so everything gated here stays
    // disabled.
    const bool signedIn = m_window && m_window->property(kStudentSignedInProperty).toBool();
    const bool covered = m_window && m_window->property(kSectionsCoveredProperty).toBool();
    m_settings->setEnabled(signedIn);
    m_signOut->setEnabled(signedIn);
    // A signed-in student behind a full-window cover keeps Settings and Sign Out but loses the Go
    // items; Quit, Help and Refresh are never touched here.
    for (QAction* item : std::as_const(m_go))
        item->setEnabled(signedIn && !covered);
}

void KestrovaMacCommands::updateRefresh() {
    if (m_refresh)
        m_refresh->setEnabled(RefreshActionKey::hasValue(m_window));
}

void KestrovaMacCommands::refresh() {
    // Read again at the moment of choosing: the screen may have gone in the meantime.
    if (const RefreshActionKey::Action action = RefreshActionKey::value(m_window))
        action();
    // Runs after the action because the action may have removed the screen that offered it.
    updateRefresh();
}
