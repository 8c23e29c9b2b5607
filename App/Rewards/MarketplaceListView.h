#pragma once
// The marketplace: a row of category chips over the rewards of the chosen category, one
// CatalogCard each, in the backend's order ("Nothing in this category yet" when none is left).
// Everything it shows comes from the Rewards screen; its only own state is the chosen category,
// which starts at All whenever the screen makes the list and survives later data changes.
// A purchase goes back to the screen through onPurchase; the list sends nothing itself.
#include "NetworkKit/GamificationRecords.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class CatalogCard;
class QAbstractButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

class MarketplaceListView : public QWidget {
    Q_OBJECT
public:
    using PurchaseAction = std::function<void(const NetworkKit::RewardCatalogItem&)>;

    MarketplaceListView(QList<NetworkKit::RewardCatalogItem> catalog, qint64 userTotalPoints,
                        qint64 userLevel, std::optional<QString> purchasingRewardId,
                        PurchaseAction onPurchase, QWidget* parent = nullptr);

    // New values from the screen; the chosen category stays.
    void setData(QList<NetworkKit::RewardCatalogItem> catalog, qint64 userTotalPoints, qint64 userLevel,
                 std::optional<QString> purchasingRewardId);

    NetworkKit::RewardCategoryFilter category() const { return m_category; }
    void setCategory(NetworkKit::RewardCategoryFilter category);

    // All: the catalog unchanged; otherwise the rewards whose category is the filter's raw value,
    // exactly (case included), in catalog order.
    static QList<NetworkKit::RewardCatalogItem>
    filteredCatalog(const QList<NetworkKit::RewardCatalogItem>& catalog,
                    NetworkKit::RewardCategoryFilter category);

    QList<CatalogCard*> cards() const { return m_cards; }
    // How many items the chosen category holds (cards are built for them a page at a time).
    qsizetype shownCount() const { return m_shown.size(); }
    static constexpr int cardPageSize = 20;
    // New cards are built at most this many per event-loop turn, the rest in the turns after.
    static constexpr int cardsPerTurn = 4;
    QAbstractButton* chip(NetworkKit::RewardCategoryFilter category) const;
    bool showsEmptyState() const;

private:
    void render();

    QList<NetworkKit::RewardCatalogItem> m_catalog;
    qint64 m_points;
    qint64 m_level;
    std::optional<QString> m_purchasingRewardId;
    PurchaseAction m_onPurchase;
    NetworkKit::RewardCategoryFilter m_category = NetworkKit::RewardCategoryFilter::all;

    QList<QAbstractButton*> m_chips;
    QStackedLayout* m_content = nullptr;
    QWidget* m_emptyPage = nullptr;
    QScrollArea* m_listPage = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<CatalogCard*> m_cards;
    // The cards are built a page at a time (the next page as the list nears its end), so a
    // catalog of any length keeps the window responsive.
    QList<NetworkKit::RewardCatalogItem> m_shown;
    int m_cardLimit = cardPageSize;
    bool m_moreQueued = false;
    void appendCards();
    void buildWantedCards();
    void addCard(const NetworkKit::RewardCatalogItem& item);
};
