#pragma once
// The signed-in window content: the section sidebar beside the selected section's screen.
//
// Starts at Study. The section changes through the sidebar, the section bus
// ("kestrovaOpenSettings", "kestrovaOpenRewards", "kestrovaOpenNotifications" and
// "kestrovaSelectSection" with a number 1–7) and the deep-link handler. Each change replaces the
// screen with a new one, so every section starts in its initial state; selecting the section
// already shown changes nothing.
//
// The owner (the root view) can ask for the Library through `pendingLibraryDeepLink`: setting it
// true selects the Library, turns the flag back off and emits pendingLibraryDeepLinkConsumed().
// Only changes count; a shell created with the flag already on does not act on it.
//
// Each section's root screen sits at the bottom of its own NavigationStack (made new with the
// screen); the bar above it shows the screen's window title, which defaults to the section's
// title.
//
// The shell needs at least 1000 × 700 and gives its window that minimum.
#include "App/Shell/RootTab.h"
#include "DesignKit/NavigationStack.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class RootSidebar;
class RootDeepLinkHandler;
class QSplitter;

class RootShell : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool pendingLibraryDeepLink READ pendingLibraryDeepLink WRITE setPendingLibraryDeepLink NOTIFY
                   pendingLibraryDeepLinkChanged)

public:
    using ScreenFactory = std::function<QWidget*(RootTab)>;
    using PendingDeepLinkSource = std::function<std::optional<QString>()>;

    static constexpr QSize minimumContentSize{1000, 700};

    explicit RootShell(QWidget* parent = nullptr);
    // `pendingLibraryDeepLink` is the owner's flag as it stands when the shell is made.
    // `pendingDeepLink` reads the pending notification deep link (default: the shared manager).
    RootShell(bool pendingLibraryDeepLink, QWidget* parent, PendingDeepLinkSource pendingDeepLink = {});
    ~RootShell() override;

    RootTab selectedTab() const { return m_selected; }
    void setSelectedTab(RootTab tab);

    bool pendingLibraryDeepLink() const { return m_pendingLibraryDeepLink; }
    void setPendingLibraryDeepLink(bool value);

    // The root screen of the selected section, and the stack it sits in.
    QWidget* currentScreen() const { return m_screen.data(); }
    DesignKit::NavigationStack* currentStack() const { return m_stack.data(); }
    RootSidebar* sidebar() const { return m_sidebar; }

    // The screen a section shows, made new each time (sections without a screen of their own yet
    // show a placeholder page with their title).
    static QWidget* makeScreen(RootTab tab);
    // Tests make their own screens; an empty function restores makeScreen.
    static void setScreenFactoryForTesting(ScreenFactory factory);

Q_SIGNALS:
    void selectedTabChanged(RootTab tab);
    void pendingLibraryDeepLinkChanged(bool value);
    // The Library was shown for the owner's flag, which is now off again.
    void pendingLibraryDeepLinkConsumed();

private:
    void showScreen();

    RootTab m_selected = RootTab::study;
    bool m_pendingLibraryDeepLink = false;
    RootSidebar* m_sidebar = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_detail = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<DesignKit::NavigationStack> m_stack;
    RootDeepLinkHandler* m_deepLinks = nullptr;
};
