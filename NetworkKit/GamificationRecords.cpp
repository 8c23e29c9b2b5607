/*
 * Decodes the progress summary by hand and maps reward category filters to their wire and display
 * texts through one table. It also works out whether an owned reward is used up and which kind it
 * is, and builds the user paths with the id as one encoded segment.
 */
#include "NetworkKit/GamificationRecords.h"

#include "NetworkKit/PathEncoding.h"

#include <cmath>

namespace NetworkKit {

GamificationSummary GamificationSummary::fromJson(const QJsonValue& value) {
    // Only a value that is not an object fails; the error gets an empty key path and the JSON
    // type's name.
    if (!value.isObject())
        wire::fail(QString(), QStringLiteral("expected an object but found %1").arg(wire::typeName(value)));
    const QHash<QString, QJsonValue> f = wire::convertedKeys(value.toObject());
    // A missing, null or non-integer field takes its fallback: {"level": 3} alone gives level 3,
    // nextLevelXp 100 and every other field 0.
    const auto integer = [&](const char* name, qint64 fallback) -> qint64 {
        return wire::integerValue(f.value(QLatin1String(name))).value_or(fallback);
    };
    GamificationSummary s;
    s.totalXp = integer("totalXp", 0);
    s.level = integer("level", 1);
    s.currentLevelXp = integer("currentLevelXp", 0);
    s.nextLevelXp = integer("nextLevelXp", 100);
    s.streak = integer("streak", 0);
    s.credits = integer("credits", 0);
    return s;
}

bool RewardCatalogItem::isComingSoon() const { return status.toLower() == QLatin1String("coming_soon"); }

namespace {
struct FilterName {
    RewardCategoryFilter filter;
    const char* raw;
    const char* title;
};
// The table order is the display order that allRewardCategoryFilters returns, and every raw or
// title lookup walks it in turn.
constexpr FilterName kFilters[] = {
    {RewardCategoryFilter::all, "all", "All"},
    {RewardCategoryFilter::studyTools, "study_tools", "Study tools"},
    {RewardCategoryFilter::personalization, "personalization", "Personalization"},
    {RewardCategoryFilter::powerUps, "power_ups", "Power-ups"},
    {RewardCategoryFilter::premiumExperiences, "premium_experiences", "Premium"},
};
const FilterName& entry(RewardCategoryFilter filter) {
    for (const FilterName& f : kFilters)
        if (f.filter == filter) return f;
    // Reached only for a value outside the table, such as a cast integer, which then reads as all.
    return kFilters[0];
}
} // namespace

QString rawValue(RewardCategoryFilter filter) { return QString::fromLatin1(entry(filter).raw); }
QString title(RewardCategoryFilter filter) { return QString::fromUtf8(entry(filter).title); }

std::optional<RewardCategoryFilter> rewardCategoryFilter(const QString& raw) {
    for (const FilterName& f : kFilters)
        if (raw == QLatin1String(f.raw)) return f.filter;
    return std::nullopt;
}

QList<RewardCategoryFilter> allRewardCategoryFilters() {
    QList<RewardCategoryFilter> out;
    for (const FilterName& f : kFilters) out.append(f.filter);
    return out;
}

bool matches(RewardCategoryFilter filter, const RewardCatalogItem& item) {
    // all matches even an empty category; powerUps matches category "power_ups" but not
    // "Power_Ups".
    return filter == RewardCategoryFilter::all || item.category == rawValue(filter);
}

bool UserRewardItem::isUsedUp() const {
    // Fulfilled wins over any limit. Without a limit, an unfulfilled reward is never used up.
    // Usage count 3 with limit 3 is used up; with limit 5 it is not.
    if (fulfillmentStatus.toLower() == QLatin1String("fulfilled")) return true;
    if (!usageLimit) return false;
    return usageCount >= *usageLimit;
}

RewardKind UserRewardItem::kind() const {
    if (!rewardType) return RewardKind::other;
    if (*rewardType == QLatin1String("song_from_notes")) return RewardKind::song;
    if (*rewardType == QLatin1String("mnemonic_from_notes")) return RewardKind::mnemonic;
    if (*rewardType == QLatin1String("lyrics_from_notes")) return RewardKind::lyrics;
    return RewardKind::other;
}

QString GamificationPaths::credits(const QString& userId) {
    // pathSegment keeps the id as one segment, so an id such as "a/b" cannot add a level to the
    // path.
    return QStringLiteral("/api/gamification/credits/") + pathSegment(userId);
}
QString GamificationPaths::level(const QString& userId) {
    return QStringLiteral("/api/gamification/level/") + pathSegment(userId);
}
QString GamificationPaths::userRewards(const QString& userId) {
    return QStringLiteral("/api/gamification/rewards/") + pathSegment(userId) + QStringLiteral("/purchased");
}

} // namespace NetworkKit
