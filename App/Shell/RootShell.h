#pragma once
// The signed-in window content: the section sidebar beside the selected section's screen.
//
// Starts at Study. The section changes through the sidebar, the section bus
// ("kestrovaOpenSettings", "kestrovaOpenRewards", "kestrovaOpenNotifications" and
// "kestrovaSelectSection" with a number 1–7) and the deep-link handler. Each change replaces the
// screen with a new one, so every section starts in its initial state; selecting the section
// already shown changes nothing. While the shell is disabled (the onboarding cover lies over it)
// the section bus changes nothing either.
//
// The owner (the root view) can ask for the Library through `pendingLibraryDeepLink`: setting it
// true selects the Library, turns the flag back off and emits pendingLibraryDeepLinkConsumed().
// Only changes count; a shell created with the flag already on does not act on it.
//
// Each section's root screen sits at the bottom of its own NavigationStack (made new with the
// screen); the bar above it shows the screen's window title, which defaults to the section's
// title.
//
// The shell belongs to one signed-in student: it is made with that student's SessionScope and hands
// it to every section screen it makes, so nothing in the sections finds the student later.
//
// The shell needs at least 1000 × 700 and gives its window that minimum.
#include "App/Shell/RootTab.h"
#include "DesignKit/NavigationStack.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class RootSidebar;
class SessionScope;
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

    // `scope`: the signed-in student's.
    explicit RootShell(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    // `pendingLibraryDeepLink` is the owner's flag as it stands when the shell is made.
    // `pendingDeepLink` reads the pending notification deep link (default: the shared manager).
    RootShell(std::shared_ptr<SessionScope> scope, bool pendingLibraryDeepLink, QWidget* parent,
              PendingDeepLinkSource pendingDeepLink = {});
    ~RootShell() override;

    RootTab selectedTab() const { return m_selected; }
    void setSelectedTab(RootTab tab);

    bool pendingLibraryDeepLink() const { return m_pendingLibraryDeepLink; }
    void setPendingLibraryDeepLink(bool value);

    // The root screen of the selected section, and the stack it sits in.
    QWidget* currentScreen() const { return m_screen.data(); }
    DesignKit::NavigationStack* currentStack() const { return m_stack.data(); }
    RootSidebar* sidebar() const { return m_sidebar; }
    const std::shared_ptr<SessionScope>& scope() const { return m_scope; }

    // The screen a section shows in `scope`, made new each time (sections without a screen of
    // their own yet show a placeholder page with their title).
    static QWidget* makeScreen(RootTab tab, const std::shared_ptr<SessionScope>& scope);
    // Tests make their own screens; an empty function restores makeScreen.
    static void setScreenFactoryForTesting(ScreenFactory factory);

Q_SIGNALS:
    void selectedTabChanged(RootTab tab);
    void pendingLibraryDeepLinkChanged(bool value);
    // The Library was shown for the owner's flag, which is now off again.
    void pendingLibraryDeepLinkConsumed();

private:
    void showScreen();

    std::shared_ptr<SessionScope> m_scope;
    RootTab m_selected = RootTab::study;
    bool m_pendingLibraryDeepLink = false;
    RootSidebar* m_sidebar = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_detail = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<DesignKit::NavigationStack> m_stack;
    RootDeepLinkHandler* m_deepLinks = nullptr;
};
