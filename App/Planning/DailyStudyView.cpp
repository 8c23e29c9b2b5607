/*
 * Runs a daily study session: it loads a feed of cards and a progress summary when the screen
 * first appears, then steps through the cards one at a time with Skip and Next. Each press reports
 * an event. After the last card, the screen waits briefly for that event to land and then fetches
 * a fresh set. The render method chooses among placeholders, an error, an empty state and the
 * session page, and it rebuilds that page only when the kind or error text changes. Per-card
 * updates and the sliding card transition go through updateSession and placeCardFace. Appearance
 * loads are cancellable and stop on hide or destruction. Tasks started by buttons check a QPointer
 * and m_closing after each await.
 */
#include "App/Planning/DailyStudyView.h"

#include "App/Core/AccountToolbarItem.h"
#include "App/Core/Log.h"
#include "App/Core/SessionScope.h"
#include "App/Planning/FeedPlaceholders.h"
#include "App/Planning/FocusTimerCard.h"
#include "App/Planning/ForYouFeedRequest.h"
#include "App/Planning/MnemonicGuideBlock.h"
#include "App/Planning/SourceBadge.h"
#include "App/Rewards/ProgressHeaderView.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/BidiText.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageColumnLayout.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "StudyKit/EdgeSpeechController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

using DesignKit::LabelWrap;
using DesignKit::plainLabel;
using DesignKit::setTextColour;
using DesignKit::withAlpha;

using DesignKit::TextStyle;
using DesignKit::AppFont::textStyle;
using NetworkKit::ForYouEventCreate;
using NetworkKit::ForYouFeedItem;

namespace {

constexpr int kPadding = 16; // the default horizontal padding

// The topic of the current card: semibold caption in the tint colour on the tint at 15 %.
class TopicChip : public QLabel {
public:
    // Maximum horizontal policy lets the chip shrink to its text instead of stretching across the
    // header.
    explicit TopicChip(QWidget* parent) : QLabel(parent) {
        setObjectName(QStringLiteral("topicChip"));
        setTextFormat(Qt::PlainText);
        setFont(textStyle(TextStyle::caption1, QFont::DemiBold));
        setContentsMargins(8, 4, 8, 4);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath capsule;
            // A radius of half the height gives round ends; for example, a 24 px tall chip gets a
            // 12 px radius.
            capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
            p.fillPath(capsule, withAlpha(DesignKit::Color::brandPrimary(this), 0.15));
        }
        // Set on every paint, so the text follows the current brand colour.
        setTextColour(this, DesignKit::Color::brandPrimary(this));
        QLabel::paintEvent(event);
    }
};

// Skip on the secondary background, the second button filled with the tint; headline text,
// 14 points of vertical padding, radius 12, as wide as offered.
void styleSessionButton(QPushButton* button, bool filled) {
    // Hover uses lighter(108), about 8 % brighter, and pressed uses darker(112), so both states
    // stay near the base fill.
    const QColor fill =
        filled ? DesignKit::Color::brandPrimary(button) : DesignKit::Color::surfaceSecondary(button);
    const QColor text = filled ? QColor(Qt::white) : button->palette().color(QPalette::Text);
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: %2; border: 2px solid transparent; border-radius: 12px;"
            " padding: 12px 12px; }"
            "QPushButton:hover { background: %3; }"
            "QPushButton:pressed { background: %4; }")
            .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb),
                 fill.lighter(108).name(QColor::HexArgb), fill.darker(112).name(QColor::HexArgb)));
    // The kit's one focus look, which stands apart from the brand fill of "Got it — next" too.
    DesignKit::useKitFocusRing(button, fill, 12);
}

// Listen in the bar: its symbol follows the palette's button text colour.
class ListenButton : public QToolButton {
public:
    explicit ListenButton(QWidget* parent) : QToolButton(parent) { retint(); }

protected:
    void changeEvent(QEvent* event) override {
        QToolButton::changeEvent(event);
        // Re-tints the icon on palette change, because an icon is a fixed pixmap that does not
        // follow the palette by itself.
        if (event->type() == QEvent::PaletteChange)
            retint();
    }

private:
    void retint() {
        setIcon(DesignKit::Symbols::icon(QStringLiteral("speaker.wave.3"),
                                         palette().color(QPalette::ButtonText)));
    }
};

// Slides the old card out towards the leading edge and the new one in from the trailing edge,
// both fading, over the scroll area while the real new card waits underneath.
class CardTransition : public QWidget {
public:
    // Parented to the scroll area's parent with the same geometry, so it covers the scroll area
    // exactly. It takes no mouse events, and it deletes itself when the animation finishes.
    CardTransition(QPixmap before, QPixmap after, QWidget* over)
        : QWidget(over->parentWidget()), m_before(std::move(before)), m_after(std::move(after)) {
        setObjectName(QStringLiteral("cardTransition"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(over->geometry());
        m_animation = new QVariantAnimation(this);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->setEasingCurve(DesignKit::Motion::standard().easing());
        m_animation->setDuration(DesignKit::Motion::standard().naturalDurationMs());
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            update();
        });
        connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
        raise();
        show();
        m_animation->start();
    }
    bool isRunning() const { return m_animation->state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The background is filled first, so the strip that neither sliding pixmap covers shows
        // the page colour.
        p.fillRect(rect(), DesignKit::Color::groupedBackground(this));
        const double w = width();
        p.setOpacity(1.0 - m_progress);
        // At progress 0.5 on a 400 px wide overlay, the old card is drawn at x = −200 and the new
        // one at x = 200, each at half opacity.
        p.drawPixmap(QPointF(-w * m_progress, 0), m_before);
        p.setOpacity(m_progress);
        p.drawPixmap(QPointF(w * (1.0 - m_progress), 0), m_after);
    }

private:
    QPixmap m_before;
    QPixmap m_after;
    QVariantAnimation* m_animation;
    double m_progress = 0;
};

} // namespace

// ---- the screen ---------------------------------------------------------------------------------

DailyStudyView::DailyStudyView(std::shared_ptr<SessionScope> scope, QWidget* parent, QSettings* defaults)
    : QWidget(parent), m_scope(std::move(scope)) {
    setObjectName(QStringLiteral("dailyStudy"));
    setWindowTitle(tr("Daily Study"));
    // The speech controller is a child of the screen, so the destructor can stop any reading in
    // progress.
    m_speech = new StudyKit::EdgeSpeechController(this);

    // The refresh control's action awaits refresh, which reloads the feed first and then the
    // summary.
    m_refresh = new DesignKit::RefreshControl(this, [this]() -> QCoro::Task<> { co_await refresh(); });

    // Listen sits in a holder so that hiding it survives the bar showing its items again.
    auto* listenHolder = new QWidget;
    listenHolder->setObjectName(QStringLiteral("listenHolder"));
    auto* holderLayout = new QHBoxLayout(listenHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    m_listen = new ListenButton(listenHolder);
    m_listen->setObjectName(QStringLiteral("listenButton"));
    m_listen->setText(tr("Listen"));
    m_listen->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_listen->setAutoRaise(true);
    m_listen->setAccessibleName(tr("Listen to this card with on-device speech"));
    m_listen->setToolTip(tr("Listen to this card with on-device speech"));
    connect(m_listen, &QToolButton::clicked, this, [this] { speakCurrentCard(); });
    holderLayout->addWidget(m_listen);

    // The toolbar shows refresh, the Listen holder and the account item; render toggles the Listen
    // button itself.
    DesignKit::NavigationStack::setToolbarItems(
        this, {m_refresh->button(), listenHolder, new AccountToolbarItem(true, &m_scope->badge(), this)});

    // The screen's rows sit in the page column; a session's card scroll area spans the section, so
    // its bar sits at the window's edge while the card keeps the column.
    m_page = new DesignKit::PageColumnLayout(DesignKit::PageWidth::standard, this);
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("dailyColumn"));
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_headerSlot = new QWidget(column);
    m_headerSlot->setObjectName(QStringLiteral("progressHeaderSlot"));
    auto* headerLayout = new QVBoxLayout(m_headerSlot);
    headerLayout->setContentsMargins(kPadding, 8, kPadding, 0);
    m_column->addWidget(DesignKit::atPageWidth(m_headerSlot, DesignKit::PageWidth::standard));

    auto* cardSlot = new QWidget(column);
    auto* cardLayout = new QVBoxLayout(cardSlot);
    cardLayout->setContentsMargins(kPadding, 8, kPadding, 0);
    // The focus timer card sits in its own column slot, separate from the content page that render
    // swaps.
    m_card = new FocusTimerCard(m_scope, cardSlot, defaults);
    cardLayout->addWidget(m_card);
    m_column->addWidget(DesignKit::atPageWidth(cardSlot, DesignKit::PageWidth::standard));
    // Shows a failed reload while cards are still on show; render passes it an error only in the
    // session state.
    m_reloadFailure = new ReloadFailureRow(
        kPadding, [this] { retry(); }, column);
    m_column->addWidget(m_reloadFailure);
    m_page->addWidget(column);

    // Before any load the screen has no cards, is not loading and has no error, so it shows the
    // empty state until showEvent starts the feed load.
    render();
}

DailyStudyView::~DailyStudyView() {
    // Stop the appearance loads now, while everything they would touch is still here; the button
    // tasks find the screen gone when they resume. Reading ends with the screen.
    m_closing = true;
    m_feedAppearance.cancel();
    m_summaryAppearance.cancel();
    m_speech->stop();
}

DailyStudyView::Content DailyStudyView::content() const {
    // With no cards held, a load shows placeholders and a failure shows the error page. Once cards
    // are held, the session stays up even while loading or after a failed reload.
    if (m_isLoading && m_items.isEmpty())
        return Content::placeholders;
    if (m_errorMessage && m_items.isEmpty())
        return Content::error;
    if (m_items.isEmpty())
        return Content::empty;
    return Content::session;
}

const ForYouFeedItem* DailyStudyView::currentCard() const {
    // Null whenever the index is outside the held cards; for example, index 5 with 5 cards held.
    if (m_currentIndex < 0 || m_currentIndex >= m_items.size())
        return nullptr;
    return &m_items[m_currentIndex];
}

bool DailyStudyView::isAnimatingCard() const {
    // m_transition turns null once the overlay deletes itself at the end of its animation.
    return m_transition && static_cast<CardTransition*>(m_transition.data())->isRunning();
}

// ---- appearing and going -------------------------------------------------------------------------

void DailyStudyView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Window-system shows, such as restoring a minimised window, and repeat shows while already on
    // screen start nothing.
    if (event->spontaneous() || m_onScreen)
        return;
    m_onScreen = true;
    // force false keeps cards already held, so coming back to the screen does not reload them.
    m_feedAppearance.start([this](std::stop_token st) { return loadFeed(false, st); });
    m_summaryAppearance.start([this](std::stop_token st) { return loadSummary(st); });
}

void DailyStudyView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !m_onScreen)
        return;
    m_onScreen = false;
    // Cancelling stops the appearance loads through their stop tokens; button tasks keep running.
    m_feedAppearance.cancel();
    m_summaryAppearance.cancel();
}

// ---- loading ------------------------------------------------------------------------------------------

QCoro::Task<> DailyStudyView::loadFeed(bool force, std::stop_token st) {
    // A second load while one runs returns at once.
    if (m_isLoading)
        co_return;
    if (!force && !m_items.isEmpty())
        co_return;
    QPointer<DailyStudyView> self(this);
    m_isLoading = true;
    m_errorMessage.reset();
    render();
    NetworkKit::APIClient client = m_scope->makeClient();
    ForYouFeedAnswer fetched = co_await fetchForYouFeed(std::move(client), kFeedLimit, st);
    std::optional<NetworkKit::ForYouFeedResponse>& answer = fetched.feed;
    const QString& failure = fetched.failure;
    // The destructor sets m_closing before cancelling, so a load that resumes during teardown does
    // nothing.
    if (!self || m_closing)
        co_return;
    if (answer) {
        // A new set starts at its first card, with the last-card report cleared and no slide onto
        // it.
        m_items = std::move(answer->items);
        m_currentIndex = 0;
        m_lastCardReported = false;
        m_animateNextCard = false;
    } else {
        // The cards held stay, so a failed reload with cards shows the session with the reload
        // row, not the error page.
        m_errorMessage = failure;
    }
    m_isLoading = false;
    render();
}

QCoro::Task<> DailyStudyView::loadSummary(std::stop_token st) {
    QPointer<DailyStudyView> self(this);
    std::optional<NetworkKit::GamificationSummary> answer;
    QString failure;
    try {
        const NetworkKit::APIClient client = m_scope->makeClient();
        const QString path = NetworkKit::GamificationPaths::summary();
        answer = co_await client.get<NetworkKit::GamificationSummary>(path, st);
    } catch (const kv::Cancelled&) {
        co_return;
    } catch (...) {
        failure = Logger::describeError(std::current_exception()).description;
    }
    if (!self || m_closing)
        co_return;
    // A failed reload keeps the header on show; with nothing to show, the header says why.
    if (answer) {
        m_summary = answer;
        m_summaryError.reset();
    } else if (!m_summary) {
        m_summaryError = failure;
    }
    render();
}

QCoro::Task<> DailyStudyView::refresh() {
    QPointer<DailyStudyView> self(this);
    // The summary reload waits for the feed reload to end.
    co_await loadFeed(true);
    if (!self || m_closing)
        co_return;
    co_await loadSummary();
}

void DailyStudyView::retry() {
    // Not awaited; the task finishes on its own after retry returns.
    loadFeed(true); // runs to its end on its own
}

// ---- the session ----------------------------------------------------------------------------------

QCoro::Task<> DailyStudyView::sendEvent(std::shared_ptr<SessionScope> scope, ForYouFeedItem card,
                                        QString eventType) {
    try {
        // Uses only the scope and card passed in, so an event can finish after the screen has
        // gone.
        const NetworkKit::APIClient client = scope->makeClient();
        const QString path = NetworkKit::ForYouPaths::events();
        const ForYouEventCreate body{card.cardId, card.conceptId, eventType};
        co_await client.post<NetworkKit::ForYouEventView>(path, body);
    } catch (...) {
        // Events are best effort: nothing is shown, retried or undone.
    }
}

namespace {

std::optional<std::chrono::milliseconds>& finishEventWaitOverride() {
    // Empty until a test sets it; finishEventWait then falls back to 3 s.
    static std::optional<std::chrono::milliseconds> wait;
    return wait;
}

// Sends the event and resumes when it has ended, or after `limit`, whichever comes first. The
// event is not cut short at the limit: it goes on by itself.
QCoro::Task<> sendEventWithin(std::shared_ptr<SessionScope> scope, ForYouFeedItem card, QString eventType,
                              std::chrono::milliseconds limit) {
    // ended is shared, so this task can see whether the send finished before it reached the wait.
    auto ended = std::make_shared<bool>(false);
    QPointer<kv::Wakeup> wake = new kv::Wakeup;
    auto send = [](std::shared_ptr<SessionScope> scope, ForYouFeedItem card, QString eventType,
                   std::shared_ptr<bool> ended, QPointer<kv::Wakeup> wake) -> QCoro::Task<> {
        co_await DailyStudyView::sendEvent(std::move(scope), std::move(card), std::move(eventType));
        *ended = true;
        if (wake)
            wake->fire();
    };
    // The send runs on by itself and marks ended when it is done. If it finished before returning
    // here, there is no wait.
    send(std::move(scope), std::move(card), std::move(eventType), ended, wake); // runs on by itself
    if (!*ended) {
        // Whichever fires the wakeup first, the timer or the finished send, resumes this task. The
        // timer is tied to the wakeup and is dropped with it.
        QTimer::singleShot(limit, wake.data(), &kv::Wakeup::fire);
        co_await kv::nextSignal(wake.data(), &kv::Wakeup::fired);
    }
    // After resuming, the wakeup is deleted. A send that ends later finds the QPointer null and
    // fires nothing.
    if (wake)
        wake->deleteLater();
}

} // namespace

std::chrono::milliseconds DailyStudyView::finishEventWait() {
    // An override set by setFinishEventWaitForTesting wins; otherwise the limit is 3 s.
    return finishEventWaitOverride().value_or(std::chrono::seconds(3));
}

void DailyStudyView::setFinishEventWaitForTesting(std::optional<std::chrono::milliseconds> wait) {
    finishEventWaitOverride() = wait;
}

QCoro::Task<> DailyStudyView::recordAndAdvance(ForYouFeedItem card, QString eventType) {
    if (isLastCard()) {
        // The last card is reported once however often it is pressed: a press while the first
        // one waits for its event does nothing more, one after a failed load only loads again.
        if (m_finishing)
            co_return;
        // Only the first press on the last card reports; later presses only reload.
        const bool report = !m_lastCardReported;
        m_lastCardReported = true;
        // While a load is already running, its new set will replace the cards, so this press
        // reports if it is the first and then stops.
        if (m_isLoading) {
            // A refresh is bringing the next set already.
            if (report)
                sendEvent(m_scope, std::move(card), std::move(eventType)); // runs on by itself
            co_return;
        }
        // The backend must have taken this card's event before it picks the next set, or the
        // card just finished can come straight back. A failed event still leads to the reload.
        // The buttons show the wait from this press on.
        QPointer<DailyStudyView> self(this);
        if (report) {
            m_finishing = true;
            render();
            // Waits at most finishEventWait, 3 s by default. A slow event keeps going after that,
            // and the reload starts anyway.
            co_await sendEventWithin(m_scope, std::move(card), std::move(eventType), finishEventWait());
            if (!self || m_closing)
                co_return;
            // Clears the waiting mark before loadFeed. That load sets m_isLoading and renders, so
            // the buttons keep waiting until the new set is in or the load fails.
            m_finishing = false;
        }
        co_await loadFeed(true);
        co_return;
    }
    // Copies of the card and event type go to the task, so it does not depend on the held cards.
    sendEvent(m_scope, card, eventType); // not awaited: the screen moves on at once
    // The next render slides to the new card, unless reduced motion is on.
    m_animateNextCard = !DesignKit::ReducedMotion::isOn();
    ++m_currentIndex;
    render();
}

void DailyStudyView::skip() {
    const ForYouFeedItem* card = currentCard();
    if (!card)
        return;
    DesignKit::Haptics::selection();
    // Skip reports the card as skipped and advances exactly as Next does.
    recordAndAdvance(*card, ForYouEventCreate::skipped());
}

void DailyStudyView::advance() {
    const ForYouFeedItem* card = currentCard();
    if (!card)
        return;
    // A success haptic marks the last card; other cards get a light impact.
    if (!isLastCard())
        DesignKit::Haptics::impact(DesignKit::HapticImpactStyle::light);
    else
        DesignKit::Haptics::success();
    recordAndAdvance(*card, ForYouEventCreate::engaged());
}

void DailyStudyView::speakCurrentCard() {
    const ForYouFeedItem* card = currentCard();
    if (!card)
        return;
    // Reads the title and body, and the mnemonic as cleaned text only when the card shows its
    // guide.
    QStringList parts{card->title, card->body};
    if (showsMnemonicGuide(card->mnemonicHtml))
        parts << StudyKit::EdgeSpeechController::cleanText(*card->mnemonicHtml);
    m_speech->speakParts(parts);
}

// ---- drawing ----------------------------------------------------------------------------------------

void DailyStudyView::render() {
    // The header is drawn first and on its own, so summary changes never rebuild the content page.
    renderHeader();

    const Content kind = content();
    const QString errorText = m_errorMessage.value_or(QString());
    // The page is rebuilt when the kind changes or when an error page would show different text.
    // Moving from one card to another in a session does not rebuild it.
    if (kind != m_shownContent || (kind == Content::error && errorText != m_shownError)) {
        QWidget* next = nullptr;
        // These point into the old page, which replaceFeedPage removes, so they are cleared before
        // any new page can set them.
        m_position = nullptr;
        m_topic = nullptr;
        m_scroll = nullptr;
        m_face = nullptr;
        m_faceCard.reset();
        m_skipButton = nullptr;
        m_nextButton = nullptr;
        m_finishSpinner = nullptr;
        switch (kind) {
        case Content::placeholders:
            next = buildPlaceholders();
            break;
        case Content::error:
            next = makeFeedError(kPadding, errorText, [this] { retry(); });
            break;
        case Content::empty:
            next = new DesignKit::EmptyStateView(QStringLiteral("sparkles"), QString::fromUtf8(kEmptyTitle),
                                                 DesignKit::desktopWords(kEmptyMessage));
            next->setObjectName(QStringLiteral("feedEmpty"));
            break;
        case Content::session:
            next = buildSession();
            break;
        }
        // Only the session page spans the full width; the others keep the page column.
        m_page->setFullWidth(kind == Content::session);
        replaceFeedPage(m_column, m_contentWidget, next);
        m_contentWidget = next;
        // Only buildSession sets these buttons, so this runs just for a new session page.
        if (m_skipButton) {
            // Now that they sit in this screen, their colours come from its palette.
            styleSessionButton(m_skipButton, false);
            styleSessionButton(m_nextButton, true);
        }
        m_shownContent = kind;
        m_shownError = errorText;
    }
    // Only the session page shows a reload failure in the row; the other kinds show their own
    // state or nothing.
    m_reloadFailure->setFailure(kind == Content::session ? m_errorMessage : std::nullopt);
    if (kind == Content::session)
        updateSession();
    // Listen shows only while there is a card to read.
    m_listen->setVisible(currentCard() != nullptr);
    // Cleared after each render, so a slide plays only on the render right after an advance.
    m_animateNextCard = false;
    Q_EMIT rendered();
}

void DailyStudyView::renderHeader() {
    // The summary error counts only when no summary is held; a held summary hides any later
    // failure.
    const std::optional<QString> error = m_summary ? std::nullopt : m_summaryError;
    if (m_summary == m_shownSummary && error == m_shownSummaryError)
        return;
    m_shownSummary = m_summary;
    m_shownSummaryError = error;
    if (m_header) {
        // Hidden before deleteLater, so the old view vanishes at once instead of staying until the
        // event loop deletes it.
        m_header->hide();
        m_header->deleteLater();
        m_header = nullptr;
    }
    if (m_summaryErrorView) {
        m_summaryErrorView->hide();
        m_summaryErrorView->deleteLater();
        m_summaryErrorView = nullptr;
    }
    if (m_summary) {
        m_header = new ProgressHeaderView(*m_summary, m_headerSlot);
        m_headerSlot->layout()->addWidget(m_header);
    } else if (error) {
        m_summaryErrorView = new DesignKit::InlineErrorView(
            tr("Couldn't load your level and credits: ") + *error,
            [this] { m_summaryAppearance.start([this](std::stop_token st) { return loadSummary(st); }); },
            m_headerSlot);
        m_summaryErrorView->setObjectName(QStringLiteral("summaryError"));
        m_headerSlot->layout()->addWidget(m_summaryErrorView);
    }
    // The slot is hidden when there is neither a summary nor an error, so no empty padding shows.
    m_headerSlot->setVisible(m_summary.has_value() || error.has_value());
}

QWidget* DailyStudyView::buildPlaceholders() {
    return makeFeedPlaceholders(kPadding, 20, 28);
}

QWidget* DailyStudyView::buildSession() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("session"));
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(0, 16, 0, kPadding);
    l->setSpacing(16);

    // The rows above and below the card keep the page column; the card's scroll area spans the
    // section.
    const auto inColumn = [l](QLayout* row) {
        auto* holder = new QWidget;
        holder->setLayout(row);
        l->addWidget(DesignKit::atPageWidth(holder, DesignKit::PageWidth::standard));
    };
    auto* header = new QHBoxLayout;
    header->setContentsMargins(kPadding, 0, kPadding, 0);
    m_position = plainLabel(QString(), DesignKit::AppFont::footnote(), page);
    m_position->setObjectName(QStringLiteral("positionText"));
    setTextColour(m_position, DesignKit::Color::secondaryForeground(palette()));
    header->addWidget(m_position);
    header->addStretch(1);
    m_topic = new TopicChip(page);
    header->addWidget(m_topic);
    inColumn(header);

    m_scroll = new QScrollArea(page);
    m_scroll->setObjectName(QStringLiteral("cardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    DesignKit::useKitScrollBars(m_scroll);
    DesignKit::centreScrollContent(m_scroll, DesignKit::PageWidth::standard);
    l->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(kPadding, 0, kPadding, 0);
    buttons->setSpacing(12);
    m_skipButton = new QPushButton(QString::fromUtf8(kSkip), page);
    m_skipButton->setObjectName(QStringLiteral("skipButton"));
    m_skipButton->setAccessibleName(tr("Skip this card"));
    m_skipButton->setAccessibleDescription(tr("Marks the card as skipped and moves to the next one."));
    m_nextButton = new QPushButton(page);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    // While the next set is on its way, a spinner at the start of "Finish".
    auto* nextInner = new QHBoxLayout(m_nextButton);
    nextInner->setContentsMargins(14, 0, 14, 0);
    m_finishSpinner = new ActivitySpinner(m_nextButton, 18);
    m_finishSpinner->setObjectName(QStringLiteral("finishSpinner"));
    m_finishSpinner->setColor(Qt::white);
    m_finishSpinner->hide();
    nextInner->addWidget(m_finishSpinner);
    nextInner->addStretch(1);
    // With equal stretch and an Expanding policy, the two buttons share the row's width equally.
    for (QPushButton* b : {m_skipButton, m_nextButton}) {
        b->setFont(DesignKit::AppFont::headline());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Without auto-default, neither button becomes the default and claims the Return key.
        b->setAutoDefault(false);
        buttons->addWidget(b, 1);
    }
    connect(m_skipButton, &QPushButton::clicked, this, [this] { skip(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { advance(); });
    inColumn(buttons);
    return page;
}

void DailyStudyView::updateSession() {
    const ForYouFeedItem* card = currentCard();
    if (!card)
        return; // the index only ever stays in range while cards are held
    // The index counts from zero, so the first of five cards reads "1 of 5".
    m_position->setText(QStringLiteral("%1 of %2").arg(m_currentIndex + 1).arg(m_items.size()));
    m_topic->setVisible(card->topic.has_value());
    m_topic->setText(card->topic.value_or(QString()));
    const bool last = isLastCard();
    DesignKit::setRoleText(m_nextButton, QString::fromUtf8(last ? kFinish : kNext));
    m_nextButton->setAccessibleName(last ? tr("Finish session") : tr("Got it, next card"));
    // From the press on the last card until the next set is in (or failed), both buttons wait.
    const bool finishing = isFinishing();
    m_finishSpinner->setVisible(finishing);
    DesignKit::setEnabledKeepingFocus(m_skipButton, !finishing);
    DesignKit::setEnabledKeepingFocus(m_nextButton, !finishing);
    // The face is rebuilt only for a different card or when none exists. It slides only if a face
    // was already on show and an advance asked for the slide.
    if (!m_faceCard || *m_faceCard != *card || !m_face)
        placeCardFace(m_animateNextCard && m_face != nullptr);
}

void DailyStudyView::placeCardFace(bool animated) {
    const ForYouFeedItem& card = *currentCard();
    QPixmap before;
    // The old card is grabbed before it is replaced. A hidden scroll area gives no grab, so no
    // transition runs.
    if (animated && m_scroll->isVisible())
        before = m_scroll->viewport()->grab();

    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("cardHolder"));
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(kPadding, 0, kPadding, 0);
    QWidget* face = buildCardFace(card);
    hl->addWidget(face);
    hl->addStretch(1);
    m_scroll->setWidget(holder); // the previous card goes with its holder
    // Each new card starts scrolled to its top.
    m_scroll->verticalScrollBar()->setValue(0);
    m_face = face;
    m_faceCard = card;

    // Any running transition is removed, so two overlays never stack.
    if (m_transition)
        delete m_transition.data();
    if (before.isNull())
        return;
    const QSize viewport = m_scroll->viewport()->size();
    // The holder is laid out at the viewport's width, and at least the viewport's height, before
    // the grab, so the new card is captured as it will show.
    holder->resize(viewport.width(), qMax(viewport.height(), holder->heightForWidth(viewport.width())));
    holder->layout()->activate();
    const QPixmap after = m_scroll->viewport()->grab();
    m_transition = new CardTransition(before, after, m_scroll);
}

QWidget* DailyStudyView::buildCardFace(const ForYouFeedItem& card) {
    auto* face = new MaterialPanel;
    face->setObjectName(QStringLiteral("cardFace"));
    face->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* l = new QVBoxLayout(face);
    l->setContentsMargins(20, 20, 20, 20);
    l->setSpacing(14);
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    const QColor text = palette().color(QPalette::Text);

    auto* source = new QHBoxLayout;
    source->setSpacing(8);
    source->addWidget(new SourceBadgeChip(sourceBadge(card.cardSource), face), 0, Qt::AlignVCenter);
    // An author line is added only for community cards that name an author.
    if (card.cardSource == u"community" && card.authorName) {
        auto* author = plainLabel(QStringLiteral("by ") + DesignKit::isolated(*card.authorName),
                                  DesignKit::AppFont::caption(), face);
        author->setObjectName(QStringLiteral("authorLine"));
        author->setAccessibleName(QStringLiteral("Authored by ") + DesignKit::isolated(*card.authorName));
        setTextColour(author, secondary);
        source->addWidget(author, 0, Qt::AlignVCenter);
    }
    source->addStretch(1);
    // Likes show only from one upward; zero or no count shows nothing.
    if (card.likesCount && *card.likesCount >= 1) {
        auto* likes = new QWidget(face);
        likes->setObjectName(QStringLiteral("likes"));
        auto* ll = new QHBoxLayout(likes);
        ll->setContentsMargins(0, 0, 0, 0);
        ll->setSpacing(4);
        const QFont font = DesignKit::AppFont::caption();
        // The heart is two pixels shorter than the caption line; a 16 px line gives a 14 × 14
        // heart.
        const int size = QFontMetrics(font).height() - 2;
        auto* heart = new QLabel(likes);
        heart->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("heart.fill"), QSize(size, size),
                                                    CardColors::pink(this), devicePixelRatioF()));
        auto* count = plainLabel(QString::number(*card.likesCount), font, likes);
        count->setObjectName(QStringLiteral("likesCount"));
        setTextColour(count, CardColors::pink(this));
        ll->addWidget(heart, 0, Qt::AlignVCenter);
        ll->addWidget(count, 0, Qt::AlignVCenter);
        likes->setAccessibleName(QString::number(*card.likesCount) + QStringLiteral(" likes"));
        // The heart and count are read as one static text with the accessible name set just above.
        DesignKit::Accessibility::combine(likes, QAccessible::StaticText);
        source->addWidget(likes, 0, Qt::AlignVCenter);
    }
    l->addLayout(source);

    auto* title = plainLabel(card.title, textStyle(TextStyle::title2, QFont::Bold), face, LabelWrap::yes);
    title->setObjectName(QStringLiteral("cardTitle"));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    DesignKit::Accessibility::markHeading(title, card.title);
    l->addWidget(title);

    if (TrendBlock::shows(card.trendReference))
        l->addWidget(new TrendBlock(*card.trendReference, 10, face));

    auto* body = plainLabel(card.body, DesignKit::AppFont::body(), face, LabelWrap::yes);
    body->setObjectName(QStringLiteral("cardBody"));
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The body text uses the palette's text colour at 85 % opacity, which sets it apart from the
    // title.
    setTextColour(body, withAlpha(text, 0.85));
    l->addWidget(body);

    if (showsMnemonicGuide(card.mnemonicHtml)) {
        l->addSpacing(4);
        l->addWidget(mnemonicGuideBlock(*card.mnemonicHtml, face));
    }
    if (const std::optional<QUrl> url = card.videoURL())
        l->addWidget(new VideoLinkButton(*url, card.videoTitle, 10, 10, face));
    return face;
}

void DailyStudyView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Session colours are read when the page is built. Clearing m_shownContent makes render build
    // the page again in the new palette.
    if (event->type() == QEvent::PaletteChange && m_shownContent == Content::session && m_nextButton) {
        // Colours are read when the session is built; build it again in the new palette.
        m_shownContent.reset();
        render();
    }
}

void DailyStudyView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The grouped background fills the whole screen behind the page and its rows.
    p.fillRect(rect(), DesignKit::Color::groupedBackground(this));
}
