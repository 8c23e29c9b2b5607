/*
 * Runs the For You screen. The first non-spontaneous show starts a load through m_appearance, and
 * hiding cancels it and stops any reading. content() picks placeholders, error, empty or list from
 * the loading flag, the error and the items. render() replaces the page only when that kind, or
 * the error text, changes. For a list already on show, a new load generation instead syncs cards
 * in place, keyed by card id, and only a bounded number of cards is built per event-loop turn.
 * Likes are applied at once and settled by numbered requests per card. Reading aloud goes through
 * one ReadAloudController, with m_speakingCardId marking the card whose button reads Stop.
 */
#include "App/Planning/ForYouFeedView.h"

#include "App/Core/RefreshActionKey.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/FeedPlaceholders.h"
#include "App/Planning/ForYouFeedRequest.h"
#include "App/Planning/MnemonicGuideBlock.h"
#include "App/Reading/ReadAloudController.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageColumnLayout.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Skeleton.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using NetworkKit::ForYouFeedItem;

namespace {

// The same padding is used for the reload row, the error page, the placeholders and the card
// column.
constexpr int kPadding = 16; // the default horizontal padding

} // namespace

ForYouFeedView::ForYouFeedView(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)) {
    setObjectName(QStringLiteral("forYouFeed"));
    setWindowTitle(tr("For You"));
    m_reader = new ReadAloudController(m_scope, this);
    m_reader->setNowPlayingLabel(tr("Reading a card"));
    connect(m_reader, &ReadAloudController::phaseChanged, this, [this] { readerPhaseChanged(); });

    // A refresh always forces a load, even when cards are already shown.
    m_refresh = new DesignKit::RefreshControl(this, [this]() -> QCoro::Task<> { co_await load(true); });
    DesignKit::NavigationStack::addToolbarItem(this, m_refresh->button());
    // The menu's Refresh while this screen is shown (it withdraws itself while hidden).
    RefreshActionKey::publish(this, [this] { m_refresh->trigger(); });

    // The feed's states sit in the page column; the list's scroll area spans the section, so its bar
    // sits at the window's edge while the cards keep the column.
    m_page = new DesignKit::PageColumnLayout(DesignKit::PageWidth::standard, this);
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("forYouColumn"));
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The reload-failure row is added first, so each content page that replaceFeedPage appends
    // sits below it.
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_reloadFailure = new ReloadFailureRow(
        kPadding, [this] { m_refresh->trigger(); }, column);
    m_column->addWidget(m_reloadFailure);
    m_page->addWidget(column);

    render();
}

// m_closing is set before anything else, so any task that resumes later returns at once. The
// reader is disconnected before stop() so that stopping does not call back into a view being
// destroyed.
ForYouFeedView::~ForYouFeedView() {
    // The appearance load ends now, while everything it would touch is still here; like and retry
    // tasks find the screen gone when they resume.
    m_closing = true;
    m_appearance.cancel();
    m_reader->disconnect(this);
    m_reader->stop();
}

// The order of checks matters. With no items, loading wins over an error. Once items exist, the
// list shows even while reloading or after a failed reload, and that failure goes to the reload
// row instead.
ForYouFeedView::Content ForYouFeedView::content() const {
    if (m_isLoading && m_items.isEmpty())
        return Content::placeholders;
    if (m_errorMessage && m_items.isEmpty())
        return Content::error;
    if (m_items.isEmpty())
        return Content::empty;
    return Content::list;
}

// A local entry in m_likes wins. Otherwise the card starts as not liked, with the backend's count
// or 0.
CardLikeState ForYouFeedView::likeState(const ForYouFeedItem& card) const {
    if (const auto it = m_likes.constFind(card.cardId); it != m_likes.cend())
        return *it;
    return CardLikeState{false, card.likesCount.value_or(0)};
}

ForYouCardView* ForYouFeedView::cardView(const QString& cardId) const {
    for (ForYouCardView* card : m_cards)
        if (card->card().cardId == cardId)
            return card;
    return nullptr;
}

// ---- appearing and going -------------------------------------------------------------------------

void ForYouFeedView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as a window coming back from being minimised, start no load.
    // m_onScreen allows only one appearance load per time on screen.
    if (event->spontaneous() || m_onScreen)
        return;
    m_onScreen = true;
    m_appearance.start([this](std::stop_token st) { return load(false, st); });
}

void ForYouFeedView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_onScreen)
        return;
    m_onScreen = false;
    m_appearance.cancel();
    m_reader->stop();
}

// ---- loading ------------------------------------------------------------------------------------------

QCoro::Task<> ForYouFeedView::load(bool force, std::stop_token st) {
    if (m_isLoading)
        co_return;
    if (!force && !m_items.isEmpty())
        co_return;
    QPointer<ForYouFeedView> self(this);
    m_isLoading = true;
    // Clearing the error and rendering before the request shows placeholders when there are no
    // items. When there are items, the list stays and the reload row hides.
    m_errorMessage.reset();
    render();
    NetworkKit::APIClient client = m_scope->makeClient();
    ForYouFeedAnswer fetched = co_await fetchForYouFeed(std::move(client), kFeedLimit, st);
    std::optional<NetworkKit::ForYouFeedResponse>& answer = fetched.feed;
    const QString& failure = fetched.failure;
    // The view may have been destroyed or begun closing during the await, so nothing is touched
    // then.
    if (!self || m_closing)
        co_return;
    if (answer) {
        m_items = std::move(answer->items);
        // The generation bump is what tells render() that the list's cards changed even though its
        // kind stays list.
        ++m_loadGeneration;
    } else {
        // A failure keeps the old items. With items this shows the list plus the reload row;
        // without them it shows the error page.
        m_errorMessage = failure;
    }
    m_isLoading = false;
    render();
}

// ---- likes and reading ----------------------------------------------------------------------------

QCoro::Task<> ForYouFeedView::toggleLike(ForYouFeedItem card) {
    DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    const CardLikeState previous = likeState(card);
    // The new state is the previous one flipped, with the count clamped at 0. For example, {false,
    // 4} becomes {true, 5}.
    const qint64 count = previous.liked ? previous.count - 1 : previous.count + 1;
    m_likes.insert(card.cardId, CardLikeState{!previous.liked, std::max<qint64>(count, 0)});
    LikeRequests& sent = m_likeRequests[card.cardId];
    if (sent.newestEnded)
        sent.settled = previous; // nothing of this card is in flight: what shows has settled
    // Tickets number this card's taps. newest is the last tap sent, and answered is the highest
    // ticket whose answer has been applied.
    const quint64 ticket = ++sent.newest;
    sent.newestEnded = false;
    updateCards(card.cardId);

    QPointer<ForYouFeedView> self(this);
    std::optional<NetworkKit::CardLikeResponse> answer;
    try {
        // Built here, inside the try: an unusable id is refused before anything is sent.
        const QString path = NetworkKit::ForYouPaths::like(card.cardId, card.conceptId);
        const NetworkKit::APIClient client = m_scope->makeClient();
        const NetworkKit::EmptyBody body;
        answer = co_await client.post<NetworkKit::CardLikeResponse>(path, body);
    } catch (...) {
        // Any failure puts back what this tap saw.
    }
    if (!self || m_closing)
        co_return;
    LikeRequests& ended = m_likeRequests[card.cardId];
    if (ticket == ended.newest)
        ended.newestEnded = true;
    // An answer older than one already applied is dropped. For example, with taps 1 and 2, if
    // answer 2 arrives first, answer 1 arriving later changes nothing.
    if (answer && ticket > ended.answered) {
        ended.answered = ticket;
        ended.settled = CardLikeState{answer->liked, answer->likesCount};
    }
    if (!answer)
        DesignKit::Haptics::error();
    // A newer tap still on its way keeps its own state on show until it ends.
    if (ended.newestEnded)
        m_likes.insert(card.cardId, ended.settled);
    updateCards(card.cardId);
}

void ForYouFeedView::toggleListening(const ForYouFeedItem& card) {
    // Tapping Listen on the card already being read stops the reading instead.
    if (m_speakingCardId == card.cardId) {
        m_reader->stop();
        m_speakingCardId.reset();
        updateSpeaking();
        return;
    }
    QStringList parts{card.title, card.body};
    if (showsMnemonicGuide(card.mnemonicHtml))
        parts << *card.mnemonicHtml; // the controller strips the markup
    m_speakingCardId = card.cardId;
    // The controller ends what it was reading before it starts; that passing idle is not the end of
    // this card's reading.
    m_replacingReading = true;
    m_reader->speak(parts);
    m_replacingReading = false;
    // When the controller stays idle after speak(), nothing was read, so no card shows Stop.
    if (m_reader->phase() == ReadAloudController::Phase::idle)
        m_speakingCardId.reset(); // nothing to say
    updateSpeaking();
}

void ForYouFeedView::readerPhaseChanged() {
    // Any move to idle outside a replacement means the reading finished or was stopped, so the
    // card returns to Listen.
    if (m_replacingReading || m_reader->phase() != ReadAloudController::Phase::idle)
        return;
    m_speakingCardId.reset();
    updateSpeaking();
}

void ForYouFeedView::updateCards(const QString& cardId) {
    for (ForYouCardView* view : std::as_const(m_cards))
        if (view->card().cardId == cardId)
            view->setLike(likeState(view->card()));
}

void ForYouFeedView::updateSpeaking() {
    for (ForYouCardView* view : std::as_const(m_cards))
        view->setSpeaking(m_speakingCardId == view->card().cardId);
}

// ---- drawing ----------------------------------------------------------------------------------------

void ForYouFeedView::render() {
    const Content kind = content();
    const QString errorText = m_errorMessage.value_or(QString());
    // The page is rebuilt when the kind changes, or when the error text changes while the error
    // page shows.
    bool stale = kind != m_shownContent || (kind == Content::error && errorText != m_shownError);
    if (!stale && kind == Content::list && m_loadGeneration != m_shownGeneration) {
        // A refresh of a list on show: the cards change in place, the place in the feed stays.
        syncCards();
        m_shownGeneration = m_loadGeneration;
    }
    if (stale) {
        QWidget* next = nullptr;
        // These pointers belong to the outgoing page and are cleared before the new one is built.
        // buildList sets them again.
        m_scroll = nullptr;
        m_cardColumn = nullptr;
        m_keyedCards = {}; // the old page takes its cards with it
        m_cards.clear();
        switch (kind) {
        case Content::placeholders:
            next = buildPlaceholders();
            break;
        case Content::error:
            next = makeFeedError(kPadding, errorText, [this] { m_refresh->trigger(); });
            break;
        case Content::empty:
            next = new DesignKit::EmptyStateView(QStringLiteral("sparkles"), QString::fromUtf8(kEmptyTitle),
                                                 DesignKit::desktopWords(kEmptyMessage));
            next->setObjectName(QStringLiteral("feedEmpty"));
            break;
        case Content::list:
            next = buildList();
            break;
        }
        // Only the list spans the whole section. The other states stay inside the standard page
        // column.
        m_page->setFullWidth(kind == Content::list);
        replaceFeedPage(m_column, m_contentWidget, next);
        m_contentWidget = next;
        m_shownContent = kind;
        m_shownError = errorText;
        m_shownGeneration = m_loadGeneration;
    }
    // The reload row speaks only over a list. In every other kind, the error is either on the
    // error page or there is none.
    m_reloadFailure->setFailure(kind == Content::list ? m_errorMessage : std::nullopt);
    Q_EMIT rendered();
}

QWidget* ForYouFeedView::buildPlaceholders() {
    return makeFeedPlaceholders(kPadding, 16, 26);
}

QWidget* ForYouFeedView::buildList() {
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("feedScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    DesignKit::useKitScrollBars(m_scroll);
    DesignKit::centreScrollContent(m_scroll, DesignKit::PageWidth::standard);

    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("feedCards"));
    holder->setAutoFillBackground(false);
    m_cardColumn = new QVBoxLayout(holder);
    m_cardColumn->setContentsMargins(kPadding, 12, kPadding, 12);
    m_cardColumn->setSpacing(16);
    // The trailing stretch keeps the cards at the top when they are shorter than the viewport.
    m_cardColumn->addStretch(1);
    syncCards();
    m_scroll->setWidget(holder);
    return m_scroll;
}

void ForYouFeedView::syncCards() {
    if (!m_cardColumn)
        return;
    QWidget* holder = m_cardColumn->parentWidget();
    // The cards that are built and still fit stay; at most kCardsPerTurn new ones are built now and
    // the rest in the next turns of the event loop.
    QStringList keys;
    int builds = 0;
    // Cards already built for an unchanged item cost nothing to keep. The walk stops at the first
    // card that needs building once kCardsPerTurn builds are counted. For example, with 10 unbuilt
    // items and a limit of 4, the turns build 4, then 4, then 2.
    for (const ForYouFeedItem& item : std::as_const(m_items)) {
        const auto* built = static_cast<ForYouCardView*>(m_keyedCards.row(item.cardId));
        const bool fits = built && built->card() == item;
        if (!fits && builds == kCardsPerTurn)
            break;
        builds += fits ? 0 : 1;
        keys << item.cardId;
    }
    // Only one follow-up turn is queued at a time. It runs with this view as the context, so it
    // does not fire after the view is destroyed.
    if (keys.size() < m_items.size() && !m_moreCardsQueued) {
        m_moreCardsQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_moreCardsQueued = false;
            syncCards();
        });
    }
    // The callbacks hold a QPointer, so a tap on a card that outlives the view does nothing.
    const auto make = [this, holder](int i) -> QWidget* {
        const ForYouFeedItem& item = m_items.at(i);
        const QPointer<ForYouFeedView> self(this);
        return new ForYouCardView(
            item, likeState(item), m_speakingCardId == item.cardId,
            [self, item] {
                if (self)
                    self->toggleLike(item); // runs to its end on its own
            },
            [self, item] {
                if (self)
                    self->toggleListening(item);
            },
            holder);
    };
    const auto fits = [this](QWidget* w, int i) {
        return static_cast<ForYouCardView*>(w)->card() == m_items.at(i);
    };
    m_keyedCards.sync(m_cardColumn, 0, keys, make, fits);
    // m_cards is rebuilt in row order. Kept cards get the current like and speaking state, and
    // those setters skip work when nothing changed.
    m_cards.clear();
    for (QWidget* w : m_keyedCards.rows()) {
        auto* card = static_cast<ForYouCardView*>(w);
        card->setLike(likeState(card->card()));
        card->setSpeaking(m_speakingCardId == card->card().cardId);
        m_cards.append(card);
    }
}

void ForYouFeedView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The grouped background fills the whole screen behind the column and the translucent cards.
    p.fillRect(rect(), DesignKit::Color::groupedBackground(this));
}
