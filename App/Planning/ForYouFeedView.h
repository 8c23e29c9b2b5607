#pragma once
// The For You section's root screen: up to 20 personalised study cards in one scrolling column.
//
// A heart click changes the card at once and sends the like (a double-click is one click); the
// backend's answer then settles it. While taps of one card are in flight the newest one's state
// shows; once it has its answer the heart shows what the backend said last (an answer to an older
// tap never overrides a newer one), and when no answer came, the state before the taps.
// The like state is kept per card id for the life of the screen, so it survives reloads. Listen
// reads a card's title, text and guide aloud; a second tap, or the screen going, stops it.
//
// What shows: placeholders while the first cards load, an inline error with Retry when a load
// failed with no card, an empty state, or the cards. While cards are shown a reload keeps them on
// screen; a failed one says so above them, with Retry, until the next load. Coming into view loads only when there is no card; the bar's
// Refresh (F5) and the menu's Refresh (Ctrl+R) reload. A like or reading change updates its card in
// place; a reload builds the cards anew.
#include "App/Planning/ForYouCardView.h"
#include "DesignKit/KeyedRows.h"
#include "NetworkKit/ForYouRecords.h"
#include "Platform/Async.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <stop_token>

class QScrollArea;
class QVBoxLayout;
class ReadAloudController;
class ReloadFailureRow;
class SessionScope;
namespace DesignKit {
class PageColumnLayout;
class RefreshControl;
}

class ForYouFeedView : public QWidget {
    Q_OBJECT
public:
    using ForYouFeedItem = NetworkKit::ForYouFeedItem;

    static constexpr int kFeedLimit = 20;
    // Cards are built at most this many in one turn of the event loop; the rest follow in the
    // next turns, so a feed never holds the window up while it is built.
    static constexpr int kCardsPerTurn = 4;
    static constexpr auto kEmptyTitle = "Your feed is warming up";
    static constexpr auto kEmptyMessage =
        "Upload study material or add a course, then pull to refresh to see personalized cards.";

    enum class Content { placeholders, error, empty, list };

    explicit ForYouFeedView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~ForYouFeedView() override;

    // ---- state ----
    const QList<ForYouFeedItem>& items() const { return m_items; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QHash<QString, CardLikeState>& likes() const { return m_likes; }
    const std::optional<QString>& speakingCardId() const { return m_speakingCardId; }
    ReadAloudController* reader() const { return m_reader; }
    Content content() const;
    // The state a card shows: its entry in likes(), else not liked with the item's count (or 0).
    CardLikeState likeState(const ForYouFeedItem& card) const;

    // ---- operations ----
    // Loads the cards unless a load runs, or (without `force`) cards are held.
    QCoro::Task<> load(bool force, std::stop_token st = {});
    // Flips the card's like at once, sends it, and settles on the answer (or puts it back).
    QCoro::Task<> toggleLike(ForYouFeedItem card);
    // Reads the card aloud, or stops when it is the one being read.
    void toggleListening(const ForYouFeedItem& card);

    // ---- parts ----
    DesignKit::RefreshControl* refreshControl() const { return m_refresh; }
    QWidget* contentWidget() const { return m_contentWidget; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The row above the kept cards that says a reload failed.
    ReloadFailureRow* reloadFailureRow() const { return m_reloadFailure; }
    // The cards built so far, in feed order.
    QList<ForYouCardView*> cards() const { return m_cards; }
    ForYouCardView* cardView(const QString& cardId) const;

Q_SIGNALS:
    // After every change of what is shown (tests wait on it).
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void render();
    QWidget* buildPlaceholders();
    QWidget* buildList();
    void syncCards();
    void updateCards(const QString& cardId);
    void updateSpeaking();
    void readerPhaseChanged();

    std::shared_ptr<SessionScope> m_scope;
    QList<ForYouFeedItem> m_items;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    QHash<QString, CardLikeState> m_likes;
    // Per card, the like requests sent: the newest tap's number, whether it has ended, the
    // newest tap that has an answer, and the state the backend gave last (or, before any
    // answer, the state before the taps).
    struct LikeRequests {
        quint64 newest = 0;
        bool newestEnded = true;
        quint64 answered = 0;
        CardLikeState settled;
    };
    QHash<QString, LikeRequests> m_likeRequests;
    std::optional<QString> m_speakingCardId;
    ReadAloudController* m_reader = nullptr;

    bool m_onScreen = false;
    bool m_closing = false;
    bool m_replacingReading = false;
    kv::TaskHandle m_appearance;
    // Each successful load bumps it; a list shown for an older one is brought up to date in place.
    quint64 m_loadGeneration = 0;

    DesignKit::RefreshControl* m_refresh = nullptr;
    QVBoxLayout* m_column = nullptr;
    DesignKit::PageColumnLayout* m_page = nullptr; // full width while the list (a scroll area) shows
    QWidget* m_contentWidget = nullptr;
    ReloadFailureRow* m_reloadFailure = nullptr;
    std::optional<Content> m_shownContent;
    QString m_shownError;
    quint64 m_shownGeneration = 0;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    DesignKit::KeyedRows m_keyedCards;
    bool m_moreCardsQueued = false;
    QList<ForYouCardView*> m_cards;
};
