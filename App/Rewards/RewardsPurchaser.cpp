/*
 * Implements the per-student purchaser. purchase() takes the lock at once and starts run(). run()
 * posts the request and then runs the screen steps under the scope's stop token, finally releasing
 * the lock. Rewards screens register their ScreenSteps through screenShown and screenHidden, and
 * each step goes to the most recently shown screen that is still alive. The toast waits can be
 * replaced through process-wide overrides.
 */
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
    // A function-local static, so one override per process applies to the purchasers of every
    // scope.
    static std::optional<std::chrono::milliseconds> value;
    return value;
}
std::optional<std::chrono::milliseconds>& failureOverride() {
    static std::optional<std::chrono::milliseconds> value;
    return value;
}
} // namespace

RewardsPurchaser& RewardsPurchaser::of(SessionScope& scope) {
    return scope.kept<RewardsPurchaser>();
}

RewardsPurchaser::RewardsPurchaser(SessionScope& scope) : m_scope(scope) {}

void RewardsPurchaser::setToastDurationsForTesting(std::optional<std::chrono::milliseconds> success,
                                                   std::optional<std::chrono::milliseconds> failure) {
    successOverride() = success;
    failureOverride() = failure;
}

void RewardsPurchaser::screenShown(QObject* screen, ScreenSteps steps) {
    // Removing any earlier entry first means a screen shown again moves to the end and counts as
    // the newest.
    screenHidden(screen);
    m_shown.append({screen, std::move(steps)});
}

void RewardsPurchaser::screenHidden(QObject* screen) {
    // A screen destroyed without this call keeps its entry, but its QPointer reads null and
    // shownScreen skips it.
    m_shown.removeIf([screen](const Shown& shown) { return shown.screen == screen; });
}

const RewardsPurchaser::ScreenSteps* RewardsPurchaser::shownScreen() const {
    if (m_scope.isEnded())
        return nullptr;
    // Searches from the newest entry backwards, taking the last-shown screen that still exists.
    for (auto it = m_shown.crbegin(); it != m_shown.crend(); ++it)
        if (it->screen)
            return &it->steps;
    return nullptr;
}

void RewardsPurchaser::setPurchasing(std::optional<QString> rewardId) {
    m_purchasingRewardId = std::move(rewardId);
    // Emits on every call, even when the value is unchanged.
    Q_EMIT purchasingRewardIdChanged(m_purchasingRewardId);
}

QCoro::Task<> RewardsPurchaser::purchase(NetworkKit::RewardCatalogItem reward, std::optional<QString> user) {
    // A refused request returns an already-finished task and leaves the lock as it was.
    if (!user || m_purchasingRewardId || m_scope.isEnded())
        return kv::finishedTask();
    // Taken here, in the click: a second click in the same moment finds the lock.
    setPurchasing(reward.rewardId);
    // The scope, and this purchaser with it, stays while the purchase runs.
    return run(m_scope.weak_from_this().lock(), std::move(reward), std::move(*user));
}

QCoro::Task<> RewardsPurchaser::run(std::shared_ptr<SessionScope> keep, NetworkKit::RewardCatalogItem reward,
                                    QString user) {
    // Not read in the body, but as a parameter it lives in the coroutine frame until run()
    // finishes.
    Q_UNUSED(keep);
    // Left unset on success; it holds the text shown in the failure toast.
    std::optional<QString> failure;
    try {
        const NetworkKit::PurchaseRewardRequest body{user, reward.rewardId};
        const QString path = NetworkKit::GamificationPaths::purchaseReward();
        const NetworkKit::APIClient client = m_scope.makeClient();
        // Not cut off when the student signs out: the backend acts on a purchase it was sent.
        co_await client.post<NetworkKit::PurchaseRewardResponse>(path, body);
    } catch (const NetworkKit::APIError& e) {
        failure = e.errorDescription();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure)
        qCInfo(purchaseLog) << "purchase failed:" << *failure;

    // From here on nothing shows once the student has signed out: no step reaches a screen, the
    // toast's wait stops, and the lock goes.
    const std::stop_token ended = m_scope.stopToken();
    try {
        // A scope that ended during the request goes straight to the Cancelled handler and then
        // releases the lock.
        kv::throwIfCancelled(ended);
        if (!failure) {
            // The screen is looked up again after each await, because the shown screen can change
            // or go while the coroutine is suspended.
            if (const ScreenSteps* screen = shownScreen())
                co_await screen->reload();
            kv::throwIfCancelled(ended);
            DesignKit::Haptics::success();
            const auto shown = successOverride().value_or(successToastDuration);
            if (const ScreenSteps* screen = shownScreen())
                screen->celebrate(QCoreApplication::translate("RewardsView", "Purchased %1")
                                      .arg(DesignKit::isolated(reward.name)),
                                  shown);
            // Once the scope has ended, shownScreen yields nothing, so neither endToast nor
            // showMyRewards runs after this wait.
            co_await kv::sleepFor(shown, ended);
            if (const ScreenSteps* screen = shownScreen()) {
                screen->endToast();
                screen->showMyRewards();
            }
        } else {
            DesignKit::Haptics::error();
            const auto shown = failureOverride().value_or(failureToastDuration);
            if (const ScreenSteps* screen = shownScreen())
                screen->showToast(
                    QCoreApplication::translate("RewardsView", "Purchase failed: %1").arg(*failure), shown);
            co_await kv::sleepFor(shown, ended);
            if (const ScreenSteps* screen = shownScreen())
                screen->endToast();
        }
    } catch (const kv::Cancelled&) {
        qCDebug(purchaseLog) << "a purchase ended with its student's session; nothing of it shows";
    }
    // Reached after a success, a failure or a cancellation alike, and only after the toast's wait,
    // so the lock also covers the toast.
    setPurchasing(std::nullopt);
}
