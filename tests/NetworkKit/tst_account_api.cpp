// Account and engagement endpoint groups against a real HTTP server on loopback: the exact
// methods, paths, queries and bodies that go out, and what the answers decode to.
#include "NetworkKit/CalendarAPI.h"
#include "NetworkKit/CourseSetupAPI.h"
#include "NetworkKit/DeviceRecords.h"
#include "NetworkKit/GamificationRecords.h"
#include "NetworkKit/NotificationsAPI.h"
#include "NetworkKit/ReferralAPI.h"
#include "NetworkKit/StudySessionAPI.h"
#include "NetworkKit/UniversityAPI.h"
#include "NetworkKit/UserProfileRecords.h"
#include "support/ApiErrors.h"
#include "support/FakeBackend.h"

#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace NetworkKit;
using kvtest::FakeBackend;
using kvtest::Reply;

namespace {

// Builds a client aimed at the backend's loopback address whose token source always yields
// "token-1", which is why endpoints() expects the header "Bearer token-1" on every request.
APIClient clientFor(const FakeBackend& backend) {
    return APIClient(backend.baseUrl(), []() -> QCoro::Task<std::optional<QString>> {
        co_return QStringLiteral("token-1");
    });
}

// One call of an endpoint: what it sends, what the backend answers and a short summary of what
// the answer decoded to.
struct Case {
    const char* name;
    // Compared byte for byte with the recorded method, so the case fixes the HTTP verb as well as
    // the path.
    QByteArray method;
    // Kept in its percent-encoded form, so a case can prove that an id with a space, slash or
    // question mark travels as one path segment.
    QByteArray rawPath;
    // Compared exactly with the recorded query, including order and encoding; empty means the
    // request must carry no query.
    QString query;
    QByteArray body; // empty: no body; otherwise compared as JSON ("{}" byte for byte)
    // Served as JSON for whatever request arrives, because endpoints() installs it as the backend
    // fallback.
    QByteArray answer;
    // Takes the client by value and turns the decoded answer into a short string; summary holds
    // the string it must produce.
    std::function<QCoro::Task<QString>(APIClient)> call;
    QString summary;
};

// Maps an absent value to "-" so that a summary can tell a field that was never sent apart from
// one that was false; the referral invite case relies on this, expecting "true -".
QString yesNo(std::optional<bool> b) { return b ? (*b ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("-"); }

// A single notification whose course id lives only inside metadata, so the list case shows
// courseId() reading it from there.
const QByteArray kNotifications =
    R"({"notifications":[{"id":"n1","type":"exam","title":"Midterm","is_read":false,"metadata":{"course_id":"c1"}}],)"
    R"("total":1,"unread":1})";
// Spliced into the preview answer, giving it exactly one event whose key the preview case reads
// back.
const QByteArray kEvent = R"({"event_key":"e1","title":"Read ch. 3","starts_at":"2026-01-05T15:00:00Z","ends_at":"2026-01-05T16:00:00Z"})";

// Built once on first use and kept for the whole run, so the references endpoints() takes stay
// valid; rows carry only an index into this list.
const QList<Case>& cases() {
    static const QList<Case> all = {
        {"class info", "POST", "/api/class-info", {},
         R"({"class_title":"Biology 101","class_instructor":"Dr. Lee","class_time":"MWF 9:00"})",
         R"({"status":"success","course_id":"c1","document_id":"d1"})",
         [](APIClient c) -> QCoro::Task<QString> {
             // Only the title goes through the constructor; instructor and time are set
             // afterwards, and the expected body shows all three keys going out.
             ClassInfoRequest r{QStringLiteral("Biology 101")};
             r.classInstructor = QStringLiteral("Dr. Lee");
             r.classTime = QStringLiteral("MWF 9:00");
             const auto answer = co_await CourseAPI(c).submitClassInfo(r);
             // The answer has course_id "c1", and the summary expects resolvedCourseId() to return
             // it.
             co_return answer.resolvedCourseId().value_or(QStringLiteral("-"));
         },
         "c1"},
        {"study plan", "POST", "/api/generate-study-plan", {},
         R"({"course_id":"c1","syllabus_info":{"course_name":"Biology 101","learning_objectives":["Cells","DNA"]}})",
         R"({"status":"Success","message":"Plan ready"})",
         [](APIClient c) -> QCoro::Task<QString> {
             SyllabusInfoRequest s{QStringLiteral("Biology 101")};
             // The expected body lists just ["Cells","DNA"], so objectivesFromTopics must drop the
             // blank line and trim the spaces around " DNA ".
             s.learningObjectives = SyllabusInfoRequest::objectivesFromTopics(QStringLiteral("Cells\n\n DNA \n"));
             const auto answer = co_await CourseAPI(c).generateStudyPlan(QStringLiteral("c1"), s);
             // The server says "Success" with a capital S, and the case expects isSuccess() to
             // count it as true.
             co_return yesNo(answer.isSuccess());
         },
         "true"},
        {"issue feed", "POST", "/api/calendar/feed/issue", {}, "{}",
         R"({"webcal_url":"webcal://cal.example/f/abc.ics","https_url":"https://cal.example/f/abc.ics"})",
         [](APIClient c) -> QCoro::Task<QString> { co_return (co_await CalendarAPI(c).issueFeed()).webcalUrl; },
         "webcal://cal.example/f/abc.ics"},
        {"revoke feed", "POST", "/api/calendar/feed/revoke", {}, "{}", R"({"revoked":true})",
         [](APIClient c) -> QCoro::Task<QString> { co_return yesNo((co_await CalendarAPI(c).revokeFeed()).revoked); },
         "true"},
        {"schedule preview", "GET", "/api/calendar/preview", {}, {},
         R"({"timezone":"Europe/Berlin","timezone_source":"default","counts":{"total":1,"plan_weeks":4},"events":[)" + kEvent + "]}",
         [](APIClient c) -> QCoro::Task<QString> {
             // events and counts are reached through "->", so they are optional; the -1 fallback
             // marks a missing plan_weeks, and the expected "e1 4" shows both were decoded.
             const auto p = co_await CalendarAPI(c).preview();
             co_return p.events->at(0).eventKey + u' ' + QString::number(p.counts->planWeeks.value_or(-1));
         },
         "e1 4"},
        {"notification list", "GET", "/api/notifications", "limit=50", {}, kNotifications,
         [](APIClient c) -> QCoro::Task<QString> {
             // The limit argument becomes the query "limit=50".
             const auto list = co_await NotificationsAPI(c).list(50);
             co_return list.notifications.at(0).courseId().value_or(QStringLiteral("-"));
         },
         "c1"},
        {"unread count", "GET", "/api/notifications/unread-count", {}, {}, R"({"count":3})",
         [](APIClient c) -> QCoro::Task<QString> {
             co_return QString::number((co_await NotificationsAPI(c).unreadCount()).count);
         },
         "3"},
        {"mark read, id as one segment", "PATCH", "/api/notifications/a%20b%2Fc%3Fd/read", {}, "{}",
         R"({"message":"Marked"})",
         [](APIClient c) -> QCoro::Task<QString> {
             // The id "a b/c?d" must come out as "a%20b%2Fc%3Fd": the space, slash and question
             // mark are all encoded so that none of them splits the path or starts a query.
             co_return (co_await NotificationsAPI(c).markRead(QStringLiteral("a b/c?d"))).message.value_or("-");
         },
         "Marked"},
        {"mark all read", "PATCH", "/api/notifications/read-all", {}, "{}", R"({"count":4})",
         [](APIClient c) -> QCoro::Task<QString> {
             // This sends no id, only the literal path segment read-all, with the body "{}".
             co_return QString::number((co_await NotificationsAPI(c).markAllRead()).count);
         },
         "4"},
        {"referral stats", "GET", "/api/referral/stats", {}, {},
         R"({"referral_code":"ADA42","referral_link":"https://kestrovanthel.example/r/ADA42","total_referrals_sent":3,)"
         R"("pending_referrals":1,"signed_up_referrals":2,"total_credits_earned":100,"extra":true})",
         [](APIClient c) -> QCoro::Task<QString> { co_return (co_await ReferralAPI(c).stats()).referralCode; },
         "ADA42"},
        {"referral invite, email only", "POST", "/api/referral/invite", {}, R"({"email":"friend@example.org"})",
         R"({"success":true})",
         [](APIClient c) -> QCoro::Task<QString> {
             const SendReferralInviteRequest request{QStringLiteral("friend@example.org")};
             const auto r = co_await ReferralAPI(c).sendInvite(request);
             // The answer carries no email_sent field, so the second half of the summary must be
             // "-".
             co_return yesNo(r.success) + u' ' + yesNo(r.emailSent);
         },
         "true -"},
        {"session start without course", "POST", "/api/gamification/study/session/start", {},
         R"({"user_id":"u1","verification_method":"built_in_timer"})", R"({"session_id":"s1"})",
         [](APIClient c) -> QCoro::Task<QString> {
             // Without a course, course_id is left out of the body, but verification_method
             // "built_in_timer" is still added by start().
             co_return (co_await StudySessionAPI(c).start(QStringLiteral("u1"))).sessionId;
         },
         "s1"},
        {"session start with course", "POST", "/api/gamification/study/session/start", {},
         R"({"user_id":"u1","course_id":"c1","verification_method":"built_in_timer"})", R"({"session_id":"s2"})",
         [](APIClient c) -> QCoro::Task<QString> {
             // With a course, course_id appears in the body alongside the fixed verification
             // method.
             co_return (co_await StudySessionAPI(c).start(QStringLiteral("u1"), QStringLiteral("c1"))).sessionId;
         },
         "s2"},
        {"session end with zero seconds", "POST", "/api/gamification/study/session/end", {},
         R"({"user_id":"u1","session_id":"s1","active_seconds":0})", R"({"session_id":"s1","duration_minutes":0})",
         [](APIClient c) -> QCoro::Task<QString> {
             // Zero active seconds must still be sent as "active_seconds":0, not left out, and the
             // answer's duration_minutes of 0 must decode as 0 rather than as absent, so the -1
             // fallback never shows.
             const auto r = co_await StudySessionAPI(c).end(QStringLiteral("u1"), QStringLiteral("s1"), 0);
             co_return QString::number(r.durationMinutes.value_or(-1));
         },
         "0"},
        {"school search", "GET", "/api/universities", "q=new%20york&limit=20", {},
         R"([{"id":"nyu","name":"New York University","city":"New York","state":"NY"}])",
         [](APIClient c) -> QCoro::Task<QString> {
             // The query text is encoded as "new%20york" and placed before the limit; location()
             // joins city and state into "New York, NY".
             const auto list = co_await UniversityAPI(c).search(QStringLiteral("new york"), 20);
             co_return list.at(0).location().value_or("-");
         },
         "New York, NY"},
        {"school search, reserved characters", "GET", "/api/universities", "q=C%2B%2B%20%26%20co%3D1&limit=5", {}, "[]",
         [](APIClient c) -> QCoro::Task<QString> {
             // The plus, ampersand and equals signs in "C++ & co=1" are all percent-encoded, so
             // they cannot split the query into extra parameters or read as spaces.
             co_return QString::number((co_await UniversityAPI(c).search(QStringLiteral("C++ & co=1"), 5)).size());
         },
         "0"},
        {"school search, empty query", "GET", "/api/universities", "q=&limit=20", {}, "[]",
         [](APIClient c) -> QCoro::Task<QString> {
             // An empty search text still sends the key, as "q=", and an empty array decodes to an
             // empty list.
             co_return QString::number((co_await UniversityAPI(c).search(QString(), 20)).size());
         },
         "0"},
        {"one school, id as one segment", "GET", "/api/universities/mit%2Fsloan%3F", {}, {},
         R"({"id":"mit/sloan?","name":"Sloan"})",
         [](APIClient c) -> QCoro::Task<QString> {
             // The slash and question mark in the id are encoded as %2F and %3F, keeping
             // "mit/sloan?" one segment.
             co_return (co_await UniversityAPI(c).university(QStringLiteral("mit/sloan?"))).name;
         },
         "Sloan"},
        {"discoverability status", "GET", "/api/network/discoverability", {}, {},
         R"({"is_school_discoverable":true,"has_university":false})",
         [](APIClient c) -> QCoro::Task<QString> {
             const auto s = co_await NetworkDirectoryAPI(c).status();
             // Both flags are present in the answer, one true and one false, so the summary checks
             // that each is read from its own key.
             co_return yesNo(s.isSchoolDiscoverable) + u' ' + yesNo(s.hasUniversity);
         },
         "true false"},
        {"set discoverable", "POST", "/api/network/discoverability", {}, R"({"enabled":false})",
         R"({"is_school_discoverable":false})",
         [](APIClient c) -> QCoro::Task<QString> {
             // false must be sent as "enabled":false; a false value still counts as set rather
             // than being dropped like an absent one.
             co_return yesNo((co_await NetworkDirectoryAPI(c).setDiscoverable(false)).isSchoolDiscoverable);
         },
         "false"},
        {"profile", "GET", "/api/user/profile", {}, {}, R"({"user_id":"u1","name":"","email":"ada@example.org"})",
         [](APIClient c) -> QCoro::Task<QString> { co_return (co_await fetchUserProfile(c)).greetingName(); },
         "ada@example.org"},
        {"profile update, school only", "PUT", "/api/user/profile", {}, R"({"university_id":"mit"})",
         R"({"user_id":"u1","name":"Ada","university_id":"mit"})",
         [](APIClient c) -> QCoro::Task<QString> {
             // Only universityId is set, and the expected body contains just "university_id", so
             // unset fields of the update are left out of the JSON.
             UserProfileUpdateDTO u;
             u.universityId = QStringLiteral("mit");
             co_return (co_await updateUserProfile(c, u)).universityId.value_or("-");
         },
         "mit"},
        {"progress summary", "GET", "/api/gamification/credits", {}, {}, R"({"total_xp":340,"level":"4"})",
         [](APIClient c) -> QCoro::Task<QString> {
             // summary() resolves to "/api/gamification/credits", with no user id in the path.
             const auto s = co_await c.get<GamificationSummary>(GamificationPaths::summary());
             co_return QString::number(s.totalXp) + u' ' + QString::number(s.level);
         },
         "340 1"},
        {"credits, user id as one segment", "GET", "/api/gamification/credits/auth0%7Cu%2F1", {}, {},
         R"({"bronze_credits":5,"silver_credits":2,"gold_credits":1,"platinum_credits":0,"total_points":120,)"
         R"("lifetime_earned":300,"lifetime_spent":180})",
         [](APIClient c) -> QCoro::Task<QString> {
             // The pipe and slash in "auth0|u/1" become %7C and %2F, so the whole user id stays
             // one segment.
             const auto b = co_await c.get<CreditsBalance>(GamificationPaths::credits(QStringLiteral("auth0|u/1")));
             co_return QString::number(b.totalPoints);
         },
         "120"},
        {"level", "GET", "/api/gamification/level/u1", {}, {},
         R"({"current_level":3,"level_name":"Scholar","current_xp":40,"total_xp":540,"xp_to_next_level":60})",
         [](APIClient c) -> QCoro::Task<QString> {
             co_return (co_await c.get<UserLevelDTO>(GamificationPaths::level(QStringLiteral("u1")))).levelName;
         },
         "Scholar"},
        {"reward catalog", "GET", "/api/gamification/rewards/catalog", {}, {},
         R"([{"reward_id":"r1","name":"Study song","category":"study_tools","reward_type":"song_from_notes",)"
         R"("credit_cost":40,"status":"COMING_SOON"}])",
         [](APIClient c) -> QCoro::Task<QString> {
             // The item's status "COMING_SOON" is what makes isComingSoon() true.
             const auto items = co_await c.get<QList<RewardCatalogItem>>(GamificationPaths::rewardCatalog());
             co_return yesNo(items.at(0).isComingSoon());
         },
         "true"},
        {"owned rewards", "GET", "/api/gamification/rewards/u1/purchased", {}, {},
         R"([{"user_reward_id":"ur1","user_id":"u1","reward_id":"r1","reward_type":"song_from_notes","usage_count":1,)"
         R"("usage_limit":1,"fulfillment_status":"pending"}])",
         [](APIClient c) -> QCoro::Task<QString> {
             // usage_count equals usage_limit (both 1), and the case expects isUsedUp() to be
             // true.
             const auto items = co_await c.get<QList<UserRewardItem>>(GamificationPaths::userRewards(QStringLiteral("u1")));
             co_return yesNo(items.at(0).isUsedUp());
         },
         "true"},
        {"purchase", "POST", "/api/gamification/rewards/purchase", {}, R"({"user_id":"u1","reward_id":"r1"})",
         R"({"success":true,"user_reward_id":"ur2","credits_remaining":80})",
         [](APIClient c) -> QCoro::Task<QString> {
             // Requests are built before the co_await: g++ 12 destroys braced temporaries inside a
             // co_await expression twice.
             const PurchaseRewardRequest request{QStringLiteral("u1"), QStringLiteral("r1")};
             // The request is built on the line before, as the comment above explains, and
             // credits_remaining 80 decodes into the optional.
             const auto r = co_await c.post<PurchaseRewardResponse>(GamificationPaths::purchaseReward(), request);
             co_return QString::number(r.creditsRemaining.value_or(-1));
         },
         "80"},
        {"song reward, queued", "POST", "/api/gamification/rewards/use/song-from-notes", {},
         R"({"user_id":"u1","user_reward_id":"ur1","document_id":"d1"})",
         R"({"job_id":"j1","status":"queued","job_type":"song_generation"})",
         [](APIClient c) -> QCoro::Task<QString> {
             const UseSongRewardRequest request{QStringLiteral("u1"), QStringLiteral("ur1"), QStringLiteral("d1")};
             // An answer with job_id and status "queued" must decode as the enqueued alternative,
             // so enqueued() yields job "j1".
             const auto r = co_await c.post<InlineOrEnqueued<SongGenerationResult>>(GamificationPaths::useSongReward(),
                                                                                   request);
             co_return r.enqueued() ? r.enqueued()->jobId : QStringLiteral("inline");
         },
         "j1"},
        {"song reward, inline", "POST", "/api/gamification/rewards/use/song-from-notes", {},
         R"({"user_id":"u1","user_reward_id":"ur1","document_id":"d1","genre":"pop"})",
         R"({"success":true,"song_id":"s9","status":"complete","audio_url":"https://cdn.example/s9.mp3"})",
         [](APIClient c) -> QCoro::Task<QString> {
             // The fourth argument adds "genre":"pop" to the body; the three-argument form in the
             // previous case leaves genre out.
             const UseSongRewardRequest request{QStringLiteral("u1"), QStringLiteral("ur1"), QStringLiteral("d1"),
                                                QStringLiteral("pop")};
             // An answer with song_id and no job_id must decode as the inline alternative, so
             // inlineResult() yields "s9".
             const auto r = co_await c.post<InlineOrEnqueued<SongGenerationResult>>(GamificationPaths::useSongReward(),
                                                                                   request);
             co_return r.inlineResult() ? r.inlineResult()->songId.value_or("-") : QStringLiteral("queued");
         },
         "s9"},
        {"device registration", "POST", "/api/mobile/devices/register", {},
         R"({"device_token":"0aff00","platform":"ios"})", R"({"success":true,"message":"Registered"})",
         [](APIClient c) -> QCoro::Task<QString> {
             DeviceRegistrationRequest r{QStringLiteral("0aff00"), QStringLiteral("ios")};
             // Posts to the kDeviceRegistrationPath constant rather than to a GamificationPaths
             // helper, and reads back the answer's message.
             co_return (co_await c.post<DeviceRegistrationResponse>(kDeviceRegistrationPath, r)).message;
         },
         "Registered"},
    };
    return all;
}

using kvtest::apiErrorOf;

} // namespace

class TestAccountAPI : public QObject {
    Q_OBJECT
private slots:
    // Adds one row per case, named after the case and holding its index, which endpoints() uses to
    // look the case up.
    void endpoints_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i) QTest::newRow(cases()[i].name) << i;
    }
    void endpoints() {
        QFETCH(int, index);
        const Case& c = cases()[index];
        // A fresh backend for each row, so requests() holds only what this one call sent.
        FakeBackend backend;
        // The fallback answers any method and path, so a wrong route still gets an answer, and the
        // checks below catch it from the recorded request.
        backend.setFallback([&](const kvtest::RecordedRequest&) { return Reply::json(c.answer); });

        // runTask runs the coroutine and returns the summary it produced, which is compared before
        // the request is examined.
        const QString summary = kvtest::runTask([&] { return c.call(clientFor(backend)); });
        QCOMPARE(summary, c.summary);

        // Exactly one request: no retry, no preflight and no second call for any endpoint.
        QCOMPARE(backend.requests().size(), 1);
        const kvtest::RecordedRequest& r = backend.requests().first();
        QCOMPARE(r.method, c.method);
        QCOMPARE(r.rawPath, c.rawPath);
        QCOMPARE(r.query, c.query);
        QCOMPARE(r.header("authorization"), QByteArray("Bearer token-1"));
        // Cases with no expected body, such as every GET, must send nothing at all; the body is
        // printed if the check fails.
        if (c.body.isEmpty()) {
            QVERIFY2(r.body.isEmpty(), r.body.constData());
        } else {
            QCOMPARE(r.header("content-type"), QByteArray("application/json"));
            // "{}" is checked byte for byte, while other bodies are compared as parsed objects, so
            // key order and spacing do not matter.
            if (c.body == "{}")
                QCOMPARE(r.body, QByteArray("{}"));
            else
                QCOMPARE(r.json().object(), QJsonDocument::fromJson(c.body).object());
            // Unset optional fields must be left out instead of being sent as null.
            QVERIFY(!r.body.contains("null"));
        }
    }

    // Checks that an empty id and the id ".." are both turned down with an error, and that the
    // backend records no request.
    void emptyIdsAreRefusedBeforeSending() {
        FakeBackend backend;
        const APIClient client = clientFor(backend);
        auto e = apiErrorOf([&] { return NotificationsAPI(client).markRead(QString()); });
        QVERIFY(e);
        // An empty notification id is reported with the server kind even though nothing reached
        // the server.
        QCOMPARE(e->kind(), APIError::Kind::server);
        e = apiErrorOf([&] { return UniversityAPI(client).university(QStringLiteral("..")); });
        QVERIFY(e);
        QCOMPARE(backend.requests().size(), 0);
    }

    // Each answer breaks decoding in a different way: a numeric notification id, an event missing
    // its start and end times, and a catalog item carrying only reward_id.
    void answersThatFailToDecode() {
        FakeBackend backend;
        backend.on("GET", "/api/notifications", Reply::json(R"({"notifications":[{"id":7,"type":"exam"}],"total":1,"unread":1})"));
        backend.on("GET", "/api/calendar/preview", Reply::json(R"({"events":[{"event_key":"e1","title":"x"}]})"));
        backend.on("GET", "/api/gamification/rewards/catalog", Reply::json(R"([{"reward_id":"r1"}])"));
        const APIClient client = clientFor(backend);
        for (const auto& e : {apiErrorOf([&] { return NotificationsAPI(client).list(50); }),
                              apiErrorOf([&] { return CalendarAPI(client).preview(); }),
                              apiErrorOf([&] { return client.get<QList<RewardCatalogItem>>(GamificationPaths::rewardCatalog()); })}) {
            QVERIFY(e);
            // All three must surface as decoding errors, not as server errors or default-filled
            // records.
            QCOMPARE(e->kind(), APIError::Kind::decoding);
        }
    }

    void serverErrorsPassThrough() {
        FakeBackend backend;
        // A 409 answer with a detail message is served for this route only.
        backend.on("POST", "/api/network/discoverability", Reply::json(R"({"detail":"Choose a school first"})", 409));
        const auto e = apiErrorOf([&] { return NetworkDirectoryAPI(clientFor(backend)).setDiscoverable(true); });
        QVERIFY(e);
        QCOMPARE(e->kind(), APIError::Kind::server);
        // The HTTP status is kept on the error, so callers can act on 409.
        QCOMPARE(e->status(), 409);
        QCOMPARE(backend.requests().size(), 1); // a POST is sent once
    }

    // Covers the forms of a successful delete answer: 204, or 200 with an empty or whitespace-only
    // body, all give "deleted"; a JSON body gives its own status; an object without a status fails
    // to decode.
    void deleteAccount_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // the status text, or "error:<kind>"
        QTest::newRow("204, no body") << 204 << QByteArray() << "deleted";
        QTest::newRow("200, empty body") << 200 << QByteArray() << "deleted";
        QTest::newRow("200, blank body") << 200 << QByteArray(" \n") << "deleted";
        QTest::newRow("200, status and message") << 200 << QByteArray(R"({"status":"ok","message":"Goodbye"})") << "ok";
        QTest::newRow("200, object without status") << 200 << QByteArray("{}") << "error:decoding";
        QTest::newRow("500") << 500 << QByteArray(R"({"detail":"boom"})") << "error:server";
    }
    void deleteAccount() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        FakeBackend backend;
        // Serves the row's status and body as they are, with no JSON wrapping, so empty and blank
        // bodies reach the client unchanged.
        backend.on("DELETE", "/api/user/account", Reply{status, body, {}, 0});
        QString got;
        try {
            got = kvtest::runTask([&] { return NetworkKit::deleteAccount(clientFor(backend)); }).status;
        } catch (const APIError& e) {
            // Any error other than a decoding error is reported as "error:server", so the rows
            // only tell decoding failures apart from all the rest.
            got = e.kind() == APIError::Kind::decoding ? QStringLiteral("error:decoding") : QStringLiteral("error:server");
        }
        QCOMPARE(got, outcome);
        QCOMPARE(backend.requests().size(), 1);
        QCOMPARE(backend.requests().first().method, QByteArray("DELETE"));
        // A DELETE never carries a body, whatever the answer turned out to be.
        QVERIFY(backend.requests().first().body.isEmpty());
    }
};

// Runs the tests with a non-GUI application object, which is all the network code needs.
QTEST_GUILESS_MAIN(TestAccountAPI)
#include "tst_account_api.moc"
