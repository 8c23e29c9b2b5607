// The calendar subscription section against the fake backend, with a recording URL opener and the
// offscreen clipboard: issuing, opening, copying, replacing and stopping the link, the stored flag,
// the failures, and which links may reach the desktop at all.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/CalendarFeedSection.h"
#include "App/Planning/InsetGroup.h"
#include "App/Planning/StudyScheduleView.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/Color.h"
#include "DesignKit/Confirmation.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/NavigationStack.h"
#include "NetworkKit/APIError.h"
#include "Platform/UrlOpener.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "support/RecordingUrlOpener.h"

using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// Each endpoint gets its answers from the fake backend, and the tests count the requests sent to
// it. That is how they prove a flow issued or revoked exactly as often as expected, for example
// that replacing a link never calls revoke.
const QString kIssue = QStringLiteral("/api/calendar/feed/issue");
const QString kRevoke = QStringLiteral("/api/calendar/feed/revoke");
// The refresh note that feedReply sends unless told otherwise. A test that finds this text in the
// footer knows the server's note has replaced the default footer.
const QString kNote = QStringLiteral("Calendars refresh every few hours.");

using FakeOpener = kvtest::RecordingUrlOpener;

Reply feedReply(const QString& token, std::optional<QString> note = kNote, int delay = 0) {
    QJsonObject o{{"webcal_url", "webcal://cal.example.org/calendar/" + token + ".ics"},
                  {"https_url", "https://cal.example.org/calendar/" + token + ".ics"}};
    // A missing note and an empty note are kept apart here, because the section treats them
    // differently: a missing note keeps the default footer, and an empty note empties it.
    if (note)
        o.insert("refresh_note", *note);
    Reply r = Reply::json(QJsonDocument(o));
    r.delayMs = delay;
    return r;
}

// An issue answer with any webcal value and a fixed https link. The scheme table uses it to feed
// both valid and invalid links into the section.
Reply feedWithWebcal(const QString& webcal) {
    return Reply::json(
        QJsonDocument(QJsonObject{{"webcal_url", webcal}, {"https_url", "https://cal.example.org/x.ics"}}));
}

// A 500 answer with a detail body. The issue and revoke failure tests both use it.
Reply serverError() {
    return Reply::json(QByteArray(R"({"detail":"Feed service is down"})"), 500);
}

// Builds the expected error text through the same APIError description the section shows. The
// failure tests can then compare the prefix plus this text, rather than copy the client's wording.
QString serverErrorText() {
    return NetworkKit::APIError::server(500, QStringLiteral(R"({"detail":"Feed service is down"})"))
        .errorDescription();
}

} // namespace

// Drives one CalendarFeedSection at a time through a shown navigation stack. Each test function
// gets its own settings file, fake backend and client factory. The URL opener and the copy
// fall-back hook are installed once for the whole run.
class CalendarFeedSectionTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Rebuilt in init for every test function. The file name comes from the function name, so both
    // rows of a data-driven test share one file.
    std::unique_ptr<QSettings> m_settings;
    // Recreated per test. The client factory set in init points at this backend's base URL, so it
    // must exist before any section sends a request.
    std::unique_ptr<FakeBackend> m_backend;
    FakeOpener m_opener;
    // Each fall-back the section asked to schedule, kept in order with a weak pointer to its
    // context. Nothing here runs by itself, so a test decides exactly when a copy confirmation
    // ends by calling fireDelay.
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_delays;

    // The section in a stack in a window, as Settings holds it.
    struct Host {
        // Owns the page pushed onto it, so destroying a Host deletes the page and the section
        // parented to it. theFlagFollowsARequestThatOutlivesTheSection relies on this.
        DesignKit::NavigationStack stack;
        // Becomes null once the page is deleted, so the host never keeps a dangling section
        // pointer.
        QPointer<CalendarFeedSection> section;
        explicit Host(QSettings* settings) {
            auto* page = new QWidget;
            // The section is parented to the page, so it lives exactly as long as the stack's
            // page.
            section = new CalendarFeedSection(SessionScope::make(), settings, page);
            auto* l = new QVBoxLayout(page);
            l->addWidget(section);
            l->addStretch(1);
            // The stack is pushed and shown, so isHidden and isVisibleTo reflect a real window and
            // scheduleRow has a stack to push onto.
            stack.push(page);
            stack.resize(520, 600);
            stack.show();
        }
    };

    // A key that was never written reads false, which is the state of a freshly cleared settings
    // file.
    bool flag() { return m_settings->value(QStringLiteral("calendarFeedIssued")).toBool(); }
    // True only in the linked state: Open, Copy, Replace and Stop are all visible and Add is
    // hidden.
    static bool linkRowsShown(CalendarFeedSection* s) {
        return !s->openRow()->isHidden() && !s->copyRow()->isHidden() && !s->replaceRow()->isHidden() &&
               !s->stopRow()->isHidden() && s->addRow()->isHidden();
    }
    // Waits for isWorking to drop, so the helper returns after both successful and failed issues.
    static void issueAndWait(CalendarFeedSection* s) {
        s->addRow()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!s->isWorking(), 20000);
    }
    // Runs the fall-back only if its context object still exists. This matches a timer that dies
    // with the object it was scheduled for.
    void fireDelay(int index) {
        auto [context, fn] = m_delays.at(index);
        if (context)
            fn();
    }

private slots:
    // A fixed style and palette keep the gallery pictures and the shown widgets the same from run
    // to run.
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
        kv::UrlOpener::setSharedForTesting(&m_opener);
        // Captures every fall-back instead of timing it. The QCOMPARE fails the current test if
        // the section ever asks for anything other than the two-second delay.
        CalendarFeedSection::setDelayForTesting(
            [this](std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) {
                QCOMPARE(delay, std::chrono::milliseconds(2000));
                m_delays.append({QPointer<QObject>(context), std::move(fn)});
            });
    }
    // Clears the shared hooks, so nothing recorded here outlives the test run.
    void cleanupTestCase() {
        kv::UrlOpener::setSharedForTesting(nullptr);
        CalendarFeedSection::setDelayForTesting({});
        setClientFactoryForTesting({});
    }
    void init() {
        m_settings = std::make_unique<QSettings>(
            m_dir.filePath(QStringLiteral("defaults-%1.ini").arg(QTest::currentTestFunction())),
            QSettings::IniFormat);
        // Clearing matters for data-driven tests. For example, the "stop" row of theFlagFollows…
        // reuses the "issue" row's file, which that row left with the flag set.
        m_settings->clear();
        m_backend = std::make_unique<FakeBackend>();
        const QUrl base = m_backend->baseUrl();
        // The factory hands every request the token "t", which is why the issue request carries
        // "Bearer t".
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        // With accept true, the opener reports success unless a test turns it off.
        m_opener.opened.clear();
        m_opener.accept = true;
        m_delays.clear();
    }
    // Drops this test's backend and settings, so the next init builds fresh ones.
    void cleanup() {
        m_backend.reset();
        m_settings.reset();
    }

    // Covers the whole first issue: the texts before and after, the stored flag, the server's note
    // in the footer, one request with an empty JSON body, and the webcal link opened
    // automatically.
    void firstIssueShowsTheLinkRowsAndOpensTheCalendar() {
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok1")));
        Host h(m_settings.get());
        CalendarFeedSection* s = h.section;
        QCOMPARE(s->group()->headerText(), QStringLiteral("Calendar"));
        QCOMPARE(s->addRow()->text(), QStringLiteral("Add to Calendar"));
        QCOMPARE(s->group()->footerText(),
                 QStringLiteral("Adds your study plan and study blocks to your calendar as a subscription."));
        QCOMPARE(s->scheduleRow()->text(), QStringLiteral("Study schedule"));
        QVERIFY(s->openRow()->isHidden());

        issueAndWait(s);
        QVERIFY(linkRowsShown(s));
        QCOMPARE(s->openRow()->text(), QStringLiteral("Open in Calendar"));
        QCOMPARE(s->copyRow()->text(), QStringLiteral("Copy link"));
        QCOMPARE(s->replaceRow()->text(), QStringLiteral("Replace link"));
        QCOMPARE(s->stopRow()->text(), QStringLiteral("Stop sharing"));
        QVERIFY(flag());
        QCOMPARE(s->group()->footerText(), kNote);
        // The first successful issue opens the webcal link without any further press.
        QTRY_COMPARE_WITH_TIMEOUT(
            m_opener.opened, QList<QUrl>{QUrl(QStringLiteral("webcal://cal.example.org/calendar/tok1.ics"))},
            20000);
        QVERIFY(!s->errorMessage());
        const auto sent = m_backend->requestsTo(kIssue);
        QCOMPARE(sent.size(), 1);
        // The body is an empty JSON object. The bearer token comes from the factory installed in
        // init.
        QCOMPARE(sent.first().body, QByteArray("{}"));
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer t"));

        // "Open in Calendar" opens the same link again.
        s->openRow()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 2, 20000);
    }

    // With the flag already set, a new section offers to add again. It shows no link rows, because
    // the flag records only that a link was issued, not the link itself.
    void aNewSectionAfterIssuingOffersToAddAgain() {
        m_settings->setValue(QStringLiteral("calendarFeedIssued"), true);
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok2"), std::nullopt));
        Host h(m_settings.get());
        CalendarFeedSection* s = h.section;
        QCOMPARE(s->addRow()->text(), QStringLiteral("Add to Calendar again"));
        QVERIFY(s->openRow()->isHidden());
        QCOMPARE(s->group()->footerText(),
                 QStringLiteral("Adds your study plan and study blocks to your calendar as a subscription."));
        issueAndWait(s);
        QVERIFY(linkRowsShown(s));
        // An answer without a note keeps the default footer.
        QCOMPARE(s->group()->footerText(),
                 QStringLiteral("Adds your study plan and study blocks to your calendar as a subscription."));
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, 20000);
    }

    // An empty refresh_note keeps the footer visible with no text, unlike a missing note, which
    // restores the default text.
    void anEmptyNoteLeavesTheFooterEmpty() {
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok"), QString()));
        Host h(m_settings.get());
        issueAndWait(h.section);
        QVERIFY(h.section->group()->footerVisible());
        QCOMPARE(h.section->group()->footerText(), QString());
    }

    // Copy puts the https link, not the webcal one, on the clipboard and schedules one two-second
    // fall-back for each press.
    void copyPutsTheHttpsLinkOnTheClipboardForTwoSeconds() {
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok3")));
        Host h(m_settings.get());
        CalendarFeedSection* s = h.section;
        issueAndWait(s);
        s->copyRow()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("https://cal.example.org/calendar/tok3.ics"));
        QCOMPARE(s->copyRow()->text(), QStringLiteral("Copied — treat it like a password"));
        QCOMPARE(m_delays.size(), 1);
        // A second copy starts its own fall-back; the first one still ends the confirmation.
        s->copyRow()->click();
        QCOMPARE(m_delays.size(), 2);
        // The first fall-back ends the confirmation even though a second copy followed it. The
        // second then finds the text already restored.
        fireDelay(0);
        QCOMPARE(s->copyRow()->text(), QStringLiteral("Copy link"));
        QVERIFY(!s->copied());
        fireDelay(1);
        QCOMPARE(s->copyRow()->text(), QStringLiteral("Copy link"));
    }

    // With the hook cleared, the section uses its own timer, so the test waits for copied() to
    // drop on its own.
    void copyFallsBackOnTheRealTimer() {
        CalendarFeedSection::setDelayForTesting({});
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok3")));
        Host h(m_settings.get());
        issueAndWait(h.section);
        h.section->copyRow()->click();
        QVERIFY(h.section->copied());
        QTRY_VERIFY_WITH_TIMEOUT(!h.section->copied(), 20000);
        // The hook is put back here because initTestCase runs only once. This one skips the
        // two-second check the original hook made.
        CalendarFeedSection::setDelayForTesting(
            [this](std::chrono::milliseconds, QObject* context, std::function<void()> fn) {
                m_delays.append({QPointer<QObject>(context), std::move(fn)});
            });
    }

    // The first issue answers with "old" and the second with "new", so the test can tell which
    // answer the section kept after the replace.
    void replaceConfirmedIssuesOnceAndOpensTheNewLink() {
        m_backend->onSequence("POST", kIssue,
                              {feedReply(QStringLiteral("old")), feedReply(QStringLiteral("new"))});
        Host h(m_settings.get());
        CalendarFeedSection* s = h.section;
        issueAndWait(s);
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, 20000);

        // Cancel first: nothing happens.
        s->replaceRow()->click();
        QPointer<QMessageBox> box = s->confirmation();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Replace your calendar link?"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("Your current link stops working and the calendar you already subscribed to "
                                "stops updating. You'll need to subscribe again."));
        QCOMPARE(DesignKit::destructiveButton(box)->text(), QStringLiteral("Replace"));
        // Rejecting closes and deletes the box, which nulls the QPointer, and sends no second
        // issue.
        box->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!box, 20000);
        QCOMPARE(m_backend->requestsTo(kIssue).size(), 1);

        s->replaceRow()->click();
        box = s->confirmation();
        // Confirming sends one more issue and no revoke. Opening and copying then use the new
        // token's links.
        DesignKit::destructiveButton(box)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kIssue).size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isWorking(), 20000);
        QCOMPARE(m_backend->requestsTo(kRevoke).size(), 0);
        QCOMPARE(s->feed()->httpsUrl, QStringLiteral("https://cal.example.org/calendar/new.ics"));
        QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 2, 20000);
        QCOMPARE(m_opener.opened.last(), QUrl(QStringLiteral("webcal://cal.example.org/calendar/new.ics")));
        s->copyRow()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("https://cal.example.org/calendar/new.ics"));
    }

    // The first revoke fails and the second succeeds. The second answer's revoked is false, and it
    // still clears the feed and the flag.
    void stopSharing() {
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok4")));
        m_backend->onSequence("POST", kRevoke,
                              {serverError(), Reply::json(QByteArray(R"({"revoked":false})"))});
        Host h(m_settings.get());
        CalendarFeedSection* s = h.section;
        issueAndWait(s);

        s->stopRow()->click();
        QPointer<QMessageBox> box = s->confirmation();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Stop sharing your calendar?"));
        QCOMPARE(box->informativeText(),
                 QStringLiteral("The link stops working immediately. The calendar stays in the Calendar app "
                                "until you delete it there, but it won't update."));
        QCOMPARE(DesignKit::destructiveButton(box)->text(), QStringLiteral("Stop sharing"));
        DesignKit::destructiveButton(box)->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kRevoke).size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isWorking(), 20000);
        // A failed stop keeps everything.
        QVERIFY(linkRowsShown(s));
        QVERIFY(flag());
        QCOMPARE(s->errorMessage().value_or(QString()),
                 QStringLiteral("Couldn't stop sharing: ") + serverErrorText());
        QVERIFY(s->errorLabel()->isVisibleTo(s));
        QCOMPARE(s->errorLabel()->text(), *s->errorMessage());

        // The second attempt reaches the successful revoke answer.
        s->stopRow()->click();
        DesignKit::destructiveButton(s->confirmation())->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kRevoke).size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!s->isWorking(), 20000);
        QVERIFY(!s->feed());
        QVERIFY(!flag());
        QVERIFY(!s->errorMessage());
        QVERIFY(!s->addRow()->isHidden());
        QCOMPARE(s->addRow()->text(), QStringLiteral("Add to Calendar"));
        QVERIFY(s->openRow()->isHidden());
    }

    // A failed issue with the flag already set leaves the flag as it was. It shows no link, keeps
    // the "again" label and opens nothing.
    void failedIssueChangesNothing() {
        m_settings->setValue(QStringLiteral("calendarFeedIssued"), true);
        m_backend->on("POST", kIssue, serverError());
        Host h(m_settings.get());
        issueAndWait(h.section);
        QCOMPARE(h.section->errorMessage().value_or(QString()),
                 QStringLiteral("Couldn't create the calendar link: ") + serverErrorText());
        QVERIFY(flag());
        QVERIFY(!h.section->feed());
        QCOMPARE(h.section->addRow()->text(), QStringLiteral("Add to Calendar again"));
        QVERIFY(m_opener.opened.isEmpty());
    }

    // While an issue is in flight, the add button is disabled and the spinner shows. A direct
    // issueLink or stopSharing call also sends nothing.
    void whileIssuingTheButtonIsBusy() {
        // The 400 ms delay keeps the request open while the guard checks run.
        Reply slow = feedReply(QStringLiteral("tok5"), kNote, 400);
        m_backend->on("POST", kIssue, slow);
        Host h(m_settings.get());
        CalendarFeedSection* s = h.section;
        s->addRow()->click();
        QVERIFY(s->isWorking());
        QVERIFY(!s->addRow()->isEnabled());
        QVERIFY(s->spinner()->isVisibleTo(s));
        s->addRow()->click(); // disabled: nothing
        s->issueLink();       // the guard: nothing either
        s->stopSharing();
        QTRY_VERIFY_WITH_TIMEOUT(!s->isWorking(), 20000);
        // Exactly one issue and no revoke prove that all three extra calls were ignored.
        QCOMPARE(m_backend->requestsTo(kIssue).size(), 1);
        QCOMPARE(m_backend->requestsTo(kRevoke).size(), 0);
        QVERIFY(!s->spinner()->isVisibleTo(s));
    }

    // Leaving Settings while a request is on the wire: the link is live (or gone) on the backend,
    // so the device remembers that, with nobody left to show it.
    void theFlagFollowsARequestThatOutlivesTheSection_data() {
        // The "issue" row starts with the flag false and expects it true. The "stop" row starts
        // with it true and expects it false.
        QTest::addColumn<bool>("stopping");
        QTest::newRow("issue") << false;
        QTest::newRow("stop") << true;
    }
    void theFlagFollowsARequestThatOutlivesTheSection() {
        QFETCH(bool, stopping);
        m_settings->setValue(QStringLiteral("calendarFeedIssued"), stopping);
        // Both answers are delayed 300 ms, so the section is gone before either one arrives.
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok6"), kNote, 300));
        Reply revoked = Reply::json(QByteArray(R"({"revoked":true})"));
        revoked.delayMs = 300;
        m_backend->on("POST", kRevoke, revoked);
        {
            Host h(m_settings.get());
            if (stopping)
                h.section->stopSharing();
            else
                h.section->addRow()->click();
            QVERIFY(h.section->isWorking());
            // The section is destroyed only after its request has reached the backend.
            QTRY_COMPARE_WITH_TIMEOUT(m_backend->requests().size(), 1, 20000);
        } // the section goes with its page
        // The flag flips even though no section is left. flag() != stopping means true for "issue"
        // and false for "stop".
        QTRY_VERIFY_WITH_TIMEOUT(flag() != stopping, 20000);
        // Nothing is opened, because no section is left to open the link.
        QVERIFY(m_opener.opened.isEmpty());
        // A new section reads the flag that the orphaned request left behind.
        Host again(m_settings.get());
        QCOMPARE(again.section->addRow()->text(),
                 stopping ? QStringLiteral("Add to Calendar") : QStringLiteral("Add to Calendar again"));
    }

    // Only webcal or webcals links, with any letter case in the scheme and a host present, reach
    // the opener. Other schemes, a missing host, a malformed URL and an empty string are all
    // refused.
    void onlyCalendarLinksReachTheDesktop_data() {
        QTest::addColumn<QString>("webcal");
        QTest::addColumn<bool>("opens");
        QTest::newRow("webcal") << "webcal://cal.example.org/c/a.ics" << true;
        QTest::newRow("webcals") << "webcals://cal.example.org/c/a.ics" << true;
        QTest::newRow("upper-case scheme") << "WEBCAL://cal.example.org/c/a.ics" << true;
        QTest::newRow("https") << "https://cal.example.org/c/a.ics" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "webcal:///c/a.ics" << false;
        QTest::newRow("not a URL") << "webcal://exa mple.org/%zz" << false;
        QTest::newRow("empty") << "" << false;
    }
    // The link rows and the flag follow any successful answer. Only the automatic open depends on
    // the link passing the scheme and host check.
    void onlyCalendarLinksReachTheDesktop() {
        QFETCH(QString, webcal);
        QFETCH(bool, opens);
        m_backend->on("POST", kIssue, feedWithWebcal(webcal));
        Host h(m_settings.get());
        issueAndWait(h.section);
        QVERIFY(linkRowsShown(h.section));
        QVERIFY(flag());
        if (opens) {
            QTRY_COMPARE_WITH_TIMEOUT(m_opener.opened.size(), 1, 20000);
            QVERIFY(!h.section->errorMessage());
        } else {
            QCOMPARE(h.section->errorMessage().value_or(QString()),
                     QStringLiteral("That calendar link couldn't be opened."));
            // A short wait gives a queued open time to arrive, so an empty list means no open was
            // attempted.
            QTest::qWait(20);
            QVERIFY(m_opener.opened.isEmpty());
        }
    }

    // When the opener refuses, the section keeps its links and asks the user to add the link by
    // hand.
    void aRefusedLinkAsksToAddItManually() {
        m_opener.accept = false;
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok6")));
        Host h(m_settings.get());
        issueAndWait(h.section);
        QTRY_COMPARE_WITH_TIMEOUT(
            h.section->errorMessage().value_or(QString()),
            QStringLiteral("Couldn't open Calendar. Copy the link and add it there manually."), 20000);
        QVERIFY(linkRowsShown(h.section));
        QVERIFY(h.section->errorLabel()->isVisibleTo(h.section));
    }

    // The schedule row pushes a StudyScheduleView onto the stack, which makes its depth two.
    void scheduleRowPushesTheSchedule() {
        Host h(m_settings.get());
        QCOMPARE(h.section->scheduleRow()->accessibleDescription(),
                 QStringLiteral("Shows the study weeks this calendar would add."));
        h.section->scheduleRow()->click();
        QCOMPARE(h.stack.depth(), 2);
        QVERIFY(qobject_cast<StudyScheduleView*>(h.stack.top()));
        QCOMPARE(h.stack.titleLabel()->text(), QStringLiteral("Study schedule"));
    }

    // Takes three pictures: a new section, one that has issued and copied its link, and one whose
    // opener refused.
    void gallery() {
        m_backend->on("POST", kIssue, feedReply(QStringLiteral("tok7")));
        gallery::render(QStringLiteral("calendar-feed-section-new"),
                        [this] { return new CalendarFeedSection(SessionScope::make(), m_settings.get()); });
        gallery::render(
            QStringLiteral("calendar-feed-section-linked"),
            [this] { return new CalendarFeedSection(SessionScope::make(), m_settings.get()); }, 480,
            [](QWidget* w) {
                auto* s = qobject_cast<CalendarFeedSection*>(w);
                s->addRow()->click();
                QTRY_VERIFY_WITH_TIMEOUT(s->feed(), 20000);
                s->copyRow()->click();
            });
        // These two settings affect only the third picture, which shows the "again" label and the
        // open error.
        m_opener.accept = false;
        m_settings->setValue(QStringLiteral("calendarFeedIssued"), true);
        gallery::render(
            QStringLiteral("calendar-feed-section-refused"),
            [this] { return new CalendarFeedSection(SessionScope::make(), m_settings.get()); }, 480,
            [](QWidget* w) {
                auto* s = qobject_cast<CalendarFeedSection*>(w);
                s->addRow()->click();
                QTRY_VERIFY_WITH_TIMEOUT(s->errorMessage(), 20000);
            });
    }
};

QTEST_MAIN(CalendarFeedSectionTest)
#include "tst_calendarfeedsection.moc"
