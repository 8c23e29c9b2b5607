#include "App/Shell/RootShell.h"

#include "App/Core/SectionBus.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardsView.h"
#include "App/Library/DocumentsView.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Planning/ForYouFeedView.h"
#include "App/Profile/SettingsView.h"
#include "App/Quiz/QuizView.h"
#include "App/Rewards/NotificationsView.h"
#include "App/Rewards/RewardsView.h"
#include "App/Shell/MacWindowSizeRestrictor.h"
#include "App/Shell/RootDeepLinkHandler.h"
#include "App/Shell/RootSidebar.h"
#include "App/Shell/SectionPlaceholderView.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/Scrim.h"
#include "Platform/NotificationCenter.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
// The sidebar and the section meet without a drawn line; the 1-pixel handle only takes the drag.
// (A style sheet would do the same, but one on the shell would resolve the fonts of every screen
// below it, so a font set on a widget after its children exist would no longer reach them.)
class SeamHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override {}
};

class SeamSplitter : public QSplitter {
public:
    explicit SeamSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {}

protected:
    QSplitterHandle* createHandle() override { return new SeamHandle(orientation(), this); }
};

RootShell::ScreenFactory& testFactory() {
    static RootShell::ScreenFactory factory;
    return factory;
}
} // namespace

RootShell::RootShell(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : RootShell(std::move(scope), false, parent) {}

RootShell::RootShell(std::shared_ptr<SessionScope> scope, bool pendingLibraryDeepLink, QWidget* parent,
                     PendingDeepLinkSource pendingDeepLink)
    : QWidget(parent), m_scope(std::move(scope)), m_pendingLibraryDeepLink(pendingLibraryDeepLink) {
    setObjectName(QStringLiteral("rootShell"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_split = new SeamSplitter(this);
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);

    m_sidebar = new RootSidebar(m_split);
    m_sidebar->setMinimumWidth(190);
    m_sidebar->setMaximumWidth(340);
    m_detail = new QWidget(m_split);
    m_detail->setObjectName(QStringLiteral("rootDetail"));
    DesignKit::Scrim::markSection(m_detail); // sheets centre over the section, not the whole window
    auto* detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    m_split->addWidget(m_sidebar);
    m_split->addWidget(m_detail);
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({230, int(minimumContentSize.width()) - 230});
    row->addWidget(m_split);

    new MacWindowSizeRestrictor(this, minimumContentSize);

    connect(m_sidebar, &RootSidebar::tabSelected, this, &RootShell::setSelectedTab);

    // A disabled shell (under the onboarding cover) ignores section commands.
    auto& bus = kv::NotificationCenter::instance();
    bus.observe(QString::fromLatin1(SectionBus::openSettings), this, [this](const QVariantMap&) {
        if (isEnabled())
            setSelectedTab(RootTab::settings);
    });
    bus.observe(QString::fromLatin1(SectionBus::openRewards), this, [this](const QVariantMap&) {
        if (isEnabled())
            setSelectedTab(RootTab::rewards);
    });
    bus.observe(QString::fromLatin1(SectionBus::openNotifications), this, [this](const QVariantMap&) {
        if (isEnabled())
            setSelectedTab(RootTab::notifications);
    });
    bus.observe(QString::fromLatin1(SectionBus::selectSection), this, [this](const QVariantMap& info) {
        if (!isEnabled())
            return;
        const std::optional<qint64> number = SectionBus::integerObject(info);
        if (!number)
            return;
        if (const auto tab = RootTabs::forSectionNumber(*number)) {
            setSelectedTab(*tab);
            // Go → a section from the keyboard: the next key acts in that section, on its first
            // control, or on the first one it shows once it has loaded.
            DesignKit::focusFirstControlWhenReady(m_stack);
        }
    });

    m_deepLinks =
        new RootDeepLinkHandler(this,
                                RootDeepLinkHandler::Bindings{[this](RootTab tab) { setSelectedTab(tab); },
                                                              [this](bool value) {
                                                                  setPendingLibraryDeepLink(value);
                                                                  if (!value)
                                                                      Q_EMIT pendingLibraryDeepLinkConsumed();
                                                              }},
                                std::move(pendingDeepLink));

    showScreen();
}

RootShell::~RootShell() {
    // The children go after this body: nothing they emit on the way out may reach the shell.
    m_sidebar->disconnect(this);
}

void RootShell::setSelectedTab(RootTab tab) {
    if (tab == m_selected)
        return;
    m_selected = tab;
    m_sidebar->setSelectedTab(tab);
    showScreen();
    Q_EMIT selectedTabChanged(tab);
}

void RootShell::setPendingLibraryDeepLink(bool value) {
    if (value == m_pendingLibraryDeepLink)
        return;
    m_pendingLibraryDeepLink = value;
    Q_EMIT pendingLibraryDeepLinkChanged(value);
    m_deepLinks->pendingLibraryDeepLinkChanged(value);
}

void RootShell::showScreen() {
    if (QWidget* old = m_stack.data()) {
        // The old screen (or a page above it) may be the one whose button asked for this change:
        // hide its stack now, delete it once its event handler has returned.
        m_detail->layout()->removeWidget(old);
        // A focus inside it (a button that opened another section) stays in the section's area
        // for the new screen, instead of Qt passing it along the chain to the sidebar.
        DesignKit::handOverFocus(old, m_detail);
        old->hide();
        old->deleteLater();
    }
    QWidget* screen = testFactory() ? testFactory()(m_selected) : makeScreen(m_selected, m_scope);
    if (!screen)
        screen = new SectionPlaceholderView(m_selected, &m_scope->badge());
    if (screen->windowTitle().isEmpty())
        screen->setWindowTitle(RootTabs::title(m_selected));
    m_screen = screen;
    auto* stack = new DesignKit::NavigationStack(screen, m_detail);
    stack->setObjectName(QStringLiteral("sectionStack"));
    m_stack = stack;
    m_detail->layout()->addWidget(stack);
    stack->show();
}

QWidget* RootShell::makeScreen(RootTab tab, const std::shared_ptr<SessionScope>& scope) {
    // Each section's own screen replaces its placeholder here as it is built.
    switch (tab) {
    case RootTab::quiz:
        return new QuizView(scope);
    case RootTab::flashcards:
        return new FlashcardsView(scope);
    case RootTab::library:
        return new DocumentsView(scope);
    case RootTab::notifications:
        return new NotificationsView(scope);
    case RootTab::study:
        return new DailyStudyView(scope);
    case RootTab::forYou:
        return new ForYouFeedView(scope);
    case RootTab::rewards:
        return new RewardsView(scope);
    case RootTab::settings:
        return new SettingsView(scope);
    }
    return new SectionPlaceholderView(tab, &scope->badge());
}

void RootShell::setScreenFactoryForTesting(ScreenFactory factory) {
    testFactory() = std::move(factory);
}
