#pragma once
// The rewards the student owns, one RewardCard each in the order given, or an empty state that
// points to the Marketplace. A card's request pushes its follow-up screen onto the Rewards
// screen's navigation stack: mnemonic generation (with the documents and courses), the song
// generation screen for that reward, or the mnemonic in full. Going back clears the request, so
// asking again pushes again. The list keeps a card (and its open lyrics) for a reward that a
// reload brings again, and sends nothing to the backend. Cards are built a page at a time.
#include "App/Rewards/RewardFollowUps.h"
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/GamificationRecords.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QStackedLayout;
class QScrollArea;
class QVBoxLayout;
class RewardCard;
class SessionScope;
namespace DesignKit {
class EmptyStateView;
}

class MyRewardsListView : public QWidget {
    Q_OBJECT
public:
    // `scope`: the signed-in student's, handed on to the follow-up screens.
    MyRewardsListView(std::shared_ptr<SessionScope> scope, QList<NetworkKit::UserRewardItem> rewards,
                      QList<NetworkKit::DocumentItem> documents, QList<NetworkKit::CourseSummary> courses,
                      QWidget* parent = nullptr);

    void setData(QList<NetworkKit::UserRewardItem> rewards, QList<NetworkKit::DocumentItem> documents,
                 QList<NetworkKit::CourseSummary> courses);

    // The follow-up requests, open while their screen is pushed.
    bool showMnemonicGen() const { return m_showMnemonicGen; }
    const std::optional<QString>& songGenTarget() const { return m_songGenTarget; }
    const std::optional<QString>& mnemonicDetailTarget() const { return m_mnemonicDetailTarget; }

    // The cards built so far, in order: a page of them (`cardPageSize`) at first, the next page as
    // the list nears its end, so any number of rewards keeps the window responsive.
    QList<RewardCard*> cards() const { return m_cards; }
    static constexpr int cardPageSize = 6;
    // New cards are built at most this many in one turn of the event loop; the rest of the page
    // follows in the next turns.
    static constexpr int cardsPerTurn = 3;
    DesignKit::EmptyStateView* emptyState() const { return m_empty; }
    bool showsEmptyState() const;

private:
    void render();
    void appendCards();
    void push(QWidget* screen, std::function<void()> clear);
    void openMnemonicGeneration();
    void openSongGeneration(const QString& userRewardId);
    void openMnemonicDetail(const QString& userRewardId);
    std::optional<NetworkKit::UserRewardItem> rewardWithId(const QString& userRewardId) const;

    std::shared_ptr<SessionScope> m_scope;
    QList<NetworkKit::UserRewardItem> m_rewards;
    QList<NetworkKit::DocumentItem> m_documents;
    QList<NetworkKit::CourseSummary> m_courses;
    bool m_showMnemonicGen = false;
    std::optional<QString> m_songGenTarget;
    std::optional<QString> m_mnemonicDetailTarget;

    QStackedLayout* m_content = nullptr;
    DesignKit::EmptyStateView* m_empty = nullptr;
    QWidget* m_emptyPage = nullptr;
    QScrollArea* m_listPage = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<RewardCard*> m_cards;
    int m_cardLimit = cardPageSize;
    bool m_moreQueued = false;
};
