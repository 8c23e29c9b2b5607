// The school picker against the fake backend: the stored school, the debounced search and the
// exact requests it sends, what the results section shows, saving a school, every failure, and a
// slow first list that must not overwrite the answer to the student's own search.
#include "App/Core/BackendClient.h"
#include "App/Core/SessionScope.h"
#include "App/Profile/UniversityPickerView.h"
#include "DesignKit/Color.h"
#include "DesignKit/FormSection.h"
#include "DesignKit/Gallery.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/SearchField.h"
#include "support/FakeBackend.h"
#include "support/LogCapture.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

using DesignKit::HapticFeedback;
using DesignKit::HapticNotificationType;
using kvtest::FakeBackend;
using kvtest::RecordedRequest;
using kvtest::Reply;
using namespace std::chrono_literals;

// Needed so Reply can be a QTest data column in the failed-search rows.
Q_DECLARE_METATYPE(kvtest::Reply)

namespace {

const QString kProfile = QStringLiteral("/api/user/profile");
const QString kSearch = QStringLiteral("/api/universities");

// City and state are inserted only when non-empty, so "Open University" has neither and its row
// shows no location.
QJsonObject school(const QString& id, const QString& name, const QString& city = {},
                   const QString& state = {}) {
    QJsonObject o{{"id", id}, {"name", name}};
    if (!city.isEmpty())
        o.insert("city", city);
    if (!state.isEmpty())
        o.insert("state", state);
    return o;
}

// Answer to the empty query. Order matters: tests select index 0 (univ_bu) and index 2 (u1).
const QJsonArray kAll{school("univ_bu", "Boston University", "Boston", "MA"),
                      school("univ_mit", "Massachusetts Institute of Technology", "Cambridge", "MA"),
                      school("u1", "Open University")};
// Answer to the query "cam": one school.
const QJsonArray kCam{school("univ_mit", "Massachusetts Institute of Technology", "Cambridge", "MA")};

// Every row in resultRows is taken to be a SchoolRow.
QStringList ids(const QList<QAbstractButton*>& rows) {
    QStringList out;
    for (QAbstractButton* r : rows)
        out << static_cast<SchoolRow*>(r)->schoolId();
    return out;
}

} // namespace

// Each test points the client factory at a fresh fake backend, shortens the picker's debounce to
// 60 ms and records haptics; cleanup undoes these in reverse before the backend goes.
class UniversityPickerTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeBackend> m_backend;
    // Filled by the haptics hook set in init, in the order feedback is given.
    QList<HapticFeedback> m_haptics;

    // Shows the picker inside a navigation stack; deleting the stack in the destructor also takes
    // the pushed view with it.
    struct Host {
        QPointer<DesignKit::NavigationStack> stack;
        QPointer<UniversityPickerView> view;
        // The default builds the picker over a new session scope, with the optional callback run
        // on a successful save.
        explicit Host(UniversityPickerView::OnSaved onSaved = {})
            : Host(new UniversityPickerView(SessionScope::make(), std::move(onSaved))) {}
        explicit Host(UniversityPickerView* picker) {
            stack = new DesignKit::NavigationStack(new QWidget);
            stack->resize(700, 700);
            stack->show();
            view = picker;
            stack->push(view);
            // A push asked for while this one still slides in would be dropped.
            QTest::qWaitFor([this] { return !stack->isAnimating(); });
        }
        ~Host() { delete stack.data(); }
    };

    // Searches answer from `bySearch` (the query as sent → schools), after `delayMs` for the empty q.
    void answerSearches(QHash<QString, QJsonArray> bySearch, int emptyDelayMs = 0) {
        // Replaces any earlier GET handler for the search path. q is fully decoded, so a sent
        // "C%2B%2B" is looked up as "C++".
        m_backend->onHandler("GET", kSearch, [bySearch, emptyDelayMs](const RecordedRequest& r) {
            const QString q = QUrlQuery(r.query).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
            // A query with no entry gets the default empty array, which is an empty list.
            Reply reply = Reply::json(QJsonDocument(bySearch.value(q)));
            // Only the empty-query answer is delayed, which lets the slow-first-list test outrun
            // it with a real search.
            if (q.isEmpty())
                reply.delayMs = emptyDelayMs;
            return reply;
        });
    }
    QList<RecordedRequest> searches() const { return m_backend->requestsTo(kSearch); }
    // 120 ms is twice the 60 ms debounce, long enough for a stray extra search to show up.
    void settle(int ms = 120) { QTest::qWait(ms); }

private slots:
    void initTestCase() {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(DesignKit::appPalette(false));
    }
    void init() {
        m_backend = std::make_unique<FakeBackend>();
        const QUrl base = m_backend->baseUrl();
        // Every client the picker makes talks to the fake backend with the token "t".
        setClientFactoryForTesting([base] {
            return NetworkKit::APIClient(
                base, []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("t"); });
        });
        UniversityPickerView::setDebounceForTesting(60ms);
        m_haptics.clear();
        DesignKit::Haptics::setHook([this](const HapticFeedback& f) { m_haptics << f; });
        // Default profile with no school; tests that need one override it.
        m_backend->on("GET", kProfile, Reply::json(QByteArray(R"({"user_id":"user_1"})")));
        // The lookup used to fill in the stored school's details.
        m_backend->on("GET", kSearch + QStringLiteral("/univ_bu"),
                      Reply::json(QJsonDocument(school("univ_bu", "Boston University", "Boston", "MA"))));
        answerSearches({{QString(), kAll}, {QStringLiteral("cam"), kCam}});
    }
    // Hooks are removed and test settings restored before the backend that the factory points at
    // is destroyed.
    void cleanup() {
        DesignKit::Haptics::setHook({});
        UniversityPickerView::setDebounceForTesting(std::nullopt);
        setClientFactoryForTesting({});
        m_backend.reset();
    }

    void opensWithTheStoredSchool_data() {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("hasSchool");
        QTest::newRow("no school") << QByteArray(R"({"user_id":"user_1"})") << false;
        // An empty id and a null id both count as no stored school.
        QTest::newRow("empty id") << QByteArray(R"({"university_id":""})") << false;
        QTest::newRow("null id") << QByteArray(R"({"university_id":null})") << false;
        QTest::newRow("stored school") << QByteArray(R"({"university_id":"univ_bu"})") << true;
    }
    void opensWithTheStoredSchool() {
        QFETCH(QByteArray, profile);
        QFETCH(bool, hasSchool);
        m_backend->on("GET", kProfile, Reply::json(profile));
        auto* view = new UniversityPickerView(SessionScope::make());
        // Starts from the initial text, then records each distinct change, giving hint →
        // "Searching…" → empty once the rows arrive.
        QStringList placeholders{view->placeholderText()};
        connect(view, &UniversityPickerView::changed, view, [&] {
            if (placeholders.last() != view->placeholderText())
                placeholders << view->placeholderText();
        });
        Host h(view);
        QTRY_COMPARE_WITH_TIMEOUT(view->resultRows().size(), 3, 20000);
        QCOMPARE(placeholders, (QStringList{UniversityPickerView::kHint, "Searching…", ""}));
        QCOMPARE(m_backend->requestsTo(kProfile).size(), 1);
        // The school itself is fetched only when the profile names one.
        QCOMPARE(m_backend->requestsTo(kSearch + QStringLiteral("/univ_bu")).size(), hasSchool ? 1 : 0);
        QCOMPARE(searches().size(), 1);
        // The first list is the empty query, limited to 20.
        QCOMPARE(searches().first().query, QStringLiteral("q=&limit=20"));
        QCOMPARE(view->resultsHeader(), QStringLiteral("Schools"));
        QCOMPARE(bool(view->currentRow()), hasSchool);
        const auto rows = view->resultRows();
        // rows[0] is univ_bu in kAll, so it is marked only when that school is stored.
        QCOMPARE(static_cast<SchoolRow*>(rows[0])->isSelected(), hasSchool);
        QVERIFY(!static_cast<SchoolRow*>(rows[1])->isSelected());
        if (hasSchool) {
            auto* check = view->currentRow()->findChild<QLabel*>(QStringLiteral("checkmark"));
            QVERIFY(check);
            QCOMPARE(check->accessibleName(), QStringLiteral("Selected"));
            // Location is "city, state".
            QCOMPARE(view->currentRow()->findChild<QLabel*>(QStringLiteral("schoolLocation"))->text(),
                     QStringLiteral("Boston, MA"));
        }

        // Coming back fetches the list again but not the stored school.
        h.stack->push(new QWidget);
        h.stack->pop();
        QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 2, 20000);
        // With a school already known the profile is not read again, so waiting shows the count
        // staying at 1; without one, the profile is read a second time.
        if (hasSchool) {
            settle();
            QCOMPARE(m_backend->requestsTo(kProfile).size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_backend->requestsTo(kProfile).size(), 2, 20000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(kvtest::requestsInFlight(), 0, 20000); // no answer left for the next test
    }

    void aFailedPrefillIsLoggedNotShown() {
        // A 503 on the profile read must leave the list working and show no error.
        m_backend->on("GET", kProfile, Reply::json(QByteArray(R"({"error":"down"})"), 503));
        LogCapture log;
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 3, 20000);
        QVERIFY(!h.view->currentRow());
        QVERIFY(!h.view->errorLabel());
        // Exactly one debug-level line in the startup category, and nothing on screen.
        const auto lines = log.linesIn(QStringLiteral("com.kestrovanthel.app.Startup"));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.first().type, QtDebugMsg);
        QVERIFY2(lines.first().message.startsWith(QStringLiteral("University pre-fill skipped: ")),
                 qPrintable(lines.first().message));
    }

    void typingSendsOneSearchForTheWholeText_data() {
        QTest::addColumn<QString>("clearing");
        QTest::newRow("clear button") << QStringLiteral("clear button");
        QTest::newRow("escape") << QStringLiteral("escape");
        QTest::newRow("backspace") << QStringLiteral("backspace");
    }
    void typingSendsOneSearchForTheWholeText() {
        QFETCH(QString, clearing);
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 3, 20000);
        // Counts start at zero after the first list.
        m_backend->clearRequests();
        // Three keystrokes inside the debounce produce a single search for the whole text.
        QTest::keyClicks(h.view->searchField(), QStringLiteral("C++"));
        // The header switches to "Results" at the first keystroke, before any request.
        QCOMPARE(h.view->resultsHeader(), QStringLiteral("Results"));
        QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 1, 20000);
        settle();
        // Still one after the settle: no trailing search per keystroke.
        QCOMPARE(searches().size(), 1);
        // "+" is percent-encoded as %2B, so the server cannot read it as a space.
        QCOMPARE(searches().first().query, QStringLiteral("q=C%2B%2B&limit=20"));
        // "C++" has no entry in the answers, so the empty list gives the no-match text.
        QTRY_COMPARE_WITH_TIMEOUT(h.view->placeholderText(),
                                  UniversityPickerView::noMatchText(QStringLiteral("C++")), 20000);

        // Clearing the field: the header changes at once, the empty query goes out after the wait.
        DesignKit::SearchField* field = h.view->searchField();
        if (clearing == u"clear button") {
            // The clear button is found as the tool button whose default action is the field's
            // clear action.
            QToolButton* cross = nullptr;
            for (QToolButton* b : field->findChildren<QToolButton*>())
                if (b->defaultAction() == field->clearAction())
                    cross = b;
            QVERIFY(cross && cross->isVisible());
            QTest::mouseClick(cross, Qt::LeftButton);
        } else if (clearing == u"escape") {
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            // Three backspaces remove the three characters typed.
            for (int i = 0; i < 3; ++i)
                QTest::keyClick(field, Qt::Key_Backspace);
        }
        // Field, header and hint change at once; only the request waits for the debounce.
        QCOMPARE(field->text(), QString());
        QCOMPARE(h.view->resultsHeader(), QStringLiteral("Schools"));
        QCOMPARE(h.view->placeholderText(), QString::fromLatin1(UniversityPickerView::kHint));
        QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 2, 20000);
        QCOMPARE(searches().last().query, QStringLiteral("q=&limit=20"));
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 3, 20000);
    }

    // An answer longer than asked for: the picker keeps the first 20, in order.
    void takesAtMostWhatItAskedFor_data() {
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("shown");
        QTest::newRow("5000") << 5000 << 20;
        QTest::newRow("21") << 21 << 20;
        QTest::newRow("20") << 20 << 20;
        QTest::newRow("2") << 2 << 2;
    }
    void takesAtMostWhatItAskedFor() {
        QFETCH(int, sent);
        QFETCH(int, shown);
        QJsonArray many;
        // Ids run u0, u1, ….
        for (int i = 0; i < sent; ++i)
            many.append(school(QStringLiteral("u%1").arg(i), QStringLiteral("School %1").arg(i),
                               "Springfield", "IL"));
        answerSearches({{QString(), many}});
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.view->results().size(), shown, 20000);
        QCOMPARE(h.view->resultRows().size(), shown);
        QCOMPARE(ids(h.view->resultRows()).first(), QStringLiteral("u0"));
        // For 5000 sent the last row shown is u19: the first 20 kept, in order.
        QCOMPARE(ids(h.view->resultRows()).last(), QStringLiteral("u%1").arg(shown - 1));
    }

    void blanksAreSentAndQuotedAsTyped() {
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 3, 20000);
        m_backend->clearRequests();
        // Blanks are not trimmed: three spaces are sent as three %20.
        h.view->setQuery(QStringLiteral("   "));
        QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 1, 20000);
        QCOMPARE(searches().first().query, QStringLiteral("q=%20%20%20&limit=20"));
        // The typed text is wrapped in the Unicode isolate marks U+2068 and U+2069 inside the
        // quotes.
        QTRY_COMPARE_WITH_TIMEOUT(h.view->placeholderText(),
                                  QStringLiteral("No schools matched “\u2068   \u2069”."), 20000);
    }

    void aFailedSearchEmptiesTheListAndSaysSo_data() {
        QTest::addColumn<Reply>("reply");
        QTest::newRow("server error") << Reply::json(QByteArray(R"({"error":"boom"})"), 500);
        QTest::newRow("not a list") << Reply::json(QByteArray(R"({"schools":[]})"));
        // A school without an id makes the whole answer a failure.
        QTest::newRow("school without id") << Reply::json(QByteArray(R"([{"name":"Nowhere"}])"));
    }
    void aFailedSearchEmptiesTheListAndSaysSo() {
        QFETCH(Reply, reply);
        Host h;
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 3, 20000);
        // Every search now gets the failing reply, whatever its query.
        m_backend->onHandler("GET", kSearch, [reply](const RecordedRequest&) { return reply; });
        h.view->setQuery(QStringLiteral("cam"));
        QTRY_VERIFY_WITH_TIMEOUT(h.view->errorLabel(), 20000);
        QCOMPARE(h.view->errorLabel()->text(), QString::fromLatin1(UniversityPickerView::kSearchFailed));
        QVERIFY(h.view->resultRows().isEmpty());
        // A search that failed found out nothing: no "no match" under its error, and the client's
        // own words beneath it.
        QCOMPARE(h.view->placeholderText(), QString());
        auto* detail = h.view->findChild<QLabel*>(QStringLiteral("pickerErrorDetail"));
        QVERIFY(detail && detail->isVisibleTo(h.view));
        // The detail line is either an HTTP failure or a decode failure, depending on the row.
        QVERIFY2(detail->text().startsWith(QStringLiteral("Request failed (500)")) ||
                     detail->text().startsWith(QStringLiteral("Couldn't read the server response")),
                 qPrintable(detail->text()));
        QVERIFY(!h.view->isLoading());

        // The next good answer clears the failure.
        answerSearches({{QStringLiteral("cam"), kCam}});
        // Going through "cam " first makes the next call differ from the current query, which has
        // been "cam" since the failed search.
        h.view->setQuery(QStringLiteral("cam "));
        h.view->setQuery(QStringLiteral("cam"));
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 1, 20000);
        QVERIFY(!h.view->errorLabel());
    }

    void tappingASchoolStoresItAndLeaves() {
        // The PUT answer echoes the chosen id.
        m_backend->on("PUT", kProfile, Reply::json(QByteArray(R"({"university_id":"u1"})")));
        QList<QString> saved;
        Host h([&saved](const NetworkKit::University& u) { saved << u.id; });
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 3, 20000);
        // rows[2] is u1, Open University.
        QTest::mouseClick(h.view->resultRows()[2], Qt::LeftButton);
        // Depth 1 means the picker was popped after the save.
        QTRY_COMPARE_WITH_TIMEOUT(h.stack->depth(), 1, 20000);
        const auto puts = m_backend->requestsTo(kProfile);
        QCOMPARE(puts.last().method, QByteArray("PUT"));
        // The save sends only the chosen id.
        QCOMPARE(puts.last().body, QByteArray(R"({"university_id":"u1"})"));
        QCOMPARE(saved, (QList<QString>{"u1"}));
        QCOMPARE(m_haptics,
                 (QList<HapticFeedback>{HapticFeedback::notification(HapticNotificationType::success)}));
    }

    void aSecondTapDuringASlowSaveDoesNothing() {
        // A 300 ms PUT keeps the first save in flight while the second is attempted.
        Reply slow = Reply::json(QByteArray(R"({})"));
        slow.delayMs = 300;
        m_backend->on("PUT", kProfile, slow);
        int saved = 0;
        Host h([&saved](const NetworkKit::University&) { ++saved; });
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 3, 20000);
        h.view->save(NetworkKit::University{QStringLiteral("u1"), QStringLiteral("Open University")});
        // While saving, every row is disabled.
        QVERIFY(h.view->isSaving());
        for (QAbstractButton* row : h.view->resultRows())
            QVERIFY(!row->isEnabled());
        // Ignored: the callback runs once and only one PUT goes out.
        h.view->save(NetworkKit::University{QStringLiteral("univ_bu"), QStringLiteral("Boston University")});
        QTRY_COMPARE_WITH_TIMEOUT(saved, 1, 20000);
        settle();
        // The profile path also carries GETs, so only PUTs are counted.
        int putCount = 0;
        for (const RecordedRequest& r : m_backend->requestsTo(kProfile))
            putCount += r.method == "PUT";
        QCOMPARE(putCount, 1);
    }

    void aFailedSaveStaysUntilASearchSucceeds() {
        m_backend->on("PUT", kProfile, Reply::json(QByteArray(R"({"error":"Unknown school"})"), 400));
        int saved = 0;
        Host h([&saved](const NetworkKit::University&) { ++saved; });
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 3, 20000);
        QTest::mouseClick(h.view->resultRows()[0], Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!h.view->isSaving(), 20000);
        // After a failed save the picker stays pushed and no callback runs.
        QCOMPARE(h.stack->depth(), 2);
        QCOMPARE(saved, 0);
        QVERIFY(!h.view->current());
        QCOMPARE(h.view->errorLabel()->text(), QString::fromLatin1(UniversityPickerView::kSaveFailed));
        QCOMPARE(m_haptics,
                 (QList<HapticFeedback>{HapticFeedback::notification(HapticNotificationType::error)}));
        // Rows are usable again after the failure.
        QVERIFY(h.view->resultRows()[0]->isEnabled());

        // A successful search is what clears the save error.
        h.view->setQuery(QStringLiteral("cam"));
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 1, 20000);
        QVERIFY(!h.view->errorLabel());
    }

    void aSlowFirstListDoesNotReplaceTheStudentsSearch() {
        // The empty-query list answers after 400 ms.
        answerSearches({{QString(), kAll}, {QStringLiteral("cam"), kCam}}, 400);
        Host h;
        // The first list is sent but not yet answered.
        QTRY_COMPARE_WITH_TIMEOUT(searches().size(), 1, 20000); // the first list is on its way
        h.view->setQuery(QStringLiteral("cam"));
        QTRY_COMPARE_WITH_TIMEOUT(h.view->resultRows().size(), 1, 20000);
        // 450 ms outlasts the 400 ms delay, so the stale answer arrives here.
        QTest::qWait(450); // the first list answers in the meantime
        QVERIFY(!h.view->isLoading());
        // The late list was dropped: only the "cam" result remains.
        QCOMPARE(ids(h.view->resultRows()), QStringList{"univ_mit"});
        QCOMPARE(h.view->resultsHeader(), QStringLiteral("Results"));
    }

    void gallery() {
        // The first image shows a stored school ticked in the full list.
        m_backend->on("GET", kProfile, Reply::json(QByteArray(R"({"university_id":"univ_bu"})")));
        gallery::render(
            QStringLiteral("university-picker"),
            [] {
                auto* view = new UniversityPickerView(SessionScope::make());
                view->setFixedHeight(620);
                return view;
            },
            700,
            [](QWidget* w) {
                QTRY_COMPARE_WITH_TIMEOUT(static_cast<UniversityPickerView*>(w)->resultRows().size(), 3,
                                          20000);
            });
        // The second image combines the no-match text with a failed save.
        m_backend->on("PUT", kProfile, Reply::json(QByteArray(R"({"error":"Unknown school"})"), 400));
        gallery::render(
            QStringLiteral("university-picker-nomatch"),
            [] {
                auto* view = new UniversityPickerView(SessionScope::make());
                view->setFixedHeight(420);
                return view;
            },
            700,
            [](QWidget* w) {
                auto* v = static_cast<UniversityPickerView*>(w);
                QTRY_COMPARE_WITH_TIMEOUT(v->resultRows().size(), 3, 20000);
                v->setQuery(QStringLiteral("zzz"));
                QTRY_COMPARE_WITH_TIMEOUT(v->placeholderText(),
                                          UniversityPickerView::noMatchText(QStringLiteral("zzz")), 20000);
                // Fails with 400, so the save error shows in the image.
                v->save(NetworkKit::University{QStringLiteral("x"), QStringLiteral("X")});
                QTRY_VERIFY_WITH_TIMEOUT(!v->isSaving(), 20000);
            });
    }
};

QTEST_MAIN(UniversityPickerTest)
#include "tst_universitypicker.moc"
