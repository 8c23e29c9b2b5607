#pragma once
// One reward of the marketplace: name and description, the "Coming soon" badge, the credit cost
// with the dollar value and the level badge, how often or how long it can be used, and the
// purchase button. The button's title says what blocks a purchase (coming soon, a purchase in
// flight, missing credits, then the level); it is enabled only when the reward can be bought.
// The card reads out as its summary; its parts stay reachable one by one.
#include "NetworkKit/GamificationRecords.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class ActivitySpinner;
class QHBoxLayout;

class CatalogCard : public QWidget {
    Q_OBJECT
public:
    CatalogCard(NetworkKit::RewardCatalogItem reward, qint64 userTotalPoints, qint64 userLevel,
                bool isPurchasing, std::function<void()> onPurchase, QWidget* parent = nullptr);

    const NetworkKit::RewardCatalogItem& reward() const { return m_reward; }
    bool isPurchasing() const { return m_isPurchasing; }

    // The rules, as pure functions of what the card is given.
    static QString buttonTitle(const NetworkKit::RewardCatalogItem& reward, qint64 userTotalPoints,
                               qint64 userLevel, bool isPurchasing);
    static bool isPurchasable(const NetworkKit::RewardCatalogItem& reward, qint64 userTotalPoints,
                              qint64 userLevel, bool isPurchasing);
    static QString accessibilitySummary(const NetworkKit::RewardCatalogItem& reward);
    // "1 use", "3 uses", "Lasts 7 days"; none without a limit or a duration.
    static std::optional<QString> usageLine(const NetworkKit::RewardCatalogItem& reward);
    // "$5 value"; none without a price.
    static std::optional<QString> valueText(const NetworkKit::RewardCatalogItem& reward);

    QString buttonTitle() const;
    bool isPurchasable() const;
    QPushButton* purchaseButton() const { return m_button; }
    // The texts shown, top to bottom (for tests and tooling).
    QStringList visibleTexts() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshColours();

    NetworkKit::RewardCatalogItem m_reward;
    qint64 m_points;
    qint64 m_level;
    bool m_isPurchasing;
    std::function<void()> m_onPurchase;

    QPushButton* m_button = nullptr;
    QLabel* m_cartIcon = nullptr;
    ActivitySpinner* m_spinner = nullptr;
    QLabel* m_buttonText = nullptr;
    QLabel* m_costIcon = nullptr;
    QLabel* m_cost = nullptr;
    QList<QLabel*> m_secondary;
};
