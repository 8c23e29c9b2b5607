#pragma once
// The Rewards section: the student's credits and level in a header, a My Rewards / Marketplace
// picker, and under it the chosen list (a spinner on the first load, the error view while no
// balance is known, otherwise the list). It owns everything it shows.
//
// load(force) reads the signed-in user and sends five requests at once, each on a fresh client:
// credits, level, catalog, owned rewards and the bootstrap list of documents and courses. Any
// failure of one of them keeps what that one showed before; when it had shown nothing yet, its
// part says that it could not be loaded (the credits and level in the header, the chosen list in
// place of its empty state, with Try again). When credits, level, catalog and owned rewards all
// fail, the whole content is the error. The catalog and the owned rewards decode item by item:
// an item that cannot be read (or costs less than nothing) is left out and logged. Without force a load while another runs
// does nothing. When loads overlap, the results of one that started before the last applied load
// are dropped, so an old answer never overwrites a newer one.
//
// Showing the screen loads (unforced); Refresh (the bar's button, F5, the menu's command) and
// "Try again" load forced. Purchases run in the student's RewardsPurchaser (in the session scope),
// which outlives the screen.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/GamificationRecords.h"
#include "Platform/Async.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MarketplaceListView;
class SessionScope;
class MyRewardsListView;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;
namespace DesignKit {
class ConfettiBurst;
class RefreshControl;
class SegmentedControl;
} // namespace DesignKit

class RewardsView : public QWidget {
    Q_OBJECT
public:
    enum class Segment { myRewards, marketplace };

    explicit RewardsView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~RewardsView() override;

    // The signed-in user's id (none without a user or with an empty id).
    static std::optional<QString> currentUserId();
    using UserIdSource = std::function<std::optional<QString>()>;
    // Tests set who is signed in; an empty function restores the sign-in client.
    static void setUserIdSourceForTesting(UserIdSource source);

    QCoro::Task<> load(bool force);
    // Asks the student's purchaser to buy `reward` (ignored while a purchase of theirs runs).
    void purchase(const NetworkKit::RewardCatalogItem& reward);

    // The screen's state.
    Segment segment() const { return m_segment; }
    void setSegment(Segment segment);
    const std::optional<NetworkKit::CreditsBalance>& credits() const { return m_credits; }
    const std::optional<NetworkKit::UserLevelDTO>& level() const { return m_level; }
    const QList<NetworkKit::RewardCatalogItem>& catalog() const { return m_catalog; }
    const QList<NetworkKit::UserRewardItem>& purchased() const { return m_purchased; }
    const QList<NetworkKit::DocumentItem>& documents() const { return m_documents; }
    const QList<NetworkKit::CourseSummary>& courses() const { return m_courses; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    // Why each part has nothing to show (its last load failed before it ever answered).
    const std::optional<QString>& creditsError() const { return m_creditsError; }
    const std::optional<QString>& levelError() const { return m_levelError; }
    const std::optional<QString>& catalogError() const { return m_catalogError; }
    const std::optional<QString>& ownedError() const { return m_ownedError; }
    std::optional<QString> purchasingRewardId() const;
    std::optional<QString> purchaseToast() const;
    bool confettiActive() const;

    // Points for the header and the marketplace (0 without a balance); the marketplace's level
    // (1 without a level record).
    qint64 points() const;
    qint64 marketplaceLevel() const;
    // "260 credits, Level 4, Scholar" (the level parts only when known).
    static QString headerAccessibilityText(const std::optional<NetworkKit::CreditsBalance>& credits,
                                           const std::optional<NetworkKit::UserLevelDTO>& level);

    // What the content area shows.
    enum class Content { loading, error, list };
    Content content() const;

    // Purchase steps (RewardsPurchaser calls these on the screen that is shown).
    void celebrate(const QString& toast, std::chrono::milliseconds duration);
    void showPurchaseToast(const QString& toast, std::chrono::milliseconds duration);
    void endPurchaseToast();

    // The parts (for tests and tooling).
    QWidget* header() const { return m_header; }
    QLabel* creditsLabel() const { return m_creditsNumber; }
    QLabel* levelLabel() const { return m_levelLine; }
    QLabel* levelNameLabel() const { return m_levelName; }
    DesignKit::SegmentedControl* picker() const { return m_picker; }
    MarketplaceListView* marketplace() const;
    MyRewardsListView* myRewards() const;
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    QLabel* errorLabel() const { return m_errorText; }
    QLabel* errorDetailLabel() const { return m_errorDetail; }
    // The error in place of the chosen list (none while the list shows).
    QWidget* listError() const { return m_listError; }
    DesignKit::ConfettiBurst* confetti() const { return m_confetti; }
    DesignKit::RefreshControl* refreshControl() const { return m_refresh; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> runLoad(bool force, std::stop_token st);
    void render();
    void renderHeader();
    void renderList();
    void refreshColours();
    void showPoints(qint64 points);

    std::shared_ptr<SessionScope> m_scope;
    Segment m_segment = Segment::myRewards;
    std::optional<NetworkKit::CreditsBalance> m_credits;
    std::optional<NetworkKit::UserLevelDTO> m_level;
    QList<NetworkKit::RewardCatalogItem> m_catalog;
    QList<NetworkKit::UserRewardItem> m_purchased;
    QList<NetworkKit::DocumentItem> m_documents;
    QList<NetworkKit::CourseSummary> m_courses;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_errorDetailText;
    std::optional<QString> m_creditsError;
    std::optional<QString> m_levelError;
    std::optional<QString> m_catalogError;
    std::optional<QString> m_ownedError;
    bool m_catalogLoaded = false;
    bool m_ownedLoaded = false;
    std::optional<QString> m_purchaseToast;
    // Loads are numbered as they start; the number of the last load whose results were applied.
    quint64 m_loadsStarted = 0;
    quint64 m_lastApplied = 0;

    QWidget* m_header = nullptr;
    QLabel* m_creditsIcon = nullptr;
    QLabel* m_creditsNumber = nullptr;
    QLabel* m_creditsCaption = nullptr;
    QWidget* m_levelColumn = nullptr;
    QLabel* m_levelLine = nullptr;
    QLabel* m_levelName = nullptr;
    qint64 m_shownPoints = 0;
    QPointer<QVariantAnimation> m_pointsAnimation;
    DesignKit::SegmentedControl* m_picker = nullptr;
    QStackedLayout* m_content = nullptr;
    QWidget* m_loadingPage = nullptr;
    QWidget* m_errorPage = nullptr;
    QLabel* m_errorIcon = nullptr;
    QLabel* m_errorText = nullptr;
    QLabel* m_errorDetail = nullptr;
    QPointer<QWidget> m_listError;
    QPushButton* m_tryAgain = nullptr;
    QWidget* m_listPage = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPointer<QWidget> m_list;
    DesignKit::ConfettiBurst* m_confetti = nullptr;
    DesignKit::RefreshControl* m_refresh = nullptr;

    bool m_onScreen = false;
    bool m_closing = false;
    kv::TaskHandle m_appearanceLoad;
    std::stop_source m_lifetime;
};
