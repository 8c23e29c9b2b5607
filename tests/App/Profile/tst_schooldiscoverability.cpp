// The Classmates section against the fake backend: hidden until its status loads, the switch and
// what the backend answers to a change, and a school saved through the link row.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Profile/SchoolDiscoverabilitySection.h"
#include "App/Profile/UniversityPickerView.h"
#include "DesignKit/Color.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "support/FakeBackend.h"

#include <QApplication>
#include <QJsonObject>
#include <QVBoxLayout>
#include <QtTest>

using DesignKit::HapticFeedback;
using DesignKit::HapticNotificationType;
using kvtest::FakeBackend;
using kvtest::Reply;
using namespace std::chrono_literals;

// Registering Reply as a metatype lets it be a QTest data column and be read back with QFETCH;
// HapticFeedback is registered on the next line for the same reason.
Q_DECLARE_METATYPE(kvtest::Reply)
Q_DECLARE_METATYPE(DesignKit::HapticFeedback)

namespace {

// The section reads its status from this path with GET and sends changes to it with POST, so every
// request count in these tests is taken against it.
const QString kStatus = QStringLiteral("/api/network/discoverability");

// Returns a copy of the reply with a delay set, so a test can look at the section while its
// request is still outstanding; slow(r, 150), for example, holds the answer back 150 ms.
Reply slow(Reply r, int ms) {
    r.delayMs = ms;
    return r;
}

} // namespace

class SchoolDiscoverabilityTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBackend> m_backend;
    // Collects every haptic fired during one test function through the hook set in init, and is
    // cleared there, so each row compares only against the feedback it caused.
    QList<HapticFeedback> m_haptics;

    // Puts the section on a page at the root of a navigation stack, so rows it pushes, such as the
    // school picker, have a stack to land on; the QPointer members read as null once their widgets
    // are destroyed.
    struct Host {
        QPointer<DesignKit::NavigationStack> stack;
        QPointer<SchoolDiscoverabilitySection> section;
        Host() {
            auto* page = new QWidget;
            auto* layout = new QVBoxLayout(page);
            // Adding the section to the layout reparents it under page, so it is shown and sized
            // along with the page.
            section = new SchoolDiscoverabilitySection(SessionScope::make());
            layout->addWidget(section);
            layout->addStretch(1);
            stack = new DesignKit::NavigationStack(page);
            stack->resize(700, 500);
            stack->show();
        }
        // Deleting a null QPointer is a no-op, so teardown still works if the stack has already
        // been destroyed.
        ~Host() { delete stack.data(); }
    };

private slots:
    // One style and palette for the whole run keep the widgets' look and metrics the same whatever
    // the host's settings.
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
    }
    // A fresh fake backend for each test function, so neither routes nor recorded requests carry
    // over between rows.
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        const QUrl base = m_backend->baseUrl();
        // Every API client the app builds during the test points at the fake backend and gets a
        // fixed token from the coroutine, so no sign-in is needed.
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        // A short debounce lets the picker's search run soon enough for the waits in the last
        // test.
        UniversityPickerView::setDebounceForTesting(20ms);
        m_haptics.clear();
        // The hook captures this; cleanup removes it before the next test function sets it again.
        DesignKit::Haptics::setHook([this](const HapticFeedback& f) { m_haptics << f; });
    }
    // Undoes init: the hook first, then the debounce back to its default, then the client factory
    // before the backend it points at is destroyed.
    void cleanup() {
        DesignKit::Haptics::setHook({});
        UniversityPickerView::setDebounceForTesting(std::nullopt);
        setClientFactoryForTesting({});
        m_backend.reset();
    }

    // Columns are the status body, then whether the switch is checked, whether it is enabled and
    // whether the link row exists; without a university the switch is off and disabled and the
    // link row is offered instead.
    void showsTheStatusOnceItHasLoaded_data() {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("link");
        QTest::newRow("no school") << QByteArray(R"({"is_school_discoverable":false,"has_university":false})")
                                   << false << false << true;
        QTest::newRow("listed") << QByteArray(R"({"is_school_discoverable":true,"has_university":true})")
                                << true << true << false;
        QTest::newRow("not listed") << QByteArray(R"({"is_school_discoverable":false,"has_university":true})")
                                    << false << true << false;
    }
    void showsTheStatusOnceItHasLoaded() {
        QFETCH(QByteArray, status);
        QFETCH(bool, on);
        QFETCH(bool, enabled);
        QFETCH(bool, link);
        // The 150 ms delay leaves time to check that loadIfNeeded alone does not show the section
        // before the answer arrives.
        m_backend->on("GET", kStatus, slow(Reply::json(status), 150));
        Host h;
        QVERIFY(h.section->isHidden());
        h.section->loadIfNeeded();
        QVERIFY(h.section->isHidden()); // while the status is on its way
        // available() turns true once a status has been read; the timeout is only a ceiling, and
        // the wait ends as soon as it holds.
        QTRY_VERIFY_WITH_TIMEOUT(h.section->available(), 20000);
        QVERIFY(h.section->isVisible());
        QCOMPARE(h.section->headerLabel()->text(), QStringLiteral("Classmates"));
        QCOMPARE(h.section->discoverableSwitch()->text(), QStringLiteral("Let schoolmates find you"));
        QCOMPARE(h.section->discoverableSwitch()->isChecked(), on);
        QCOMPARE(h.section->discoverableSwitch()->isEnabled(), enabled);
        QCOMPARE(bool(h.section->linkRow()), link);
        // A second loadIfNeeded after a successful load must not ask again; the 50 ms wait gives
        // any stray request time to reach the backend before counting.
        h.section->loadIfNeeded();
        QTest::qWait(50);
        QCOMPARE(m_backend->requestsTo(kStatus).size(), 1);
    }

    void aFailedFirstLoadKeepsTheSectionHidden_data() {
        QTest::addColumn<Reply>("reply");
        // Both rows count as a failed load: a 500, and a 200 whose body lacks has_university.
        QTest::newRow("server error") << Reply::json(QByteArray(R"({"error":"x"})"), 500);
        QTest::newRow("flag missing") << Reply::json(QByteArray(R"({"is_school_discoverable":true})"));
    }
    void aFailedFirstLoadKeepsTheSectionHidden() {
        QFETCH(Reply, reply);
        m_backend->on("GET", kStatus, reply);
        Host h;
        h.section->loadIfNeeded();
        // Waits for the one request to arrive, then gives its answer 50 ms to be handled before
        // trying again.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kStatus).size(), 1, 20000);
        QTest::qWait(50);
        // After a failed load, loadIfNeeded sends nothing new and the section stays hidden.
        h.section->loadIfNeeded();
        QTest::qWait(50);
        QVERIFY(h.section->isHidden());
        QCOMPARE(m_backend->requestsTo(kStatus).size(), 1);
    }

    // Each row holds the switch state from the first GET, the POST answer, the state the switch
    // ends on and the one haptic expected; in "backend says off" the switch moves on, then goes
    // back off as the answer says, still with a selection haptic, while the 409 and the body that
    // is not an object return to the start with an error haptic.
    void theSwitchFollowsTheBackend_data() {
        QTest::addColumn<bool>("start");
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("end");
        QTest::addColumn<HapticFeedback>("haptic");
        const auto selection = HapticFeedback::selection();
        const auto error = HapticFeedback::notification(HapticNotificationType::error);
        QTest::newRow("turned on") << false << Reply::json(QByteArray(R"({"is_school_discoverable":true})"))
                                   << true << selection;
        QTest::newRow("backend says off")
            << false << Reply::json(QByteArray(R"({"is_school_discoverable":false})")) << false << selection;
        QTest::newRow("turned off") << true << Reply::json(QByteArray(R"({"is_school_discoverable":false})"))
                                    << false << selection;
        QTest::newRow("no school (409)")
            << false << Reply::json(QByteArray(R"({"error":"no school"})"), 409) << false << error;
        QTest::newRow("unreadable answer") << true << Reply::json(QByteArray("[]")) << true << error;
    }
    void theSwitchFollowsTheBackend() {
        QFETCH(bool, start);
        QFETCH(Reply, reply);
        QFETCH(bool, end);
        QFETCH(HapticFeedback, haptic);
        // The GET answers at once with the starting state and a university, so the switch is
        // enabled when clicked.
        m_backend->on("GET", kStatus,
                      Reply::json(QJsonDocument(
                          QJsonObject{{"is_school_discoverable", start}, {"has_university", true}})));
        // The POST is delayed so the moved and disabled switch can be checked before the answer.
        m_backend->on("POST", kStatus, slow(reply, 150));
        Host h;
        h.section->loadIfNeeded();
        QTRY_VERIFY_WITH_TIMEOUT(h.section->available(), 20000);
        QTest::mouseClick(h.section->discoverableSwitch(), Qt::LeftButton);
        // It moves at once and stays disabled while the change is sent.
        QCOMPARE(h.section->discoverableSwitch()->isChecked(), !start);
        QVERIFY(!h.section->discoverableSwitch()->isEnabled());
        // isSaving goes false once the POST answer has been handled, whatever that answer was.
        QTRY_VERIFY_WITH_TIMEOUT(!h.section->isSaving(), 20000);
        QCOMPARE(h.section->discoverableSwitch()->isChecked(), end);
        QVERIFY(h.section->discoverableSwitch()->isEnabled());
        // Exactly one haptic per change: the selection on success or the error on a rollback,
        // never both.
        QCOMPARE(m_haptics, QList<HapticFeedback>{haptic});
        // The body carries the state asked for, the opposite of start, not the answer; with start
        // true it sends {"enabled":false}.
        QCOMPARE(m_backend->requestsTo(kStatus).last().body,
                 start ? QByteArray(R"({"enabled":false})") : QByteArray(R"({"enabled":true})"));
    }

    void aSchoolSavedThroughTheLinkReloadsOnce() {
        // The first status has no university, so the link row appears; the second, served on the
        // reload after the save, has one.
        m_backend->onSequence(
            "GET", kStatus,
            {Reply::json(QByteArray(R"({"is_school_discoverable":false,"has_university":false})")),
             Reply::json(QByteArray(R"({"is_school_discoverable":false,"has_university":true})"))});
        // These routes serve the picker: the profile it reads, the one school it lists and the PUT
        // that stores the choice.
        m_backend->on("GET", QStringLiteral("/api/user/profile"), Reply::json(QByteArray("{}")));
        m_backend->on("GET", QStringLiteral("/api/universities"),
                      Reply::json(QByteArray(R"([{"id":"univ_mit","name":"MIT"}])")));
        m_backend->on("PUT", QStringLiteral("/api/user/profile"), Reply::json(QByteArray("{}")));
        Host h;
        h.section->loadIfNeeded();
        QTRY_VERIFY_WITH_TIMEOUT(h.section->linkRow(), 20000);
        QTest::mouseClick(h.section->linkRow(), Qt::LeftButton);
        // Clicking the link row pushes the picker above the page, so the stack is two deep.
        QCOMPARE(h.stack->depth(), 2);
        auto* picker = qobject_cast<UniversityPickerView*>(h.stack->top());
        QVERIFY(picker);
        QTRY_COMPARE_WITH_TIMEOUT(picker->resultRows().size(), 1, 20000);
        // The stack takes no clicks while the picker slides in.
        QTRY_VERIFY_WITH_TIMEOUT(!h.stack->isAnimating(), 20000);
        QTest::mouseClick(picker->resultRows().first(), Qt::LeftButton);
        // Picking a school pops the picker; the section then reloads, sees has_university, drops
        // the link row and enables the switch.
        QTRY_COMPARE_WITH_TIMEOUT(h.stack->depth(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!h.section->linkRow(), 20000);
        QVERIFY(h.section->discoverableSwitch()->isEnabled());
        QTest::qWait(50);
        // Exactly two status reads, the first load and one reload after the save; the 50 ms wait
        // lets a third one show up if it were sent.
        QCOMPARE(m_backend->requestsTo(kStatus).size(), 2);
    }
};

QTEST_MAIN(SchoolDiscoverabilityTest)
#include "tst_schooldiscoverability.moc"
