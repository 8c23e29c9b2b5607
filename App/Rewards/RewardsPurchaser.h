#pragma once
// Runs reward purchases for the whole app, so that a purchase outlives the Rewards screen that
// asked for it and one lock covers every Rewards screen made while it runs.
//
// A purchase (POST of the reward for the signed-in user, in that student's session scope) holds
// purchasingRewardId from the request until its toast has gone: 2.5 s after the reload that follows a
// success, 3 s after a failure. Meanwhile every other purchase request is ignored, and any Rewards screen
// shows that reward as being bought. The steps that show something act on the Rewards screen shown at that
// moment, if any: the forced reload, the confetti, the toast, and the switch to My Rewards.
#include "NetworkKit/GamificationRecords.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SessionScope;
class RewardsPurchaser : public QObject {
    Q_OBJECT
public:
    static RewardsPurchaser& instance();

    const std::optional<QString>& purchasingRewardId() const { return m_purchasingRewardId; }

    // Buys `reward` for `userId` in `scope` (that student's) unless no user is signed in or a
    // purchase (or its toast) is still running. Never fails; the outcome shows on the Rewards screen.
    QCoro::Task<> purchase(std::shared_ptr<SessionScope> scope, NetworkKit::RewardCatalogItem reward,
                           std::optional<QString> userId);

    // How long the toast stays after a success and after a failure.
    static constexpr std::chrono::milliseconds successToastDuration{2500};
    static constexpr std::chrono::milliseconds failureToastDuration{3000};
    // Tests shorten the two waits; nullopt restores them.
    static void setToastDurationsForTesting(std::optional<std::chrono::milliseconds> success,
                                            std::optional<std::chrono::milliseconds> failure);

    // What a purchase does on the Rewards screen that is shown.
    struct ScreenSteps {
        std::function<QCoro::Task<>()> reload; // the forced reload after a success
        std::function<void(const QString& toast, std::chrono::milliseconds duration)> celebrate;
        std::function<void(const QString& toast, std::chrono::milliseconds duration)> showToast;
        std::function<void()> endToast;
        std::function<void()> showMyRewards;
    };

    // Rewards screens say when they come on screen (with their steps) and leave it.
    void screenShown(QObject* screen, ScreenSteps steps);
    void screenHidden(QObject* screen);

Q_SIGNALS:
    void purchasingRewardIdChanged(const std::optional<QString>& rewardId);

private:
    RewardsPurchaser() = default;
    struct Shown {
        QPointer<QObject> screen;
        ScreenSteps steps;
    };
    const ScreenSteps* shownScreen() const;
    void setPurchasing(std::optional<QString> rewardId);

    std::optional<QString> m_purchasingRewardId;
    QList<Shown> m_shown;
};
