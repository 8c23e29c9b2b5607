#pragma once
// The Study section's root screen, titled "Daily Study": a short session over up to ten study
// cards from the backend, one card at a time.
//
// Top to bottom: the progress header (while a summary is held), the focus timer card, then the
// content chosen from the state: shimmering placeholders while the first cards load, an inline
// error with Retry when a load failed and there is no card, an empty state, or the session (the
// position "3 of 10" with the topic chip, the card face, Skip and "Got it — next"/"Finish").
//
// Each press reports an engagement event ("skipped" or "engaged") without waiting for it and
// moves on; on the last card it loads a fresh set instead, once the backend has taken that card's
// event (or failed to, or after a few seconds at most), so the card just finished never opens the
// next set. From that press until the set is in, the buttons wait with a spinner in "Finish", and
// the last card is reported once: a press after a failed load only loads again. While cards are shown, a load in flight
// or a failed load leaves them on screen; a failed one says so above them, with Retry. Coming into view starts two loads, cards (only when none
// are held) and the summary; going out of view (the focus timer pushed over it) cancels both, and
// a load cut short counts as failed. Refresh (the bar's button, F5) reloads both.
//
// Listen in the bar reads the current card (title, body, guide) with on-device speech. Reading
// outlives a card change and the focus timer covering the screen; it stops when the screen goes.
#include "NetworkKit/ForYouRecords.h"
#include "NetworkKit/GamificationRecords.h"
#include "Platform/Async.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

class ActivitySpinner;
class FocusTimerCard;
class ProgressHeaderView;
class QLabel;
class QPushButton;
class QScrollArea;
class QSettings;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;
class ReloadFailureRow;
class SessionScope;
namespace DesignKit {
class PageColumnLayout;
class RefreshControl;
}
namespace StudyKit {
class EdgeSpeechController;
}

class DailyStudyView : public QWidget {
    Q_OBJECT
public:
    using ForYouFeedItem = NetworkKit::ForYouFeedItem;

    static constexpr int kFeedLimit = 10;
    static constexpr auto kEmptyTitle = "Nothing to study right now.";
    static constexpr auto kEmptyMessage = "Check back later or pull to refresh.";
    static constexpr auto kNext = "Got it — next";
    static constexpr auto kFinish = "Finish";
    static constexpr auto kSkip = "Skip";

    // What shows below the focus timer card; the first that holds wins.
    enum class Content { placeholders, error, empty, session };

    // `scope`: the signed-in student's. `defaults` null: the application's standard settings (read
    // by the focus timer card).
    explicit DailyStudyView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr,
                            QSettings* defaults = nullptr);
    ~DailyStudyView() override;

    // ---- state ----
    const QList<ForYouFeedItem>& items() const { return m_items; }
    int currentIndex() const { return m_currentIndex; }
    bool isLoading() const { return m_isLoading; }
    // The summary load started on coming into view is still running.
    bool isLoadingSummary() const { return m_summaryAppearance.isRunning(); }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<NetworkKit::GamificationSummary>& summary() const { return m_summary; }
    const std::optional<QString>& summaryError() const { return m_summaryError; }
    StudyKit::EdgeSpeechController* speech() const { return m_speech; }
    Content content() const;
    // The card shown, when the index is valid.
    const ForYouFeedItem* currentCard() const;
    bool isLastCard() const { return m_currentIndex >= int(m_items.size()) - 1; }
    // The last card was pressed and the next set is on its way (its event awaited, or the load).
    bool isFinishing() const { return m_finishing || (m_isLoading && isLastCard() && !m_items.isEmpty()); }

    // ---- operations ----
    // Loads the session's cards unless a load runs, or (without `force`) cards are held.
    QCoro::Task<> loadFeed(bool force, std::stop_token st = {});
    // Loads the progress summary; no guard, the last answer wins.
    QCoro::Task<> loadSummary(std::stop_token st = {});
    // Cards (forced), then the summary.
    QCoro::Task<> refresh();
    // Reports the event for `card` without waiting, then moves to the next card; on the last card
    // it waits for the event (at most `finishEventWait`) and then loads a new session.
    QCoro::Task<> recordAndAdvance(ForYouFeedItem card, QString eventType);
    // Reports one engagement event in `scope` (the student's who saw the card); every failure is
    // dropped.
    static QCoro::Task<> sendEvent(std::shared_ptr<SessionScope> scope, ForYouFeedItem card,
                                   QString eventType);
    // Reads the current card aloud: title, body and the guide's text.
    void speakCurrentCard();

    // How long the last card's event may hold up the next set (3 s in the app).
    static std::chrono::milliseconds finishEventWait();
    static void setFinishEventWaitForTesting(std::optional<std::chrono::milliseconds> wait);

    // The two buttons' actions (with their haptics), for the keyboard and tests.
    void skip();
    void advance();

    // ---- parts ----
    FocusTimerCard* focusTimerCard() const { return m_card; }
    ProgressHeaderView* progressHeader() const { return m_header; }
    DesignKit::RefreshControl* refreshControl() const { return m_refresh; }
    QToolButton* listenButton() const { return m_listen; }
    QPushButton* skipButton() const { return m_skipButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    // The current card's face (null outside the session).
    QWidget* cardFace() const { return m_face; }
    // The content below the focus timer card.
    QWidget* contentWidget() const { return m_contentWidget; }
    // The row above the kept cards that says a reload failed.
    ReloadFailureRow* reloadFailureRow() const { return m_reloadFailure; }
    bool isAnimatingCard() const;

Q_SIGNALS:
    // After every render (tests wait on it).
    void rendered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void renderHeader();
    QWidget* buildPlaceholders();
    QWidget* buildSession();
    void updateSession();
    QWidget* buildCardFace(const ForYouFeedItem& card);
    void placeCardFace(bool animated);
    void retry();

    std::shared_ptr<SessionScope> m_scope;
    QList<ForYouFeedItem> m_items;
    int m_currentIndex = 0;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    StudyKit::EdgeSpeechController* m_speech = nullptr;
    std::optional<NetworkKit::GamificationSummary> m_summary;

    bool m_onScreen = false;
    bool m_closing = false;
    bool m_animateNextCard = false;
    // The last card's event is being awaited before the next set loads.
    bool m_finishing = false;
    // The last card of this set has been reported (a new set clears it).
    bool m_lastCardReported = false;
    kv::TaskHandle m_feedAppearance;
    kv::TaskHandle m_summaryAppearance;

    FocusTimerCard* m_card = nullptr;
    QVBoxLayout* m_column = nullptr;
    DesignKit::PageColumnLayout* m_page = nullptr; // full width while a session (a scroll area) shows
    QWidget* m_headerSlot = nullptr;
    ProgressHeaderView* m_header = nullptr;
    std::optional<NetworkKit::GamificationSummary> m_shownSummary;
    // Why there is no header (the summary failed before it ever loaded).
    std::optional<QString> m_summaryError;
    std::optional<QString> m_shownSummaryError;
    QWidget* m_summaryErrorView = nullptr;
    DesignKit::RefreshControl* m_refresh = nullptr;
    QToolButton* m_listen = nullptr;

    QWidget* m_contentWidget = nullptr;
    ReloadFailureRow* m_reloadFailure = nullptr;
    std::optional<Content> m_shownContent;
    QString m_shownError;
    // Session parts.
    QLabel* m_position = nullptr;
    QLabel* m_topic = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_face = nullptr;
    std::optional<ForYouFeedItem> m_faceCard;
    QPushButton* m_skipButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    ActivitySpinner* m_finishSpinner = nullptr;
    QPointer<QWidget> m_transition;
};
