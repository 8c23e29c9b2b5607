#pragma once
// Runs reward purchases for the whole app, so that a purchase outlives the Rewards screen that
// asked for it and one lock covers every Rewards screen made while it runs.
//
// A purchase (POST of the reward for the signed-in user) holds purchasingRewardId from the
// request until its toast has gone: 2.5 s after the reload that follows a success, 3 s after a
// failure. Meanwhile every other purchase request is ignored, and any Rewards screen shows that
// reward as being bought. The steps that show something act on the Rewards screen shown at
// that moment, if any: the forced reload, the confetti, the toast, and the switch to My Rewards.
#include "NetworkKit/GamificationRecords.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class RewardsView;

class RewardsPurchaser : public QObject {
    Q_OBJECT
public:
    static RewardsPurchaser& instance();

    const std::optional<QString>& purchasingRewardId() const { return m_purchasingRewardId; }

    // Buys `reward` unless no user is signed in or a purchase (or its toast) is still running.
    // Never fails; the outcome shows on the Rewards screen.
    QCoro::Task<> purchase(NetworkKit::RewardCatalogItem reward);

    // How long the toast stays after a success and after a failure.
    static constexpr std::chrono::milliseconds successToastDuration{2500};
    static constexpr std::chrono::milliseconds failureToastDuration{3000};
    // Tests shorten the two waits; nullopt restores them.
    static void setToastDurationsForTesting(std::optional<std::chrono::milliseconds> success,
                                            std::optional<std::chrono::milliseconds> failure);

    // Rewards screens say when they come on screen and leave it.
    void screenShown(RewardsView* view);
    void screenHidden(RewardsView* view);

Q_SIGNALS:
    void purchasingRewardIdChanged(const std::optional<QString>& rewardId);

private:
    RewardsPurchaser() = default;
    RewardsView* shownScreen() const;
    void setPurchasing(std::optional<QString> rewardId);

    std::optional<QString> m_purchasingRewardId;
    QList<QPointer<RewardsView>> m_shown;
};
