// The signed-in shell offscreen: the section bus, a fresh screen per selection, the sidebar's
// groups and its never-empty selection, the owner's library flag, deep links from opened
// notifications (through the real NotificationManager over a recording scheduler), the window
// minimum, and a picture of the whole shell.
#include "App/Core/BackendClient.h"
#include "App/Core/NotificationRouting.h"
#include "App/Core/SectionBus.h"
#include "App/Core/SessionScope.h"
#include "App/Flashcards/FlashcardsView.h"
#include "App/Planning/DailyStudyView.h"
#include "App/Planning/ForYouFeedView.h"
#include "App/Quiz/QuizView.h"
#include "App/Rewards/RewardsView.h"
#include "App/Shell/KestrovaMacCommands.h"
#include "App/Shell/RootDeepLinkHandler.h"
#include "App/Shell/RootShell.h"
#include "App/Shell/RootSidebar.h"
#include "App/Shell/SectionPlaceholderView.h"
#include "App/Text/LyricsText.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/RichTextLabel.h"
#include "DesignKit/Tokens.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "PushKit/PushKit.h"
#include "support/FakeBackend.h"
#include "support/PaintedPixels.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QTextEdit>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(std::optional<RootTab>)

namespace {

// A screen that counts how many were made, so tests can tell a new screen from a kept one.
class CountedScreen : public QWidget {
public:
    explicit CountedScreen(RootTab tab) : tab(tab) { ++made; }
    RootTab tab;
    QString state; // stands in for a search text or filter the user typed
    static inline int made = 0;
};

void post(const QString& name, const QVariantMap& info = {}) {
    kv::NotificationCenter::instance().post(name, info);
}

QVariantMap object(const QVariant& v) {
    return {{QString::fromLatin1(SectionBus::kObjectKey), v}};
}

kv::NotificationRequest reminder(std::optional<QString> deepLink) {
    kv::NotificationRequest r;
    r.identifier = QStringLiteral("study-reminder-09-00");
    r.content.title = QStringLiteral("Time to study");
    if (deepLink)
        r.content.userInfo.insert(QStringLiteral("deepLink"), *deepLink);
    return r;
}

} // namespace

class TestRootShell : public QObject {
    Q_OBJECT

    std::unique_ptr<kv::RecordingNotificationScheduler> scheduler;
    std::unique_ptr<PushKit::NotificationManager> manager;

    // The shell on screen in a main window, as the app hosts it.
    struct Hosted {
        std::unique_ptr<QMainWindow> window;
        RootShell* shell = nullptr;
    };
    Hosted host(bool pendingLibrary = false) {
        Hosted h;
        h.window = std::make_unique<QMainWindow>();
        h.shell = new RootShell(SessionScope::make(), pendingLibrary, h.window.get());
        h.window->setCentralWidget(h.shell);
        h.window->show();
        return h;
    }

    // Every screen's client talks to `backend` with a fixed token, and Rewards knows the student, until
    // the returned guard goes.
    static auto clientsTalkTo(const kvtest::FakeBackend& backend) {
        const QUrl base = backend.baseUrl();
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        RewardsView::setUserIdSourceForTesting([] { return std::optional<QString>(QStringLiteral("u1")); });
        return qScopeGuard([] {
            setClientFactoryForTesting({});
            RewardsView::setUserIdSourceForTesting({});
        });
    }

private slots:
    void initTestCase() {
        qRegisterMetaType<RootTab>();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        DesignKit::installDesktopHabits();
        QApplication::setPalette(DesignKit::appPalette(false));
    }
    void init() {
        scheduler = std::make_unique<kv::RecordingNotificationScheduler>();
        manager = std::make_unique<PushKit::NotificationManager>(scheduler.get());
        manager->installAsDelegate();
        PushKit::NotificationManager::setSharedForTesting(manager.get());
        RootShell::setScreenFactoryForTesting([](RootTab tab) { return new CountedScreen(tab); });
        CountedScreen::made = 0;
    }
    void cleanup() {
        RootShell::setScreenFactoryForTesting({});
        PushKit::NotificationManager::setSharedForTesting(nullptr);
        scheduler->setDelegate(nullptr);
        manager.reset();
        scheduler.reset();
    }

    void tabTable() {
        QStringList titles;
        for (RootTab t : RootTabs::all)
            titles << RootTabs::title(t);
        QCOMPARE(titles, QStringList({"Study", "For You", "Cards", "Quiz", "Library", "Rewards",
                                      "Notifications", "Settings"}));
        QCOMPARE(RootTabs::systemImage(RootTab::flashcards), QStringLiteral("rectangle.on.rectangle"));
        QCOMPARE(RootTabs::systemImage(RootTab::rewards), QStringLiteral("gift.fill"));
        QCOMPARE(RootTabs::sectionNumber(RootTab::settings), std::nullopt);
        QCOMPARE(RootTabs::sectionNumber(RootTab::notifications), std::optional<int>(7));
    }

    void selectSection_data() {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<std::optional<RootTab>>("selects"); // nothing: the selection stays

        QTest::newRow("1 Study") << object(1) << std::optional(RootTab::study);
        QTest::newRow("2 For You") << object(2) << std::optional(RootTab::forYou);
        QTest::newRow("3 Cards") << object(3) << std::optional(RootTab::flashcards);
        QTest::newRow("4 Quiz") << object(4) << std::optional(RootTab::quiz);
        QTest::newRow("5 Library") << object(5) << std::optional(RootTab::library);
        QTest::newRow("6 Rewards") << object(6) << std::optional(RootTab::rewards);
        QTest::newRow("7 Notifications") << object(7) << std::optional(RootTab::notifications);
        QTest::newRow("64-bit 4") << object(qlonglong(4)) << std::optional(RootTab::quiz);
        QTest::newRow("whole double 3.0") << object(3.0) << std::optional(RootTab::flashcards);
        QTest::newRow("0") << object(0) << std::optional<RootTab>();
        QTest::newRow("8") << object(8) << std::optional<RootTab>();
        QTest::newRow("-1") << object(-1) << std::optional<RootTab>();
        QTest::newRow("huge") << object(qlonglong(1) << 40) << std::optional<RootTab>();
        QTest::newRow("3.5") << object(3.5) << std::optional<RootTab>();
        QTest::newRow("text \"3\"") << object(QStringLiteral("3")) << std::optional<RootTab>();
        QTest::newRow("bool") << object(true) << std::optional<RootTab>();
        QTest::newRow("no object") << QVariantMap() << std::optional<RootTab>();
        QTest::newRow("other key") << QVariantMap{{"number", 3}} << std::optional<RootTab>();
    }
    void selectSection() {
        QFETCH(QVariantMap, info);
        QFETCH(std::optional<RootTab>, selects);
        RootShell shell(SessionScope::make());
        SectionBus::postOpenSettings(); // start away from every numbered section
        QCOMPARE(shell.selectedTab(), RootTab::settings);
        QWidget* before = shell.currentScreen();

        post(QString::fromLatin1(SectionBus::selectSection), info);

        QCOMPARE(shell.selectedTab(), selects.value_or(RootTab::settings));
        QCOMPARE(shell.sidebar()->selectedTab(), shell.selectedTab());
        QCOMPARE(static_cast<CountedScreen*>(shell.currentScreen())->tab, shell.selectedTab());
        if (!selects)
            QCOMPARE(shell.currentScreen(), before);
    }

    void fixedNotificationsAndPostHelpers() {
        RootShell shell(SessionScope::make());
        QCOMPARE(shell.selectedTab(), RootTab::study);
        SectionBus::postOpenRewards();
        QCOMPARE(shell.selectedTab(), RootTab::rewards);
        SectionBus::postOpenNotifications();
        QCOMPARE(shell.selectedTab(), RootTab::notifications);
        SectionBus::postOpenSettings();
        QCOMPARE(shell.selectedTab(), RootTab::settings);
        SectionBus::postSelectSection(2);
        QCOMPARE(shell.selectedTab(), RootTab::forYou);
        // Whatever the fixed notifications carry, they select their section.
        post(QString::fromLatin1(SectionBus::openRewards), object(7));
        QCOMPARE(shell.selectedTab(), RootTab::rewards);
    }

    void freshScreenForEverySelection() {
        RootShell shell(SessionScope::make());
        QSignalSpy changed(&shell, &RootShell::selectedTabChanged);
        QCOMPARE(CountedScreen::made, 1);

        SectionBus::postSelectSection(5);
        QPointer<CountedScreen> library = static_cast<CountedScreen*>(shell.currentScreen());
        library->state = QStringLiteral("typed search");
        SectionBus::postSelectSection(4);
        QCOMPARE(static_cast<CountedScreen*>(shell.currentScreen())->tab, RootTab::quiz);
        QVERIFY(!library->isVisibleTo(&shell)); // gone from view at once (with its stack) …
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(library.isNull()); // … and deleted with all its state

        SectionBus::postSelectSection(5);
        auto* again = static_cast<CountedScreen*>(shell.currentScreen());
        QCOMPARE(again->tab, RootTab::library);
        QVERIFY(again->state.isEmpty());
        QCOMPARE(CountedScreen::made, 4);
        QCOMPARE(changed.count(), 3);

        // Selecting the section already shown keeps its screen as it is.
        SectionBus::postOpenRewards();
        QWidget* rewards = shell.currentScreen();
        SectionBus::postOpenRewards();
        SectionBus::postSelectSection(6);
        shell.setSelectedTab(RootTab::rewards);
        QCOMPARE(shell.currentScreen(), rewards);
        QCOMPARE(CountedScreen::made, 5);
        QCOMPARE(changed.count(), 4);
    }

    void screenMayAskForAnotherSectionFromItsOwnHandler() {
        // A library button posting "kestrovaOpenRewards" replaces the library while its click
        // handler still runs: the old screen must survive until the handler returns.
        RootShell::setScreenFactoryForTesting([](RootTab tab) -> QWidget* {
            auto* screen = new QWidget;
            if (tab == RootTab::library) {
                auto* button = new QPushButton(QStringLiteral("Rewards"), screen);
                button->setObjectName(QStringLiteral("rewardsButton"));
                QObject::connect(button, &QPushButton::clicked, screen, [screen] {
                    SectionBus::postOpenRewards();
                    screen->setProperty("afterPost", true); // touches the screen after the switch
                });
            }
            return screen;
        });
        Hosted h = host();
        h.shell->setSelectedTab(RootTab::library);
        QPointer<QWidget> library = h.shell->currentScreen();
        QTest::mouseClick(library->findChild<QPushButton*>("rewardsButton"), Qt::LeftButton);
        QCOMPARE(h.shell->selectedTab(), RootTab::rewards);
        QTRY_VERIFY_WITH_TIMEOUT(library.isNull(), 20000);
    }

    void sidebarGroupsAndClicks() {
        Hosted h = host();
        QListWidget* list = h.shell->sidebar()->list();
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        // Two groups: the first five, a divider, the last three.
        QCOMPARE(rows, QStringList({"Study", "For You", "Cards", "Quiz", "Library", "", "Rewards",
                                    "Notifications", "Settings"}));
        QCOMPARE(list->accessibleName(), QStringLiteral("Kestrovanthel"));

        const auto clickRow = [&](RootTab tab) {
            const QRect r = list->visualItemRect(h.shell->sidebar()->item(tab));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        };
        clickRow(RootTab::flashcards);
        QCOMPARE(h.shell->selectedTab(), RootTab::flashcards);
        clickRow(RootTab::settings);
        QCOMPARE(h.shell->selectedTab(), RootTab::settings);

        // The divider and the empty space below the rows never clear the selection.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(5)).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(40, list->viewport()->height() - 5));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(h.shell->sidebar()->item(RootTab::settings)).center());
        QCOMPARE(h.shell->selectedTab(), RootTab::settings);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("Settings"));

        // A change from elsewhere moves the list's selection along.
        SectionBus::postSelectSection(4);
        QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("Quiz"));
        // Keyboard: arrows walk the list and skip the divider.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(h.shell->selectedTab(), RootTab::library);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(h.shell->selectedTab(), RootTab::rewards);
    }

    void placeholderPagesShowTheSectionTitle() {
        RootShell::setScreenFactoryForTesting({});
        // Section screens that load talk to a closed port here.
        setClientFactoryForTesting(
            [] { return NetworkKit::APIClient(QUrl(QStringLiteral("http://127.0.0.1:9")), {}); });
        const auto restore = qScopeGuard([] { setClientFactoryForTesting({}); });
        RootShell shell(SessionScope::make());
        shell.resize(RootShell::minimumContentSize);
        shell.show();
        for (RootTab tab : RootTabs::all) {
            if (tab == RootTab::notifications || tab == RootTab::settings)
                continue; // have their own screens
            shell.setSelectedTab(tab);
            if (tab == RootTab::rewards) {
                QVERIFY(qobject_cast<RewardsView*>(shell.currentScreen()));
                QCOMPARE(shell.currentStack()->titleLabel()->text(), QStringLiteral("Rewards"));
                continue;
            }
            if (tab == RootTab::flashcards) {
                // Cards has its own screen, titled "Flashcards" in the bar.
                QVERIFY(qobject_cast<FlashcardsView*>(shell.currentScreen()));
                QCOMPARE(shell.currentStack()->titleLabel()->text(), QStringLiteral("Flashcards"));
                continue;
            }
            if (tab == RootTab::quiz) {
                // The Quiz section has its own screen, titled by its first phase.
                QVERIFY(qobject_cast<QuizView*>(shell.currentScreen()));
                QCOMPARE(shell.currentStack()->titleLabel()->text(), QStringLiteral("Practice Test"));
                continue;
            }
            QWidget* page = shell.currentScreen();
            QVERIFY(page);
            // Sections with a screen of their own show it; the others a placeholder.
            if (tab == RootTab::study)
                QVERIFY(qobject_cast<DailyStudyView*>(page));
            if (tab == RootTab::forYou)
                QVERIFY(qobject_cast<ForYouFeedView*>(page));
            QCOMPARE(qobject_cast<SectionPlaceholderView*>(page) != nullptr,
                     tab != RootTab::library && tab != RootTab::study && tab != RootTab::forYou);
            // The placeholder is the root of the section's own stack, titled in its bar.
            DesignKit::NavigationStack* stack = shell.currentStack();
            QVERIFY(stack);
            QCOMPARE(stack->depth(), 1);
            QCOMPARE(stack->root(), page);
            QCOMPARE(stack->titleLabel()->text(),
                     tab == RootTab::study ? QStringLiteral("Daily Study") : RootTabs::title(tab));
            QVERIFY(!stack->backButton()->isVisible());
            // The Study page carries the account menu in its bar, as the daily study screen does.
            QCOMPARE(stack->toolbarSlot()->findChild<QWidget*>("accountToolbarItem") != nullptr,
                     tab == RootTab::study);
        }
    }

    void sectionScreensSitInAStackThatGoesWithThem() {
        // A screen without a title of its own gets the section's; pushed pages go with the
        // section when another one is selected, and the new section starts at its root.
        Hosted h = host();
        h.shell->setSelectedTab(RootTab::library);
        DesignKit::NavigationStack* stack = h.shell->currentStack();
        QCOMPARE(stack->titleLabel()->text(), QStringLiteral("Library"));
        QPointer<QWidget> detail = new QWidget;
        detail->setWindowTitle(QStringLiteral("Cell Biology"));
        stack->push(detail);
        QCOMPARE(stack->titleLabel()->text(), QStringLiteral("Cell Biology"));
        QCOMPARE(DesignKit::NavigationStack::of(detail), stack);

        QPointer<DesignKit::NavigationStack> old = stack;
        h.shell->setSelectedTab(RootTab::quiz);
        QVERIFY(h.shell->currentStack() != old.data());
        QCOMPARE(h.shell->currentStack()->depth(), 1);
        QCOMPARE(h.shell->currentStack()->titleLabel()->text(), QStringLiteral("Quiz"));
        QTRY_VERIFY_WITH_TIMEOUT(old.isNull() && detail.isNull(), 20000);
    }

    void libraryFlagFromTheOwner() {
        RootShell shell(SessionScope::make(), false, nullptr);
        QSignalSpy consumed(&shell, &RootShell::pendingLibraryDeepLinkConsumed);
        QSignalSpy changed(&shell, &RootShell::pendingLibraryDeepLinkChanged);
        shell.setPendingLibraryDeepLink(true);
        QCOMPARE(shell.selectedTab(), RootTab::library);
        QCOMPARE(shell.pendingLibraryDeepLink(), false);
        QCOMPARE(consumed.count(), 1);
        QCOMPARE(changed.count(), 2); // true, then false again

        // A later change to true selects the Library again; turning it off does nothing.
        shell.setSelectedTab(RootTab::quiz);
        shell.setProperty("pendingLibraryDeepLink", true); // the owner binds through the property
        QCOMPARE(shell.selectedTab(), RootTab::library);
        QCOMPARE(consumed.count(), 2);
        shell.setSelectedTab(RootTab::quiz);
        shell.setPendingLibraryDeepLink(false);
        QCOMPARE(shell.selectedTab(), RootTab::quiz);

        // Already true when the shell is made: only changes count.
        Hosted h = host(true);
        QCOMPARE(h.shell->selectedTab(), RootTab::study);
        QCOMPARE(h.shell->pendingLibraryDeepLink(), true);
    }

    void openedNotificationSelectsQuizAndLeavesThePendingLink() {
        Hosted h = host();
        QCOMPARE(h.shell->selectedTab(), RootTab::study);

        scheduler->open(reminder(QStringLiteral("quiz-auto-start")));
        QTRY_COMPARE_WITH_TIMEOUT(h.shell->selectedTab(), RootTab::quiz, 20000);
        QCOMPARE(manager->pendingDeepLink(), std::optional<QString>(QStringLiteral("quiz-auto-start")));

        // Other deep links, or none, leave the section alone.
        h.shell->setSelectedTab(RootTab::library);
        for (const std::optional<QString>& link :
             {std::optional<QString>(QStringLiteral("Quiz")), std::optional<QString>(QStringLiteral("quiz ")),
              std::optional<QString>(QStringLiteral("library")), std::optional<QString>()}) {
            scheduler->open(reminder(link));
            QTRY_COMPARE_WITH_TIMEOUT(manager->pendingDeepLink(), link, 20000);
            QCOMPARE(h.shell->selectedTab(), RootTab::library);
        }
        // A deep link that is not text is ignored too.
        post(QString::fromLatin1(PushKit::didTapStudyReminder),
             {{QString::fromLatin1(PushKit::kObjectKey), 4}});
        QCOMPARE(h.shell->selectedTab(), RootTab::library);
        scheduler->open(reminder(QStringLiteral("quiz")));
        QTRY_COMPARE_WITH_TIMEOUT(h.shell->selectedTab(), RootTab::quiz, 20000);
    }

    void pendingLinkFromBeforeTheShellOpensQuiz_data() {
        QTest::addColumn<std::optional<QString>>("pending");
        QTest::addColumn<RootTab>("opensAt");
        QTest::newRow("quiz-auto-start") << std::optional<QString>("quiz-auto-start") << RootTab::quiz;
        QTest::newRow("quiz") << std::optional<QString>("quiz") << RootTab::quiz;
        QTest::newRow("other") << std::optional<QString>("library") << RootTab::study;
        QTest::newRow("none") << std::optional<QString>() << RootTab::study;
    }
    void pendingLinkFromBeforeTheShellOpensQuiz() {
        QFETCH(std::optional<QString>, pending);
        QFETCH(RootTab, opensAt);
        manager->setPendingDeepLink(pending); // opened at launch or while signed out
        Hosted h = host();
        QCOMPARE(h.shell->selectedTab(), opensAt);
        QCOMPARE(manager->pendingDeepLink(), pending); // left for the quiz section

        // Shown again later (e.g. after sign-out and sign-in): the pending link counts again.
        h.shell->setSelectedTab(RootTab::settings);
        h.shell->hide();
        h.shell->show();
        QCOMPARE(h.shell->selectedTab(), opensAt == RootTab::quiz ? RootTab::quiz : RootTab::settings);
    }

    void inAppNotificationDestinations_data() {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<RootTab>("selects");
        using NotificationRouting::Destination;
        const auto dest = [](const Destination& d) {
            return QVariantMap{
                {QString::fromLatin1(NotificationRouting::kObjectKey), QVariant::fromValue(d)}};
        };
        QTest::newRow("quizSetup") << dest(Destination::quizSetup("course 1", QString("Cells")))
                                   << RootTab::quiz;
        QTest::newRow("library") << dest(Destination::library()) << RootTab::library;
        QTest::newRow("study") << dest(Destination::study()) << RootTab::study;
        QTest::newRow("no object") << QVariantMap() << RootTab::settings;
        QTest::newRow("text object") << QVariantMap{{"object", "library"}} << RootTab::settings;
    }
    void inAppNotificationDestinations() {
        QFETCH(QVariantMap, info);
        QFETCH(RootTab, selects);
        RootShell shell(SessionScope::make());
        shell.setSelectedTab(RootTab::settings);
        post(QString::fromLatin1(NotificationRouting::didSelectNotification), info);
        QCOMPARE(shell.selectedTab(), selects);
    }

    void nothingIsActedOnOnceTheShellIsGone() {
        auto shell = std::make_unique<RootShell>(SessionScope::make());
        shell.reset();
        SectionBus::postSelectSection(3);
        scheduler->open(reminder(QStringLiteral("quiz")));
        QCoreApplication::processEvents();
        NotificationRouting::postDidSelect(NotificationRouting::Destination::library());
        // Nothing to assert beyond "no crash": every observer went with the shell.
    }

    void windowMinimumIs1000By700() {
        Hosted h = host();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QCoreApplication::processEvents(); // the restrictor writes the window's minimum on a later turn
        QVERIFY(h.window->minimumSize().width() >= 1000 && h.window->minimumSize().height() >= 700);
        h.window->resize(600, 400);
        QVERIFY(h.window->width() >= 1000);
        QVERIFY(h.window->height() >= 700);
        QVERIFY(h.shell->width() >= 1000);
        // Removing the shell (sign-out) leaves the window's minimum in place.
        delete h.shell;
        QCoreApplication::processEvents();
        QVERIFY(h.window->minimumSize().width() >= 1000);
    }

    // Every section's screen, as built and shown, scrolls with the kit's slim bars (the window's
    // own style here draws stock bars with arrows, so a page that forgets them shows).
    void everySectionScrollsWithTheKitsBars() {
        RootShell::setScreenFactoryForTesting({});
        Hosted h = host();
        h.window->resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QScrollArea plain; // what the check sees on a scroll area left to the window's style
        QCOMPARE(gallery::stockScrollBars(&plain).size(), 2);
        for (RootTab tab : RootTabs::all) {
            h.shell->setSelectedTab(tab);
            QCoreApplication::processEvents();
            const QStringList stock = gallery::stockScrollBars(h.window.get());
            QVERIFY2(stock.isEmpty(),
                     qPrintable(RootTabs::title(tab) + QStringLiteral(": ") + stock.join(u", ")));
        }
    }

    // Go → Cards (Ctrl+3) or Quiz (Ctrl+4) from the keyboard: the focus lands on the section's
    // first control (a section still loading has none: the focus stays where it is seen), and the
    // next Tab too stops on something the student sees (no bare scroll area).
    void goingToASectionFocusesItsFirstControl_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<RootTab>("tab");
        QTest::addColumn<bool>("hasControls");
        QTest::newRow("Ctrl+3 Cards") << 3 << RootTab::flashcards << true;
        QTest::newRow("Ctrl+4 Quiz, loading") << 4 << RootTab::quiz << false;
    }
    void goingToASectionFocusesItsFirstControl() {
        QFETCH(int, number);
        QFETCH(RootTab, tab);
        QFETCH(bool, hasControls);
        RootShell::setScreenFactoryForTesting({});
        Hosted h = host();
        h.window->resize(1000, 700);
        QApplication::setActiveWindow(h.window.get());
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.shell->setSelectedTab(RootTab::settings);
        QVERIFY(DesignKit::focusFirstControl(h.shell->currentStack(), Qt::TabFocusReason));

        post(QString::fromLatin1(SectionBus::selectSection), object(number));
        QCOMPARE(h.shell->selectedTab(), tab);
        // A section still loading holds the focus itself: keys never go back to the sidebar, where
        // Down would leave the section just chosen.
        const auto showsFocus = [&](QWidget* w) {
            return w && w->isVisible() &&
                   (h.shell->currentStack()->isAncestorOf(w) ||
                    (!hasControls && w == h.shell->currentStack())) &&
                   !qobject_cast<QScrollArea*>(w);
        };
        QVERIFY2(showsFocus(QApplication::focusWidget()),
                 QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                             : "nothing");
        if (!hasControls) {
            QTest::keyClick(h.window->windowHandle(), Qt::Key_Down);
            QCOMPARE(h.shell->selectedTab(), tab);
        }
        QTest::keyClick(h.window->windowHandle(), Qt::Key_Tab);
        QWidget* next = QApplication::focusWidget();
        QVERIFY2(next && next->isVisible() && !qobject_cast<QScrollArea*>(next),
                 next ? next->metaObject()->className() : "nothing");
    }

    // Every section, once it has loaded (from a backend that answers For You and Quiz and fails
    // the rest): the focus handed to it lands on a control the student sees, never on a scroll
    // area or a bare container, and Tab through the section never stops on one either.
    void everySectionsFirstFocusIsAControl_data() {
        QTest::addColumn<RootTab>("tab");
        for (RootTab tab : RootTabs::all)
            QTest::newRow(qPrintable(RootTabs::title(tab))) << tab;
    }
    void everySectionsFirstFocusIsAControl() {
        QFETCH(RootTab, tab);
        kvtest::FakeBackend backend; // anything else is answered 404
        const QByteArray card =
            R"({"card_id":"c1","concept_id":"k1","card_type":"concept","card_source":"personal",)"
            R"("title":"Osmosis","body":"Water moves across a membrane."})";
        backend.on("GET", QStringLiteral("/api/courses/foryou/feed"),
                   kvtest::Reply::json(QByteArray(R"({"user_id":"u1","items":[)") + card + "]}"));
        backend.on("GET", QStringLiteral("/api/bootstrap"),
                   kvtest::Reply::json(QByteArray(
                       R"({"courses":[{"course_id":"bio","course_name":"BIO 101"}],"documents":[]})")));
        auto restore = clientsTalkTo(backend);
        RootShell::setScreenFactoryForTesting({});
        Hosted h = host();
        h.window->resize(1180, 760);
        QApplication::setActiveWindow(h.window.get());
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.shell->setSelectedTab(tab == RootTab::settings ? RootTab::study : RootTab::settings);
        QVERIFY(DesignKit::focusFirstControl(h.shell->currentStack(), Qt::TabFocusReason));

        if (const std::optional<int> number = RootTabs::sectionNumber(tab)) {
            post(QString::fromLatin1(SectionBus::selectSection), object(*number));
        } else {
            h.shell->setSelectedTab(tab);
            DesignKit::focusFirstControlWhenReady(h.shell->currentStack(), Qt::TabFocusReason);
        }
        QCOMPARE(h.shell->selectedTab(), tab);
        QWidget* stack = h.shell->currentStack();
        const auto isControl = [&](QWidget* w) {
            if (!w || !w->isVisible() || !stack->isAncestorOf(w))
                return false;
            if (qobject_cast<QAbstractScrollArea*>(w))
                return qobject_cast<QAbstractItemView*>(w) || qobject_cast<QTextEdit*>(w) ||
                       qobject_cast<QPlainTextEdit*>(w);
            const QMetaObject* type = w->metaObject();
            return type != &QWidget::staticMetaObject && type != &QFrame::staticMetaObject &&
                   type != &QStackedWidget::staticMetaObject;
        };
        const auto name = [](QWidget* w) {
            return w ? QStringLiteral("%1 \"%2\"")
                           .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
                     : QStringLiteral("nothing");
        };
        // The section holds the focus itself while it loads; then its first control takes it.
        const auto loaded = [&] {
            if (auto* feed = qobject_cast<ForYouFeedView*>(h.shell->currentScreen()))
                return !feed->isLoading() && feed->cardView(QStringLiteral("c1"));
            return !backend.requests().isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            loaded() && QApplication::focusWidget() && QApplication::focusWidget() != stack, 20000);
        QWidget* first = QApplication::focusWidget();
        QVERIFY2(isControl(first), qPrintable(name(first)));

        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(h.window->windowHandle(), Qt::Key_Tab);
            QWidget* next = QApplication::focusWidget();
            if (!next || next == first || !stack->isAncestorOf(next))
                break;
            QVERIFY2(isControl(next), qPrintable(QStringLiteral("Tab %1: %2").arg(i + 1).arg(name(next))));
        }
    }

    // The menu bar inside the window comes on top of the content's 1000 × 700: the window never
    // shrinks so far that the bottom of a section (a flashcard's grade buttons) is cut off.
    void theMenuBarComesOnTopOfTheMinimum() {
        Hosted h;
        h.window = std::make_unique<QMainWindow>();
        h.window->menuBar()->addMenu(QStringLiteral("&File")); // as the app's commands do, first
        h.shell = new RootShell(SessionScope::make(), false, h.window.get());
        h.window->setCentralWidget(h.shell);
        h.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QCoreApplication::processEvents();
        h.window->resize(600, 400);
        QCoreApplication::processEvents();
        QVERIFY(h.shell->height() >= 700);
        const int shellBottom = h.shell->mapTo(h.window.get(), QPoint(0, h.shell->height())).y();
        QVERIFY2(shellBottom <= h.window->height(),
                 qPrintable(QStringLiteral("the shell ends at %1 in a window %2 tall")
                                .arg(shellBottom)
                                .arg(h.window->height())));
        QVERIFY(h.window->minimumHeight() >= 700 + h.window->menuBar()->height());
    }

    // A text that names a key names one its screen answers: Ctrl+R only where the menu's Refresh
    // is enabled, F5 where the page has its own refresh; pressing the key there reloads.
    void keysNamedOnAScreenWorkThere_data() {
        QTest::addColumn<RootTab>("tab");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("reloaded"); // the request a reload sends
        const QString feed = QStringLiteral("/api/courses/foryou/feed");
        QTest::newRow("Daily Study, nothing to study")
            << RootTab::study << "Check back later or refresh (F5)." << int(Qt::Key_F5) << feed;
        QTest::newRow("For You, an empty feed")
            << RootTab::forYou
            << "Upload study material or add a course, then refresh (Ctrl+R) to see personalized cards."
            << int(Qt::CTRL | Qt::Key_R) << feed;
        QTest::newRow("Rewards, the service out of reach")
            << RootTab::rewards << "Couldn't reach the rewards service. Refresh (Ctrl+R) to try again."
            << int(Qt::CTRL | Qt::Key_R) << "/api/gamification/credits/u1";
    }
    void keysNamedOnAScreenWorkThere() {
        QFETCH(RootTab, tab);
        QFETCH(QString, text);
        QFETCH(int, key);
        QFETCH(QString, reloaded);
        kvtest::FakeBackend backend; // anything else is answered 404
        backend.on("GET", QStringLiteral("/api/courses/foryou/feed"),
                   kvtest::Reply::json(QByteArray(R"({"items":[]})")));
        auto restore = clientsTalkTo(backend);
        RootShell::setScreenFactoryForTesting({});
        Hosted h = host();
        auto* commands = new KestrovaMacCommands(h.window.get());
        h.window->resize(1180, 760);
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.shell->setSelectedTab(tab);
        auto shownTexts = [&] {
            QStringList texts;
            for (const QLabel* label : h.shell->currentScreen()->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text();
            return texts;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shownTexts().contains(text), qPrintable(shownTexts().join(u'|')), 20000);
        // Whatever the screen shows, Ctrl+R is named only where the menu's Refresh works.
        if (shownTexts().join(u'|').contains(QStringLiteral("Ctrl+R")))
            QVERIFY(commands->refreshAction()->isEnabled());
        const qsizetype before = backend.requestsTo(reloaded).size();
        QVERIFY(before > 0);
        QTest::keyClick(h.window.get(), Qt::Key(key & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        QTRY_VERIFY_WITH_TIMEOUT(backend.requestsTo(reloaded).size() > before, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    // In the light appearance a combo box of a section (the quiz's question type) that the
    // keyboard moved to still shows what is set in it, as clearly as without the focus.
    void aFocusedComboInASectionShowsItsChoice() {
        kvtest::FakeBackend backend;
        backend.on("GET", QStringLiteral("/api/bootstrap"),
                   kvtest::Reply::json(QByteArray(
                       R"({"courses":[{"course_id":"bio","course_name":"BIO 101"}],"documents":[]})")));
        auto restore = clientsTalkTo(backend);
        RootShell::setScreenFactoryForTesting({});
        QApplication::setPalette(DesignKit::appPalette(false));
        Hosted h = host();
        h.window->resize(1180, 760);
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        h.shell->setSelectedTab(RootTab::quiz);
        QComboBox* combo = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((combo = [&]() -> QComboBox* {
                                     for (QComboBox* c : h.shell->currentScreen()->findChildren<QComboBox*>())
                                         if (c->isVisible() &&
                                             c->accessibleName() == QStringLiteral("Question type"))
                                             return c;
                                     return nullptr;
                                 }()) != nullptr,
                                 20000);
        const QColor text = combo->palette().color(QPalette::Text);
        const QColor field = combo->palette().color(QPalette::Base);
        const int unfocused = kvtest::paintedPixelsNear(combo, text, field);
        QVERIFY2(unfocused > 15, qPrintable(QString::number(unfocused)));
        h.window->setAttribute(Qt::WA_KeyboardFocusChange);
        combo->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(combo->hasFocus(), 20000);
        const int focused = kvtest::paintedPixelsNear(combo, text, field);
        QVERIFY2(focused * 5 >= unfocused * 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(focused).arg(unfocused)));
    }

    // A font a screen gives one of its parts reaches the rows that part already holds (song
    // lyrics in the footnote size), as it does outside the shell.
    void aFontSetOnAPartReachesTheRowsItHolds() {
        Hosted h = host();
        h.window->resize(1180, 760);
        QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
        QWidget* screen = h.shell->currentScreen();
        QVERIFY(screen);
        auto* lyrics =
            new LyricsText(QStringLiteral("[Verse 1]\nCells make **energy**\nfrom glucose"), screen);
        const QFont footnote = DesignKit::AppFont::footnote();
        lyrics->setFont(footnote);
        lyrics->resize(400, 200);
        lyrics->show();
        const auto rows = lyrics->findChildren<DesignKit::RichTextLabel*>();
        QVERIFY(!rows.isEmpty());
        QVERIFY(footnote.pointSizeF() != DesignKit::AppFont::body().pointSizeF());
        for (const DesignKit::RichTextLabel* row : rows)
            QCOMPARE(row->font().pointSizeF(), footnote.pointSizeF());
    }

    void gallery() {
        RootShell::setScreenFactoryForTesting({});
        const QString dir = qEnvironmentVariable("KV_TEST_OUTPUT");
        if (dir.isEmpty())
            QSKIP("KV_TEST_OUTPUT not set");
        QDir().mkpath(dir);
        for (bool dark : {false, true}) {
            QApplication::setPalette(DesignKit::appPalette(dark));
            Hosted h = host();
            h.window->resize(1180, 760);
            h.shell->setSelectedTab(RootTab::study);
            QVERIFY(QTest::qWaitForWindowExposed(h.window.get()));
            QTest::qWait(50);
            const QImage shot = h.window->grab().toImage();
            QVERIFY(shot.save(dir + (dark ? "/root-shell-dark.png" : "/root-shell.png")));
            h.shell->setSelectedTab(RootTab::library);
            QTest::qWait(20);
            QVERIFY(h.window->grab().save(
                dir + (dark ? "/root-shell-library-dark.png" : "/root-shell-library.png")));
        }
        QApplication::setPalette(DesignKit::appPalette(false));
    }
};

QTEST_MAIN(TestRootShell)
#include "tst_rootshell.moc"
