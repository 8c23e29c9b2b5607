#pragma once
// Runs the reward purchases of one signed-in student, so that a purchase outlives the Rewards screen
// that asked for it and one lock covers every Rewards screen of that student made while it runs.
//
// Each student's SessionScope has its own purchaser (RewardsPurchaser::of), and a purchase runs in
// the scope of the student who began it. A purchase (POST of the reward for that student) holds
// purchasingRewardId from the request until its toast has gone: 2.5 s after the reload that
// follows a success, 3 s after a failure. Meanwhile every other purchase request of that student is
// ignored, and any Rewards screen of theirs shows that reward as being bought. The steps that show
// something act on that student's Rewards screen shown at that moment, if any: the forced reload,
// the confetti, the toast, and the switch to My Rewards.
//
// Once the scope has ended (the student signed out, or another signed in), a purchase shows
// nothing anywhere: a request already sent still gets its answer (the backend acts on it all the
// same), but nothing follows it, a toast's wait under way stops, and the lock is let go. The next
// student's purchaser is another one, with nothing under way.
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
    // The purchaser of the student whose scope `scope` is (made on first use).
    static RewardsPurchaser& of(SessionScope& scope);
    // Made by the scope (through of()).
    explicit RewardsPurchaser(SessionScope& scope);

    const std::optional<QString>& purchasingRewardId() const { return m_purchasingRewardId; }

    // Buys `reward` for `userId` in this purchaser's scope unless no user is signed in, the scope
    // has ended, or a purchase (or its toast) is still running. Never fails; the outcome shows on
    // the Rewards screen.
    QCoro::Task<> purchase(NetworkKit::RewardCatalogItem reward, std::optional<QString> userId);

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

    // The student's Rewards screens say when they come on screen (with their steps) and leave it.
    void screenShown(QObject* screen, ScreenSteps steps);
    void screenHidden(QObject* screen);

Q_SIGNALS:
    void purchasingRewardIdChanged(const std::optional<QString>& rewardId);

private:
    struct Shown {
        QPointer<QObject> screen;
        ScreenSteps steps;
    };
    // The screen to show a step on: none once the scope has ended.
    const ScreenSteps* shownScreen() const;
    void setPurchasing(std::optional<QString> rewardId);
    // The purchase itself; `keep` holds the scope (and so this purchaser) until it has ended.
    QCoro::Task<> run(std::shared_ptr<SessionScope> keep, NetworkKit::RewardCatalogItem reward, QString userId);

    SessionScope& m_scope;
    std::optional<QString> m_purchasingRewardId;
    QList<Shown> m_shown;
};
