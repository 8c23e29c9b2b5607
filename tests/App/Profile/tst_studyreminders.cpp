// The study reminders section over a recording scheduler: first use, permission granted and
// refused, editing the times, switching off, scheduling failures, a switch-off racing a pending
// permission request, and coming back from the notification settings page.
#include "App/Profile/StudyRemindersSection.h"
#include "DesignKit/Color.h"
#include "Platform/Async.h"
#include "Platform/Notifications/AppSettingsPage.h"
#include "Platform/Notifications/NotificationSettingsWindow.h"
#include "Platform/Notifications/RecordingNotificationScheduler.h"
#include "PushKit/NotificationManager.h"
#include "PushKit/StudyReminderPreferencesStore.h"
#include "support/FakeBackend.h"
#include "support/PaintedPixels.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest>

using PushKit::NotificationManager;
using PushKit::StudyReminderPreferences;
using PushKit::StudyReminderPreferencesStore;
using Time = StudyReminderPreferences::Time;

// Each test gets a fresh ini-backed settings file, a recording scheduler, a manager over that
// scheduler registered as the shared one, and a recording settings page registered as the current
// one; cleanup unregisters both globals before destroying anything.
class StudyRemindersTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Per-test settings file with a random 64-bit name inside m_dir, so preferences saved by one
    // test are never read by the next.
    std::unique_ptr<QSettings> m_settings;
    // Tests set its grantsAuthorization, authorizationError, status, latency and addError before
    // building the section, then read back calls, added and pendingIdentifiers.
    std::unique_ptr<kv::RecordingNotificationScheduler> m_center;
    std::unique_ptr<NotificationManager> m_manager;
    // Counts opens; returnFromPage is wired to the settings window closing in the settings-page
    // test.
    std::unique_ptr<kv::RecordingAppSettingsPage> m_page;

    // Reads through a new store over the same settings, so a check sees what was actually
    // persisted rather than what the section holds in memory.
    StudyReminderPreferences stored() { return StudyReminderPreferencesStore(*m_settings).load(); }
    // Used before the section is constructed, so the section starts from these preferences.
    void store(const StudyReminderPreferences& p) { StudyReminderPreferencesStore(*m_settings).save(p); }
    // Lets the section's tasks finish.
    void settle(int ms = 30) {
        // Runs a task that only sleeps for ms and blocks until it ends; used where nothing changes
        // to poll for, for example to show that an error is still there after a switch.
        kvtest::runTask([ms] { return kv::sleepFor(std::chrono::milliseconds(ms)); });
    }
    // One entry per time row, accessible name plus the time in 24-hour HH:mm, such as "Time 1
    // 09:00"; empty while the section shows no rows.
    static QStringList labels(StudyRemindersSection& s) {
        QStringList out;
        for (QTimeEdit* e : s.timeEdits())
            out << e->accessibleName() + u' ' + e->time().toString(QStringLiteral("HH:mm"));
        return out;
    }

private slots:
    // A fixed style keeps style-dependent geometry, such as the check box indicator rectangle in
    // the dark-window test, the same on every platform.
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }
    // The manager is built over m_center before being shared, and the page is set current, so a
    // section built in the test finds both.
    void init() {
        m_settings = std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("s-%1.ini").arg(QRandomGenerator::global()->generate64())),
            QSettings::IniFormat);
        m_center = std::make_unique<kv::RecordingNotificationScheduler>();
        m_manager = std::make_unique<NotificationManager>(m_center.get());
        NotificationManager::setSharedForTesting(m_manager.get());
        m_page = std::make_unique<kv::RecordingAppSettingsPage>();
        kv::AppSettingsPage::setCurrentForTesting(m_page.get());
    }
    // Globals are cleared before the objects they point at are freed; the manager goes before
    // m_center because it was built from m_center.get().
    void cleanup() {
        NotificationManager::setSharedForTesting(nullptr);
        kv::AppSettingsPage::setCurrentForTesting(nullptr);
        m_manager.reset();
        m_center.reset();
        m_page.reset();
    }

    void firstUseIsOffAndSwitchingOnSchedulesNineOClock() {
        StudyRemindersSection section(m_settings.get());
        section.show();
        QCOMPARE(section.headerLabel()->text(), QStringLiteral("Study Reminders"));
        QVERIFY(!section.enabledSwitch()->isChecked());
        QVERIFY(section.timeEdits().isEmpty());
        // While off, the add control must not be reachable.
        QVERIFY(section.addButton()->isHidden() || !section.addButton()->isVisibleTo(&section));

        section.enabledSwitch()->click();
        QVERIFY(section.enabledSwitch()->isChecked());
        // Each time is scheduled under an identifier made from its hour and minute,
        // "study-reminder-HH-MM"; a first switch-on gives the single 09:00 default.
        QTRY_COMPARE_WITH_TIMEOUT(m_center->pendingIdentifiers(), QStringList{QStringLiteral("study-reminder-09-00")}, 20000);
        const QStringList calls = m_center->calls;
        // Permission must be asked before the reminder is added, checked through the order of the
        // recorded calls.
        const auto authorize = calls.indexOf(QRegularExpression(QStringLiteral("authorize:.*")));
        QVERIFY(authorize >= 0);
        QVERIFY(calls.indexOf(QStringLiteral("add:study-reminder-09-00")) > authorize);
        const kv::NotificationRequest& added = m_center->added.last();
        QCOMPARE(added.content.userInfo.value(QStringLiteral("deepLink")).toString(),
                 QStringLiteral("quiz-auto-start"));
        // std::get throws if the trigger is not a calendar trigger, which fails the test.
        QVERIFY(std::get<kv::CalendarTrigger>(added.trigger).repeats);

        QCOMPARE(labels(section), QStringList{QStringLiteral("Time 1 09:00")});
        // A null entry marks a row with no remove control; the only remaining time cannot be
        // removed.
        QCOMPARE(section.removeButtons(), QList<QToolButton*>{nullptr});
        QVERIFY(section.addButton()->isVisibleTo(&section));
        QCOMPARE(section.addButton()->text(), QStringLiteral("Add another time"));
        QVERIFY(stored().isEnabled);
    }

    void refusingPermissionStoresOffAndShowsTheDeniedNote() {
        m_center->grantsAuthorization = false;
        StudyRemindersSection section(m_settings.get());
        section.show();
        section.enabledSwitch()->click();
        // The switch flips back off only after the refused answer arrives, so this is polled.
        QTRY_VERIFY_WITH_TIMEOUT(!section.enabledSwitch()->isChecked(), 20000);
        QVERIFY(!stored().isEnabled);
        QTRY_VERIFY_WITH_TIMEOUT(section.deniedNote()->isVisibleTo(&section), 20000);
        QVERIFY(!section.enabledSwitch()->isEnabled());
        QVERIFY(section.timeEdits().isEmpty());
        QVERIFY(m_center->pendingIdentifiers().isEmpty());
        QCOMPARE(section.openSettingsButton()->text(), StudyRemindersSection::openSettingsTitle());
    }

    void aFailingPermissionRequestCountsAsRefused() {
        // An error from the permission request is treated like a refusal, but its text is
        // surfaced.
        m_center->authorizationError = QStringLiteral("no notification service");
        StudyRemindersSection section(m_settings.get());
        section.show();
        section.enabledSwitch()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!section.enabledSwitch()->isChecked(), 20000);
        QVERIFY(!stored().isEnabled);
        // No one refused: the failure line says why the switch went back off.
        QCOMPARE(section.errorMessage().value_or(QString()),
                 QStringLiteral("Could not schedule reminders: no notification service"));
    }

    void editingTheTimesReschedulesEveryTime() {
        StudyReminderPreferences prefs;
        prefs.isEnabled = true;
        prefs.reminderTimes = {Time(9, 0), Time(18, 0)};
        store(prefs);
        // Already authorized, so the section schedules without asking.
        m_center->status = kv::AuthorizationStatus::Authorized;
        StudyRemindersSection section(m_settings.get());
        section.show();
        QCOMPARE(labels(section),
                 (QStringList{QStringLiteral("Time 1 09:00"), QStringLiteral("Time 2 18:00")}));
        QList<QToolButton*> removes = section.removeButtons();
        QCOMPARE(removes.size(), 2);
        QVERIFY(removes[0] && removes[1]);
        QCOMPARE(removes[0]->accessibleName(), QStringLiteral("Remove time 1"));
        QCOMPARE(removes[0]->toolTip(), QStringLiteral("Remove this reminder time"));

        // Picking 07:45 in the second row stores it and reschedules both times.
        section.timeEdits()[1]->setTime(QTime(7, 45));
        // Checked without waiting, so saving happens on the edit itself; rows keep their order and
        // are not sorted by time.
        QCOMPARE(stored().reminderTimes, (QList<Time>{Time(9, 0), Time(7, 45)}));
        QTRY_COMPARE_WITH_TIMEOUT(m_center->pendingIdentifiers(), (QStringList{QStringLiteral("study-reminder-09-00"),
                                                                  QStringLiteral("study-reminder-07-45")}), 20000);

        // Add up to three; the add control goes.
        section.addButton()->click();
        // Three is the cap: the add control hides at three rows.
        QCOMPARE(section.timeEdits().size(), 3);
        QVERIFY(!section.addButton()->isVisibleTo(&section));
        // Only the count is checked here, since the new row's time is not asserted until later.
        QTRY_COMPARE_WITH_TIMEOUT(m_center->pendingIdentifiers().size(), 3, 20000);

        // Remove the first two: 18:00 is left as Time 1 without a remove control.
        section.removeButtons()[0]->click();
        section.removeButtons()[0]->click();
        QCOMPARE(labels(section), QStringList{QStringLiteral("Time 1 18:00")});
        QCOMPARE(section.removeButtons(), QList<QToolButton*>{nullptr});
        QVERIFY(section.addButton()->isVisibleTo(&section));
        QCOMPARE(stored().reminderTimes, QList<Time>{Time(18, 0)});
        QTRY_COMPARE_WITH_TIMEOUT(m_center->pendingIdentifiers(), QStringList{QStringLiteral("study-reminder-18-00")}, 20000);

        // Off removes the reminders and keeps the times.
        section.enabledSwitch()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_center->pendingIdentifiers().isEmpty(), 20000);
        // Switching off ends in a remove call, not in a fresh schedule of nothing.
        QVERIFY(m_center->calls.last().startsWith(QStringLiteral("remove:")));
        QVERIFY(!stored().isEnabled);
        QCOMPARE(stored().reminderTimes, QList<Time>{Time(18, 0)});
        // Times are kept in storage but the rows are hidden while off.
        QVERIFY(section.timeEdits().isEmpty());
    }

    void aSchedulingFailureStaysUntilALaterSuccess() {
        StudyReminderPreferences prefs;
        prefs.isEnabled = true;
        prefs.reminderTimes = {Time(9, 0)};
        store(prefs);
        m_center->status = kv::AuthorizationStatus::Authorized;
        // Only requests for 18:00 fail; 09:00 schedules normally.
        m_center->addError = [](const kv::NotificationRequest& r) -> std::optional<QString> {
            if (r.identifier.endsWith(QStringLiteral("18-00")))
                return QStringLiteral("The request was refused.");
            return std::nullopt;
        };
        StudyRemindersSection section(m_settings.get());
        section.show();
        // The added row must be 18:00, since its failure is what produces the error below.
        section.addButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(section.errorMessage().has_value(), 20000);
        QCOMPARE(*section.errorMessage(),
                 QStringLiteral("Could not schedule reminders: The request was refused."));
        QVERIFY(section.errorLabel()->isVisibleTo(&section));
        QCOMPARE(stored().reminderTimes.size(), 2); // kept as chosen

        // Switching off leaves it; a later success clears it.
        section.enabledSwitch()->click();
        // Off then on: the error must survive both, and nothing observable changes to wait for,
        // hence settle.
        settle();
        QVERIFY(section.errorMessage().has_value());
        section.enabledSwitch()->click();
        settle();
        QVERIFY(section.errorMessage().has_value()); // 18:00 still refused
        // Removing the 18:00 row leaves only 09:00, whose successful scheduling clears the error.
        section.removeButtons()[1]->click();
        QTRY_VERIFY_WITH_TIMEOUT(!section.errorMessage().has_value(), 20000);
        QVERIFY(!section.errorLabel()->isVisibleTo(&section));
    }

    void switchingOffWhilePermissionIsPendingLeavesNothingScheduled() {
        // Permission answers take 40 ms, leaving time to switch off before the answer comes.
        m_center->latency = std::chrono::milliseconds(40);
        StudyRemindersSection section(m_settings.get());
        section.show();
        section.enabledSwitch()->click(); // asks for permission (slowly)
        QVERIFY(section.enabledSwitch()->isChecked());
        section.enabledSwitch()->click(); // off before the answer
        // 400 ms is well past the 40 ms answer, so a late grant would have had its chance to
        // schedule.
        settle(400);
        QVERIFY(m_center->pendingIdentifiers().isEmpty());
        QVERIFY(!section.enabledSwitch()->isChecked());
        QVERIFY(!stored().isEnabled);
        // No add was ever issued, not merely nothing pending at the end.
        for (const QString& call : m_center->calls)
            QVERIFY2(!call.startsWith(QStringLiteral("add:")), qPrintable(call));
    }

    void comingBackFromTheSettingsPageRefreshesTheStatus() {
        // Already denied, so the note appears at start without any permission request.
        m_center->status = kv::AuthorizationStatus::Denied;
        StudyRemindersSection section(m_settings.get());
        section.show();
        QTRY_VERIFY_WITH_TIMEOUT(section.deniedNote()->isVisibleTo(&section), 20000);
        QVERIFY(!section.enabledSwitch()->isEnabled());

        section.openSettingsButton()->click();
        QCOMPARE(m_page->opens, 1);

        // The stand-in window over the same status: allowing notifications and closing it.
        kv::NotificationSettingsWindow window([this] { return m_center->status; },
                                              [this](kv::AuthorizationStatus s) { m_center->status = s; });
        // Closing the window counts as returning from the settings page, which is when the section
        // rereads the status.
        connect(&window, &kv::NotificationSettingsWindow::closedByUser, m_page.get(),
                &kv::RecordingAppSettingsPage::returnFromPage);
        window.show();
        QCOMPARE(window.windowTitle(),
                 QStringLiteral("Notifications — %1").arg(QApplication::applicationDisplayName()));
        QVERIFY(!window.allowSwitch()->isChecked());
        window.allowSwitch()->click();
        QCOMPARE(m_center->status, kv::AuthorizationStatus::Authorized);
        QVERIFY(section.deniedNote()->isVisibleTo(&section)); // not before returning
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(!section.deniedNote()->isVisibleTo(&section), 20000);
        QVERIFY(section.enabledSwitch()->isEnabled());
        // A status now authorized re-enables the switch but does not turn reminders on.
        QVERIFY(!section.enabledSwitch()->isChecked());
    }

    // The stand-in window's switch stays visible on a dark window: its box stands out.
    void settingsWindowSwitchShowsInTheDark_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void settingsWindowSwitchShowsInTheDark() {
        QFETCH(bool, dark);
        kv::NotificationSettingsWindow window([] { return kv::AuthorizationStatus::Denied; },
                                              [](kv::AuthorizationStatus) {});
        window.setPalette(DesignKit::appPalette(dark));
        window.show();
        QCheckBox* box = window.allowSwitch();
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QColor backdrop = window.palette().color(QPalette::Window);
        // The box is painted over the window colour so that its indicator pixels can be compared
        // with the background.
        const QImage painted = kvtest::paintedImage(box, backdrop);
        int contrasting = 0;
        // Counts indicator pixels whose grey level differs from the backdrop's by more than 40 out
        // of 255.
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                if (qAbs(qGray(painted.pixel(x, y)) - qGray(backdrop.rgb())) > 40)
                    ++contrasting;
        // More contrasting pixels than one row of the indicator: a 13-pixel-wide indicator needs
        // at least 14.
        QVERIFY2(contrasting > indicator.width(), qPrintable(QString::number(contrasting)));
    }

    void undecodableStoredPreferencesGiveTheDefaults() {
        // A record with only isEnabled is treated as undecodable, and even its true flag is not
        // applied.
        m_settings->setValue(StudyReminderPreferencesStore::defaultKey, QByteArray("{\"isEnabled\":true}"));
        StudyRemindersSection section(m_settings.get());
        QCOMPARE(section.prefs(), StudyReminderPreferences::defaults());
        QVERIFY(!section.enabledSwitch()->isChecked());
    }
};

QTEST_MAIN(StudyRemindersTest)
#include "tst_studyreminders.moc"
