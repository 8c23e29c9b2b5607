#pragma once
// Gamification and rewards: the progress summary, credits, level, the rewards marketplace and the
// rewards the user owns, purchases and study-song rewards. There is no endpoint group: screens
// send through APIClient with the paths of GamificationPaths (user ids go in as one segment).
#include "NetworkKit/APIClient.h"
#include "NetworkKit/Jobs.h"

#include <QList>
#include <QString>

#include <optional>

namespace NetworkKit {

// The compact progress summary. Decoded by hand: any JSON object decodes; a field that is
// missing, null or not an integer takes its default.
struct GamificationSummary {
    qint64 totalXp = 0;
    qint64 level = 1;
    qint64 currentLevelXp = 0;
    qint64 nextLevelXp = 100;
    qint64 streak = 0;
    qint64 credits = 0;

    static GamificationSummary fromJson(const QJsonValue& value);
    bool operator==(const GamificationSummary&) const = default;
};

struct CreditsBalance {
    qint64 bronzeCredits = 0;
    qint64 silverCredits = 0;
    qint64 goldCredits = 0;
    qint64 platinumCredits = 0;
    qint64 totalPoints = 0;
    qint64 lifetimeEarned = 0;
    qint64 lifetimeSpent = 0;
    bool operator==(const CreditsBalance&) const = default;
};
BOOST_DESCRIBE_STRUCT(CreditsBalance, (),
                      (bronzeCredits, silverCredits, goldCredits, platinumCredits, totalPoints, lifetimeEarned,
                       lifetimeSpent))

struct UserLevelDTO {
    qint64 currentLevel = 0;
    QString levelName;
    qint64 currentXp = 0;
    qint64 totalXp = 0;
    qint64 xpToNextLevel = 0;
    bool operator==(const UserLevelDTO&) const = default;
};
BOOST_DESCRIBE_STRUCT(UserLevelDTO, (), (currentLevel, levelName, currentXp, totalXp, xpToNextLevel))

// One reward offered in the marketplace; identity is rewardId.
struct RewardCatalogItem {
    QString rewardId;
    QString name;
    std::optional<QString> description;
    QString category;
    QString rewardType;
    qint64 creditCost = 0;
    std::optional<double> originalPriceUsd;
    std::optional<qint64> durationDays;
    std::optional<qint64> usageLimit;
    std::optional<qint64> requiresLevel;
    QString status;
    std::optional<QString> imageUrl;

    const QString& id() const { return rewardId; }
    // status, lower-cased, is "coming_soon".
    bool isComingSoon() const;
    bool operator==(const RewardCatalogItem&) const = default;
};
BOOST_DESCRIBE_STRUCT(RewardCatalogItem, (),
                      (rewardId, name, description, category, rewardType, creditCost, originalPriceUsd, durationDays,
                       usageLimit, requiresLevel, status, imageUrl))

// The marketplace's category choice, in display order.
enum class RewardCategoryFilter { all, studyTools, personalization, powerUps, premiumExperiences };

// "all", "study_tools", "personalization", "power_ups", "premium_experiences".
QString rawValue(RewardCategoryFilter filter);
// "All", "Study tools", "Personalization", "Power-ups", "Premium".
QString title(RewardCategoryFilter filter);
// Exact, case-sensitive; any other text makes no filter.
std::optional<RewardCategoryFilter> rewardCategoryFilter(const QString& raw);
QList<RewardCategoryFilter> allRewardCategoryFilters();
// all shows every item; any other filter only items whose category equals its raw value exactly.
bool matches(RewardCategoryFilter filter, const RewardCatalogItem& item);

// What an owned reward is used for (derived from its rewardType, never on the wire).
enum class RewardKind { song, mnemonic, lyrics, other };

// The content the backend produced for an owned reward.
struct RewardFulfillmentData {
    std::optional<QString> audioUrl;
    std::optional<QString> lyrics;
    std::optional<QString> mnemonic;
    std::optional<QString> explanation;
    std::optional<QString> songId;
    std::optional<QString> genre;
    std::optional<QString> style;
    std::optional<QString> length;
    std::optional<QString> mnemonicType;
    std::optional<QString> type;
    std::optional<QString> subject;
    std::optional<QString> title;
    std::optional<QString> documentId;
    std::optional<QString> displayName;
    std::optional<QString> courseName;
    std::optional<qint64> trackNumber;

    // mnemonicType when present, else type.
    std::optional<QString> effectiveMnemonicType() const { return mnemonicType ? mnemonicType : type; }
    bool hasAudio() const { return audioUrl && !audioUrl->isEmpty(); }
    bool operator==(const RewardFulfillmentData&) const = default;
};
BOOST_DESCRIBE_STRUCT(RewardFulfillmentData, (),
                      (audioUrl, lyrics, mnemonic, explanation, songId, genre, style, length, mnemonicType, type,
                       subject, title, documentId, displayName, courseName, trackNumber))

// One reward the user owns; identity is userRewardId.
struct UserRewardItem {
    QString userRewardId;
    QString userId;
    QString rewardId;
    std::optional<QString> rewardName;
    std::optional<QString> rewardType;
    qint64 usageCount = 0;
    std::optional<qint64> usageLimit;
    std::optional<qint64> remainingUses;
    std::optional<bool> isActive;
    QString fulfillmentStatus;
    std::optional<RewardFulfillmentData> fulfillmentData;

    const QString& id() const { return userRewardId; }
    // Fulfilled (any letter case), or a limit that the usage count has reached.
    bool isUsedUp() const;
    // song_from_notes / mnemonic_from_notes / lyrics_from_notes, exactly; everything else other.
    RewardKind kind() const;
    bool operator==(const UserRewardItem&) const = default;
};
BOOST_DESCRIBE_STRUCT(UserRewardItem, (),
                      (userRewardId, userId, rewardId, rewardName, rewardType, usageCount, usageLimit, remainingUses,
                       isActive, fulfillmentStatus, fulfillmentData))

struct PurchaseRewardRequest {
    QString userId;
    QString rewardId;
};
BOOST_DESCRIBE_STRUCT(PurchaseRewardRequest, (), (userId, rewardId))

struct PurchaseRewardResponse {
    std::optional<bool> success;
    std::optional<QString> userRewardId;
    std::optional<qint64> creditsRemaining;
    bool operator==(const PurchaseRewardResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(PurchaseRewardResponse, (), (success, userRewardId, creditsRemaining))

// Spends a study-song reward on a document; absent optional fields are left out of the body.
struct UseSongRewardRequest {
    QString userId;
    QString userRewardId;
    QString documentId;
    std::optional<QString> genre;
    std::optional<QString> style;
    std::optional<QString> subject;
    std::optional<QString> courseId;
};
BOOST_DESCRIBE_STRUCT(UseSongRewardRequest, (), (userId, userRewardId, documentId, genre, style, subject, courseId))

// A study song, inline or as a generation job's result.
struct SongGenerationResult {
    std::optional<bool> success;
    std::optional<QString> songId;
    std::optional<QString> taskId;
    std::optional<QString> status;
    std::optional<QString> lyrics;
    std::optional<QString> genre;
    std::optional<QString> audioUrl;
    std::optional<QString> videoUrl;
    bool operator==(const SongGenerationResult&) const = default;
};
BOOST_DESCRIBE_STRUCT(SongGenerationResult, (), (success, songId, taskId, status, lyrics, genre, audioUrl, videoUrl))

// The gamification paths. Those that end in a user id take it as one encoded path segment and
// throw APIError (invalid path segment) for an empty id.
//   GET  summary()          → GamificationSummary
//   GET  credits(userId)    → CreditsBalance
//   GET  level(userId)      → UserLevelDTO
//   GET  rewardCatalog()    → QList<RewardCatalogItem>
//   GET  userRewards(userId)→ QList<UserRewardItem>   (".../rewards/<id>/purchased")
//   POST purchaseReward()   PurchaseRewardRequest → PurchaseRewardResponse
//   POST useSongReward()    UseSongRewardRequest  → InlineOrEnqueued<SongGenerationResult>
struct GamificationPaths {
    static QString summary() { return QStringLiteral("/api/gamification/credits"); }
    static QString credits(const QString& userId);
    static QString level(const QString& userId);
    static QString rewardCatalog() { return QStringLiteral("/api/gamification/rewards/catalog"); }
    static QString userRewards(const QString& userId);
    static QString purchaseReward() { return QStringLiteral("/api/gamification/rewards/purchase"); }
    static QString useSongReward() { return QStringLiteral("/api/gamification/rewards/use/song-from-notes"); }
};

} // namespace NetworkKit
