// The invite screen against the fake backend inside a real navigation stack: one load per pushed
// screen, failures and retries on the next appearance, the copy button and its icon, the spoken
// code, and the message handed to the share dialog.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Mnemonics/ActivityView.h"
#include "App/Rewards/InviteFriendsView.h"
#include "DesignKit/Color.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/ReducedMotion.h"
#include "support/FakeBackend.h"
#include "support/PaintedPixels.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using DesignKit::HapticFeedback;
using kvtest::FakeBackend;
using kvtest::Reply;
using namespace std::chrono_literals;

namespace {

// Path of the stats load; requestsTo(kStats) counts how many loads a case caused, which is how the
// once-per-push rule is checked.
const QString kStats = QStringLiteral("/api/referral/stats");
// Default answer installed by init(): code KVAB12, 5 sent and 3 signed up, read back below as
// "Invites sent" 5 and "Joined" 3; its referral_link is the last line of the share message, query
// string included.
const QByteArray kStatsBody =
    R"({"referral_code":"KVAB12","referral_link":"https://kestrovanthel.app/r/KVAB12?utm=app&x=1",)"
    R"("total_referrals_sent":5,"pending_referrals":2,"signed_up_referrals":3,"total_credits_earned":30})";

// Takes the reply by value and returns the copy with a delay, so a case can hold one answer of a
// sequence back without touching the original.
Reply slow(Reply r, int ms) {
    r.delayMs = ms;
    return r;
}

} // namespace

// Each case gets a new FakeBackend and an empty haptics list in init(), and cleanup() clears every
// static test override, so no case sees another's answers, counts or delays.
class InviteFriendsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBackend> m_backend;
    // Filled by the haptics hook set in init(); cases compare the whole list, so one extra or
    // missing feedback fails them.
    QList<HapticFeedback> m_haptics;

    // Puts a new InviteFriendsView on a shown NavigationStack, so the view gets real appear and
    // disappear transitions; the QPointer fields read null once their widgets are deleted.
    struct Host {
        QPointer<DesignKit::NavigationStack> stack;
        QPointer<InviteFriendsView> view;
        Host() {
            // The stack is built on a plain QWidget root page, so the view pushed next is a second
            // page that can be popped and replaced with a new one.
            stack = new DesignKit::NavigationStack(new QWidget);
            stack->resize(700, 600);
            stack->show();
            view = new InviteFriendsView(SessionScope::make());
            stack->push(view);
        }
        // Only the stack is deleted here; the view is never deleted on its own.
        ~Host() { delete stack.data(); }
        // Another page covers the screen and goes away again.
        void coverAndReturn() {
            // Push and pop back to back: with reduced motion forced on in initTestCase, the view
            // is hidden and shown again without waiting for any slide.
            stack->push(new QWidget);
            stack->pop();
        }
    };

private slots:
    void initTestCase() {
        // A fixed style and palette keep the colour checks in codePaintsInTheTint independent of
        // the machine's theme.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
        // Pages land at once: these cases push, cover and click without waiting for slides.
        DesignKit::ReducedMotion::instance().setOverrideForTesting(true);
    }
    void init() {
        // A new backend per case, so request counts and onSequence answers start from nothing.
        m_backend = std::make_unique<FakeBackend>();
        const QUrl base = m_backend->baseUrl();
        // Every client the view builds points at this case's backend and gets a fixed token; base
        // is captured by value, so the factory never reads m_backend itself.
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        m_haptics.clear();
        DesignKit::Haptics::setHook([this](const HapticFeedback& f) { m_haptics << f; });
        // The default stats answer; cases that need another answer register theirs after this, and
        // the later one is what they rely on.
        m_backend->on("GET", kStats, Reply::json(kStatsBody));
    }
    void cleanup() {
        // Hook, copy delay and client factory go back to their defaults before the backend goes,
        // so nothing left over points at a destroyed backend.
        DesignKit::Haptics::setHook({});
        InviteFriendsView::setCopyResetDelayForTesting(std::nullopt);
        setClientFactoryForTesting({});
        m_backend.reset();
    }

    void loadsOncePerPushedScreen() {
        Host h;
        // The 20 s timeout is only a ceiling: the check passes as soon as stats() holds a value.
        QTRY_VERIFY_WITH_TIMEOUT(h.view->stats(), 20000);
        QCOMPARE(h.view->codeButton()->findChild<QLabel*>(QStringLiteral("codeText"))->text(),
                 QStringLiteral("KVAB12"));
        // The accessible name spells the code through spokenCode, one space between characters, so
        // "KVAB12" is read as "K V A B 1 2".
        QCOMPARE(h.view->codeButton()->accessibleName(),
                 QStringLiteral("Your referral code, K V A B 1 2. Press Space to copy."));
        QCOMPARE(h.view->statValue(QStringLiteral("Invites sent")), QStringLiteral("5"));
        QCOMPARE(h.view->statValue(QStringLiteral("Joined")), QStringLiteral("3"));
        // loadingRow() and errorLabel() return pointers, null while that part is absent; after a
        // successful load both are absent.
        QVERIFY(!h.view->loadingRow());
        QVERIFY(!h.view->errorLabel());
        h.coverAndReturn();
        // A load starts as the screen shows again (it says so at once): none did.
        QVERIFY(!h.view->isLoading());
        // The return above left the count at one: reappearing after a success does not load again.
        QCOMPARE(m_backend->requestsTo(kStats).size(), 1);

        // A new push starts from scratch.
        h.stack->pop();
        // Host's QPointer is pointed at the new screen, so later checks follow it and not the
        // popped one.
        h.view = new InviteFriendsView(SessionScope::make());
        h.stack->push(h.view);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kStats).size(), 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    // The code sits inside the copy button, where a label paints with the button's text role.
    void codePaintsInTheTint() {
        // brandPrimary is resolved against the code label itself; more than 10 painted pixels near
        // it shows the code is drawn in the tint.
        Host h;
        QTRY_VERIFY_WITH_TIMEOUT(h.view->stats(), 20000);
        auto* code = h.view->codeButton()->findChild<QLabel*>(QStringLiteral("codeText"));
        QVERIFY(kvtest::paintedPixelsNear(code, DesignKit::Color::brandPrimary(code)) > 10);
        QCOMPARE(kvtest::paintedPixelsNear(code, Qt::black, Qt::white, 60), 0);
    }

    void aFailureRetriesOnTheNextAppearance() {
        // First appearance gets a 500; the retry gets a success held for 300 ms, which keeps the
        // loading row and the error label on screen together long enough for the check below.
        m_backend->onSequence(
            "GET", kStats,
            {Reply::json(QByteArray(R"({"error":"down"})"), 500), slow(Reply::json(kStatsBody), 300)});
        Host h;
        QTRY_VERIFY_WITH_TIMEOUT(h.view->errorLabel(), 20000);
        // The label shows the view's own fixed text, not the backend's "down".
        QCOMPARE(h.view->errorLabel()->text(), QString::fromLatin1(InviteFriendsView::kLoadFailed));
        // With no stats there is no link to share, so the share button stays hidden.
        QVERIFY(!h.view->shareButton()->isVisible());
        QVERIFY(!h.view->loadingRow());

        // Nothing is clicked: the retry comes only from the screen reappearing.
        h.coverAndReturn();
        QTRY_VERIFY_WITH_TIMEOUT(h.view->loadingRow(), 20000);
        QVERIFY(h.view->errorLabel()); // both, until the answer
        QTRY_VERIFY_WITH_TIMEOUT(h.view->stats(), 20000);
        QVERIFY(!h.view->errorLabel());
        QVERIFY(!h.view->loadingRow());
        QVERIFY(h.view->shareButton()->isVisible());
    }

    void leavingMidFlightCountsAsAFailure() {
        // The first answer is held until long after the student has left; the second comes at once.
        m_backend->onSequence("GET", kStats, {slow(Reply::json(kStatsBody), 60000), Reply::json(kStatsBody)});
        Host h;
        QTRY_VERIFY_WITH_TIMEOUT(h.view->isLoading(), 20000);
        // Leave only once the request has reached the backend: mid-flight, not before it went out.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kStats).size(), 1, 20000);
        // Covering the screen while the request is out ends the load; the view counts it as a
        // failure.
        h.stack->push(new QWidget);
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->isLoading(), 20000);
        // The failure text is set although the backend never answered.
        QCOMPARE(h.view->errorMessage(), std::optional<QString>(InviteFriendsView::kLoadFailed));
        QVERIFY(!h.view->stats());
        // Reappearing after that failure loads again; the second sequenced answer has no delay.
        h.stack->pop();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kStats).size(), 2, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(h.view->stats(), 20000);
    }

    void eachCopyResetsTheIconOnItsOwnClock() {
        // A short reset delay for the first copy, so its reset arrives within the wait below.
        InviteFriendsView::setCopyResetDelayForTesting(400ms);
        Host h;
        QTRY_VERIFY_WITH_TIMEOUT(h.view->stats(), 20000);
        QCOMPARE(h.view->copySymbol(), QStringLiteral("doc.on.doc"));
        // Measures from just before the click, to prove the icon did not come back before 400 ms.
        QElapsedTimer clock;
        clock.start();
        // A click copies the code to the system clipboard and switches the icon to a checkmark at
        // once.
        QTest::mouseClick(h.view->codeButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("KVAB12"));
        QCOMPARE(h.view->copySymbol(), QStringLiteral("checkmark"));
        // The painted icon label carries the same symbol as copySymbol(), through its "symbol"
        // property.
        QCOMPARE(h.view->codeButton()
                     ->findChild<QLabel*>(QStringLiteral("copyIcon"))
                     ->property("symbol")
                     .toString(),
                 QStringLiteral("checkmark"));
        // The second copy's reset is an hour away: only the first copy's own reset can bring the
        // icon back while the test waits.
        InviteFriendsView::setCopyResetDelayForTesting(1h);
        // Calling copyCode() directly makes a second copy while the first copy's reset is still
        // pending.
        h.view->copyCode();
        QCOMPARE(h.view->copySymbol(), QStringLiteral("checkmark"));
        // Coming back to doc.on.doc proves the second copy neither cancelled nor restarted the
        // first copy's reset.
        QTRY_COMPARE_WITH_TIMEOUT(h.view->copySymbol(), QStringLiteral("doc.on.doc"), 20000);
        QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed()))); // not early
        // One selection feedback per copy, whether it came from a click or from copyCode().
        QCOMPARE(m_haptics,
                 (QList<HapticFeedback>{HapticFeedback::selection(), HapticFeedback::selection()}));
    }

    // spokenCode separates whole characters as a reader sees them: an accent stays with its
    // letter, the two code points of a flag stay together, and an empty code gives an empty
    // string.
    void spokenCode_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("letters and digits") << "AB12"
                                            << "A B 1 2";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("combining accent") << QStringLiteral("e\u0301X") << QStringLiteral("e\u0301 X");
        QTest::newRow("flag") << QStringLiteral("A\U0001F1E9\U0001F1EA")
                              << QStringLiteral("A \U0001F1E9\U0001F1EA");
    }
    void spokenCode() {
        QFETCH(QString, code);
        QFETCH(QString, spoken);
        QCOMPARE(InviteFriendsView::spokenCode(code), spoken);
    }

    void sharingHandsTheExactMessageToTheShareDialog() {
        Host h;
        // No share message exists before the stats have loaded.
        QVERIFY(!h.view->shareMessage());
        QTRY_VERIFY_WITH_TIMEOUT(h.view->stats(), 20000);
        QTest::mouseClick(h.view->shareButton(), Qt::LeftButton);
        // The click raises the showShareSheet flag and builds the sheet.
        QVERIFY(h.view->showShareSheet());
        QVERIFY(h.view->shareSheet());
        const QString expected =
            QStringLiteral("I'm using Kestrovanthel to study — it turns my course material into "
                           "quizzes, flashcards and study plans.\n\n"
                           "https://kestrovanthel.app/r/KVAB12?utm=app&x=1");
        // Exactly one item: the fixed sentence, a blank line, then referral_link from the stats
        // unchanged.
        QCOMPARE(h.view->shareSheet()->items(), QVariantList{expected});
        // Sharing plays a light impact, not the selection feedback used for copying.
        QCOMPARE(m_haptics,
                 (QList<HapticFeedback>{HapticFeedback::impact(DesignKit::HapticImpactStyle::light)}));
        // Accepting the sheet clears the flag.
        h.view->shareSheet()->accept();
        QVERIFY(!h.view->showShareSheet());
    }

    void zeroCountsShowAsZero() {
        // Every count is 0 and the code is empty, to check that zeros are still shown and an empty
        // code does not break the spoken name.
        m_backend->on("GET", kStats,
                      Reply::json(QByteArray(R"({"referral_code":"","referral_link":"https://k.app/r/",)"
                                             R"("total_referrals_sent":0,"pending_referrals":0,)"
                                             R"("signed_up_referrals":0,"total_credits_earned":0})")));
        Host h;
        QTRY_VERIFY_WITH_TIMEOUT(h.view->stats(), 20000);
        QCOMPARE(h.view->statValue(QStringLiteral("Invites sent")), QStringLiteral("0"));
        QCOMPARE(h.view->statValue(QStringLiteral("Joined")), QStringLiteral("0"));
        // With an empty code, nothing sits between the comma and the period.
        QCOMPARE(h.view->codeButton()->accessibleName(),
                 QStringLiteral("Your referral code, . Press Space to copy."));
    }

    void gallery() {
        // Each render gets a name, a builder for an unparented view, a width of 700 and a step run
        // on the built widget; here the step waits for the stats and copies, so the view shows its
        // checkmark state.
        gallery::render(
            QStringLiteral("invite-friends"),
            [] {
                auto* view = new InviteFriendsView(SessionScope::make());
                view->setFixedHeight(360);
                return view;
            },
            700,
            [](QWidget* w) {
                auto* v = static_cast<InviteFriendsView*>(w);
                QTRY_VERIFY_WITH_TIMEOUT(v->stats(), 20000);
                v->copyCode();
            });
        // Replaces the stats answer with a 502 before the second render, so that view's load fails
        // and shows its error label.
        m_backend->on("GET", kStats, Reply::json(QByteArray("{}"), 502));
        gallery::render(
            QStringLiteral("invite-friends-error"),
            [] {
                auto* view = new InviteFriendsView(SessionScope::make());
                view->setFixedHeight(200);
                return view;
            },
            700,
            [](QWidget* w) {
                QTRY_VERIFY_WITH_TIMEOUT(static_cast<InviteFriendsView*>(w)->errorLabel(), 20000);
            });
    }
};

QTEST_MAIN(InviteFriendsTest)
#include "tst_invitefriends.moc"
