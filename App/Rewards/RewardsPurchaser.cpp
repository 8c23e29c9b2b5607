#include "App/Rewards/RewardsPurchaser.h"

#include "App/Core/SessionScope.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/Haptics.h"
#include "NetworkKit/APIError.h"
#include "Platform/Async.h"

#include <QCoreApplication>
#include <QLoggingCategory>

using namespace std::chrono_literals;

namespace {
Q_LOGGING_CATEGORY(purchaseLog, "com.kestrovanthel.app.Rewards")

std::optional<std::chrono::milliseconds>& successOverride() {
    static std::optional<std::chrono::milliseconds> value;
    return value;
}
std::optional<std::chrono::milliseconds>& failureOverride() {
    static std::optional<std::chrono::milliseconds> value;
    return value;
}
} // namespace

RewardsPurchaser& RewardsPurchaser::instance() {
    // Lives for the whole process: a purchase may still be finishing while the app closes.
    static auto* purchaser = new RewardsPurchaser;
    return *purchaser;
}

void RewardsPurchaser::setToastDurationsForTesting(std::optional<std::chrono::milliseconds> success,
                                                   std::optional<std::chrono::milliseconds> failure) {
    successOverride() = success;
    failureOverride() = failure;
}

void RewardsPurchaser::screenShown(QObject* screen, ScreenSteps steps) {
    screenHidden(screen);
    m_shown.append({screen, std::move(steps)});
}

void RewardsPurchaser::screenHidden(QObject* screen) {
    m_shown.removeIf([screen](const Shown& shown) { return shown.screen == screen; });
}

const RewardsPurchaser::ScreenSteps* RewardsPurchaser::shownScreen() const {
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it)
        if (it->screen)
            return &it->steps;
    return nullptr;
}

void RewardsPurchaser::setPurchasing(std::optional<QString> rewardId) {
    m_purchasingRewardId = std::move(rewardId);
    Q_EMIT purchasingRewardIdChanged(m_purchasingRewardId);
}

QCoro::Task<> RewardsPurchaser::purchase(std::shared_ptr<SessionScope> scope,
                                         NetworkKit::RewardCatalogItem reward, std::optional<QString> user) {
    if (!user || m_purchasingRewardId)
        co_return;
    setPurchasing(reward.rewardId);

    std::optional<QString> failure;
    try {
        const NetworkKit::PurchaseRewardRequest body{*user, reward.rewardId};
        const QString path = NetworkKit::GamificationPaths::purchaseReward();
        const NetworkKit::APIClient client = scope->makeClient();
        co_await client.post<NetworkKit::PurchaseRewardResponse>(path, body);
    } catch (const NetworkKit::APIError& e) {
        failure = e.errorDescription();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }

    if (!failure) {
        if (const ScreenSteps* screen = shownScreen())
            co_await screen->reload();
        DesignKit::Haptics::success();
        const auto shown = successOverride().value_or(successToastDuration);
        if (const ScreenSteps* screen = shownScreen())
            screen->celebrate(QCoreApplication::translate("RewardsView", "Purchased %1")
                                  .arg(DesignKit::isolated(reward.name)),
                              shown);
        co_await kv::sleepFor(shown);
        if (const ScreenSteps* screen = shownScreen()) {
            screen->endToast();
            screen->showMyRewards();
        }
    } else {
        qCInfo(purchaseLog) << "purchase failed:" << *failure;
        DesignKit::Haptics::error();
        const auto shown = failureOverride().value_or(failureToastDuration);
        if (const ScreenSteps* screen = shownScreen())
            screen->showToast(QCoreApplication::translate("RewardsView", "Purchase failed: %1").arg(*failure),
                              shown);
        co_await kv::sleepFor(shown);
        if (const ScreenSteps* screen = shownScreen())
            screen->endToast();
    }
    setPurchasing(std::nullopt);
}
