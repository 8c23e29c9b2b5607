// The Settings screen against the fake backend and a recording sign-in account: the identity rows,
// the links, sign-out, the deletion confirmation and every way an account deletion can end, the
// pushed FAQ and interests screens, and a gallery picture.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/CalendarFeedSection.h"
#include "App/Profile/FAQView.h"
#include "App/Profile/InterestsEditorView.h"
#include "App/Profile/SchoolDiscoverabilitySection.h"
#include "App/Profile/SettingsAccount.h"
#include "App/Profile/SettingsView.h"
#include "App/Profile/StudyRemindersSection.h"
#include "App/Profile/UniversityPickerView.h"
#include "App/Rewards/InviteFriendsView.h"
#include "DesignKit/Confirmation.h"
#include "DesignKit/FormSection.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/SearchField.h"
#include "Platform/Async.h"
#include "Platform/Notifications/AppSettingsPage.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "support/FakeBackend.h"
#include "support/SteppedAnimationTime.h"
#include "support/WindowInput.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSettings>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QtTest>

using kvtest::FakeBackend;
using kvtest::Reply;

// Registering Reply as a metatype lets it be a QTest data column read back with QFETCH.
Q_DECLARE_METATYPE(kvtest::Reply)

namespace {

// The path the account deletion is sent to with DELETE.
const QString kAccount = QStringLiteral("/api/user/account");

// A SettingsAccount that keeps its user in a public field and logs each call, in order, into
// calls; deleteFails decides how deleteUser ends.
class RecordingAccount : public SettingsAccount {
public:
    // What user() returns; empty means no one is signed in.
    std::optional<kv::auth::User> current;
    bool deleteFails = false;
    bool signOutThrows = false;
    QStringList calls;

    std::optional<kv::auth::User> user() const override { return current; }
    // Logs the call, waits 5 ms so the view sees a running task, then either throws a network
    // AuthError, leaving the user in place, or clears the user and emits changed.
    QCoro::Task<> deleteUser() override {
        calls << QStringLiteral("deleteUser");
        co_await kv::sleepFor(std::chrono::milliseconds(5));
        if (deleteFails)
            throw kv::auth::AuthError(kv::auth::AuthError::Code::network, QStringLiteral("offline"));
        current.reset();
        Q_EMIT changed();
    }
    // The 20 ms between the start and end entries let a test look at the view while sign-out runs;
    // it ends with no user and emits changed.
    QCoro::Task<> signOut() override {
        calls << QStringLiteral("signOut:start");
        co_await kv::sleepFor(std::chrono::milliseconds(20));
        calls << QStringLiteral("signOut:end");
        current.reset();
        Q_EMIT changed();
    }
};

// Builds a user with a fixed id; each name part and the e-mail may be absent, which the identity
// rows test.
kv::auth::User user(std::optional<QString> first, std::optional<QString> last, std::optional<QString> email) {
    kv::auth::User u;
    u.id = QStringLiteral("user_1");
    u.firstName = std::move(first);
    u.lastName = std::move(last);
    u.primaryEmailAddress = std::move(email);
    return u;
}

} // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Each test function gets its own ini file in the temporary directory, named with a random
    // 64-bit number, so stored settings never carry over.
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<FakeBackend> m_backend;
    std::unique_ptr<RecordingAccount> m_account;
    std::unique_ptr<kv::RecordingNotificationScheduler> m_center;
    std::unique_ptr<PushKit::NotificationManager> m_manager;
    std::unique_ptr<kv::RecordingAppSettingsPage> m_page;
    // The URLs the view asked to open, caught by the opener hook set in init instead of being
    // opened.
    QList<QUrl> m_opened;

    // Runs the event loop for ms milliseconds by running a sleep task to its end, so queued work
    // is handled before the next check.
    void settle(int ms = 30) {
        kvtest::runTask([ms] { return kv::sleepFor(std::chrono::milliseconds(ms)); });
    }

    // The screen at the root of a stack, as the shell shows it.
    struct Host {
        QPointer<DesignKit::NavigationStack> stack;
        QPointer<SettingsView> view;
        // The view is the stack's root, so its title shows in the stack's title label.
        explicit Host(QSettings* s) {
            view = new SettingsView(SessionScope::make(), s);
            stack = new DesignKit::NavigationStack(view);
            stack->resize(900, 800);
            stack->show();
        }
        ~Host() { delete stack.data(); }
    };

private slots:
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
    }
    // Each dependency the view reaches through a shared accessor is made here and handed over with
    // its testing setter, starting from a signed-in user with both names and an e-mail.
    void init() {
        m_settings = std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("s-%1.ini").arg(QRandomGenerator::global()->generate64())),
            QSettings::IniFormat);
        m_backend = std::make_unique<FakeBackend>();
        const QUrl base = m_backend->baseUrl();
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        m_account = std::make_unique<RecordingAccount>();
        m_account->current =
            user(QStringLiteral("Maya"), QStringLiteral("Chen"), QStringLiteral("maya@example.org"));
        SettingsAccount::setSharedForTesting(m_account.get());
        m_center = std::make_unique<kv::RecordingNotificationScheduler>();
        m_manager = std::make_unique<PushKit::NotificationManager>(m_center.get());
        PushKit::NotificationManager::setSharedForTesting(m_manager.get());
        m_page = std::make_unique<kv::RecordingAppSettingsPage>();
        kv::AppSettingsPage::setCurrentForTesting(m_page.get());
        m_opened.clear();
        SettingsView::setURLOpenerForTesting([this](const QUrl& url) { m_opened << url; });
    }
    // Every shared pointer is cleared before the objects it refers to are destroyed, so nothing is
    // left pointing at freed objects.
    void cleanup() {
        SettingsView::setURLOpenerForTesting({});
        SettingsView::setFAQResourcePathForTesting({});
        setClientFactoryForTesting({});
        SettingsAccount::setSharedForTesting(nullptr);
        PushKit::NotificationManager::setSharedForTesting(nullptr);
        kv::AppSettingsPage::setCurrentForTesting(nullptr);
        m_manager.reset();
        m_center.reset();
        m_page.reset();
        m_backend.reset();
        m_account.reset();
    }

    // Only sections that are shown and have header text are counted, in the order findChildren
    // returns them.
    void formHasItsSectionsInOrder() {
        Host h(m_settings.get());
        QCOMPARE(h.stack->titleLabel()->text(), QStringLiteral("Settings"));
        QStringList headers;
        for (FormSection* s : h.view->findChildren<FormSection*>())
            if (!s->isHidden() && !s->headerLabel()->text().isEmpty())
                headers << s->headerLabel()->text();
        QCOMPARE(headers,
                 (QStringList{"Profile", "Study Reminders", "Account", "Support & Legal", "Danger Zone"}));
        QCOMPARE(h.view->nameValue()->text(), QStringLiteral("Maya Chen"));
        QCOMPARE(h.view->emailValue()->text(), QStringLiteral("maya@example.org"));
        // Sections are found by the object name "section:" followed by their header.
        auto* danger = h.view->findChild<FormSection*>(QStringLiteral("section:Danger Zone"));
        QVERIFY(danger->footerLabel()->text().endsWith(QStringLiteral("This cannot be undone.")));
        QCOMPARE(h.view->row(QStringLiteral("Sign Out"))->accessibleName(),
                 QStringLiteral("Sign out of your account"));
        QCOMPARE(h.view->row(QStringLiteral("Delete Account"))->accessibleName(),
                 QStringLiteral("Delete your account"));
        QCOMPARE(h.view->row(QStringLiteral("Email Us"))->accessibleDescription(),
                 QStringLiteral("Opens Mail to email support@kestrovanthel.app."));
        // No error view is made until something fails.
        QVERIFY(!h.view->errorView());
        // The calendar subscription sits between the reminders and the account section.
        QVERIFY(h.view->findChild<CalendarFeedSection*>());
    }

    // Traced rows: a last name alone shows "Signed in"; an e-mail of spaces counts as none, so no
    // e-mail row is made; a lone e-mail is trimmed and shown both as the name and as the e-mail.
    void identityRowsFollowTheUser_data() {
        QTest::addColumn<std::optional<QString>>("first");
        QTest::addColumn<std::optional<QString>>("last");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shownEmail");
        QTest::newRow("last name only")
            << std::optional<QString>() << std::optional<QString>(QStringLiteral("Chen"))
            << std::optional<QString>() << "Signed in" << QString();
        QTest::newRow("e-mail of spaces")
            << std::optional<QString>(QStringLiteral("Maya")) << std::optional<QString>()
            << std::optional<QString>(QStringLiteral("   ")) << "Maya" << QString();
        QTest::newRow("e-mail only") << std::optional<QString>() << std::optional<QString>()
                                     << std::optional<QString>(QStringLiteral(" a@b.c ")) << "a@b.c"
                                     << "a@b.c";
    }
    void identityRowsFollowTheUser() {
        QFETCH(std::optional<QString>, first);
        QFETCH(std::optional<QString>, last);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, name);
        QFETCH(QString, shownEmail);
        m_account->current = user(first, last, email);
        Host h(m_settings.get());
        QCOMPARE(h.view->nameValue()->text(), name);
        // A null emailValue means the e-mail row was not made, and it is compared as an empty
        // string.
        QCOMPARE(h.view->emailValue() ? h.view->emailValue()->text() : QString(), shownEmail);
    }

    // Each link row must hand exactly one address, its own, to the opener.
    void linkRowsOpenTheirAddresses_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("contact") << "Contact Support"
                                 << QUrl(QStringLiteral("https://kestrovanthel.app/contact"));
        QTest::newRow("mail") << "Email Us" << QUrl(QStringLiteral("mailto:support@kestrovanthel.app"));
        QTest::newRow("terms") << "Terms of Use" << QUrl(QStringLiteral("https://kestrovanthel.app/terms"));
        QTest::newRow("privacy") << "Privacy Policy"
                                 << QUrl(QStringLiteral("https://kestrovanthel.app/privacy"));
    }
    void linkRowsOpenTheirAddresses() {
        QFETCH(QString, title);
        QFETCH(QUrl, url);
        Host h(m_settings.get());
        h.view->row(title)->click();
        QCOMPARE(m_opened, QList<QUrl>{url});
    }

    // A row double-clicked opens its screen once: the second press never reaches what the new
    // screen has under the pointer (a school, which would be stored at once; a question, which
    // would take the focus from the search field), slide or no slide.
    void aDoubleClickedRowOpensItsScreenOnce_data() {
        // Two rows, with and without motion, at two gaps, for eight cases; both gaps fall inside
        // the 400 ms double-click interval set below.
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("motion");
        QTest::addColumn<int>("gapMs");
        for (const char* row : {"University", "FAQ"})
            for (const bool motion : {true, false})
                for (const int gap : {100, 330})
                    QTest::addRow("%s, %s, %d ms apart", row, motion ? "motion" : "reduced motion", gap)
                        << QString::fromLatin1(row) << motion << gap;
    }
    void aDoubleClickedRowOpensItsScreenOnce() {
        QFETCH(QString, row);
        QFETCH(bool, motion);
        QFETCH(int, gapMs);
        // True asks for reduced motion; the guard restores the default even if a check returns
        // early.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(!motion);
        const auto restore =
            qScopeGuard([] { DesignKit::ReducedMotion::instance().setOverrideForTesting(std::nullopt); });
        // With 400 ms, both 100 and 330 ms gaps make the two presses a double click.
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
        // Animation time only moves when advanced, so the test decides how far the slide has gone
        // at the second press.
        kvtest::SteppedAnimationTime time;
        // Twenty schools, so the list fills the area where the second press goes.
        QJsonArray schools;
        for (int i = 0; i < 20; ++i)
            schools.append(QJsonObject{{"id", QStringLiteral("u%1").arg(i)},
                                       {"name", QStringLiteral("School %1").arg(i)}});
        m_backend->on("GET", QStringLiteral("/api/universities"), Reply::json(QJsonDocument(schools)));
        m_backend->on("GET", QStringLiteral("/api/user/profile"),
                      Reply::json(QByteArray(R"({"user_id":"user_1"})")));
        m_backend->on("PUT", QStringLiteral("/api/user/profile"), Reply::json(QByteArray(R"({})")));
        Host h(m_settings.get());
        QApplication::setActiveWindow(h.stack);
        QVERIFY(QTest::qWaitForWindowActive(h.stack));
        QWindow* window = h.stack->windowHandle();
        // The row's centre in window coordinates; both presses go to this same point, which must
        // lie inside the stack.
        const QPoint at = kvtest::windowPoint(h.view->row(row));
        QVERIFY(h.stack->rect().contains(at));

        bool schoolUnderThePointer = false;
        // Between the presses the callback checks that the first opened the screen, moves
        // animation time by the gap and, for the picker, records whether a school row lies under
        // the pointer.
        kvtest::clickThenClickAt(window, at, at, gapMs, [&] {
            QCOMPARE(h.stack->depth(), 2);
            time.advance(gapMs);
            if (auto* picker = qobject_cast<UniversityPickerView*>(h.stack->top())) {
                // The list is in (the backend answers at once, as a nearby one does).
                QTRY_COMPARE_WITH_TIMEOUT(picker->resultRows().size(), 20, 20000);
                // Handling pending layout requests gives the rows their final geometry before
                // childAt is asked.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                const QWidget* under = h.stack->childAt(at);
                // The hit widget may be a child of a SchoolRow, so its parent is checked as well.
                schoolUnderThePointer = qobject_cast<const SchoolRow*>(under) ||
                                        (under && qobject_cast<const SchoolRow*>(under->parentWidget()));
            }
        });
        // Moves animation time far enough for any slide to end.
        time.advance(1000);
        if (row == "University") {
            // Once the slide is over, a school lies where the second press went.
            QVERIFY(schoolUnderThePointer || (motion && gapMs < 250));
            QCOMPARE(h.stack->depth(), 2);
            auto* picker = qobject_cast<UniversityPickerView*>(h.stack->top());
            QVERIFY(picker);
            QVERIFY(!picker->isSaving()); // a save starts as the row is clicked
            // No PUT at all means the second press picked no school.
            for (const kvtest::RecordedRequest& r : m_backend->requests())
                QVERIFY2(r.method != "PUT", qPrintable(r.path));
        } else {
            QCOMPARE(h.stack->depth(), 2);
            auto* faq = qobject_cast<FAQView*>(h.stack->top());
            QVERIFY(faq);
            // The second press opened no question and left the focus in the search field, so typed
            // keys go there.
            for (QWidget* question : faq->questionRows())
                QVERIFY(!FAQView::isOpen(question));
            QCOMPARE(QApplication::focusWidget(), faq->searchField());
            for (const char c : {'e', 'x', 'a', 'm'})
                QTest::keyClick(window, c);
            QCOMPARE(faq->searchField()->text(), QStringLiteral("exam"));
        }
    }

    void rowsPushTheFAQAndTheInterestsEditor() {
        Host h(m_settings.get());
        h.view->row(QStringLiteral("FAQ"))->click();
        QCOMPARE(h.stack->depth(), 2);
        auto* faq = qobject_cast<FAQView*>(h.stack->top());
        QVERIFY(faq);
        QVERIFY(!faq->categories().isEmpty());
        h.stack->pop();
        QTRY_COMPARE_WITH_TIMEOUT(h.stack->depth(), 1, 20000);

        // A missing resource only affects the FAQ screen.
        SettingsView::setFAQResourcePathForTesting(m_dir.filePath(QStringLiteral("missing.json")));
        h.view->row(QStringLiteral("FAQ"))->click();
        QCOMPARE(qobject_cast<FAQView*>(h.stack->top())->contentKind(), QStringLiteral("error"));
        h.stack->pop();
        QTRY_COMPARE_WITH_TIMEOUT(h.stack->depth(), 1, 20000);

        h.view->row(QStringLiteral("Interests"))->click();
        auto* editor = qobject_cast<InterestsEditorView*>(h.stack->top());
        QVERIFY(editor);
        // Opened from settings, the interests editor offers no skip.
        QVERIFY(!editor->showsSkip());
        QCOMPARE(editor->windowTitle(), QStringLiteral("Interests"));
    }

    // Shown again, the profile keeps its rows and brings their values up to date; a user with or
    // without an e-mail where the last one differed gets the rows made anew.
    void profileRowsFollowTheUserWhenShownAgain() {
        Host h(m_settings.get());
        auto* profile = h.view->findChild<FormSection*>(QStringLiteral("section:Profile"));
        // QPointer copies let the rows be compared against the widgets shown before the refresh.
        QList<QPointer<QWidget>> before;
        for (QWidget* row : profile->rows())
            before << row;
        m_account->current = user(QStringLiteral("Ana"), QStringLiteral("Ruiz"), QStringLiteral("ana@example.org"));
        // Hiding and showing the stack is what makes the view read the user again.
        h.stack->hide();
        h.stack->show();
        const QList<QWidget*> after = profile->rows();
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < after.size(); ++i)
            QCOMPARE(after.at(i), before.at(i).data());
        QCOMPARE(h.view->nameValue()->text(), QStringLiteral("Ana Ruiz"));
        QCOMPARE(h.view->emailValue()->text(), QStringLiteral("ana@example.org"));
        QCOMPARE(after.at(0)->accessibleName(), QStringLiteral("Name: Ana Ruiz"));
        QCOMPARE(after.at(1)->accessibleName(), QStringLiteral("Email: ana@example.org"));

        // A user without an e-mail where the last one had one, so the rows are made anew without
        // the Email row.
        m_account->current = user(QStringLiteral("Ana"), std::nullopt, std::nullopt);
        h.stack->hide();
        h.stack->show();
        QStringList names;
        for (QWidget* row : profile->rows())
            names << row->objectName();
        QCOMPARE(names, (QStringList{"row:Name", "row:Interests", "row:University", "row:Invite friends"}));
        QCOMPARE(h.view->nameValue()->text(), QStringLiteral("Ana"));
        QVERIFY(!h.view->emailValue());
    }

    void profileRowsPushTheSchoolPickerAndTheInviteScreen() {
        Host h(m_settings.get());
        QStringList profileRows;
        for (QWidget* row : h.view->findChild<FormSection*>(QStringLiteral("section:Profile"))->rows())
            profileRows << row->objectName();
        QCOMPARE(profileRows, (QStringList{"row:Name", "row:Email", "row:Interests", "row:University",
                                           "row:Invite friends"}));
        QCOMPARE(h.view->row(QStringLiteral("University"))->symbol(), QStringLiteral("graduationcap"));
        QCOMPARE(h.view->row(QStringLiteral("University"))->accessibleDescription(),
                 QStringLiteral("Set your school so classmates can find you."));
        QCOMPARE(h.view->row(QStringLiteral("Invite friends"))->symbol(), QStringLiteral("person.2"));

        h.view->row(QStringLiteral("University"))->click();
        QVERIFY(qobject_cast<UniversityPickerView*>(h.stack->top()));
        QCOMPARE(h.stack->titleLabel()->text(), QStringLiteral("University"));
        h.stack->pop();
        QTRY_COMPARE_WITH_TIMEOUT(h.stack->depth(), 1, 20000);
        h.view->row(QStringLiteral("Invite friends"))->click();
        QVERIFY(qobject_cast<InviteFriendsView*>(h.stack->top()));
        QCOMPARE(h.stack->titleLabel()->text(), QStringLiteral("Invite friends"));
    }

    void classmatesShowOnlyOnceTheirStatusLoaded_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("shown");
        // The successful answer is delayed 150 ms; the failed one comes back at once with a 500.
        Reply ok = Reply::json(QByteArray(R"({"is_school_discoverable":true,"has_university":true})"));
        ok.delayMs = 150;
        QTest::newRow("loaded") << ok << true;
        QTest::newRow("failed") << Reply::json(QByteArray(R"({"error":"x"})"), 500) << false;
    }
    void classmatesShowOnlyOnceTheirStatusLoaded() {
        QFETCH(Reply, reply);
        QFETCH(bool, shown);
        const QString path = QStringLiteral("/api/network/discoverability");
        m_backend->on("GET", path, reply);
        Host h(m_settings.get());
        auto* classmates = h.view->classmatesSection();
        // Hidden from the start, before any status answer.
        QVERIFY(classmates->isHidden());
        // After the calendar feed, before the account section.
        auto* layout =
            h.view->findChild<FormSection*>(QStringLiteral("section:Account"))->parentWidget()->layout();
        // The classmates section sits in the same layout, directly after the calendar feed.
        QCOMPARE(layout->indexOf(classmates), layout->indexOf(h.view->findChild<CalendarFeedSection*>()) + 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(path).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(classmates->available(), shown, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(classmates->isVisible(), shown, 20000);

        // Settings shown again: no second load.
        h.view->row(QStringLiteral("FAQ"))->click();
        h.stack->pop();
        QTRY_VERIFY_WITH_TIMEOUT(h.view->isVisible(), 20000);
        QTest::qWait(50);
        QCOMPARE(m_backend->requestsTo(path).size(), 1);
        QCOMPARE(classmates->isVisible(), shown);
    }

    // Traced rows: a 401 shows the session message with no account call; a 500 includes its status
    // and body; a 200 list fails decoding; a 204 or a status object calls deleteUser with no
    // error; a failing deleteUser is followed by a sign-out and its own message; with no user
    // nothing is called and no error shown.
    void deletionEndsAsTheBackendAndSignInAnswer_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("deleteFails");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("401") << Reply::json(QByteArray(R"({"detail":"expired"})"), 401) << true << false
                             << "Your session expired. Please sign in again." << QStringList{};
        QTest::newRow("500 with a body")
            << Reply::json(QByteArray(R"({"detail":"boom"})"), 500) << true << false
            << "Couldn't delete your account on the server: Request failed (500). {\"detail\":\"boom\"}"
            << QStringList{};
        QTest::newRow("200 not a status object")
            << Reply::json(QByteArray("[]")) << true << false << "decoding" << QStringList{};
        QTest::newRow("204") << Reply::empty(204) << true << false << QString() << QStringList{"deleteUser"};
        QTest::newRow("200 status") << Reply::json(QByteArray(R"({"status":"deleted"})")) << true << false
                                    << QString() << QStringList{"deleteUser"};
        QTest::newRow("sign-in record not deleted")
            << Reply::empty(204) << true << true
            << "Account data removed, but the auth record may persist. If you can sign back in, contact "
               "support."
            << QStringList{"deleteUser", "signOut:start", "signOut:end"};
        QTest::newRow("no user after the backend")
            << Reply::empty(204) << false << false << QString() << QStringList{};
    }
    void deletionEndsAsTheBackendAndSignInAnswer() {
        QFETCH(Reply, reply);
        QFETCH(bool, hasUser);
        QFETCH(bool, deleteFails);
        QFETCH(QString, error);
        QFETCH(QStringList, calls);
        // The 30 ms delay keeps the deletion running while the cover and buttons are checked.
        reply.delayMs = 30;
        m_backend->on("DELETE", kAccount, reply);
        m_account->deleteFails = deleteFails;
        Host h(m_settings.get());
        // The user is removed only after the view is built, so the Delete Account row is still
        // there to click.
        if (!hasUser)
            m_account->current.reset();

        QList<DesignKit::HapticFeedback> haptics;
        // The hook captures the local list by reference and is removed right after the click,
        // before the list goes out of scope.
        DesignKit::Haptics::setHook([&](const DesignKit::HapticFeedback& f) { haptics << f; });
        h.view->row(QStringLiteral("Delete Account"))->click();
        QMessageBox* box = h.view->deleteConfirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete your account?"));
        QVERIFY(box->informativeText().endsWith(
            QStringLiteral("You'll be signed out and cannot recover this account.")));
        DesignKit::destructiveButton(box)->click();
        DesignKit::Haptics::setHook({});
        QCOMPARE(haptics.size(), 2); // warning, then error

        // While deleting: the cover and both buttons disabled.
        QVERIFY(h.view->isDeleting());
        QVERIFY(h.view->deletingCover());
        QCOMPARE(h.view->deletingCover()->findChild<QLabel*>(QStringLiteral("deletingText"))->text(),
                 QStringLiteral("Deleting account…"));
        QVERIFY(!h.view->row(QStringLiteral("Sign Out"))->isEnabled());
        QVERIFY(!h.view->row(QStringLiteral("Delete Account"))->isEnabled());

        // The cover and the deleting state go away whatever the outcome.
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->isDeleting(), 20000);
        QVERIFY(!h.view->deletingCover());
        QCOMPARE(m_backend->requestsTo(kAccount).size(), 1);
        QCOMPARE(m_account->calls, calls);
        if (error.isEmpty()) {
            QVERIFY(!h.view->errorMessage());
            QVERIFY(!h.view->errorView());
        } else if (error == QStringLiteral("decoding")) {
            QVERIFY(h.view->errorMessage()->startsWith(
                QStringLiteral("Couldn't delete your account on the server: ")));
            QVERIFY(h.view->errorMessage()->size() > 45);
        } else {
            QCOMPARE(*h.view->errorMessage(), error);
            QCOMPARE(h.view->errorView()->message(), error);
            // Deletion errors offer no retry button.
            QVERIFY(!h.view->errorView()->retryButton());
        }
        // The Delete Account row is enabled again whatever the outcome.
        QVERIFY(h.view->row(QStringLiteral("Delete Account"))->isEnabled());
    }

    void cancellingTheConfirmationChangesNothing() {
        Host h(m_settings.get());
        h.view->row(QStringLiteral("Delete Account"))->click();
        QMessageBox* box = h.view->deleteConfirmation();
        QVERIFY(box);
        QCOMPARE(DesignKit::destructiveButton(box)->text(), QStringLiteral("Delete"));
        // Escape closes the box as a cancel.
        QTest::keyClick(box, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->deleteConfirmation(), 20000);
        // Gives a wrongly started deletion time to reach the backend or the account before the
        // checks.
        settle();
        QVERIFY(!h.view->isDeleting());
        QVERIFY(m_backend->requestsTo(kAccount).isEmpty());
        QVERIFY(m_account->calls.isEmpty());
    }

    void signingOutDisablesTheButtonsAndClearsAnOldError() {
        m_backend->on("DELETE", kAccount, Reply::json(QByteArray(R"({"detail":"boom"})"), 500));
        Host h(m_settings.get());
        // Called directly, without the confirmation, to get a server error on screen first.
        h.view->deleteAccount();
        QTRY_VERIFY_WITH_TIMEOUT(h.view->errorMessage().has_value(), 20000);
        QVERIFY(h.view->errorView());

        h.view->row(QStringLiteral("Sign Out"))->click();
        // Starting sign-out clears the old error at once, before sign-out ends.
        QVERIFY(h.view->isSigningOut());
        QVERIFY(!h.view->errorMessage());
        QVERIFY(!h.view->errorView());
        QVERIFY(!h.view->row(QStringLiteral("Sign Out"))->isEnabled());
        QVERIFY(!h.view->row(QStringLiteral("Delete Account"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->isSigningOut(), 20000);
        QCOMPARE(m_account->calls, (QStringList{"signOut:start", "signOut:end"}));
        QVERIFY(h.view->row(QStringLiteral("Sign Out"))->isEnabled());
        // After sign-out there is no user, so the name row falls back to "Signed in".
        QCOMPARE(h.view->nameValue()->text(), QStringLiteral("Signed in"));
    }

    // Keyboard only: Space on the classmates switch while its save runs must not hand the focus
    // (and the next Space or Return) to "Sign Out"; the switch has it back once the save is in.
    void aBusySwitchKeepsTheKeyboardAwayFromSignOut() {
        const QString path = QStringLiteral("/api/network/discoverability");
        m_backend->on("GET", path,
                      Reply::json(QByteArray(R"({"is_school_discoverable":false,"has_university":true})")));
        Reply saved = Reply::json(QByteArray(R"({"is_school_discoverable":true})"));
        // The 200 ms delay keeps the save open while the next keys are sent.
        saved.delayMs = 200;
        m_backend->on("POST", path, saved);
        Host h(m_settings.get());
        QApplication::setActiveWindow(h.stack);
        QVERIFY(QTest::qWaitForWindowActive(h.stack));
        QWindow* window = h.stack->windowHandle();
        auto* classmates = h.view->classmatesSection();
        QTRY_VERIFY_WITH_TIMEOUT(classmates->available() && classmates->isVisible(), 20000);
        auto* toggle = classmates->findChild<QAbstractButton*>(QStringLiteral("discoverableSwitch"));
        QVERIFY(toggle && toggle->isEnabled());
        // Focus is given as if tabbed to, as a keyboard user would reach the switch.
        toggle->setFocus(Qt::TabFocusReason);

        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(!toggle->isEnabled()); // saving
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus != h.view->row(QStringLiteral("Sign Out")));
        QVERIFY(focus != h.view->row(QStringLiteral("Delete Account")));
        // Were the focus on Sign Out, these keys would start a sign-out; calls staying empty shows
        // they did not.
        QTest::keyClick(window, Qt::Key_Space);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(toggle->isEnabled(), 20000);
        QCOMPARE(QApplication::focusWidget(), toggle);
        QVERIFY(toggle->isChecked());
        QVERIFY(m_account->calls.isEmpty());
        QVERIFY(!h.view->isSigningOut());
        QCOMPARE(m_backend->requestsTo(path).size(), 2); // the load and the one save

        QTest::keyClick(window, Qt::Key_Space); // and it answers the keyboard again
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(path).size(), 3, 20000);
        QVERIFY(m_account->calls.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void gallery() {
        // A user with both names and an e-mail, and a status without a university, so the picture
        // shows the classmates section with its link row.
        m_account->current =
            user(QStringLiteral("Maya"), QStringLiteral("Chen"), QStringLiteral("maya@example.org"));
        m_backend->on("GET", QStringLiteral("/api/network/discoverability"),
                      Reply::json(QByteArray(R"({"is_school_discoverable":false,"has_university":false})")));
        gallery::render(
            QStringLiteral("settings"),
            [this] {
                auto* view = new SettingsView(SessionScope::make(), m_settings.get());
                // A fixed height lets the whole form show in one picture.
                view->setFixedHeight(1500);
                return view;
            },
            900,
            [](QWidget* w) {
                // The picture waits until the classmates status has loaded, so the section is
                // shown in it.
                QTRY_VERIFY_WITH_TIMEOUT(static_cast<SettingsView*>(w)->classmatesSection()->available(),
                                         20000);
            });
        gallery::render(
            QStringLiteral("faq"),
            [] {
                auto* view = new FAQView(FAQResource::read());
                view->setFixedHeight(700);
                return view;
            },
            760);
        gallery::render(
            QStringLiteral("faq-search"),
            [] {
                auto* view = new FAQView(FAQResource::read());
                view->setFixedHeight(700);
                // The same FAQ with a search entered, to show filtered results.
                view->setSearchText(QStringLiteral("quiz"));
                return view;
            },
            760);
    }
};

QTEST_MAIN(SettingsViewTest)
#include "tst_settingsview.moc"
