// Account and engagement records: lenient decoders, computed rules and request encodings.
#include "NetworkKit/CalendarAPI.h"
#include "NetworkKit/CourseSetupAPI.h"
#include "NetworkKit/DeviceRecords.h"
#include "NetworkKit/GamificationRecords.h"
#include "NetworkKit/NotificationsAPI.h"
#include "NetworkKit/ReferralAPI.h"
#include "NetworkKit/StudySessionAPI.h"
#include "NetworkKit/UniversityAPI.h"
#include "NetworkKit/UserProfileRecords.h"
#include "NetworkKit/Version.h"
#include "Platform/AppInfo.h"

#include <QJsonDocument>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace NetworkKit;
using OptString = std::optional<QString>;
using OptInt = std::optional<qint64>;
// Checks the account and engagement records offline: JSON fixtures go through decodeJson, requests
// through encodeJson, and computed helpers are called on hand-built records. objectOf and
// encodedObject turn bytes into QJsonObject so encodings compare without regard to key order or
// spacing, failsToDecode turns a DecodingError into true, and notification builds an
// AppNotification whose metadata passes through JSONValue::fromJson as decoded metadata would.
// Most checks are data-driven pairs, a _data slot adding rows and a slot reading them with QFETCH,
// which is why the optional, JSONValue and update types are declared as metatypes.
// deviceRegistration changes process-wide AppInfo values and clears them again before it ends.
Q_DECLARE_METATYPE(OptString)
Q_DECLARE_METATYPE(OptInt)
Q_DECLARE_METATYPE(NetworkKit::JSONValue)
Q_DECLARE_METATYPE(NetworkKit::JSONValue::Kind)
Q_DECLARE_METATYPE(NetworkKit::UserProfileUpdateDTO)

namespace {
// Malformed or non-object JSON gives an empty QJsonObject here, so a typo in an expected string
// would compare as {}.
QJsonObject objectOf(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }
// Encoding and parsing back lets records compare as objects, ignoring key order.
QJsonObject encodedObject(const auto& record) { return objectOf(encodeJson(record)); }
QStringList sortedKeys(const QJsonObject& o) {
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}
// Only DecodingError counts as a failure; any other exception escapes and fails the test, and a
// successful decode returns false.
template <typename T>
bool failsToDecode(const QByteArray& json) {
    try {
        decodeJson<T>(json);
    } catch (const DecodingError&) {
        return true;
    }
    return false;
}
// The metadata text must be a JSON object; anything else leaves the metadata empty.
AppNotification notification(const QString& type, OptString relatedId, const QByteArray& metadata = "{}") {
    AppNotification n;
    n.id = QStringLiteral("n1");
    n.type = type;
    n.relatedId = relatedId;
    const QJsonObject meta = objectOf(metadata);
    for (auto it = meta.begin(); it != meta.end(); ++it) n.metadata.insert(it.key(), JSONValue::fromJson(it.value()));
    return n;
}
} // namespace

class TestAccountRecords : public QObject {
    Q_OBJECT
private slots:
    // ---- gamification ----
    void gamificationSummaryDefaults_data() {
        // Rows for the summary's fallbacks: absent, null or ill-typed fields take their defaults,
        // 0 except level 1 and nextLevelXp 100, while the other fields keep their values.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<qint64>>("expected"); // totalXp, level, currentLevelXp, nextLevelXp, streak, credits
        QTest::newRow("empty object") << QByteArray("{}") << QList<qint64>{0, 1, 0, 100, 0, 0};
        QTest::newRow("all nulls") << QByteArray(R"({"total_xp":null,"level":null,"current_level_xp":null,)"
                                                 R"("next_level_xp":null,"streak":null,"credits":null})")
                                   << QList<qint64>{0, 1, 0, 100, 0, 0};
        // Text "3" is not taken as a number: level falls back to 1 and the other five fields
        // decode as given.
        QTest::newRow("level as text keeps the rest")
            << QByteArray(R"({"total_xp":540,"level":"3","current_level_xp":40,"next_level_xp":250,"streak":6,"credits":12})")
            << QList<qint64>{540, 1, 40, 250, 6, 12};
        // 2.5, true, 1e300, [] and {} each fall back, but -3 is a whole number and is kept.
        QTest::newRow("fractions, booleans, huge numbers fall back")
            << QByteArray(R"({"total_xp":2.5,"level":true,"current_level_xp":1e300,"next_level_xp":[],"streak":{},"credits":-3})")
            << QList<qint64>{0, 1, 0, 100, 0, -3};
        // camelCase keys are read too: totalXp 10 and nextLevelXp 20, with the rest defaulted.
        QTest::newRow("camelCase keys") << QByteArray(R"({"totalXp":10,"nextLevelXp":20})")
                                        << QList<qint64>{10, 1, 0, 20, 0, 0};
    }
    void gamificationSummaryDefaults() {
        QFETCH(QByteArray, json);
        QFETCH(QList<qint64>, expected);
        const auto s = decodeJson<GamificationSummary>(json);
        // All six fields go into one list so a failing row shows every value at once.
        QCOMPARE((QList<qint64>{s.totalXp, s.level, s.currentLevelXp, s.nextLevelXp, s.streak, s.credits}), expected);
    }
    // Although every field has a default, the top level must still be an object.
    void gamificationSummaryNeedsAnObject() {
        QVERIFY(failsToDecode<GamificationSummary>("[]"));
        QVERIFY(failsToDecode<GamificationSummary>("42"));
    }

    // A catalog item needs credit_cost, and one item without it fails the whole list instead of
    // being dropped; optional fields missing from the JSON decode to nullopt.
    void catalogAndOwnedRewards() {
        const QByteArray item = R"({"reward_id":"r1","name":"Focus theme","category":"personalization",)"
                                R"("reward_type":"theme","credit_cost":50,"status":"available","original_price_usd":1.99})";
        const auto items = decodeJson<QList<RewardCatalogItem>>("[" + item + "]");
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].creditCost, 50);
        QCOMPARE(items[0].originalPriceUsd, 1.99);
        QCOMPARE(items[0].description, std::nullopt);
        // One item without credit_cost fails the whole catalog.
        QVERIFY(failsToDecode<QList<RewardCatalogItem>>(
            "[" + item + R"(,{"reward_id":"r2","name":"x","category":"c","reward_type":"t","status":"s"}])"));

        const auto owned = decodeJson<UserRewardItem>(QByteArray(
            R"({"user_reward_id":"ur1","user_id":"u1","reward_id":"r9","reward_type":"song_from_notes",)"
            R"("usage_count":1,"fulfillment_status":"pending","fulfillment_data":{"audio_url":"","type":"acrostic","track_number":2}})"));
        QVERIFY(owned.fulfillmentData);
        QCOMPARE(owned.fulfillmentData->trackNumber, 2);
        // An empty audio_url counts as no audio.
        QVERIFY(!owned.fulfillmentData->hasAudio());
        // Without a mnemonic type, effectiveMnemonicType falls back to type; with neither it is
        // nullopt, and mnemonicType wins when both are set.
        QCOMPARE(owned.fulfillmentData->effectiveMnemonicType(), QStringLiteral("acrostic"));
        QCOMPARE(RewardFulfillmentData{}.effectiveMnemonicType(), std::nullopt);
        RewardFulfillmentData both;
        both.mnemonicType = QStringLiteral("rhyme");
        both.type = QStringLiteral("acrostic");
        both.audioUrl = QStringLiteral("https://cdn.example/a.mp3");
        QCOMPARE(both.effectiveMnemonicType(), QStringLiteral("rhyme"));
        QVERIFY(both.hasAudio());
    }

    void isUsedUp_data() {
        // Rows for isUsedUp: a status of fulfilled in any letter case is used up whatever the
        // limit; otherwise it is used up only when a limit is set and usageCount has reached it,
        // e.g. 3 of 3 or 4 of 3 but not 2 of 3. With no limit the count never matters, and a limit
        // of -1 is already reached at 0.
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<OptInt>("limit");
        QTest::addColumn<bool>("usedUp");
        QTest::newRow("fulfilled, no limit") << "fulfilled" << qint64(0) << OptInt{} << true;
        QTest::newRow("FulFilled, under limit") << "FulFilled" << qint64(0) << OptInt{5} << true;
        QTest::newRow("pending, no limit") << "pending" << qint64(3) << OptInt{} << false;
        QTest::newRow("count reaches limit") << "pending" << qint64(3) << OptInt{3} << true;
        QTest::newRow("count above limit") << "active" << qint64(4) << OptInt{3} << true;
        QTest::newRow("count under limit") << "pending" << qint64(2) << OptInt{3} << false;
        QTest::newRow("negative limit") << "pending" << qint64(0) << OptInt{-1} << true;
    }
    void isUsedUp() {
        QFETCH(QString, status);
        QFETCH(qint64, count);
        QFETCH(OptInt, limit);
        QFETCH(bool, usedUp);
        UserRewardItem item;
        item.fulfillmentStatus = status;
        item.usageCount = count;
        item.usageLimit = limit;
        QCOMPARE(item.isUsedUp(), usedUp);
    }

    // kind matches reward types exactly, lowercase only, and defaults to other; isComingSoon
    // ignores letter case but not the underscore.
    void rewardRules() {
        UserRewardItem owned;
        QCOMPARE(owned.kind(), RewardKind::other);
        const QList<std::pair<QString, RewardKind>> kinds = {{"song_from_notes", RewardKind::song},
                                                             {"mnemonic_from_notes", RewardKind::mnemonic},
                                                             {"lyrics_from_notes", RewardKind::lyrics},
                                                             {"Song_From_Notes", RewardKind::other},
                                                             {"theme", RewardKind::other}};
        for (const auto& [type, kind] : kinds) {
            owned.rewardType = type;
            QCOMPARE(owned.kind(), kind);
        }

        RewardCatalogItem item;
        for (const auto& [status, soon] : QList<std::pair<QString, bool>>{
                 {"coming_soon", true}, {"Coming_SOON", true}, {"coming soon", false}, {"available", false}}) {
            item.status = status;
            QCOMPARE(item.isComingSoon(), soon);
        }

        // Five filters in a fixed order; rawValue must round-trip through rewardCategoryFilter,
        // which is case-sensitive.
        QCOMPARE(allRewardCategoryFilters().size(), 5);
        QStringList raws, titles;
        for (auto f : allRewardCategoryFilters()) {
            raws << rawValue(f);
            titles << title(f);
            QCOMPARE(rewardCategoryFilter(rawValue(f)), f);
        }
        QCOMPARE(raws, (QStringList{"all", "study_tools", "personalization", "power_ups", "premium_experiences"}));
        QCOMPARE(titles, (QStringList{"All", "Study tools", "Personalization", "Power-ups", "Premium"}));
        QCOMPARE(rewardCategoryFilter("STUDY_TOOLS"), std::nullopt);
        // matches compares the category case-sensitively, while the all filter matches any item.
        item.category = QStringLiteral("Study_Tools");
        QVERIFY(!matches(RewardCategoryFilter::studyTools, item));
        QVERIFY(matches(RewardCategoryFilter::all, item));
        item.category = QStringLiteral("study_tools");
        QVERIFY(matches(RewardCategoryFilter::studyTools, item));
        QVERIFY(!matches(RewardCategoryFilter::powerUps, item));
    }

    void gamificationPathsEncodeTheUserId() {
        // The user id is percent-encoded as one path segment, slashes, spaces, question marks and
        // pipes included; an empty id or ".." throws APIError instead of producing a path.
        QCOMPARE(GamificationPaths::credits("u/1 ?"), QStringLiteral("/api/gamification/credits/u%2F1%20%3F"));
        QCOMPARE(GamificationPaths::level("auth0|abc"), QStringLiteral("/api/gamification/level/auth0%7Cabc"));
        QCOMPARE(GamificationPaths::userRewards("u 1/x"),
                 QStringLiteral("/api/gamification/rewards/u%201%2Fx/purchased"));
        QVERIFY_THROWS_EXCEPTION(APIError, GamificationPaths::credits(QString()));
        QVERIFY_THROWS_EXCEPTION(APIError, GamificationPaths::level(".."));
    }

    // ---- JSONValue and notifications ----
    void jsonValueDecoding_data() {
        QTest::addColumn<QByteArray>("json"); // wrapped in an array so scalars parse
        QTest::addColumn<JSONValue::Kind>("kind");
        QTest::addColumn<JSONValue>("expected");
        // Booleans stay booleans and 1 and 0 stay numbers, while quoted digits remain a string.
        QTest::newRow("true") << QByteArray("true") << JSONValue::Kind::boolean << JSONValue::boolean(true);
        QTest::newRow("false") << QByteArray("false") << JSONValue::Kind::boolean << JSONValue::boolean(false);
        QTest::newRow("1 is a number") << QByteArray("1") << JSONValue::Kind::number << JSONValue::number(1.0);
        QTest::newRow("0 is a number") << QByteArray("0") << JSONValue::Kind::number << JSONValue::number(0);
        QTest::newRow("fraction") << QByteArray("-2.5") << JSONValue::Kind::number << JSONValue::number(-2.5);
        QTest::newRow("digit text stays text") << QByteArray("\"1\"") << JSONValue::Kind::string << JSONValue::string("1");
        QTest::newRow("null") << QByteArray("null") << JSONValue::Kind::null << JSONValue::null();
        QTest::newRow("mixed array") << QByteArray(R"([1,"a",null])") << JSONValue::Kind::array
                                     << JSONValue::array({JSONValue::number(1), JSONValue::string("a"), JSONValue::null()});
        // Object keys are kept as written, snake_case included, down through nested objects and
        // arrays.
        QTest::newRow("object keeps snake_case keys")
            << QByteArray(R"({"course_id":"c1","nested":{"due_at":[true]}})") << JSONValue::Kind::object
            << JSONValue::object({{"course_id", JSONValue::string("c1")},
                                  {"nested", JSONValue::object({{"due_at", JSONValue::array({JSONValue::boolean(true)})}})}});
    }
    void jsonValueDecoding() {
        QFETCH(QByteArray, json);
        QFETCH(JSONValue::Kind, kind);
        QFETCH(JSONValue, expected);
        const auto list = decodeJson<QList<JSONValue>>("[" + json + "]");
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].kind(), kind);
        QVERIFY(list[0] == expected);
        if (kind == JSONValue::Kind::object) {
            QCOMPARE(list[0].objectValue()->keys(), (QList<QString>{"course_id", "nested"}));
        }
    }
    void jsonValueEquality() {
        // Numbers compare by value, so an integer 1 equals number(1); values of different kinds
        // never compare equal, and an undefined QJsonValue becomes null.
        QVERIFY(JSONValue::number(1) == JSONValue::fromJson(QJsonValue(qint64(1))));
        QVERIFY(!(JSONValue::number(1) == JSONValue::boolean(true)));
        QVERIFY(!(JSONValue::string("1") == JSONValue::number(1)));
        QVERIFY(JSONValue::fromJson(QJsonValue(QJsonValue::Undefined)) == JSONValue::null());
        const auto a = decodeJson<JSONValue>(QByteArray(R"({"a":1,"b":[1,2]})"));
        const auto b = decodeJson<JSONValue>(QByteArray(R"({"b":[1,2],"a":1.0})"));
        const auto c = decodeJson<JSONValue>(QByteArray(R"({"b":[2,1],"a":1})"));
        const auto d = decodeJson<JSONValue>(QByteArray(R"({"b":[1,2]})"));
        // Object equality ignores key order and treats 1 and 1.0 alike, but arrays compare in
        // order and a missing key makes objects unequal.
        QVERIFY(a == b);
        QVERIFY(!(a == c));
        QVERIFY(!(a == d));
    }
    void jsonValueViews_data() {
        QTest::addColumn<JSONValue>("value");
        // intValue truncates toward zero, e.g. 2.9 gives 2 and -2.9 gives -2; non-numbers,
        // infinities, NaN and values outside qint64 give nullopt.
        QTest::addColumn<OptInt>("intValue");
        QTest::newRow("2.9") << JSONValue::number(2.9) << OptInt{2};
        QTest::newRow("-2.9") << JSONValue::number(-2.9) << OptInt{-2};
        QTest::newRow("text") << JSONValue::string("3") << OptInt{};
        QTest::newRow("bool") << JSONValue::boolean(true) << OptInt{};
        QTest::newRow("infinity") << JSONValue::number(std::numeric_limits<double>::infinity()) << OptInt{};
        QTest::newRow("-infinity") << JSONValue::number(-std::numeric_limits<double>::infinity()) << OptInt{};
        QTest::newRow("nan") << JSONValue::number(std::nan("")) << OptInt{};
        QTest::newRow("1e300") << JSONValue::number(1e300) << OptInt{};
        // 2^63 is one past the qint64 maximum and is rejected, while -2^63 is exactly the minimum
        // and is kept.
        QTest::newRow("2^63") << JSONValue::number(9223372036854775808.0) << OptInt{};
        QTest::newRow("-2^63") << JSONValue::number(-9223372036854775808.0)
                               << OptInt{std::numeric_limits<qint64>::min()};
        // As a double, 2^63-1 rounds to 2^63, which the row above rejects, so a literal parsed
        // from JSON must keep enough precision to yield the maximum.
        QTest::newRow("parsed max int64") << decodeJson<JSONValue>(QByteArray("[9223372036854775807]")).arrayValue()->at(0)
                                          << OptInt{std::numeric_limits<qint64>::max()};
        QTest::newRow("parsed -1e19") << decodeJson<JSONValue>(QByteArray("[-1e19]")).arrayValue()->at(0) << OptInt{};
    }
    void jsonValueViews() {
        QFETCH(JSONValue, value);
        QFETCH(OptInt, intValue);
        QCOMPARE(value.intValue(), intValue);
    }

    // The first notification shows the fallbacks: null title and absent message become empty
    // strings, is_read "yes" becomes false, array metadata becomes empty, and a numeric related_id
    // becomes nullopt. The second has an unlisted type and reads its course id, topic and nudge
    // reason from metadata.
    void notificationFallbacks() {
        const auto list = decodeJson<NotificationsResponse>(QByteArray(
            R"({"notifications":[{"id":"n1","type":"exam","title":null,"is_read":"yes","metadata":[],"related_id":5},)"
            R"({"id":"n2","type":"reminder","title":"Quiz","message":"Go","related_id":"c9","created_at":"2026-01-02T10:00:00Z",)"
            R"("read_at":null,"is_read":true,"metadata":{"course_id":"c1","topic":"Cells","reason":"proficiency_nudge"}}],)"
            R"("total":2,"unread":1})"));
        QCOMPARE(list.total, 2);
        QCOMPARE(list.unread, 1);
        const AppNotification& a = list.notifications[0];
        QCOMPARE(a.title, QString());
        QCOMPARE(a.message, QString());
        QCOMPARE(a.isRead, false);
        QVERIFY(a.metadata.isEmpty());
        QCOMPARE(a.relatedId, std::nullopt);
        QCOMPARE(a.kind(), NotificationKind::exam);
        const AppNotification& b = list.notifications[1];
        QCOMPARE(b.title, QStringLiteral("Quiz"));
        QCOMPARE(b.isRead, true);
        QCOMPARE(b.createdAt, QStringLiteral("2026-01-02T10:00:00Z"));
        QCOMPARE(b.readAt, std::nullopt);
        QCOMPARE(b.metadata.keys(), (QList<QString>{"course_id", "reason", "topic"}));
        QCOMPARE(b.courseId(), QStringLiteral("c1"));
        QCOMPARE(b.topic(), QStringLiteral("Cells"));
        QVERIFY(b.isProficiencyNudge());
        // A type outside the known kinds maps to unknown rather than failing the decode.
        QCOMPARE(b.kind(), NotificationKind::unknown);
    }
    void notificationListFailures_data() {
        QTest::addColumn<QByteArray>("json");
        // Each row breaks one rule that fails the whole response: id must be text, type and unread
        // are required, total must be whole, and each element must be an object.
        QTest::newRow("numeric id") << QByteArray(R"({"notifications":[{"id":7,"type":"exam"}],"total":1,"unread":1})");
        QTest::newRow("missing type") << QByteArray(R"({"notifications":[{"id":"n1"}],"total":1,"unread":1})");
        QTest::newRow("missing unread") << QByteArray(R"({"notifications":[],"total":0})");
        QTest::newRow("fractional total") << QByteArray(R"({"notifications":[],"total":1.5,"unread":0})");
        QTest::newRow("element not an object") << QByteArray(R"({"notifications":["n1"],"total":1,"unread":0})");
    }
    void notificationListFailures() {
        QFETCH(QByteArray, json);
        QVERIFY(failsToDecode<NotificationsResponse>(json));
    }

    void notificationCourseId_data() {
        // Rows for courseId: a non-empty string course_id in metadata wins; otherwise an
        // adaptive_quiz, exact case, cuts relatedId at its first colon, e.g. "c9:q3:x" gives "c9"
        // and ":q3" gives "", while other types keep relatedId whole. An empty or absent relatedId
        // gives nullopt.
        QTest::addColumn<QString>("type");
        QTest::addColumn<OptString>("relatedId");
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<OptString>("courseId");
        QTest::newRow("metadata first") << "adaptive_quiz" << OptString{"c9:q3"} << QByteArray(R"({"course_id":"c1"})") << OptString{"c1"};
        QTest::newRow("quiz cut at colon") << "adaptive_quiz" << OptString{"c9:q3:x"} << QByteArray("{}") << OptString{"c9"};
        QTest::newRow("exam keeps related id") << "exam" << OptString{"c9:q3"} << QByteArray("{}") << OptString{"c9:q3"};
        QTest::newRow("leading colon gives empty") << "adaptive_quiz" << OptString{":q3"} << QByteArray("{}") << OptString{""};
        QTest::newRow("quiz without colon") << "adaptive_quiz" << OptString{"c9"} << QByteArray("{}") << OptString{"c9"};
        QTest::newRow("capitals are not a quiz") << "ADAPTIVE_QUIZ" << OptString{"c9:q3"} << QByteArray("{}") << OptString{"c9:q3"};
        QTest::newRow("empty related id") << "exam" << OptString{""} << QByteArray("{}") << OptString{};
        QTest::newRow("no related id") << "exam" << OptString{} << QByteArray("{}") << OptString{};
        QTest::newRow("empty course_id falls back") << "exam" << OptString{"r1"} << QByteArray(R"({"course_id":""})") << OptString{"r1"};
        QTest::newRow("numeric course_id falls back") << "exam" << OptString{"r1"} << QByteArray(R"({"course_id":12})") << OptString{"r1"};
        QTest::newRow("camelCase key is not course_id") << "exam" << OptString{} << QByteArray(R"({"courseId":"c1"})") << OptString{};
    }
    void notificationCourseId() {
        QFETCH(QString, type);
        QFETCH(OptString, relatedId);
        QFETCH(QByteArray, metadata);
        QFETCH(OptString, courseId);
        QCOMPARE(notification(type, relatedId, metadata).courseId(), courseId);
    }
    void notificationKindsTopicAndNudge() {
        // notificationKind and the kind mapping are case-sensitive; topic must be a non-empty
        // string, and a nudge needs reason to be exactly proficiency_nudge.
        QCOMPARE(notification("unknown", {}).kind(), NotificationKind::unknown);
        QCOMPARE(notification("study_task", {}).kind(), NotificationKind::studyTask);
        QCOMPARE(notification("supplementary_assignment", {}).kind(), NotificationKind::supplementaryAssignment);
        QCOMPARE(notification("ADAPTIVE_QUIZ", {}).kind(), NotificationKind::unknown);
        QCOMPARE(rawValue(NotificationKind::sharedDocument), QStringLiteral("shared_document"));
        QCOMPARE(notificationKind("Exam"), std::nullopt);
        QCOMPARE(notification("exam", {}, R"({"topic":""})").topic(), std::nullopt);
        QCOMPARE(notification("exam", {}, R"({"topic":3})").topic(), std::nullopt);
        QVERIFY(!notification("exam", {}, R"({"reason":"Proficiency_Nudge"})").isProficiencyNudge());
        QVERIFY(!notification("exam", {}, R"({"reason":1})").isProficiencyNudge());
        QVERIFY(!notification("exam", {}).isProficiencyNudge());
    }

    // ---- profile ----
    void greetingName_data() {
        // Rows for greetingName: a non-empty name wins; otherwise any email is used even when
        // empty, so an empty name and empty email greet with an empty string, and only without an
        // email does it fall back to "there".
        QTest::addColumn<OptString>("name");
        QTest::addColumn<OptString>("email");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("name wins") << OptString{"Ada"} << OptString{"ada@example.org"} << "Ada";
        QTest::newRow("empty name, email") << OptString{""} << OptString{"ada@example.org"} << "ada@example.org";
        QTest::newRow("empty name, empty email") << OptString{""} << OptString{""} << "";
        QTest::newRow("no name, no email") << OptString{} << OptString{} << "there";
        QTest::newRow("empty name, no email") << OptString{""} << OptString{} << "there";
    }
    void greetingName() {
        QFETCH(OptString, name);
        QFETCH(OptString, email);
        QFETCH(QString, greeting);
        UserProfileDTO p;
        p.name = name;
        p.email = email;
        QCOMPARE(p.greetingName(), greeting);
    }
    void profileDecoding() {
        // {} decodes to the default profile and unknown keys such as extra are ignored, but an
        // interest without items or a non-boolean onboarding flag fails the decode.
        const auto empty = decodeJson<UserProfileDTO>(QByteArray("{}"));
        QVERIFY(empty == UserProfileDTO{});
        QCOMPARE(empty.greetingName(), QStringLiteral("there"));
        const auto p = decodeJson<UserProfileDTO>(QByteArray(
            R"({"user_id":"u1","name":"Ada","interests":[{"category":"Science","items":["Physics"]}],)"
            R"("university_id":"mit","has_completed_onboarding":true,"extra":1})"));
        QCOMPARE(p.interests->at(0).items, QList<QString>{"Physics"});
        QCOMPARE(p.universityId, QStringLiteral("mit"));
        QCOMPARE(p.hasCompletedOnboarding, true);
        QVERIFY(failsToDecode<UserProfileDTO>(R"({"interests":[{"category":"Science"}]})"));
        QVERIFY(failsToDecode<UserProfileDTO>(R"({"has_completed_onboarding":"yes"})"));
        // A delete answer needs status; message is optional.
        const auto deleted = decodeJson<DeleteAccountResponse>(QByteArray(R"({"status":"deleted"})"));
        QCOMPARE(deleted.message, std::nullopt);
        QVERIFY(failsToDecode<DeleteAccountResponse>(R"({"message":"bye"})"));
    }
    void profileUpdateEncoding_data() {
        // Rows for the update encoding: only fields that are set are written, false and empty
        // lists included, and nothing is ever written as null.
        QTest::addColumn<UserProfileUpdateDTO>("update");
        QTest::addColumn<QByteArray>("json");
        UserProfileUpdateDTO u;
        QTest::newRow("nothing set") << u << QByteArray("{}");
        u.universityId = QStringLiteral("mit");
        QTest::newRow("school only") << u << QByteArray(R"({"university_id":"mit"})");
        // u is cleared so fields from the row above do not carry into the next row.
        u = {};
        u.interests = QList<UserInterestDTO>{{QStringLiteral("Arts"), {QStringLiteral("Jazz")}}};
        QTest::newRow("one interest") << u << QByteArray(R"({"interests":[{"category":"Arts","items":["Jazz"]}]})");
        u.interests = QList<UserInterestDTO>{{QStringLiteral("Arts"), {}}};
        QTest::newRow("empty items still written") << u << QByteArray(R"({"interests":[{"category":"Arts","items":[]}]})");
        u.interests = QList<UserInterestDTO>{};
        QTest::newRow("empty interests list") << u << QByteArray(R"({"interests":[]})");
        u = {};
        u.hasCompletedOnboarding = false;
        QTest::newRow("onboarding false") << u << QByteArray(R"({"has_completed_onboarding":false})");
        u = {};
        u.schoolLevel = QStringLiteral("college");
        u.academicGoals = QList<QString>{QStringLiteral("Ace exams")};
        u.studyTimePerWeek = 6;
        u.learningStyle = QStringLiteral("visual");
        u.background = QStringLiteral("Nursing");
        QTest::newRow("questionnaire")
            << u << QByteArray(R"({"academic_goals":["Ace exams"],"background":"Nursing","learning_style":"visual",)"
                               R"("school_level":"college","study_time_per_week":6})");
    }
    void profileUpdateEncoding() {
        QFETCH(UserProfileUpdateDTO, update);
        QFETCH(QByteArray, json);
        // Compares as objects so key order does not matter; the byte check below then rules out
        // any null value.
        QCOMPARE(encodedObject(update), objectOf(json));
        QVERIFY(!encodeJson(update).contains("null"));
    }

    // ---- schools ----
    void location_data() {
        // Rows for location: "city, state" when both are non-empty; an empty string counts as
        // absent, and with neither the result is nullopt.
        QTest::addColumn<OptString>("city");
        QTest::addColumn<OptString>("state");
        QTest::addColumn<OptString>("location");
        QTest::newRow("both") << OptString{"Boston"} << OptString{"MA"} << OptString{"Boston, MA"};
        QTest::newRow("state only") << OptString{} << OptString{"MA"} << OptString{"MA"};
        QTest::newRow("empty city") << OptString{""} << OptString{"MA"} << OptString{"MA"};
        QTest::newRow("city only") << OptString{"Boston"} << OptString{} << OptString{"Boston"};
        QTest::newRow("city, empty state") << OptString{"Boston"} << OptString{""} << OptString{"Boston"};
        QTest::newRow("neither") << OptString{} << OptString{} << OptString{};
        QTest::newRow("both empty") << OptString{""} << OptString{""} << OptString{};
    }
    void location() {
        QFETCH(OptString, city);
        QFETCH(OptString, state);
        QFETCH(OptString, location);
        University u;
        u.city = city;
        u.state = state;
        QCOMPARE(u.location(), location);
    }
    void universityIdentity() {
        // Optional fields missing from the JSON are nullopt; equality and hashing take the city
        // into account and tell an absent city from an empty one, so the set keeps three distinct
        // records out of four.
        const auto u = decodeJson<University>(QByteArray(R"({"id":"u1","name":"Example University"})"));
        QCOMPARE(u.shortName, std::nullopt);
        QCOMPARE(u.institutionType, std::nullopt);
        University other = u;
        other.city = QStringLiteral("Boston");
        QVERIFY(!(u == other));
        University emptyCity = u;
        emptyCity.city = QString();
        QVERIFY(!(u == emptyCity));
        QSet<University> set{u, other, emptyCity, u};
        QCOMPARE(set.size(), 3);
        // A school without a name fails the whole list.
        QVERIFY(failsToDecode<QList<University>>(R"([{"id":"u1","name":"A"},{"id":"u2"}])"));
        // A discoverability answer needs more than this one field.
        QVERIFY(failsToDecode<DiscoverabilityStatus>(R"({"is_school_discoverable":true})"));
        QCOMPARE(QString::fromLatin1(NetworkKit::version), QStringLiteral("0.2.0"));
    }

    // ---- course setup ----
    void resolvedCourseId_data() {
        // Rows for resolvedCourseId: a present courseId wins even when empty, and an empty result
        // becomes nullopt; documentId is used only when courseId is absent, e.g. absent course and
        // "D" give "D".
        QTest::addColumn<OptString>("courseId");
        QTest::addColumn<OptString>("documentId");
        QTest::addColumn<OptString>("resolved");
        QTest::newRow("course id wins") << OptString{"C"} << OptString{"D"} << OptString{"C"};
        QTest::newRow("document id only") << OptString{} << OptString{"D"} << OptString{"D"};
        QTest::newRow("empty course id does not fall back") << OptString{""} << OptString{"D"} << OptString{};
        QTest::newRow("empty document id") << OptString{} << OptString{""} << OptString{};
        QTest::newRow("neither") << OptString{} << OptString{} << OptString{};
    }
    void resolvedCourseId() {
        QFETCH(OptString, courseId);
        QFETCH(OptString, documentId);
        QFETCH(OptString, resolved);
        ClassInfoResponse r;
        r.courseId = courseId;
        r.documentId = documentId;
        QCOMPARE(r.resolvedCourseId(), resolved);
    }
    void studyPlanSuccessAndTopics() {
        // isSuccess needs the status to equal success in any letter case; a longer word, an empty
        // status or no status is not success.
        for (const auto& [status, ok] : QList<std::pair<OptString, bool>>{
                 {"success", true}, {"SuCCess", true}, {"successful", false}, {"", false}, {std::nullopt, false}}) {
            StudyPlanGenerationResponse r;
            r.status = status;
            QCOMPARE(r.isSuccess(), ok);
        }
        // objectivesFromTopics splits on line breaks, trims each line and drops blank ones, giving
        // nullopt when none remain; nonEmptyTrimmed trims and turns an all-blank string into
        // nullopt.
        QCOMPARE(SyllabusInfoRequest::objectivesFromTopics("Cells\n   \n  Genetics  \r\n"),
                 (QList<QString>{"Cells", "Genetics"}));
        QCOMPARE(SyllabusInfoRequest::objectivesFromTopics(" \n\n"), std::nullopt);
        QCOMPARE(nonEmptyTrimmed("  Dr. Lee \n"), QStringLiteral("Dr. Lee"));
        QCOMPARE(nonEmptyTrimmed(" \t"), std::nullopt);
    }

    // ---- request encodings ----
    void requestEncodings_data() {
        // Rows pair an encoded request with its expected JSON; optional fields left unset, like
        // the nullopt in the full syllabus, are omitted rather than written as null.
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("class info, title only") << encodeJson(ClassInfoRequest{"Biology 101"})
                                                << QByteArray(R"({"class_title":"Biology 101"})");
        QTest::newRow("study plan, name only") << encodeJson(StudyPlanGenerationRequest{"c1", {"Biology 101"}})
                                               << QByteArray(R"({"course_id":"c1","syllabus_info":{"course_name":"Biology 101"}})");
        SyllabusInfoRequest full{"Bio", "BIO101", "Dr. Lee", "MWF 9:00", std::nullopt, QList<QString>{"Cells", "DNA"}};
        QTest::newRow("study plan, full")
            << encodeJson(StudyPlanGenerationRequest{"c1", full})
            << QByteArray(R"({"course_id":"c1","syllabus_info":{"course_name":"Bio","course_code":"BIO101",)"
                          R"("instructor":"Dr. Lee","meeting_times":"MWF 9:00","learning_objectives":["Cells","DNA"]}})");
        QTest::newRow("song request, required only") << encodeJson(UseSongRewardRequest{"u1", "ur1", "d1"})
                                                     << QByteArray(R"({"user_id":"u1","user_reward_id":"ur1","document_id":"d1"})");
        QTest::newRow("song request, full")
            << encodeJson(UseSongRewardRequest{"u1", "ur1", "d1", "pop", "upbeat", "Biology", "c1"})
            << QByteArray(R"({"user_id":"u1","user_reward_id":"ur1","document_id":"d1","genre":"pop","style":"upbeat",)"
                          R"("subject":"Biology","course_id":"c1"})");
        QTest::newRow("purchase") << encodeJson(PurchaseRewardRequest{"u1", "r1"})
                                  << QByteArray(R"({"user_id":"u1","reward_id":"r1"})");
        QTest::newRow("invite, email only") << encodeJson(SendReferralInviteRequest{"friend@example.org"})
                                            << QByteArray(R"({"email":"friend@example.org"})");
        QTest::newRow("discoverability") << encodeJson(SetDiscoverabilityRequest{false})
                                         << QByteArray(R"({"enabled":false})");
        QTest::newRow("empty request body") << encodeJson(EmptyRequestBody{}) << QByteArray("{}");
    }
    void requestEncodings() {
        QFETCH(QByteArray, encoded);
        QFETCH(QByteArray, expected);
        // Compared as parsed objects so key order does not matter.
        QCOMPARE(objectOf(encoded), objectOf(expected));
    }
    void emptyBodyIsExactlyBraces() {
        // Unlike the rows above, the empty body is checked byte for byte; EmptyRequestBody must
        // also be the very type EmptyBody.
        QCOMPARE(encodeJson(EmptyRequestBody{}), QByteArray("{}"));
        QVERIFY((std::is_same_v<EmptyRequestBody, EmptyBody>));
    }

    void deviceRegistration() {
        // app_version comes from CFBundleShortVersionString only when that value is text; a number
        // or a missing key leaves the field out, while the platform stays ios. AppInfo is
        // process-wide, so it is cleared before the slot ends.
        kv::AppInfo::setValuesForTesting({{"CFBundleShortVersionString", "2.1"}});
        QCOMPARE(encodedObject(DeviceRegistrationRequest::forToken("0aff00")),
                 objectOf(R"({"device_token":"0aff00","platform":"ios","app_version":"2.1"})"));
        kv::AppInfo::setValuesForTesting({{"CFBundleShortVersionString", 21}});
        QCOMPARE(encodedObject(DeviceRegistrationRequest::forToken("0aff00")),
                 objectOf(R"({"device_token":"0aff00","platform":"ios"})"));
        kv::AppInfo::setValuesForTesting({{"CFBundleIdentifier", "x"}});
        QCOMPARE(encodedObject(DeviceRegistrationRequest::forToken("0aff00")),
                 objectOf(R"({"device_token":"0aff00","platform":"ios"})"));
        kv::AppInfo::setValuesForTesting({});
        // A registration answer needs more than success.
        QVERIFY(failsToDecode<DeviceRegistrationResponse>(R"({"success":true})"));
    }

    void strictAnswers() {
        // Calendar
        QVERIFY(decodeJson<CalendarPreviewResponse>(QByteArray("{}")) == CalendarPreviewResponse{});
        // An empty events list stays an empty list rather than nullopt, while null counts becomes
        // nullopt.
        const auto emptyEvents = decodeJson<CalendarPreviewResponse>(QByteArray(R"({"events":[],"counts":null})"));
        QVERIFY(emptyEvents.events && emptyEvents.events->isEmpty());
        QCOMPARE(emptyEvents.counts, std::nullopt);
        // This event, with a key, title and start, still lacks a field it requires, and that fails
        // the whole preview.
        QVERIFY(failsToDecode<CalendarPreviewResponse>(
            R"({"events":[{"event_key":"e1","title":"Read","starts_at":"2026-01-01T10:00:00Z"}]})"));
        QVERIFY(failsToDecode<CalendarFeedResponse>("{\"https_url\":\"https://x.example/f.ics\"}"));
        // A revoke answer without revoked still decodes, with revoked as nullopt.
        QCOMPARE(decodeJson<CalendarFeedRevokeResponse>(QByteArray(R"({"other":1})")).revoked, std::nullopt);
        // Study sessions
        const auto session = decodeJson<StudySessionResponse>(QByteArray(R"({"session_id":"s1","unknown":[1]})"));
        QCOMPARE(session.sessionId, QStringLiteral("s1"));
        QCOMPARE(session.durationMinutes, std::nullopt);
        // A session answer needs session_id even when the duration is present.
        QVERIFY(failsToDecode<StudySessionResponse>(R"({"duration_minutes":25})"));
        // Referrals
        const auto invite = decodeJson<SendReferralInviteResponse>(QByteArray(R"({"success":true,"x":1})"));
        QVERIFY(invite == (SendReferralInviteResponse{true}));
        QVERIFY(failsToDecode<SendReferralInviteResponse>(R"({"email_sent":true})"));
        // signed_up_referrals of 1.5 fails because the counts must be whole numbers.
        QVERIFY(failsToDecode<ReferralStatsDTO>(
            R"({"referral_code":"A","referral_link":"l","total_referrals_sent":1,"pending_referrals":0,)"
            R"("signed_up_referrals":1.5,"total_credits_earned":0})"));
    }
};

QTEST_GUILESS_MAIN(TestAccountRecords)
#include "tst_account_records.moc"
