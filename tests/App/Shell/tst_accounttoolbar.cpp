// The account menu: who it names (accountIdentity), the picture address, the unread badge and
// menu texts, the section shortcuts on the bus, sign-out, and the badge refresh on appearing.
#include "App/Core/AccountToolbarItem.h"
#include "App/Core/NotificationsBadge.h"
#include "App/Core/SessionScope.h"
#include "App/Shell/RootShell.h"
#include "DesignKit/AvatarView.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "Platform/Async.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "support/FakeBackend.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QtTest>

using kv::auth::User;
using kvtest::Reply;

// These declarations let QTest::addColumn and QFETCH carry these types in data rows.
Q_DECLARE_METATYPE(std::optional<User>)
Q_DECLARE_METATYPE(AccountIdentity)
Q_DECLARE_METATYPE(std::optional<QUrl>)

namespace {

// Builds a User with the fixed id "user_1"; each name part may be missing, and the picture address
// is missing by default.
User user(std::optional<QString> first, std::optional<QString> last, std::optional<QString> email,
          std::optional<QString> image = std::nullopt) {
    User u;
    u.id = QStringLiteral("user_1");
    u.firstName = std::move(first);
    u.lastName = std::move(last);
    u.primaryEmailAddress = std::move(email);
    u.imageUrl = std::move(image);
    return u;
}

// Fields in the order displayName, email, initials, the three compared in accountIdentityTable().
AccountIdentity identity(QString name, std::optional<QString> email, std::optional<QString> initials) {
    return {std::move(name), std::move(email), std::move(initials)};
}

} // namespace

class TestAccountToolbar : public QObject {
    Q_OBJECT

private slots:
    // A fixed style and the light palette give every test, and the gallery images, the same
    // rendering.
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
    }
    // The rows pin down these rules. Names are trimmed, and a blank name counts as missing. The
    // last name is used only next to a first name. Without a first name, the trimmed e-mail
    // becomes the name. With nothing usable, the name is "Signed in", with no e-mail and no
    // initials. Initials are fully upper-cased, one perceived character per name part.
    void accountIdentityTable_data() {
        QTest::addColumn<std::optional<User>>("user");
        QTest::addColumn<AccountIdentity>("expected");
        const std::optional<QString> none;
        const std::optional<QString> mail("ada@example.edu");

        // "Ada" and "Lovelace" join with one space into "Ada Lovelace", with initials "AL".
        QTest::newRow("first and last")
            << std::optional(user("Ada", "Lovelace", mail)) << identity("Ada Lovelace", mail, "AL");
        QTest::newRow("lower-case names")
            << std::optional(user("ada", "lovelace", none)) << identity("ada lovelace", none, "AL");
        // The first name is trimmed to "Ada" and the whitespace-only last name is dropped, which
        // leaves a single initial.
        QTest::newRow("padded first, blank last")
            << std::optional(user("  Ada \n", " \t", none)) << identity("Ada", none, "A");
        QTest::newRow("last name alone is not used")
            << std::optional(user(none, "Lovelace", QString(" ada@example.edu ")))
            << identity("ada@example.edu", mail, "A");
        QTest::newRow("blank first, e-mail")
            << std::optional(user(QString("   "), none, mail)) << identity("ada@example.edu", mail, "A");
        // An e-mail of spaces counts as missing too, so even the e-mail field comes back empty.
        QTest::newRow("nothing usable")
            << std::optional(user(none, "Lovelace", QString("  "))) << identity("Signed in", none, none);
        QTest::newRow("no user") << std::optional<User>() << identity("Signed in", none, none);
        // Full upper-casing maps ß to "SS", so the initials are "SS" followed by "Ö".
        QTest::newRow("full upper-case mapping")
            << std::optional(user("ßophie", "östlund", none)) << identity("ßophie östlund", none, "SSÖ");
        QTest::newRow("one perceived character")
            << std::optional(user(QString("e\u0301mile"), QString("👩🏽‍🔬lab"), none))
            << identity(QString("e\u0301mile 👩🏽‍🔬lab"), none, QString("E\u0301👩🏽‍🔬"));
    }
    // Fields are compared one by one, so a failure names the field that differs.
    void accountIdentityTable() {
        QFETCH(std::optional<User>, user);
        QFETCH(AccountIdentity, expected);
        const AccountIdentity got = accountIdentity(user);
        QCOMPARE(got.displayName, expected.displayName);
        QCOMPARE(got.email, expected.email);
        QCOMPARE(got.initials, expected.initials);
    }

    // Any scheme is accepted. A missing user, a missing or empty address, or one that does not
    // parse as a URL gives no URL.
    void avatarURL_data() {
        QTest::addColumn<std::optional<User>>("user");
        QTest::addColumn<std::optional<QUrl>>("expected");
        QTest::newRow("picture") << std::optional(user("A", {}, {}, QString("https://img.example/a.png")))
                                 << std::optional(QUrl("https://img.example/a.png"));
        QTest::newRow("any scheme") << std::optional(user("A", {}, {}, QString("file:///tmp/a.png")))
                                    << std::optional(QUrl("file:///tmp/a.png"));
        QTest::newRow("no picture") << std::optional(user("A", {}, {})) << std::optional<QUrl>();
        QTest::newRow("empty address")
            << std::optional(user("A", {}, {}, QString(""))) << std::optional<QUrl>();
        QTest::newRow("not a URL") << std::optional(user("A", {}, {}, QString("http://exa mple/%zz")))
                                   << std::optional<QUrl>();
        QTest::newRow("no user") << std::optional<User>() << std::optional<QUrl>();
    }
    // Compares optionals directly, so the expected and actual values must both be empty or both
    // hold equal URLs.
    void avatarURL() {
        QFETCH(std::optional<User>, user);
        QFETCH(std::optional<QUrl>, expected);
        QCOMPARE(accountAvatarURL(user), expected);
    }

    // The badge shows counts 1–9 and "9+" above that; zero or negative hides it. The menu item and
    // accessible name carry the full count, with no count at zero or below. The name sits between
    // Unicode isolate marks U+2068 and U+2069, so its text direction cannot reorder the text
    // around it.
    void badgeAndTexts_data() {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<QString>("badge"); // empty: no badge
        QTest::addColumn<QString>("menuItem");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << qint64(0) << ""
                           << "Notifications"
                           << "Account: \u2068Ada Lovelace\u2069";
        QTest::newRow("negative") << qint64(-2) << ""
                                  << "Notifications"
                                  << "Account: \u2068Ada Lovelace\u2069";
        QTest::newRow("1") << qint64(1) << "1"
                           << "Notifications (1)"
                           << "Account: \u2068Ada Lovelace\u2069. 1 unread notifications";
        QTest::newRow("9") << qint64(9) << "9"
                           << "Notifications (9)"
                           << "Account: \u2068Ada Lovelace\u2069. 9 unread notifications";
        QTest::newRow("10") << qint64(10) << "9+"
                            << "Notifications (10)"
                            << "Account: \u2068Ada Lovelace\u2069. 10 unread notifications";
        QTest::newRow("1234") << qint64(1234) << "9+"
                              << "Notifications (1234)"
                              << "Account: \u2068Ada Lovelace\u2069. 1234 unread notifications";
    }
    void badgeAndTexts() {
        QFETCH(qint64, unread);
        QFETCH(QString, badge);
        QFETCH(QString, menuItem);
        QFETCH(QString, label);
        kvtest::FakeBackend backend; // answers the refresh on appearing with a failure: the count stays
        // A 500 reply makes the refresh on appearing fail, so the count the row set is still in
        // place when checked after the refresh ends.
        backend.on("GET", "/api/notifications/unread-count", Reply::json(QByteArray("{}"), 500));
        // The badge gets a factory for clients aimed at the fake backend, whose token provider
        // answers with no token.
        NotificationsBadge counter([&] {
            return NetworkKit::APIClient(
                backend.baseUrl(), []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        });
        // Set before the item exists, so the item's first state already reflects it.
        counter.setUnreadCount(unread);
        // Created with true; the hidden-item test passes false.
        AccountToolbarItem item(true, nullptr, &counter);
        item.setUserForTesting(user("Ada", "Lovelace", QString("ada@example.edu")));
        item.show();

        // Found by its object name "accountBadge".
        auto* badgeLabel = item.findChild<QLabel*>("accountBadge");
        QCOMPARE(badgeLabel->isVisible(), !badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(badgeLabel->text(), badge);
        // badgeText() is empty when no badge shows; value_or maps that to the empty string the
        // table uses for "no badge".
        QCOMPARE(item.badgeText().value_or(QString()), badge);
        QCOMPARE(item.notificationsAction()->text(), menuItem);
        QCOMPARE(item.accessibleName(), label);
        QCOMPARE(item.accessibleDescription(),
                 QStringLiteral("Notifications, rewards, settings, and sign out."));
        QCOMPARE(item.toolTip(), QStringLiteral("Account"));
        QCOMPARE(item.rewardsAction()->text(), QStringLiteral("Rewards"));
        QCOMPARE(item.settingsAction()->text(), QStringLiteral("Settings"));
        QCOMPARE(item.signOutAction()->text(), QStringLiteral("Sign out"));
        // The menu's heading is the name, verbatim.
        QCOMPARE(item.accountMenu()->findChild<QLabel*>()->text(), QStringLiteral("Ada Lovelace"));
        // The avatar gets the identity's initials at 28 points.
        auto* avatar = item.findChild<DesignKit::AvatarView*>();
        QCOMPARE(avatar->initials(), std::optional<QString>("AL"));
        QCOMPARE(avatar->avatarSize(), 28.0);

        // Waits for the refresh started by show() to finish before checking that the badge kept
        // its value.
        QTRY_VERIFY_WITH_TIMEOUT(!counter.isRefreshing(), 20000);
        QCOMPARE(item.badgeText().value_or(QString()), badge);

        // The count follows the badge as it changes.
        counter.setUnreadCount(3);
        // Changing the counter's value updates the label and the menu text without any refresh.
        QCOMPARE(badgeLabel->text(), QStringLiteral("3"));
        QCOMPARE(item.notificationsAction()->text(), QStringLiteral("Notifications (3)"));
    }

    // Each section action selects its tab on the given shell and plays one haptic, the first a
    // light impact. The shared NotificationManager sits on a recording scheduler, and the haptics
    // hook collects what is played.
    void menuButtonsSelectSections() {
        kv::RecordingNotificationScheduler scheduler;
        PushKit::NotificationManager manager(&scheduler);
        PushKit::NotificationManager::setSharedForTesting(&manager);
        QList<DesignKit::HapticFeedback> haptics;
        DesignKit::Haptics::setHook([&](const DesignKit::HapticFeedback& f) { haptics << f; });

        RootShell shell(SessionScope::make());
        // An empty client factory: this test checks no counts.
        NotificationsBadge counter({});
        AccountToolbarItem item(true, nullptr, &counter, &shell);
        item.notificationsAction()->trigger();
        QCOMPARE(shell.selectedTab(), RootTab::notifications);
        item.rewardsAction()->trigger();
        QCOMPARE(shell.selectedTab(), RootTab::rewards);
        item.settingsAction()->trigger();
        QCOMPARE(shell.selectedTab(), RootTab::settings);
        // Three triggers, three haptics.
        QCOMPARE(haptics.size(), 3);
        QCOMPARE(haptics.first(), DesignKit::HapticFeedback::impact(DesignKit::HapticImpactStyle::light));

        // The hooks are reset because they point at locals that die with this test.
        DesignKit::Haptics::setHook({});
        PushKit::NotificationManager::setSharedForTesting(nullptr);
    }

    // The sign-out coroutine waits for release, so the test can look at the item while a sign-out
    // is running.
    void signOutDisablesTheMenuUntilItReturns() {
        NotificationsBadge counter({});
        AccountToolbarItem item(true, nullptr, &counter);
        kv::Wakeup release;
        int calls = 0;
        item.setSignOut([&]() -> QCoro::Task<> {
            ++calls;
            co_await kv::nextSignal(&release, &kv::Wakeup::fired);
        });
        QList<DesignKit::HapticFeedback> haptics;
        DesignKit::Haptics::setHook([&](const DesignKit::HapticFeedback& f) { haptics << f; });

        item.signOutAction()->trigger();
        // trigger() runs the coroutine up to its first suspension, so the call is counted at once.
        QCOMPARE(calls, 1);
        QVERIFY(item.isSigningOut());
        QVERIFY(!item.isEnabled());
        item.signOutAction()->trigger(); // a second choice while it runs starts nothing
        QCOMPARE(calls, 1);

        // Firing resumes and finishes the sign-out within this call, so the item is enabled again
        // with no wait.
        release.fire();
        QVERIFY(!item.isSigningOut());
        QVERIFY(item.isEnabled());
        QVERIFY(haptics.isEmpty()); // sign-out plays no haptic
        DesignKit::Haptics::setHook({});

        // The item may go away (with the shell) while the sign-out still runs.
        auto gone = std::make_unique<AccountToolbarItem>(true, nullptr, &counter);
        // The item is destroyed while its sign-out is suspended; the later fire resumes that
        // sign-out after the item is gone, which must not touch the item.
        gone->setSignOut([&]() -> QCoro::Task<> { co_await kv::nextSignal(&release, &kv::Wakeup::fired); });
        gone->signOutAction()->trigger();
        gone.reset();
        release.fire();
    }

    // A hidden item on a shown screen sends no request. A shown item sends one, and its badge caps
    // 11 as "9+" while the menu shows 11.
    void refreshesTheBadgeOnAppearingOnlyWhenShown() {
        kvtest::FakeBackend backend;
        backend.on("GET", "/api/notifications/unread-count", Reply::json(QByteArray(R"({"count": 11})")));
        NotificationsBadge counter([&] {
            return NetworkKit::APIClient(
                backend.baseUrl(), []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        });

        QWidget screen;
        AccountToolbarItem hiddenItem(false, nullptr, &counter, &screen);
        screen.show();
        // Gives any refresh time to go out before checking that there were no requests.
        QTest::qWait(50);
        QVERIFY(!hiddenItem.isVisible());
        QCOMPARE(backend.requests().size(), 0);

        AccountToolbarItem item(true, nullptr, &counter, &screen);
        item.show();
        QTRY_COMPARE_WITH_TIMEOUT(counter.unreadCount(), qint64(11), 20000);
        QCOMPARE(backend.requests().size(), 1);
        QCOMPARE(item.findChild<QLabel*>("accountBadge")->text(), QStringLiteral("9+"));
        QCOMPARE(item.notificationsAction()->text(), QStringLiteral("Notifications (11)"));

        // Shown again within 30 s: the badge decides no request is needed.
        item.hide();
        item.show();
        // A short wait lets a refresh go out, if one were started, before the request count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(backend.requests().size(), 1);
    }

    // Runs only when KV_TEST_OUTPUT names a directory. For the light and then the dark palette, it
    // saves images of the toolbar row and of the opened menu.
    void gallery() {
        const QString dir = qEnvironmentVariable("KV_TEST_OUTPUT");
        if (dir.isEmpty())
            QSKIP("KV_TEST_OUTPUT not set");
        QDir().mkpath(dir);
        kvtest::FakeBackend backend;
        backend.on("GET", "/api/notifications/unread-count", Reply::json(QByteArray(R"({"count": 12})")));
        NotificationsBadge counter([&] {
            return NetworkKit::APIClient(
                backend.baseUrl(), []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
        });
        for (bool dark : {false, true}) {
            QApplication::setPalette(DesignKit::appPalette(dark));
            QWidget bar;
            bar.setAutoFillBackground(true);
            // The layout and item are parented to bar, so each loop turn frees them with it.
            auto* row = new QHBoxLayout(&bar);
            row->addStretch(1);
            auto* item = new AccountToolbarItem(true, nullptr, &counter, &bar);
            item->setUserForTesting(user("Ada", "Lovelace", QString("ada@example.edu")));
            row->addWidget(item);
            bar.resize(240, 64);
            bar.show();
            // Waits for the count 12, so the image shows the "9+" badge; in the dark pass the
            // counter already holds 12.
            QTRY_COMPARE_WITH_TIMEOUT(counter.unreadCount(), qint64(12), 20000);
            QVERIFY(bar.grab().save(dir + (dark ? "/account-item-dark.png" : "/account-item.png")));
            // Opens the menu just below the item, in global coordinates.
            item->accountMenu()->popup(item->mapToGlobal(QPoint(0, item->height())));
            QVERIFY(QTest::qWaitForWindowExposed(item->accountMenu()));
            QVERIFY(item->accountMenu()->grab().save(
                dir + (dark ? "/account-menu-dark.png" : "/account-menu.png")));
            // Closed so the next palette's pass starts with no menu open.
            item->accountMenu()->hide();
        }
        // Back to the light palette that initTestCase() set.
        QApplication::setPalette(DesignKit::appPalette(false));
    }

    // With false, apply() returns the widget itself. With true, it returns a new widget that is
    // the content's parent and holds an AccountToolbarItem.
    void applyWrapsOnlyWhenShown() {
        auto* plain = new QWidget;
        QCOMPARE(AccountToolbarItem::apply(plain, false), plain);
        // Deleted by hand because apply() returned it with no parent; the wrapped content is
        // instead freed through its parent when the unique_ptr goes.
        delete plain;
        auto* content = new QWidget;
        std::unique_ptr<QWidget> wrapped(AccountToolbarItem::apply(content, true));
        QVERIFY(wrapped.get() != content);
        QCOMPARE(content->parentWidget(), wrapped.get());
        QVERIFY(wrapped->findChild<AccountToolbarItem*>());
    }
};

QTEST_MAIN(TestAccountToolbar)
#include "tst_accounttoolbar.moc"
