// Account and engagement endpoints: course setup, the profile and account deletion, gamification
// and rewards, study sessions, in-app notifications, the calendar feed and schedule preview,
// referrals, schools and discoverability, and device registration.
//
// Each user starts from the fixtures (account_profile, account_gamification, reward_catalog,
// owned_rewards, notifications, calendar_preview, referral_stats, universities) and changes their
// own copy: purchases spend credits, study sessions earn XP, notifications get marked read, and so
// on. Delivered study songs play a tone from /dev-audio/; a song made from a reward gets its audio
// 5 s after it was made (KV_DEV_SONG_AUDIO_MS). Dates in the fixtures are offsets from now, so the schedule and the notifications always
// look current.
#include "DevBackend.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

#include <cmath>

using namespace devbackend;

namespace {

// The length of a study song's audio file.
constexpr qint64 kSongMs = 20000;

// ---- small helpers ----------------------------------------------------------------------------

QString iso(const QDateTime& t) {
    // Converting to UTC first makes every timestamp this helper writes end in "Z". For example,
    // 14:00 at +02:00 is written as 12:00:00Z.
    return t.toUTC().toString(Qt::ISODate);
}

// Accepts only JSON numbers that are finite, whole and at most 9e15 in magnitude, so the cast to
// qint64 is exact. Strings, 2.5, NaN and 1e16 all give nullopt, which callers turn into a 400.
std::optional<qint64> integer(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // The 9e15 bound stays below 2^53, where doubles stop representing every integer, so no
    // accepted value has been rounded.
    if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) > 9.0e15)
        return std::nullopt;
    return qint64(d);
}

// An empty array counts as a list of strings. Any non-array, or any element that is not a string,
// fails.
bool isStringList(const QJsonValue& v) {
    if (!v.isArray())
        return false;
    for (const QJsonValue& e : v.toArray())
        if (!e.isString())
            return false;
    return true;
}

// Every validation failure in the handlers below goes through here as a 400 with the detail as its
// message.
Response badRequest(const QString& detail) {
    return Response::error(400, detail);
}

// The user's copy of a piece of state; `init` builds it on first use.
QJsonValue userState(Request& req, const QString& key, const std::function<QJsonValue()>& init) {
    // Both null and undefined count as "not yet created", so a stored null is rebuilt from `init`
    // on the next read. The built value is saved before it is returned, so later calls see the
    // same copy. The handlers below change what they get and then call setUserState to keep the
    // change.
    QJsonValue v = req.store().userValue(req.userId(), key);
    if (v.isNull() || v.isUndefined()) {
        v = init();
        req.store().setUserValue(req.userId(), key, v);
    }
    return v;
}
// Writes under the current request's user. The only other user id used in this file is the one a
// calendar feed token resolves to.
void setUserState(Request& req, const QString& key, const QJsonValue& v) {
    req.store().setUserValue(req.userId(), key, v);
}

// Calendar feed tokens of all users (the feed itself is fetched without a bearer token).
struct CalendarFeeds {
    // Maps a feed token to the user id it serves. It lives in backend-wide state rather than the
    // per-user store, so deleteAccount revokes a user's tokens explicitly before forgetting the
    // user.
    QHash<QString, QString> userByToken;
};

// Removes every token that belongs to `uid`. erase returns the following iterator, which keeps the
// loop valid while entries are removed. issueFeed relies on this to keep at most one live token
// per user.
void revokeFeedsOf(Request& req, const QString& uid) {
    auto& feeds = req.backend().state<CalendarFeeds>().userByToken;
    for (auto it = feeds.begin(); it != feeds.end();)
        it = it.value() == uid ? feeds.erase(it) : std::next(it);
}

// ---- profile ------------------------------------------------------------------------------------

QJsonObject profileState(Request& req) {
    // Seeds the profile lazily on first read and stores it under "state:profile". The setters in
    // this file (updateProfile, setDiscoverability) rewrite the whole object.
    return userState(
               req, QStringLiteral("state:profile"),
               [&req] {
                   // The demo accounts start from the completed fixture; a new sign-up starts empty,
                   // so the app asks its first-run questions.
                   const Account* a = req.account();
                   // Only an account marked signedUp starts from an empty object. A demo account,
                   // and a request with no account at all, both start from the account_profile
                   // fixture.
                   QJsonObject p = a && a->signedUp
                                       ? QJsonObject()
                                       : req.store().fixture(QStringLiteral("account_profile")).toObject();
                   if (a) {
                       // The name comes from the account only when the profile has none. trimmed()
                       // drops the space when one part is blank, so "Ana" with an empty last name
                       // becomes "Ana".
                       if (p.value(QStringLiteral("name")).toString().isEmpty())
                           p.insert(QStringLiteral("name"), (a->firstName + u' ' + a->lastName).trimmed());
                       // The e-mail is always taken from the account, overriding whatever the
                       // fixture holds.
                       p.insert(QStringLiteral("email"), a->email);
                   }
                   // user_id is set even without an account, so the profile view always carries
                   // it.
                   p.insert(QStringLiteral("user_id"), req.userId());
                   return QJsonValue(p);
               })
        .toObject();
}

// Returns only seven whitelisted keys and skips missing or null ones. Stored fields such as
// school_level, learning_style, academic_goals, study_time_per_week and is_school_discoverable are
// kept but never shown here.
QJsonObject profileView(const QJsonObject& p) {
    QJsonObject out;
    for (const char* key : {"user_id", "name", "email", "interests", "background", "university_id",
                            "has_completed_onboarding"}) {
        const QString k = QLatin1String(key);
        if (p.contains(k) && !p.value(k).isNull())
            out.insert(k, p.value(k));
    }
    return out;
}

// The school list is read from the fixture on every call and is shared by all users.
QJsonArray universities(Request& req) {
    return req.store().fixture(QStringLiteral("universities")).toArray();
}

// Returns the first entry whose "id" matches exactly, or nullopt.
std::optional<QJsonObject> universityById(Request& req, const QString& id) {
    for (const QJsonValue& u : universities(req))
        if (u.toObject().value(QStringLiteral("id")).toString() == id)
            return u.toObject();
    return std::nullopt;
}

// All checks run before the profile is changed, so a rejected request stores nothing new. Calling
// profileState still seeds the profile on a first request, even if that request is then rejected.
Response updateProfile(Request& req) {
    const QJsonObject body = req.bodyObject();
    // The keys are read from bodyObject(), but the shape is checked on the raw JSON, so an array
    // or scalar body is refused here.
    if (!req.json().isObject())
        return badRequest(QStringLiteral("Expected a JSON object"));
    QJsonObject p = profileState(req);

    // Type check only. An empty university_id passes this check and is handled below as "clear the
    // school".
    for (const char* key : {"background", "school_level", "learning_style", "university_id"}) {
        const QString k = QLatin1String(key);
        if (!body.contains(k))
            continue;
        if (!body.value(k).isString())
            return badRequest(k + QStringLiteral(" must be a string"));
    }
    if (body.contains(QStringLiteral("interests"))) {
        const QJsonValue interests = body.value(QStringLiteral("interests"));
        if (!interests.isArray())
            return badRequest(QStringLiteral("interests must be a list"));
        for (const QJsonValue& e : interests.toArray()) {
            // toObject() on a non-object yields an empty object, so the explicit isObject() test
            // is what rejects entries such as a bare string.
            const QJsonObject o = e.toObject();
            if (!e.isObject() || !o.value(QStringLiteral("category")).isString() ||
                !isStringList(o.value(QStringLiteral("items"))))
                return badRequest(QStringLiteral("each interest needs a category and a list of items"));
        }
    }
    if (body.contains(QStringLiteral("academic_goals")) &&
        !isStringList(body.value(QStringLiteral("academic_goals"))))
        return badRequest(QStringLiteral("academic_goals must be a list of strings"));
    if (body.contains(QStringLiteral("study_time_per_week"))) {
        const auto minutes = integer(body.value(QStringLiteral("study_time_per_week")));
        // Negative, fractional and non-numeric values are all rejected. Zero is allowed.
        if (!minutes || *minutes < 0)
            return badRequest(QStringLiteral("study_time_per_week must be a whole number"));
    }
    if (body.contains(QStringLiteral("has_completed_onboarding")) &&
        !body.value(QStringLiteral("has_completed_onboarding")).isBool())
        return badRequest(QStringLiteral("has_completed_onboarding must be true or false"));

    // A non-empty id must name a fixture school. An empty id removes the school and also turns
    // discoverability off, since setDiscoverability refuses to enable it without a school.
    if (body.contains(QStringLiteral("university_id"))) {
        const QString id = body.value(QStringLiteral("university_id")).toString();
        if (!id.isEmpty() && !universityById(req, id))
            return badRequest(QStringLiteral("Unknown school"));
        if (id.isEmpty()) {
            p.remove(QStringLiteral("university_id"));
            p.insert(QStringLiteral("is_school_discoverable"), false); // nobody to be listed with
        }
    }
    for (const char* key : {"interests", "background", "school_level", "university_id", "academic_goals",
                            "study_time_per_week", "learning_style", "has_completed_onboarding"}) {
        const QString k = QLatin1String(key);
        if (!body.contains(k))
            continue;
        // Skipping here keeps the removal above from being undone by writing back an empty
        // university_id.
        if (k == QLatin1String("university_id") && body.value(k).toString().isEmpty())
            continue;
        // Validated values are copied verbatim. Keys outside this list are ignored.
        p.insert(k, body.value(k));
    }
    setUserState(req, QStringLiteral("state:profile"), p);
    return Response::json(profileView(p));
}

// Tokens are revoked first, while the user id is still at hand. Only then is the stored user data
// dropped, so a subscribed calendar stops resolving at once.
Response deleteAccount(Request& req) {
    const QString uid = req.userId();
    // Leaves a trace on the backend console for each deletion.
    console() << "account deleted: " << uid << Qt::endl;
    revokeFeedsOf(req, uid);
    // The backend forgets the user's data; the sign-in account (and its session) is the sign-in
    // service's to delete, which the app asks for next (DELETE /auth/v1/session/user).
    req.store().forgetUser(uid);
    return Response::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("deleted")},
                    {QStringLiteral("message"), QStringLiteral("Your study data was deleted.")}});
}

// ---- gamification -------------------------------------------------------------------------------

QJsonObject gamificationState(Request& req) {
    // The whole account_gamification fixture becomes the user's copy: levels, summary and credits.
    // Later reads and writes work on that copy.
    return userState(req, QStringLiteral("state:gamification"),
                     [&req] { return req.store().fixture(QStringLiteral("account_gamification")); })
        .toObject();
}

// The defaults (level 1 from 0 XP, next at 100, no name) are what levelFor returns when no level
// threshold is at or below the total, for example when the levels array is empty.
struct LevelInfo {
    qint64 level = 1;
    QString name;
    qint64 levelXp = 0; // XP at which this level starts
    qint64 nextXp = 100;
};

// Expects the levels ordered by rising xp, and stops at the first threshold above the total.
// Example: thresholds 0, 100 and 250 with 180 XP gives the 100 entry, with levelXp 100 and nextXp
// 250. Past the last level, nextXp is that level's xp plus 1000.
LevelInfo levelFor(const QJsonObject& g, qint64 totalXp) {
    LevelInfo out;
    const QJsonArray levels = g.value(QStringLiteral("levels")).toArray();
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const QJsonObject l = levels.at(i).toObject();
        // A level without "xp" reads as 0, so it always matches.
        const qint64 xp = l.value(QStringLiteral("xp")).toInteger();
        if (totalXp < xp)
            break;
        out.level = l.value(QStringLiteral("level")).toInteger();
        out.name = l.value(QStringLiteral("name")).toString();
        out.levelXp = xp;
        // The next threshold is read from the following array entry, which is why the array order
        // matters.
        out.nextXp = i + 1 < levels.size()
                         ? levels.at(i + 1).toObject().value(QStringLiteral("xp")).toInteger()
                         : xp + 1000;
    }
    return out;
}

// A missing summary or total_xp gives 0.
qint64 totalXp(const QJsonObject& g) {
    return g.value(QStringLiteral("summary")).toObject().value(QStringLiteral("total_xp")).toInteger();
}

// current_level_xp is the progress made inside the level, and next_level_xp is the level's full
// span. With the thresholds above and 180 XP, these are 80 and 150.
QJsonObject summaryView(const QJsonObject& g) {
    const QJsonObject s = g.value(QStringLiteral("summary")).toObject();
    const qint64 xp = totalXp(g);
    const LevelInfo l = levelFor(g, xp);
    return QJsonObject{
        {QStringLiteral("total_xp"), xp},
        {QStringLiteral("level"), l.level},
        {QStringLiteral("current_level_xp"), xp - l.levelXp},
        {QStringLiteral("next_level_xp"), l.nextXp - l.levelXp},
        {QStringLiteral("streak"), s.value(QStringLiteral("streak")).toInteger()},
        {QStringLiteral("credits"),
         g.value(QStringLiteral("credits")).toObject().value(QStringLiteral("total_points"))},
    };
}

// Unlike summaryView, xp_to_next_level is what remains rather than the span. With 180 XP and a
// next threshold of 250, current_xp is 80 and xp_to_next_level is 70.
QJsonObject levelView(const QJsonObject& g) {
    const qint64 xp = totalXp(g);
    const LevelInfo l = levelFor(g, xp);
    return QJsonObject{{QStringLiteral("current_level"), l.level},
                       {QStringLiteral("level_name"), l.name},
                       {QStringLiteral("current_xp"), xp - l.levelXp},
                       {QStringLiteral("total_xp"), xp},
                       {QStringLiteral("xp_to_next_level"), l.nextXp - xp}};
}

// A read-modify-write of summary.total_xp that keeps the summary's other fields, such as streak.
// Level and credits are not touched. The level always follows from the total through levelFor.
void addXp(Request& req, qint64 xp) {
    QJsonObject g = gamificationState(req);
    QJsonObject s = g.value(QStringLiteral("summary")).toObject();
    s.insert(QStringLiteral("total_xp"), totalXp(g) + xp);
    g.insert(QStringLiteral("summary"), s);
    setUserState(req, QStringLiteral("state:gamification"), g);
}

// Seeds the owned rewards from the fixture, stamping each with the current user id. Songs that
// should already have audio get a real file address here, once, at seeding time.
QJsonArray ownedRewards(Request& req) {
    return userState(req, QStringLiteral("state:owned_rewards"),
                     [&req] {
                         QJsonArray owned = req.store().fixture(QStringLiteral("owned_rewards")).toArray();
                         for (QJsonValueRef e : owned) {
                             QJsonObject o = e.toObject();
                             o.insert(QStringLiteral("user_id"), req.userId());
                             // A delivered song whose audio address is left empty gets a real
                             // file of about 20 s.
                             QJsonObject data = o.value(QStringLiteral("fulfillment_data")).toObject();
                             const QString songId = data.value(QStringLiteral("song_id")).toString();
                             // Only an audio_url that is explicitly an empty string qualifies. A
                             // missing key reads as undefined and does not compare equal, so such
                             // entries stay without audio.
                             if (!songId.isEmpty() && data.value(QStringLiteral("audio_url")) == QJsonValue(QString())) {
                                 data.insert(QStringLiteral("audio_url"),
                                             audioUrl(req, QStringLiteral("songs/%1.wav").arg(songId), kSongMs));
                                 o.insert(QStringLiteral("fulfillment_data"), data);
                             }
                             // Assigning through QJsonValueRef writes the changed object back into
                             // `owned`. Changing `o` alone would be lost.
                             e = o;
                         }
                         return QJsonValue(owned);
                     })
        .toArray();
}

// Songs whose audio is still being made, by user and owned reward: the time it is ready.
struct PendingSongAudio {
    // Backend-wide, so each key combines the user id and the user_reward_id. This keeps two users'
    // rewards apart even if their ids collide.
    QHash<QString, QDateTime> readyAt; // "<user id>/<user reward id>"
};

// How long a study song's audio takes after the song is made: 5 s, or KV_DEV_SONG_AUDIO_MS.
int songAudioMs() {
    // The value is read once and kept, but whether the variable is set is checked on every call.
    // If the variable is set to something that is not a number, the value is 0 and the audio is
    // ready at once.
    static const int fixed = qEnvironmentVariableIntValue("KV_DEV_SONG_AUDIO_MS");
    return qEnvironmentVariableIsSet("KV_DEV_SONG_AUDIO_MS") ? fixed : 5000;
}

// The owned rewards as they stand now: songs whose audio has been made meanwhile carry it.
QJsonArray ownedRewardsNow(Request& req) {
    // The delay is resolved lazily on read, with no timer. Each purchased-rewards listing checks
    // the pending times and attaches audio to every song whose time has passed.
    QJsonArray all = ownedRewards(req);
    auto& pending = req.backend().state<PendingSongAudio>().readyAt;
    bool changed = false;
    for (QJsonValueRef e : all) {
        QJsonObject o = e.toObject();
        const QString key = req.userId() + u'/' + o.value(QStringLiteral("user_reward_id")).toString();
        const auto ready = pending.constFind(key);
        // A reward with no pending entry, or whose time has not come, is left as it is.
        if (ready == pending.constEnd() || QDateTime::currentDateTimeUtc() < *ready)
            continue;
        // The entry is dropped before the audio is attached, so each song gets its audio exactly
        // once. Erasing from `pending` does not disturb the loop over `all`.
        pending.erase(ready);
        QJsonObject data = o.value(QStringLiteral("fulfillment_data")).toObject();
        const QString songId = data.value(QStringLiteral("song_id")).toString();
        // Uses the song_id that useSongReward wrote into fulfillment_data, so the file matches the
        // song the client was told about.
        data.insert(QStringLiteral("audio_url"), audioUrl(req, QStringLiteral("songs/%1.wav").arg(songId), kSongMs));
        o.insert(QStringLiteral("fulfillment_data"), data);
        e = o;
        changed = true;
    }
    // Saved only when a song was completed, so plain listings do not rewrite the state.
    if (changed)
        setUserState(req, QStringLiteral("state:owned_rewards"), all);
    return all;
}

// The checks run in this order: request shape (400), catalog lookup (404), coming soon (409),
// level (403), credits (402). The body's user_id is only type-checked, and all changes go to the
// signed-in user.
Response purchaseReward(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QJsonValue rewardId = body.value(QStringLiteral("reward_id"));
    if (!rewardId.isString() || !body.value(QStringLiteral("user_id")).isString())
        return badRequest(QStringLiteral("user_id and reward_id are required"));
    QJsonObject item;
    // reward_id is compared as a JSON value, so a number in the body does not match a string in
    // the catalog. With no break, the last matching entry wins.
    for (const QJsonValue& e : req.store().fixture(QStringLiteral("reward_catalog")).toArray())
        if (e.toObject().value(QStringLiteral("reward_id")) == rewardId)
            item = e.toObject();
    if (item.isEmpty())
        return Response::error(404, QStringLiteral("Reward not found"));
    // The status comparison ignores case, so "Coming_Soon" is refused too.
    if (item.value(QStringLiteral("status")).toString().toLower() == QLatin1String("coming_soon"))
        return Response::error(409, QStringLiteral("This reward isn’t available yet."));

    QJsonObject g = gamificationState(req);
    // A catalog item without requires_level needs level 0, which any user meets.
    const qint64 needed = item.value(QStringLiteral("requires_level")).toInteger(0);
    if (needed > levelFor(g, totalXp(g)).level)
        return Response::error(403, QStringLiteral("Reach level %1 to unlock this reward.").arg(needed));
    QJsonObject credits = g.value(QStringLiteral("credits")).toObject();
    // A missing credit_cost reads as 0, so the item is free.
    const qint64 cost = item.value(QStringLiteral("credit_cost")).toInteger();
    const qint64 points = credits.value(QStringLiteral("total_points")).toInteger();
    // Example: with a cost of 300 and 250 points the request is refused with "costs 300 and you
    // have 250", and nothing is spent.
    if (points < cost)
        return Response::error(402,
                               QStringLiteral("Not enough credits: this reward costs %1 and you have %2.")
                                   .arg(cost)
                                   .arg(points));
    // The credits are deducted and saved before the owned entry is added. Both happen within this
    // one request, and no step after this point can fail.
    credits.insert(QStringLiteral("total_points"), points - cost);
    credits.insert(QStringLiteral("lifetime_spent"),
                   credits.value(QStringLiteral("lifetime_spent")).toInteger() + cost);
    g.insert(QStringLiteral("credits"), credits);
    setUserState(req, QStringLiteral("state:gamification"), g);

    const QString userRewardId = newId(QStringLiteral("urw"));
    QJsonObject owned{{QStringLiteral("user_reward_id"), userRewardId},
                      {QStringLiteral("user_id"), req.userId()},
                      {QStringLiteral("reward_id"), rewardId},
                      {QStringLiteral("reward_name"), item.value(QStringLiteral("name"))},
                      {QStringLiteral("reward_type"), item.value(QStringLiteral("reward_type"))},
                      {QStringLiteral("usage_count"), 0},
                      {QStringLiteral("is_active"), true},
                      {QStringLiteral("fulfillment_status"), QStringLiteral("pending")}};
    // A usage limit is carried only when the catalog item has one, and remaining_uses starts equal
    // to it. Without it, useSongReward treats the reward as unlimited.
    if (item.contains(QStringLiteral("usage_limit"))) {
        owned.insert(QStringLiteral("usage_limit"), item.value(QStringLiteral("usage_limit")));
        owned.insert(QStringLiteral("remaining_uses"), item.value(QStringLiteral("usage_limit")));
    }
    QJsonArray all = ownedRewards(req);
    // Prepending keeps the newest purchase first in the listing.
    all.prepend(owned);
    setUserState(req, QStringLiteral("state:owned_rewards"), all);
    return Response::json(QJsonObject{{QStringLiteral("success"), true},
                                      {QStringLiteral("user_reward_id"), userRewardId},
                                      {QStringLiteral("credits_remaining"), points - cost}});
}

// Looks the title up in the user's "bootstrap" documents. It returns an empty string both when no
// document matches and when the match has an empty title, and useSongReward treats both cases as
// not found.
QString documentTitle(Request& req, const QString& documentId) {
    const QJsonObject boot = req.store().userValue(req.userId(), QStringLiteral("bootstrap")).toObject();
    for (const QJsonValue& d : boot.value(QStringLiteral("documents")).toArray())
        if (d.toObject().value(QStringLiteral("document_id")).toString() == documentId)
            return d.toObject().value(QStringLiteral("title")).toString();
    return {};
}

// Turns one use of an owned song reward into a song. The song and its lyrics are ready at once.
// Its audio is scheduled in PendingSongAudio and attached by ownedRewardsNow after songAudioMs().
Response useSongReward(Request& req) {
    const QJsonObject body = req.bodyObject();
    // Each of the three keys must be a non-empty string. The first one that fails names itself in
    // the 400 message.
    for (const char* key : {"user_id", "user_reward_id", "document_id"})
        if (!body.value(QLatin1String(key)).isString() || body.value(QLatin1String(key)).toString().isEmpty())
            return badRequest(QLatin1String(key) + QStringLiteral(" is required"));
    const QString userRewardId = body.value(QStringLiteral("user_reward_id")).toString();
    const QString documentId = body.value(QStringLiteral("document_id")).toString();

    QJsonArray all = ownedRewards(req);
    qsizetype index = -1;
    // With no break, the last entry with this id is used.
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all.at(i).toObject().value(QStringLiteral("user_reward_id")).toString() == userRewardId)
            index = i;
    if (index < 0)
        return Response::error(404, QStringLiteral("You don’t own this reward."));
    QJsonObject owned = all.at(index).toObject();
    if (owned.value(QStringLiteral("reward_type")).toString() != QLatin1String("song_from_notes"))
        return badRequest(QStringLiteral("This reward is not a study song."));
    const qint64 count = owned.value(QStringLiteral("usage_count")).toInteger();
    // Only an owned entry that carries usage_limit is counted down. An unlimited one can be used
    // again until it is marked fulfilled.
    const bool limited = owned.contains(QStringLiteral("usage_limit"));
    const qint64 limit = owned.value(QStringLiteral("usage_limit")).toInteger();
    // Example: with a limit of 1 and a count of 0 the use goes ahead. Afterwards the count is 1,
    // so the next attempt gets 409.
    if (owned.value(QStringLiteral("fulfillment_status")).toString().toLower() ==
            QLatin1String("fulfilled") ||
        (limited && count >= limit))
        return Response::error(409, QStringLiteral("This reward has already been used."));
    QString title = documentTitle(req, documentId);
    if (title.isEmpty())
        return Response::error(404, QStringLiteral("Document not found"));

    // toString with a default returns "pop" when genre is missing or is not a string.
    const QString genre = body.value(QStringLiteral("genre")).toString(QStringLiteral("pop"));
    const QString songId = newId(QStringLiteral("song"));
    // arg() fills every %1, so the title appears in both the verse and the chorus.
    const QString lyrics =
        QStringLiteral("Verse 1\nHere’s what we learned from “%1”,\nevery key idea takes its turn…\n\n"
                       "Chorus\nSay it, sing it, make it stay —\n%1, every day!")
            .arg(title);
    const QJsonObject result{{QStringLiteral("success"), true},
                             {QStringLiteral("song_id"), songId},
                             {QStringLiteral("task_id"), newId(QStringLiteral("task"))},
                             {QStringLiteral("status"), QStringLiteral("complete")},
                             {QStringLiteral("lyrics"), lyrics},
                             {QStringLiteral("genre"), genre}};

    // Example: with a limit of 3 and a count of 1, usage_count becomes 2 and remaining_uses
    // becomes 1. With a count of 2, it becomes 3, remaining_uses becomes 0, and the reward is
    // marked fulfilled and inactive.
    owned.insert(QStringLiteral("usage_count"), count + 1);
    if (limited)
        owned.insert(QStringLiteral("remaining_uses"), std::max<qint64>(0, limit - count - 1));
    if (limited && count + 1 >= limit) {
        owned.insert(QStringLiteral("fulfillment_status"), QStringLiteral("fulfilled"));
        owned.insert(QStringLiteral("is_active"), false);
    }
    // Replaces any earlier fulfillment_data completely. It has no audio_url until ownedRewardsNow
    // adds one, and the response itself never carries audio.
    QJsonObject data{{QStringLiteral("song_id"), songId},
                     {QStringLiteral("title"), title},
                     {QStringLiteral("genre"), genre},
                     {QStringLiteral("lyrics"), lyrics},
                     {QStringLiteral("document_id"), documentId},
                     {QStringLiteral("display_name"), title}};
    // style and subject are kept only when they are strings. Other types are silently dropped.
    for (const char* key : {"style", "subject"})
        if (body.value(QLatin1String(key)).isString())
            data.insert(QLatin1String(key), body.value(QLatin1String(key)));
    owned.insert(QStringLiteral("fulfillment_data"), data);
    all.replace(index, owned);
    setUserState(req, QStringLiteral("state:owned_rewards"), all);
    // The song exists at once; its audio follows a few seconds later.
    req.backend().state<PendingSongAudio>().readyAt.insert(req.userId() + u'/' + userRewardId,
                                                           QDateTime::currentDateTimeUtc().addMSecs(songAudioMs()));
    return Response::json(result);
}

// ---- study sessions -----------------------------------------------------------------------------

Response startSession(Request& req) {
    // The body's user_id is only type-checked. The session is stored under the signed-in user,
    // keyed by a new id, with its start time and the course_id as sent.
    const QJsonObject body = req.bodyObject();
    if (!body.value(QStringLiteral("user_id")).isString() ||
        !body.value(QStringLiteral("verification_method")).isString())
        return badRequest(QStringLiteral("user_id and verification_method are required"));
    // Read directly rather than through userState, so a user with no sessions starts from an empty
    // object.
    QJsonObject sessions = req.store().userValue(req.userId(), QStringLiteral("state:sessions")).toObject();
    const QString id = newId(QStringLiteral("sess"));
    sessions.insert(id, QJsonObject{{QStringLiteral("started_at"), nowIso()},
                                    {QStringLiteral("course_id"), body.value(QStringLiteral("course_id"))}});
    setUserState(req, QStringLiteral("state:sessions"), sessions);
    return Response::json(QJsonObject{{QStringLiteral("session_id"), id}});
}

Response endSession(Request& req) {
    const QJsonObject body = req.bodyObject();
    // A missing session_id reads as an empty string, which normally matches no session and gives
    // 404.
    const QString id = body.value(QStringLiteral("session_id")).toString();
    const auto seconds = integer(body.value(QStringLiteral("active_seconds")));
    // active_seconds is optional. When it is absent, `seconds` is nullopt, value_or(0) applies
    // below, and the session earns no minutes.
    if (body.contains(QStringLiteral("active_seconds")) && (!seconds || *seconds < 0))
        return badRequest(QStringLiteral("active_seconds must be a whole number of seconds"));
    QJsonObject sessions = req.store().userValue(req.userId(), QStringLiteral("state:sessions")).toObject();
    if (!sessions.contains(id))
        return Response::error(404, QStringLiteral("Study session not found"));
    QJsonObject session = sessions.value(id).toObject();
    // Ending a session twice is refused, so a session pays XP only once.
    if (session.contains(QStringLiteral("ended_at")))
        return Response::error(409, QStringLiteral("This study session has already ended"));
    // Never more than the wall-clock time since the start.
    const QDateTime started =
        QDateTime::fromString(session.value(QStringLiteral("started_at")).toString(), Qt::ISODate);
    // The client's count is capped at the wall-clock time since the start plus 60 s of grace.
    // Example: started 600 s ago and reported as 900 s gives min(900, 660) = 660, which is 11
    // minutes. A report of 125 s floors to 2 minutes.
    const qint64 elapsed = started.secsTo(QDateTime::currentDateTimeUtc()) + 60;
    const qint64 minutes = std::min(seconds.value_or(0), elapsed) / 60;
    session.insert(QStringLiteral("ended_at"), nowIso());
    session.insert(QStringLiteral("duration_minutes"), minutes);
    sessions.insert(id, session);
    setUserState(req, QStringLiteral("state:sessions"), sessions);
    // Credits and level come from the same gamification state, but only total_xp changes here.
    addXp(req, minutes); // one XP per focused minute
    return Response::json(
        QJsonObject{{QStringLiteral("session_id"), id}, {QStringLiteral("duration_minutes"), minutes}});
}

// ---- notifications ------------------------------------------------------------------------------

QJsonArray notificationState(Request& req) {
    // Seeds notifications from the fixture, turning each "minutes_ago" into an absolute created_at
    // so the list always looks recent.
    return userState(req, QStringLiteral("state:notifications"),
                     [&req] {
                         QJsonArray out;
                         const QDateTime now = QDateTime::currentDateTimeUtc();
                         for (const QJsonValue& e :
                              req.store().fixture(QStringLiteral("notifications")).toArray()) {
                             QJsonObject n = e.toObject();
                             const QDateTime created =
                                 now.addSecs(-60 * n.take(QStringLiteral("minutes_ago")).toInteger());
                             n.insert(QStringLiteral("created_at"), iso(created));
                             // Notifications that start as read are given a read_at ten minutes
                             // after creation. Unread ones get a JSON null.
                             n.insert(QStringLiteral("read_at"), n.value(QStringLiteral("is_read")).toBool()
                                                                     ? QJsonValue(iso(created.addSecs(600)))
                                                                     : QJsonValue(QJsonValue::Null));
                             out.append(n);
                         }
                         return QJsonValue(out);
                     })
        .toArray();
}

// Any entry whose is_read is not true, including one without the key, counts as unread.
int unreadCount(const QJsonArray& all) {
    int unread = 0;
    for (const QJsonValue& n : all)
        unread += n.toObject().value(QStringLiteral("is_read")).toBool() ? 0 : 1;
    return unread;
}

Response listNotifications(Request& req) {
    bool ok = true;
    // Without a limit the default is 50. A non-numeric value or a value below 1 is refused, and
    // larger values are capped at 200, so a limit of 500 returns at most 200.
    int limit = req.hasQuery(QStringLiteral("limit")) ? req.query(QStringLiteral("limit")).toInt(&ok) : 50;
    if (!ok || limit < 1)
        return badRequest(QStringLiteral("limit must be a positive whole number"));
    limit = std::min(limit, 200);
    const QJsonArray all = notificationState(req);
    return Response::json(QJsonObject{
        {QStringLiteral("notifications"), QJsonArray::fromVariantList(all.toVariantList().mid(0, limit))},
        {QStringLiteral("total"), all.size()},
        {QStringLiteral("unread"), unreadCount(all)}});
}

Response markRead(Request& req) {
    // Matching an id that is already read still succeeds without changing read_at, so repeating
    // the call is harmless. An unknown id gives 404.
    const QString id = req.param(QStringLiteral("id"));
    QJsonArray all = notificationState(req);
    for (QJsonValueRef e : all) {
        QJsonObject n = e.toObject();
        if (n.value(QStringLiteral("id")).toString() != id)
            continue;
        if (!n.value(QStringLiteral("is_read")).toBool()) {
            n.insert(QStringLiteral("is_read"), true);
            n.insert(QStringLiteral("read_at"), nowIso());
            e = n;
            // Saved only when the entry actually changed.
            setUserState(req, QStringLiteral("state:notifications"), all);
        }
        return Response::json(
            QJsonObject{{QStringLiteral("message"), QStringLiteral("Notification marked as read")}});
    }
    return Response::error(404, QStringLiteral("Notification not found"));
}

Response markAllRead(Request& req) {
    // Saves even when nothing was unread, and reports the number of entries it changed. The
    // message uses the singular form only for exactly one.
    QJsonArray all = notificationState(req);
    int count = 0;
    for (QJsonValueRef e : all) {
        QJsonObject n = e.toObject();
        if (n.value(QStringLiteral("is_read")).toBool())
            continue;
        n.insert(QStringLiteral("is_read"), true);
        n.insert(QStringLiteral("read_at"), nowIso());
        e = n;
        ++count;
    }
    setUserState(req, QStringLiteral("state:notifications"), all);
    return Response::json(
        QJsonObject{{QStringLiteral("message"),
                     (count == 1 ? QStringLiteral("1 notification marked as read")
                                 : QStringLiteral("%1 notifications marked as read").arg(count))},
                    {QStringLiteral("count"), count}});
}

// ---- calendar -----------------------------------------------------------------------------------

// The zone the schedule is laid out in: the user's synced zone, else the fixture's default.
QTimeZone scheduleZone(Request& req, const QString& userId, const QJsonObject& fixture) {
    // The user id is a parameter because the public feed serves the user its token maps to, not a
    // signed-in user. An unknown or invalid zone name falls back to UTC.
    const QJsonObject synced = req.store().userValue(userId, QStringLiteral("state:timezone")).toObject();
    QTimeZone zone(synced.value(QStringLiteral("timezone"))
                       .toString(fixture.value(QStringLiteral("timezone")).toString())
                       .toUtf8());
    return zone.isValid() ? zone : QTimeZone(QTimeZone::utc());
}

// Study weeks: all-day, Monday 00:00 to the next Monday 00:00 in the schedule's zone, written with
// that zone's offset, for this week and the following ones. Courses of the same week share both
// times exactly.
QJsonArray studyWeeks(const QJsonObject& fixture, const QTimeZone& zone) {
    // "Today" is taken in the schedule's zone, unlike scheduleEvents, which uses the UTC date.
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday). A Thursday moves back 3 days and a Sunday back
    // 6, both to the Monday of the same week.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    const auto local = [&zone](const QDate& day) {
        // The time is written with the zone's offset rather than converted to UTC. The feed relies
        // on this to read back the local date.
        return QDateTime(day, QTime(0, 0), zone).toString(Qt::ISODate);
    };
    QJsonArray events;
    // Without study_week_count no study weeks are produced.
    const qint64 count = fixture.value(QStringLiteral("study_week_count")).toInteger(0);
    for (qint64 w = 0; w < count; ++w) {
        const QDate start = monday.addDays(7 * w);
        for (const QJsonValue& v : fixture.value(QStringLiteral("study_weeks")).toArray()) {
            const QJsonObject t = v.toObject();
            // Week numbers count on from first_week, which defaults to 1. With first_week 3, the
            // third generated week (w = 2) is titled with "5".
            const QString week = QString::number(t.value(QStringLiteral("first_week")).toInteger(1) + w);
            QJsonObject e{
                {QStringLiteral("event_key"), t.value(QStringLiteral("key")).toString() + u'-' +
                                                  start.toString(QStringLiteral("yyyyMMdd"))},
                {QStringLiteral("course_id"), t.value(QStringLiteral("course_id"))},
                {QStringLiteral("kind"), QStringLiteral("study_week")},
                {QStringLiteral("title"),
                 t.value(QStringLiteral("title")).toString().replace(QStringLiteral("{week}"), week)},
                {QStringLiteral("starts_at"), local(start)},
                {QStringLiteral("ends_at"), local(start.addDays(7))},
                {QStringLiteral("all_day"), true}};
            if (t.contains(QStringLiteral("description")))
                e.insert(QStringLiteral("description"), t.value(QStringLiteral("description"))
                                                            .toString()
                                                            .replace(QStringLiteral("{week}"), week));
            events.append(e);
        }
    }
    return events;
}

// The study weeks, then the fixture's timed blocks (day offsets from today, UTC times) and the
// blocks of generated plans, in order of their start.
QJsonArray scheduleEvents(Request& req, const QString& userId) {
    // Fixture events and the user's generated plan blocks are expanded the same way, as day
    // offsets from the UTC date with UTC times. Study weeks are added afterwards, then everything
    // is sorted by start.
    const QJsonObject fixture = req.store().fixture(QStringLiteral("calendar_preview")).toObject();
    QJsonArray templates = fixture.value(QStringLiteral("events")).toArray();
    for (const QJsonValue& e : req.store().userValue(userId, QStringLiteral("state:plan_events")).toArray())
        templates.append(e);
    const QDate today = QDateTime::currentDateTimeUtc().date();
    QJsonArray events;
    for (const QJsonValue& v : templates) {
        const QJsonObject t = v.toObject();
        const QDate day = today.addDays(t.value(QStringLiteral("day_offset")).toInteger());
        QJsonObject e{{QStringLiteral("event_key"), t.value(QStringLiteral("key")).toString() + u'-' +
                                                        day.toString(QStringLiteral("yyyyMMdd"))},
                      {QStringLiteral("title"), t.value(QStringLiteral("title"))}};
        for (const char* key : {"course_id", "kind", "description"})
            if (t.contains(QLatin1String(key)))
                e.insert(QLatin1String(key), t.value(QLatin1String(key)));
        // All-day entries here run from UTC midnight to the next UTC midnight. Study weeks instead
        // use the schedule zone.
        if (t.value(QStringLiteral("all_day")).toBool()) {
            e.insert(QStringLiteral("starts_at"), iso(QDateTime(day, QTime(0, 0), Qt::UTC)));
            e.insert(QStringLiteral("ends_at"), iso(QDateTime(day.addDays(1), QTime(0, 0), Qt::UTC)));
            e.insert(QStringLiteral("all_day"), true);
        } else {
            // The start time is read as HH:mm in UTC, and the length defaults to 30 minutes.
            const QDateTime start(
                day, QTime::fromString(t.value(QStringLiteral("start")).toString(), QStringLiteral("HH:mm")),
                Qt::UTC);
            e.insert(QStringLiteral("starts_at"), iso(start));
            e.insert(QStringLiteral("ends_at"),
                     iso(start.addSecs(60 * t.value(QStringLiteral("minutes")).toInteger(30))));
            e.insert(QStringLiteral("all_day"), false);
        }
        events.append(e);
    }
    for (const QJsonValue& week : studyWeeks(fixture, scheduleZone(req, userId, fixture)))
        events.append(week);
    // The sort goes through a QList of values and parses starts_at with its offset, so local study
    // weeks and UTC blocks are compared as instants. stable_sort keeps equal starts in insertion
    // order: fixture events, then plan blocks, then study weeks.
    QList<QJsonValue> sorted(events.begin(), events.end());
    const auto startOf = [](const QJsonValue& e) {
        return QDateTime::fromString(e.toObject().value(QStringLiteral("starts_at")).toString(), Qt::ISODate);
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&startOf](const QJsonValue& a, const QJsonValue& b) {
        return startOf(a) < startOf(b);
    });
    QJsonArray out;
    for (const QJsonValue& v : sorted)
        out.append(v);
    return out;
}

Response preview(Request& req) {
    // Counts distinct study-week start times rather than week events, so several courses sharing a
    // week count once. This is why studyWeeks writes identical times for courses in the same week.
    // skipped_finished and plan_weeks are copied from the fixture.
    const QJsonObject fixture = req.store().fixture(QStringLiteral("calendar_preview")).toObject();
    const QJsonArray events = scheduleEvents(req, req.userId());
    QSet<QString> courses;
    QSet<QString> weeks;
    int blocks = 0;
    for (const QJsonValue& e : events) {
        const QJsonObject o = e.toObject();
        if (o.value(QStringLiteral("kind")).toString() == QLatin1String("study_week"))
            weeks.insert(o.value(QStringLiteral("starts_at")).toString());
        // courses counts distinct course_id values across every kind of event.
        if (o.contains(QStringLiteral("course_id")))
            courses.insert(o.value(QStringLiteral("course_id")).toString());
        if (o.value(QStringLiteral("kind")).toString() == QLatin1String("study_block"))
            ++blocks;
    }
    const QJsonObject timezone =
        req.store().userValue(req.userId(), QStringLiteral("state:timezone")).toObject();
    return Response::json(QJsonObject{
        {QStringLiteral("timezone"), timezone.value(QStringLiteral("timezone"))
                                         .toString(fixture.value(QStringLiteral("timezone")).toString())},
        {QStringLiteral("timezone_source"),
         timezone.value(QStringLiteral("source"))
             .toString(fixture.value(QStringLiteral("timezone_source")).toString())},
        {QStringLiteral("counts"),
         QJsonObject{{QStringLiteral("total"), weeks.size()},
                     {QStringLiteral("skipped_finished"), fixture.value(QStringLiteral("skipped_finished"))},
                     {QStringLiteral("courses"), courses.size()},
                     {QStringLiteral("study_blocks"), blocks},
                     {QStringLiteral("plan_weeks"), fixture.value(QStringLiteral("plan_weeks"))}}},
        {QStringLiteral("events"), events},
    });
}

Response issueFeed(Request& req) {
    // Revoking first keeps one live token per user, so an earlier subscription link stops
    // resolving.
    revokeFeedsOf(req, req.userId()); // a new link stops the old one
    const QString token = randomSecret(18);
    req.backend().state<CalendarFeeds>().userByToken.insert(token, req.userId());
    // Both links point to /calendar/<token>.ics on the backend's own base address. The webcal one
    // differs only in its scheme, which calendar apps open as a subscription.
    QUrl https = req.baseUrl();
    https.setPath(QStringLiteral("/calendar/") + token + QStringLiteral(".ics"));
    QUrl webcal = https;
    webcal.setScheme(QStringLiteral("webcal"));
    return Response::json(QJsonObject{{QStringLiteral("webcal_url"), webcal.toString()},
                                      {QStringLiteral("https_url"), https.toString()},
                                      {QStringLiteral("refresh_note"),
                                       QStringLiteral("Calendar apps refresh subscribed calendars every few "
                                                      "hours, so changes can take a while to appear.")}});
}

Response revokeFeed(Request& req) {
    auto& feeds = req.backend().state<CalendarFeeds>().userByToken;
    // Iterating a QHash yields its values, so this checks whether any token belonged to the user.
    // The reply says whether something was actually revoked.
    const bool had = std::find(feeds.cbegin(), feeds.cend(), req.userId()) != feeds.cend();
    revokeFeedsOf(req, req.userId());
    return Response::json(QJsonObject{{QStringLiteral("revoked"), had}});
}

// Backslashes are escaped first, so the backslashes added for ';' and ',' are not doubled. CRLF is
// replaced before a lone LF so it becomes one "\n", and stray CRs are dropped. Example: "a,b" then
// a newline then "c" becomes a\,b\nc with a literal backslash-n.
QString icsText(const QString& s) {
    QString out = s;
    out.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u';', QStringLiteral("\\;"))
        .replace(u',', QStringLiteral("\\,"));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"))
        .replace(u'\n', QStringLiteral("\\n"))
        .remove(u'\r');
    return out;
}

// The subscribed feed itself: public, found by its secret token.
Response feed(Request& req) {
    // The path segment must end in ".ics". The rest is the token, and an unknown token gives an
    // empty user id and a 404.
    QString file = req.param(QStringLiteral("file"));
    if (!file.endsWith(QStringLiteral(".ics")))
        return Response::error(404, QStringLiteral("Not found"));
    file.chop(4);
    const QString uid = req.backend().state<CalendarFeeds>().userByToken.value(file);
    if (uid.isEmpty())
        return Response::error(404, QStringLiteral("This calendar link is no longer active."));
    // Turns any ISO time, with or without an offset, into the UTC basic form used by DTSTAMP and
    // timed DTSTART/DTEND.
    const auto stamp = [](const QString& isoText) {
        return QDateTime::fromString(isoText, Qt::ISODate)
            .toUTC()
            .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    };
    QStringList lines{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                      QStringLiteral("PRODID:-//Kestrovanthel//dev-backend//EN"),
                      QStringLiteral("X-WR-CALNAME:Kestrovanthel study plan")};
    // The schedule is built for the user the token maps to, using that user's synced zone and
    // plan.
    for (const QJsonValue& v : scheduleEvents(req, uid)) {
        const QJsonObject e = v.toObject();
        lines << QStringLiteral("BEGIN:VEVENT")
              << QStringLiteral("UID:") + e.value(QStringLiteral("event_key")).toString()
              << QStringLiteral("DTSTAMP:") + stamp(nowIso());
        if (e.value(QStringLiteral("all_day")).toBool()) {
            // The date as written in the schedule's zone, not the UTC date of its midnight.
            const auto date = [](const QString& isoText) {
                // Takes the date as written in the string. Monday 00:00+02:00 stays Monday,
                // whereas converting to UTC would give Sunday 22:00.
                return QDateTime::fromString(isoText, Qt::ISODate)
                    .date()
                    .toString(QStringLiteral("yyyyMMdd"));
            };
            // For study weeks, DTEND is the next Monday, which is exclusive for all-day events, so
            // the week covers exactly seven days.
            lines << QStringLiteral("DTSTART;VALUE=DATE:") +
                         date(e.value(QStringLiteral("starts_at")).toString())
                  << QStringLiteral("DTEND;VALUE=DATE:") +
                         date(e.value(QStringLiteral("ends_at")).toString());
        } else {
            lines << QStringLiteral("DTSTART:") + stamp(e.value(QStringLiteral("starts_at")).toString())
                  << QStringLiteral("DTEND:") + stamp(e.value(QStringLiteral("ends_at")).toString());
        }
        lines << QStringLiteral("SUMMARY:") + icsText(e.value(QStringLiteral("title")).toString());
        if (e.contains(QStringLiteral("description")))
            lines << QStringLiteral("DESCRIPTION:") +
                         icsText(e.value(QStringLiteral("description")).toString());
        lines << QStringLiteral("END:VEVENT");
    }
    lines << QStringLiteral("END:VCALENDAR");
    // Lines are joined with CRLF, with a final CRLF, as iCalendar expects, and served as
    // text/calendar.
    return Response::text(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), 200,
                          "text/calendar; charset=utf-8");
}

// ---- course setup -------------------------------------------------------------------------------

Response classInfo(Request& req) {
    // The title is trimmed before the empty check, so a title of only spaces is refused.
    const QJsonObject body = req.bodyObject();
    const QString title = body.value(QStringLiteral("class_title")).toString().trimmed();
    if (title.isEmpty())
        return badRequest(QStringLiteral("class_title is required"));
    for (const char* key :
         {"class_description", "class_instructor", "class_date", "class_time", "class_location"})
        if (body.contains(QLatin1String(key)) && !body.value(QLatin1String(key)).isString())
            return badRequest(QLatin1String(key) + QStringLiteral(" must be a string"));
    const QString courseId = newId(QStringLiteral("course"));
    QJsonObject course{{QStringLiteral("course_id"), courseId}, {QStringLiteral("class_title"), title}};
    // Only the instructor, time and location are kept alongside the title. The new course is
    // appended to the user's "bootstrap" courses, which are created when absent.
    for (const char* key : {"class_instructor", "class_time", "class_location"})
        if (body.contains(QLatin1String(key)))
            course.insert(QLatin1String(key), body.value(QLatin1String(key)));
    QJsonObject boot = req.store().userValue(req.userId(), QStringLiteral("bootstrap")).toObject();
    QJsonArray courses = boot.value(QStringLiteral("courses")).toArray();
    courses.append(course);
    boot.insert(QStringLiteral("courses"), courses);
    req.store().setUserValue(req.userId(), QStringLiteral("bootstrap"), boot);
    return Response::json(
        QJsonObject{{QStringLiteral("status"), QStringLiteral("success")},
                    {QStringLiteral("message"), QStringLiteral("Course “%1” created").arg(title)},
                    {QStringLiteral("course_id"), courseId}});
}

Response generateStudyPlan(Request& req) {
    // Attaches a study plan to an existing course and adds weekly 45-minute blocks to
    // "state:plan_events", which scheduleEvents merges into the preview and the feed.
    const QJsonObject body = req.bodyObject();
    const QString courseId = body.value(QStringLiteral("course_id")).toString();
    const QJsonObject info = body.value(QStringLiteral("syllabus_info")).toObject();
    const QString name = info.value(QStringLiteral("course_name")).toString().trimmed();
    if (courseId.isEmpty() || name.isEmpty())
        return badRequest(QStringLiteral("course_id and syllabus_info.course_name are required"));
    if (info.contains(QStringLiteral("learning_objectives")) &&
        !isStringList(info.value(QStringLiteral("learning_objectives"))))
        return badRequest(QStringLiteral("learning_objectives must be a list of strings"));

    QJsonObject boot = req.store().userValue(req.userId(), QStringLiteral("bootstrap")).toObject();
    QJsonArray courses = boot.value(QStringLiteral("courses")).toArray();
    qsizetype index = -1;
    // With no break, the last course with this id is the one updated.
    for (qsizetype i = 0; i < courses.size(); ++i)
        if (courses.at(i).toObject().value(QStringLiteral("course_id")).toString() == courseId)
            index = i;
    if (index < 0)
        return Response::error(404, QStringLiteral("Course not found"));
    QJsonObject course = courses.at(index).toObject();
    // Any earlier study_plan on the course is replaced.
    course.insert(QStringLiteral("study_plan"), QJsonObject{{QStringLiteral("course_id"), courseId},
                                                            {QStringLiteral("course_name"), name}});
    courses.replace(index, course);
    boot.insert(QStringLiteral("courses"), courses);
    req.store().setUserValue(req.userId(), QStringLiteral("bootstrap"), boot);

    // One weekly study block per topic (a general review when there are none).
    QStringList topics;
    for (const QJsonValue& t : info.value(QStringLiteral("learning_objectives")).toArray())
        topics << t.toString();
    if (topics.isEmpty())
        topics << QStringLiteral("Weekly review");
    QJsonArray plan = req.store().userValue(req.userId(), QStringLiteral("state:plan_events")).toArray();
    // At most 12 blocks, each at 22:00 UTC, at day offsets 1, 8, 15 and so on from the day the
    // schedule is built. Example: three objectives give keys <course>-w1 to -w3 at offsets 1, 8
    // and 15. New blocks are appended to the existing ones.
    for (qsizetype i = 0; i < topics.size() && i < 12; ++i)
        plan.append(QJsonObject{{QStringLiteral("key"), courseId + QStringLiteral("-w%1").arg(i + 1)},
                                {QStringLiteral("course_id"), courseId},
                                {QStringLiteral("kind"), QStringLiteral("study_block")},
                                {QStringLiteral("title"), name + QStringLiteral(": ") + topics.at(i)},
                                {QStringLiteral("day_offset"), 1 + 7 * i},
                                {QStringLiteral("start"), QStringLiteral("22:00")},
                                {QStringLiteral("minutes"), 45}});
    req.store().setUserValue(req.userId(), QStringLiteral("state:plan_events"), plan);
    return Response::json(QJsonObject{
        {QStringLiteral("status"), QStringLiteral("success")},
        {QStringLiteral("message"), QStringLiteral("Study plan ready with %1 weekly study block%2.")
                                        .arg(std::min<qsizetype>(topics.size(), 12))
                                        .arg(topics.size() == 1 ? QString() : QStringLiteral("s"))}});
}

// ---- referrals ----------------------------------------------------------------------------------

QJsonObject referralState(Request& req) {
    // The code is derived from the user id alone: the first six hex digits of its SHA-256,
    // upper-cased and prefixed with "KV". The same user always gets the same code, even after the
    // stored state is rebuilt.
    return userState(req, QStringLiteral("state:referrals"),
                     [&req] {
                         QJsonObject s = req.store().fixture(QStringLiteral("referral_stats")).toObject();
                         const QString code =
                             QString::fromLatin1(
                                 QCryptographicHash::hash(req.userId().toUtf8(), QCryptographicHash::Sha256)
                                     .toHex()
                                     .left(6))
                                 .toUpper()
                                 .prepend(QStringLiteral("KV"));
                         s.insert(QStringLiteral("referral_code"), code);
                         s.insert(QStringLiteral("referral_link"),
                                  QStringLiteral("https://kestrovanthel.test/invite/") + code);
                         return QJsonValue(s);
                     })
        .toObject();
}

Response sendInvite(Request& req) {
    const QJsonObject body = req.bodyObject();
    const QString email = body.value(QStringLiteral("email")).toString().trimmed();
    // The pattern only asks for one '@', no whitespace, and a dot after the '@'. It is a
    // plausibility check, not full address validation.
    static const QRegularExpression plausible(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    if (!plausible.match(email).hasMatch())
        return badRequest(QStringLiteral("Enter a valid e-mail address."));
    // Comparing without case means changing the letter case of one's own address still counts as
    // inviting oneself.
    if (const Account* me = req.account(); me && me->email.compare(email, Qt::CaseInsensitive) == 0)
        return badRequest(QStringLiteral("You can’t invite yourself."));
    for (const char* key : {"message", "delivery"})
        if (body.contains(QLatin1String(key)) && !body.value(QLatin1String(key)).isString())
            return badRequest(QLatin1String(key) + QStringLiteral(" must be a string"));
    QJsonObject s = referralState(req);
    // Each accepted invite raises both the sent and the pending counters by one.
    s.insert(QStringLiteral("total_referrals_sent"),
             s.value(QStringLiteral("total_referrals_sent")).toInteger() + 1);
    s.insert(QStringLiteral("pending_referrals"),
             s.value(QStringLiteral("pending_referrals")).toInteger() + 1);
    setUserState(req, QStringLiteral("state:referrals"), s);
    // delivery defaults to "email". Any other string only creates the invitation, without the
    // console line or e-mail_sent.
    const bool byEmail =
        body.value(QStringLiteral("delivery")).toString(QStringLiteral("email")) == QLatin1String("email");
    if (byEmail)
        console() << "referral invitation e-mailed to " << email << Qt::endl;
    return Response::json(
        QJsonObject{{QStringLiteral("success"), true},
                    {QStringLiteral("message"), byEmail ? QStringLiteral("Invitation sent to %1").arg(email)
                                                        : QStringLiteral("Invitation created")},
                    {QStringLiteral("email_sent"), byEmail},
                    {QStringLiteral("referral_id"), newId(QStringLiteral("ref"))}});
}

// ---- schools and discoverability ----------------------------------------------------------------

Response searchUniversities(Request& req) {
    // Matches by prefix rank before matches inside a field, each group in fixture order, and the
    // limit (default 20, at most 50) is applied across both. An empty query matches every school
    // through `inside` and returns them in fixture order.
    const QString q = req.query(QStringLiteral("q")).trimmed();
    bool ok = true;
    int limit = req.hasQuery(QStringLiteral("limit")) ? req.query(QStringLiteral("limit")).toInt(&ok) : 20;
    if (!ok || limit < 1)
        return badRequest(QStringLiteral("limit must be a positive whole number"));
    limit = std::min(limit, 50);
    QJsonArray prefix, contains;
    for (const QJsonValue& v : universities(req)) {
        const QJsonObject u = v.toObject();
        bool starts = false, inside = q.isEmpty();
        for (const char* key : {"name", "short_name", "city", "state"}) {
            const QString field = u.value(QLatin1String(key)).toString();
            // A school is a prefix match if any of its four fields starts with the query, ignoring
            // case.
            starts = starts || (!q.isEmpty() && field.startsWith(q, Qt::CaseInsensitive));
            inside = inside || field.contains(q, Qt::CaseInsensitive);
        }
        if (starts)
            prefix.append(u);
        else if (inside)
            contains.append(u);
    }
    QJsonArray out;
    // Iterates the two groups in rank order, filling `out` until the limit is reached.
    for (const QJsonArray& part : {prefix, contains})
        for (const QJsonValue& u : part)
            if (out.size() < limit)
                out.append(u);
    return Response::json(out);
}

Response university(Request& req) {
    // The id comes from the path and must match a fixture school's id exactly.
    if (auto u = universityById(req, req.param(QStringLiteral("id"))))
        return Response::json(*u);
    return Response::error(404, QStringLiteral("School not found"));
}

Response discoverability(Request& req) {
    // has_university is derived from the profile rather than stored. Discoverability reads as
    // false until it has been set.
    const QJsonObject p = profileState(req);
    return Response::json(QJsonObject{
        {QStringLiteral("is_school_discoverable"),
         p.value(QStringLiteral("is_school_discoverable")).toBool()},
        {QStringLiteral("has_university"), !p.value(QStringLiteral("university_id")).toString().isEmpty()}});
}

Response setDiscoverability(Request& req) {
    const QJsonValue enabled = req.bodyObject().value(QStringLiteral("enabled"));
    if (!enabled.isBool())
        return badRequest(QStringLiteral("enabled must be true or false"));
    QJsonObject p = profileState(req);
    // Only enabling needs a school, and without one it gives 409. Disabling is always allowed.
    if (enabled.toBool() && p.value(QStringLiteral("university_id")).toString().isEmpty())
        return Response::error(409,
                               QStringLiteral("Choose your school before joining the student directory."));
    p.insert(QStringLiteral("is_school_discoverable"), enabled.toBool());
    setUserState(req, QStringLiteral("state:profile"), p);
    return Response::json(QJsonObject{{QStringLiteral("is_school_discoverable"), enabled.toBool()}});
}

// ---- devices ------------------------------------------------------------------------------------

Response registerDevice(Request& req) {
    // Devices are keyed by token, so registering the same token again replaces its platform,
    // version and time.
    const QJsonObject body = req.bodyObject();
    const QString token = body.value(QStringLiteral("device_token")).toString();
    // Requires one or more pairs of lower-case hex digits, so an empty, odd-length or upper-case
    // token fails.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9a-f]{2})+$"));
    if (!hex.match(token).hasMatch() || token.size() > 512)
        return badRequest(QStringLiteral("device_token must be lower-case hexadecimal"));
    // A missing or non-string platform reads as empty and is refused.
    if (body.value(QStringLiteral("platform")).toString().isEmpty())
        return badRequest(QStringLiteral("platform is required"));
    if (body.contains(QStringLiteral("app_version")) && !body.value(QStringLiteral("app_version")).isString())
        return badRequest(QStringLiteral("app_version must be a string"));
    QJsonObject devices = req.store().userValue(req.userId(), QStringLiteral("state:devices")).toObject();
    devices.insert(token,
                   QJsonObject{{QStringLiteral("platform"), body.value(QStringLiteral("platform"))},
                               {QStringLiteral("app_version"), body.value(QStringLiteral("app_version"))},
                               {QStringLiteral("registered_at"), nowIso()}});
    setUserState(req, QStringLiteral("state:devices"), devices);
    return Response::json(QJsonObject{{QStringLiteral("success"), true},
                                      {QStringLiteral("message"), QStringLiteral("Device registered")}});
}

// Path parameters named userId are never read. Every handler works on req.userId(), so the path
// cannot select another user's data. Only the calendar file route is registered as public.
void registerAccountRoutes(Router& r) {
    r.post(QStringLiteral("/api/class-info"), classInfo);
    r.post(QStringLiteral("/api/generate-study-plan"), generateStudyPlan);

    r.get(QStringLiteral("/api/user/profile"),
          [](Request& req) { return Response::json(profileView(profileState(req))); });
    r.put(QStringLiteral("/api/user/profile"), updateProfile);
    r.del(QStringLiteral("/api/user/account"), deleteAccount);

    r.get(QStringLiteral("/api/gamification/credits"),
          [](Request& req) { return Response::json(summaryView(gamificationState(req))); });
    r.get(QStringLiteral("/api/gamification/credits/{userId}"), [](Request& req) {
        return Response::json(gamificationState(req).value(QStringLiteral("credits")));
    });
    r.get(QStringLiteral("/api/gamification/level/{userId}"),
          [](Request& req) { return Response::json(levelView(gamificationState(req))); });
    r.get(QStringLiteral("/api/gamification/rewards/catalog"),
          [](Request& req) { return Response::json(req.store().fixture(QStringLiteral("reward_catalog"))); });
    r.get(QStringLiteral("/api/gamification/rewards/{userId}/purchased"),
          [](Request& req) { return Response::json(ownedRewardsNow(req)); });
    r.post(QStringLiteral("/api/gamification/rewards/purchase"), purchaseReward);
    r.post(QStringLiteral("/api/gamification/rewards/use/song-from-notes"), useSongReward);
    r.post(QStringLiteral("/api/gamification/study/session/start"), startSession);
    r.post(QStringLiteral("/api/gamification/study/session/end"), endSession);

    r.get(QStringLiteral("/api/notifications"), listNotifications);
    r.get(QStringLiteral("/api/notifications/unread-count"), [](Request& req) {
        return Response::json(QJsonObject{{QStringLiteral("count"), unreadCount(notificationState(req))}});
    });
    r.patch(QStringLiteral("/api/notifications/read-all"), markAllRead);
    r.patch(QStringLiteral("/api/notifications/{id}/read"), markRead);

    r.post(QStringLiteral("/api/calendar/feed/issue"), issueFeed);
    r.post(QStringLiteral("/api/calendar/feed/revoke"), revokeFeed);
    r.get(QStringLiteral("/api/calendar/preview"), preview);
    r.publicRoute("GET", QStringLiteral("/calendar/{file}"), feed);

    r.get(QStringLiteral("/api/referral/stats"),
          [](Request& req) { return Response::json(referralState(req)); });
    r.post(QStringLiteral("/api/referral/invite"), sendInvite);

    r.get(QStringLiteral("/api/universities"), searchUniversities);
    r.get(QStringLiteral("/api/universities/{id}"), university);
    r.get(QStringLiteral("/api/network/discoverability"), discoverability);
    r.post(QStringLiteral("/api/network/discoverability"), setDiscoverability);

    r.post(QStringLiteral("/api/mobile/devices/register"), registerDevice);
}

} // namespace

// Everything above has internal linkage in the anonymous namespace, so this registration is the
// only way the routes reach the router.
DEV_BACKEND_ROUTES(registerAccountRoutes)
