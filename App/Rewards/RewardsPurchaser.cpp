#include "App/Rewards/RewardsPurchaser.h"

#include "App/Rewards/RewardsView.h"
#include "App/Shell/BackendClient.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/Haptics.h"
#include "NetworkKit/APIError.h"
#include "Platform/Async.h"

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

void RewardsPurchaser::screenShown(RewardsView* view) {
    m_shown.removeAll(QPointer<RewardsView>(view));
    m_shown.append(view);
}

void RewardsPurchaser::screenHidden(RewardsView* view) {
    m_shown.removeAll(QPointer<RewardsView>(view));
}

RewardsView* RewardsPurchaser::shownScreen() const {
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

void RewardsPurchaser::setPurchasing(std::optional<QString> rewardId) {
    m_purchasingRewardId = std::move(rewardId);
    Q_EMIT purchasingRewardIdChanged(m_purchasingRewardId);
}

QCoro::Task<> RewardsPurchaser::purchase(NetworkKit::RewardCatalogItem reward) {
    const std::optional<QString> user = RewardsView::currentUserId();
    if (!user || m_purchasingRewardId)
        co_return;
    setPurchasing(reward.rewardId);

    std::optional<QString> failure;
    try {
        const NetworkKit::PurchaseRewardRequest body{*user, reward.rewardId};
        const QString path = NetworkKit::GamificationPaths::purchaseReward();
        const NetworkKit::APIClient client = makeClient();
        co_await client.post<NetworkKit::PurchaseRewardResponse>(path, body);
    } catch (const NetworkKit::APIError& e) {
        failure = e.errorDescription();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }

    if (!failure) {
        if (RewardsView* screen = shownScreen())
            co_await screen->load(true);
        DesignKit::Haptics::success();
        const auto shown = successOverride().value_or(successToastDuration);
        if (RewardsView* screen = shownScreen())
            screen->celebrate(RewardsView::tr("Purchased %1").arg(DesignKit::isolated(reward.name)), shown);
        co_await kv::sleepFor(shown);
        if (RewardsView* screen = shownScreen()) {
            screen->endPurchaseToast();
            screen->setSegment(RewardsView::Segment::myRewards);
        }
    } else {
        qCInfo(purchaseLog) << "purchase failed:" << *failure;
        DesignKit::Haptics::error();
        const auto shown = failureOverride().value_or(failureToastDuration);
        if (RewardsView* screen = shownScreen())
            screen->showPurchaseToast(RewardsView::tr("Purchase failed: %1").arg(*failure), shown);
        co_await kv::sleepFor(shown);
        if (RewardsView* screen = shownScreen())
            screen->endPurchaseToast();
    }
    setPurchasing(std::nullopt);
}
