// The menu bar over a real shell in a main window: keyboard shortcuts select sections, Ctrl+,
// opens Settings, Ctrl+R follows the screen in front's refresh action, Sign Out and the help link.
#include "App/Core/RefreshActionKey.h"
#include "App/Core/SectionBus.h"
#include "App/Core/SessionScope.h"
#include "App/Shell/KestrovaMacCommands.h"
#include "App/Shell/RootShell.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A screen that offers "Refresh" while shown, as the library and the For You feed do.
class RefreshingScreen : public QWidget {
public:
    // Publishes a refresh action on itself that increments the counter; the counter is a test
    // member that outlives every screen.
    explicit RefreshingScreen(int* reloads) {
        RefreshActionKey::publish(this, [reloads] { ++*reloads; });
    }
};

// Menu item texts in order, with separators as an em dash, so a whole menu's layout compares as
// one list.
QStringList titles(const QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions())
        out << (a->isSeparator() ? QStringLiteral("—") : a->text());
    return out;
}

} // namespace

class TestMenuCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<kv::RecordingNotificationScheduler> scheduler;
    // Registered as the shared notification manager in init() and unregistered in cleanup() before
    // it is destroyed.
    std::unique_ptr<PushKit::NotificationManager> manager;
    std::unique_ptr<QMainWindow> window;
    // Owned by the window, so this pointer and `commands` are invalid once the window is reset.
    RootShell* shell = nullptr;
    KestrovaMacCommands* commands = nullptr;
    int reloads = 0;

    // Keyboard shortcuts are delivered only to the active window, so init() waits until it is
    // active.
    void activate() {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Sends Ctrl plus the given key to the window.
    void key(int keyCode) { QTest::keyClick(window.get(), Qt::Key(keyCode), Qt::ControlModifier); }

private slots:
    // Library and For You get screens that publish Refresh and every other tab gets a plain
    // widget. The signed-in property is set before the commands are made.
    void init() {
        scheduler = std::make_unique<kv::RecordingNotificationScheduler>();
        manager = std::make_unique<PushKit::NotificationManager>(scheduler.get());
        PushKit::NotificationManager::setSharedForTesting(manager.get());
        reloads = 0;
        RootShell::setScreenFactoryForTesting([this](RootTab tab) -> QWidget* {
            if (tab == RootTab::library || tab == RootTab::forYou)
                return new RefreshingScreen(&reloads);
            return new QWidget;
        });
        window = std::make_unique<QMainWindow>();
        shell = new RootShell(SessionScope::make(), window.get());
        window->setCentralWidget(shell);
        // The shell is shown, so a student is signed in (the root view says so in the app).
        window->setProperty(KestrovaMacCommands::kStudentSignedInProperty, true);
        commands = new KestrovaMacCommands(window.get());
        window->show();
        activate();
    }
    // Destroying the window first removes the shell and commands before the factory and the
    // notification manager they may use are cleared.
    void cleanup() {
        window.reset();
        RootShell::setScreenFactoryForTesting({});
        PushKit::NotificationManager::setSharedForTesting(nullptr);
        manager.reset();
        scheduler.reset();
    }

    void menusAndTexts() {
        QStringList menus;
        for (QAction* a : window->menuBar()->actions())
            menus << a->text();
        QCOMPARE(menus, QStringList({"&File", "&View", "&Go", "&Help"}));
        const auto menu = [&](int i) { return window->menuBar()->actions().at(i)->menu(); };
        // No "new" commands: the File menu holds only settings, sign-out and quit.
        QCOMPARE(titles(menu(0)), QStringList({"Settings…", "Sign Out", "—", "&Quit"}));
        QCOMPARE(titles(menu(1)), QStringList({"Refresh"}));
        QCOMPARE(titles(menu(2)),
                 QStringList({"Study", "For You", "Cards", "Quiz", "Library", "Rewards", "Notifications"}));
        QCOMPARE(titles(menu(3)), QStringList({"Kestrovanthel Help"}));
        QCOMPARE(commands->settingsAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
        QCOMPARE(commands->refreshAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(commands->signOutAction()->shortcut(), QKeySequence());
        // Go item n has Ctrl+n: n = 1 gives Ctrl+1 through n = 7 giving Ctrl+7.
        for (int n = 1; n <= 7; ++n)
            QCOMPARE(commands->goActions().at(n - 1)->shortcut(),
                     QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
    }

    void shortcutsSelectSections_data() {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<RootTab>("selects");
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << RootTab::study;
        QTest::newRow("Ctrl+2") << int(Qt::Key_2) << RootTab::forYou;
        QTest::newRow("Ctrl+3") << int(Qt::Key_3) << RootTab::flashcards;
        QTest::newRow("Ctrl+4") << int(Qt::Key_4) << RootTab::quiz;
        QTest::newRow("Ctrl+5") << int(Qt::Key_5) << RootTab::library;
        QTest::newRow("Ctrl+6") << int(Qt::Key_6) << RootTab::rewards;
        QTest::newRow("Ctrl+7") << int(Qt::Key_7) << RootTab::notifications;
        QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << RootTab::settings;
        // Each row starts on Quiz; Ctrl+8 is unbound, so the selection stays on Quiz.
        QTest::newRow("Ctrl+8 is nothing") << int(Qt::Key_8) << RootTab::quiz;
    }
    void shortcutsSelectSections() {
        QFETCH(int, keyCode);
        QFETCH(RootTab, selects);
        shell->setSelectedTab(RootTab::quiz);
        QList<QVariantMap> posted;
        // Only notifications whose names start with "kestrova" are recorded; the connection is
        // dropped right after the key so nothing writes to the local list later.
        auto c = connect(&kv::NotificationCenter::instance(), &kv::NotificationCenter::posted, this,
                         [&](const QString& name, const QVariantMap& info) {
                             if (name.startsWith("kestrova"))
                                 posted << QVariantMap{{"name", name}, {"info", info}};
                         });
        key(keyCode);
        disconnect(c);
        QCOMPARE(shell->selectedTab(), selects);
        if (keyCode >= Qt::Key_1 && keyCode <= Qt::Key_7) {
            // The Go items post the row number as an integer object.
            QCOMPARE(posted.size(), 1);
            QCOMPARE(posted[0]["name"].toString(), QStringLiteral("kestrovaSelectSection"));
            const QVariant number = posted[0]["info"].toMap().value(SectionBus::kObjectKey);
            QCOMPARE(number.metaType(), QMetaType::fromType<int>());
            // The posted number is the row: Ctrl+3 gives Key_3 - Key_0 = 3.
            QCOMPARE(number.toInt(), keyCode - Qt::Key_0);
        } else if (keyCode == Qt::Key_Comma) {
            QCOMPARE(posted.size(), 1);
            QCOMPARE(posted[0]["name"].toString(), QStringLiteral("kestrovaOpenSettings"));
            QVERIFY(posted[0]["info"].toMap().isEmpty());
        }
    }

    // Refresh is enabled only while the current screen has published an action, and Ctrl+R or
    // trigger() calls that action.
    void refreshFollowsTheScreenInFront() {
        QVERIFY(!commands->refreshAction()->isEnabled()); // Study offers none
        key(Qt::Key_R);
        QCOMPARE(reloads, 0);

        key(Qt::Key_5); // Library
        QVERIFY(commands->refreshAction()->isEnabled());
        key(Qt::Key_R);
        QCOMPARE(reloads, 1);
        commands->refreshAction()->trigger();
        QCOMPARE(reloads, 2);

        key(Qt::Key_Comma); // Settings: the library went away with its action
        QVERIFY(!commands->refreshAction()->isEnabled());
        key(Qt::Key_R);
        QCOMPARE(reloads, 2);

        key(Qt::Key_2); // For You offers one too
        QVERIFY(commands->refreshAction()->isEnabled());
        // A choice that races with the screen going away does nothing.
        QWidget* feed = shell->currentScreen();
        // Removing the feed's action disables Refresh; a trigger forced through anyway calls
        // nothing and disables the action again.
        RefreshActionKey::remove(feed);
        QVERIFY(!commands->refreshAction()->isEnabled());
        commands->refreshAction()->setEnabled(true);
        commands->refreshAction()->trigger();
        QCOMPARE(reloads, 2);
        QVERIFY(!commands->refreshAction()->isEnabled());
    }

    // Only a published widget that is shown within this window's current screen enables Refresh;
    // showing the hidden child enables it and deleting that child disables it.
    void refreshOnlyCountsScreensShownInThisWindow() {
        // A published screen that is hidden, or in another window, does not enable Refresh.
        auto* hidden = new QWidget(shell->currentScreen());
        hidden->hide();
        RefreshActionKey::publish(hidden, [this] { ++reloads; });
        QVERIFY(!commands->refreshAction()->isEnabled());
        QWidget other;
        RefreshActionKey::publish(&other, [this] { ++reloads; });
        other.show();
        QVERIFY(!commands->refreshAction()->isEnabled());
        hidden->show();
        QVERIFY(commands->refreshAction()->isEnabled());
        delete hidden;
        QVERIFY(!commands->refreshAction()->isEnabled());
    }

    void signOutAndHelp() {
        int signOuts = 0;
        // The sign-out coroutine is replaced by a counter, so triggering Sign Out runs it once.
        commands->setSignOut([&signOuts]() -> QCoro::Task<> {
            ++signOuts;
            co_return;
        });
        QList<QUrl> opened;
        // The help link goes to the injected opener instead of a browser.
        commands->setUrlOpener([&opened](const QUrl& u) { opened << u; });

        commands->signOutAction()->trigger();
        QCOMPARE(signOuts, 1);
        commands->helpAction()->trigger();
        QCOMPARE(opened, QList<QUrl>({QUrl("https://kestrovanthel.app/contact")}));
        QCOMPARE(commands->supportURL().path(), QStringLiteral("/contact"));
    }

    void commandsWithoutAShellChangeNothing() {
        // While the sign-in screen is shown nobody listens: the posts are harmless.
        window->setCentralWidget(new QWidget);
        // Processes deferred deletions so the replaced central widget is destroyed before the keys
        // are sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int k = Qt::Key_1; k <= Qt::Key_7; ++k)
            key(k);
        key(Qt::Key_Comma);
        QVERIFY(!commands->refreshAction()->isEnabled());
    }
};

// Generates main() for the test object; the moc include supplies its Q_OBJECT code.
QTEST_MAIN(TestMenuCommands)
#include "tst_menucommands.moc"
