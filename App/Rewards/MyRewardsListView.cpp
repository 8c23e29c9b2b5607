/*
 * Shows the student's owned rewards in a stacked layout that switches between an empty-state page
 * and a scroll area of RewardCards. Both the constructor and setData end in render(), which
 * rebuilds the card column. render reuses cards by userRewardId, builds at most cardsPerTurn new
 * ones per call, and queues itself on a zero-delay timer for the rest, so a page fills over
 * several event-loop turns. Each card's requests reach an open* method, which records the request,
 * ignores a repeat while it is recorded, and pushes a follow-up screen whose destruction clears
 * the request again.
 */
#include "App/Rewards/MyRewardsListView.h"

#include "App/Rewards/RewardCard.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Tokens.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using NetworkKit::UserRewardItem;

namespace {

// The page's background shows through a scroll area (a style sheet would cut the palette off).
void seeThrough(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    if (area->widget())
        area->widget()->setAutoFillBackground(false);
}
constexpr int kMargin = int(DesignKit::Spacing::lg);
} // namespace

MyRewardsListView::MyRewardsListView(std::shared_ptr<SessionScope> scope, QList<UserRewardItem> rewards,
                                     QList<NetworkKit::DocumentItem> documents,
                                     QList<NetworkKit::CourseSummary> courses, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)), m_rewards(std::move(rewards)),
      m_documents(std::move(documents)), m_courses(std::move(courses)) {
    setObjectName(QStringLiteral("myRewardsList"));
    m_content = new QStackedLayout(this);
    m_content->setContentsMargins(0, 0, 0, 0);

    m_emptyPage = new QWidget;
    auto* emptyLayout = new QVBoxLayout(m_emptyPage);
    m_empty = new DesignKit::EmptyStateView(
        QStringLiteral("gift"), tr("No rewards yet"),
        tr("Earn credits by completing practice tests and spend them in the Marketplace."));
    m_empty->setObjectName(QStringLiteral("noRewards"));
    emptyLayout->addWidget(m_empty);

    auto* cards = new QWidget;
    m_column = new QVBoxLayout(cards);
    m_column->setContentsMargins(kMargin, 12, kMargin, 12);
    m_column->setSpacing(12);
    // The stretch stays after the cards, because render inserts cards at indices below it, so the
    // cards pack at the top.
    m_column->addStretch(1);
    m_listPage = new QScrollArea;
    m_listPage->setObjectName(QStringLiteral("ownedRewardsList"));
    m_listPage->setFrameShape(QFrame::NoFrame);
    m_listPage->setWidgetResizable(true);
    m_listPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listPage->setWidget(cards);
    seeThrough(m_listPage);
    DesignKit::useKitScrollBars(m_listPage);
    DesignKit::centreScrollContent(m_listPage, DesignKit::PageWidth::standard);
    // Scrolling close to the end raises the card limit through appendCards.
    DesignKit::whenNearEnd(m_listPage, this, [this] { appendCards(); });

    m_content->addWidget(m_emptyPage);
    m_content->addWidget(m_listPage);
    // Picks the page and builds the first cards, up to cardsPerTurn of them in this call.
    render();
}

void MyRewardsListView::setData(QList<UserRewardItem> rewards, QList<NetworkKit::DocumentItem> documents,
                                QList<NetworkKit::CourseSummary> courses) {
    m_rewards = std::move(rewards);
    m_documents = std::move(documents);
    m_courses = std::move(courses);
    render();
}

bool MyRewardsListView::showsEmptyState() const {
    return m_content->currentWidget() == m_emptyPage;
}

void MyRewardsListView::appendCards() {
    // Once every reward has a card, raising the limit would build nothing.
    if (m_cards.size() >= m_rewards.size())
        return;
    // For example, with 6 cards built the limit becomes 12, and render then adds the new cards 3
    // per turn.
    m_cardLimit = int(m_cards.size()) + cardPageSize;
    render();
}

void MyRewardsListView::render() {
    // A reward shown before keeps its card (the card takes the new value); the order is the one
    // given, and cards of rewards that are gone go too. As many cards as were built (at least a
    // page) are built again.
    m_cardLimit = std::max<int>(m_cardLimit, int(m_cards.size()));
    // For example, 20 rewards with a limit of 12 gives 12; 4 rewards gives 4.
    const qsizetype wanted = std::min<qsizetype>(m_rewards.size(), m_cardLimit);
    QList<RewardCard*> kept;
    QList<RewardCard*> old = m_cards;
    int builds = 0;
    for (qsizetype r = 0; r < wanted; ++r) {
        const UserRewardItem& reward = m_rewards.at(r);
        RewardCard* card = nullptr;
        // A matched card is taken out of old, so if two rewards share an id, the second one gets a
        // new card.
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (old.at(i)->reward().userRewardId == reward.userRewardId) {
                card = old.takeAt(i);
                break;
            }
        }
        if (card) {
            card->setReward(reward);
        } else {
            // kept now ends short of wanted, which queues another render below.
            if (builds == cardsPerTurn)
                break; // the rest in the next turn
            ++builds;
            const QString id = reward.userRewardId;
            // The callbacks capture the id rather than a position, so they stay right when cards
            // move.
            card = new RewardCard(
                reward, [this] { openMnemonicGeneration(); }, [this, id] { openSongGeneration(id); },
                [this, id] { openMnemonicDetail(id); }, m_column->parentWidget());
        }
        kept.append(card);
    }
    // Each removed card is hidden at once and deleted on the event loop, not during this call.
    for (RewardCard* gone : std::as_const(old)) {
        m_column->removeWidget(gone);
        gone->hide();
        gone->deleteLater();
    }
    // Cards move only where the order changed.
    for (qsizetype i = 0; i < kept.size(); ++i) {
        // A new card has index -1, so it is always inserted, and it needs show() because it was
        // made under a parent that may already be visible.
        if (m_column->indexOf(kept.at(i)) == int(i))
            continue;
        m_column->removeWidget(kept.at(i));
        m_column->insertWidget(int(i), kept.at(i));
        kept.at(i)->show();
    }
    m_cards = kept;
    // m_moreQueued keeps at most one timer pending. The timer is tied to this view, so it does not
    // fire once the view is destroyed.
    if (kept.size() < wanted && !m_moreQueued) {
        m_moreQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_moreQueued = false;
            render();
        });
    }
    // The choice follows the rewards, not the cards, so a non-empty list shows the list page while
    // its first cards are still being built.
    m_content->setCurrentWidget(m_rewards.isEmpty() ? m_emptyPage : static_cast<QWidget*>(m_listPage));
}

std::optional<UserRewardItem> MyRewardsListView::rewardWithId(const QString& userRewardId) const {
    for (const UserRewardItem& reward : m_rewards)
        if (reward.userRewardId == userRewardId)
            return reward;
    return std::nullopt;
}

void MyRewardsListView::push(QWidget* screen, std::function<void()> clear) {
    DesignKit::NavigationStack* stack = DesignKit::NavigationStack::of(this);
    // With no stack to push onto, the screen is discarded and the request cleared at once, so it
    // cannot stay open.
    if (!stack) {
        delete screen;
        clear();
        return;
    }
    // Going back (the screen goes) clears the request that pushed it.
    QPointer<MyRewardsListView> self(this);
    connect(screen, &QObject::destroyed, this, [self, clear = std::move(clear)] {
        if (self)
            clear();
    });
    stack->push(screen);
}

void MyRewardsListView::openMnemonicGeneration() {
    // A repeat request while the generation screen is pushed is ignored.
    if (m_showMnemonicGen)
        return;
    m_showMnemonicGen = true;
    push(RewardFollowUps::makeMnemonicGenerationScreen(m_scope, m_documents, m_courses),
         [this] { m_showMnemonicGen = false; });
}

void MyRewardsListView::openSongGeneration(const QString& userRewardId) {
    const std::optional<UserRewardItem> reward = rewardWithId(userRewardId);
    // Nothing happens for an id no longer among the rewards, or for the song request that is
    // already open.
    if (!reward || m_songGenTarget == userRewardId)
        return;
    m_songGenTarget = userRewardId;
    push(RewardFollowUps::makeSongGenerationScreen(m_scope, *reward, m_documents, m_courses),
         [this] { m_songGenTarget.reset(); });
}

void MyRewardsListView::openMnemonicDetail(const QString& userRewardId) {
    const std::optional<UserRewardItem> reward = rewardWithId(userRewardId);
    // Same rule as the song request: an unknown id, or the detail already open, does nothing.
    if (!reward || m_mnemonicDetailTarget == userRewardId)
        return;
    m_mnemonicDetailTarget = userRewardId;
    push(RewardFollowUps::makeMnemonicDetailScreen(RewardFollowUps::mnemonicDetail(*reward)),
         [this] { m_mnemonicDetailTarget.reset(); });
}
