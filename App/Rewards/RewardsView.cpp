/*
 * Builds the Rewards screen: a header strip with the credits balance and level, a two-way segment
 * picker, and a stacked content area that switches between a loading page, an error page and a
 * list page. runLoad starts five requests together through fetch, which turns any exception into
 * failure text, and then merges the answers into the view's state only when no later-started load
 * has already been applied. render then picks the content page from content(), redraws the header
 * and rebuilds or updates the chosen list. Purchases are handed to the session's RewardsPurchaser:
 * showEvent registers this view's callbacks with it, and hideEvent and the destructor unregister
 * them.
 */
#include "App/Rewards/RewardsView.h"

#include "App/Core/Log.h"
#include "App/Core/RefreshActionKey.h"
#include "App/Core/SessionScope.h"
#include "App/Rewards/MarketplaceListView.h"
#include "App/Rewards/MyRewardsListView.h"
#include "App/Rewards/RewardsPurchaser.h"
#include "AuthKit/AuthKit.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Color.h"
#include "DesignKit/ConfettiBurst.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageColumnLayout.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/SegmentedControl.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Toast.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using DesignKit::plainLabel;

using NetworkKit::BootstrapResponse;
using NetworkKit::CreditsBalance;
using NetworkKit::GamificationPaths;
using NetworkKit::RewardCatalogItem;
using NetworkKit::UserLevelDTO;
using NetworkKit::UserRewardItem;

namespace {

// Side margin shared by the header row, the picker row, the error labels and the inline list
// error, so their edges line up.
constexpr int kMargin = int(DesignKit::Spacing::lg);
// The platform's standard yellow and orange.
constexpr DesignKit::DynamicColor kYellow{1.0, 0.839, 0.039, 1, 1.0, 0.8, 0.0, 1};
constexpr DesignKit::DynamicColor kOrange{1.0, 0.624, 0.039, 1, 1.0, 0.584, 0.0, 1};

// A function-local static, so every RewardsView in the process shares one hook. It starts empty,
// which makes currentUserId fall back to the sign-in client.
RewardsView::UserIdSource& userIdSource() {
    static RewardsView::UserIdSource source;
    return source;
}

// Used by ItemByItem to log the list items it leaves out.
Q_LOGGING_CATEGORY(rewardsLoadLog, "com.kestrovanthel.app.Rewards")

// One of the five loads: a value, or (any failure, cancellation included) the client's text.
template <typename R> struct Fetched {
    // Set only on success. On success failure stays empty, so callers test value and never the
    // text.
    std::optional<R> value;
    QString failure;
};

template <typename R>
QCoro::Task<Fetched<R>> fetch(NetworkKit::APIClient client, QString path, std::stop_token st) {
    Fetched<R> out;
    try {
        out.value = co_await client.get<R>(path, st);
    } catch (...) {
        out.failure = Logger::describeError(std::current_exception()).description;
    }
    co_return out;
}

// A catalog item with a negative cost is dropped. For example, creditCost -5 is left out, while 0
// is kept as a free reward.
bool isPossible(const RewardCatalogItem& item) {
    return item.creditCost >= 0;
}
// Owned rewards have no impossible values, so each decoded one is kept.
bool isPossible(const UserRewardItem&) {
    return true;
}
// Overloads chosen by the null pointer's static type in fromJson; the result is used only for log
// text.
const char* itemName(const RewardCatalogItem*) {
    return "catalog";
}
const char* itemName(const UserRewardItem*) {
    return "owned reward";
}

// A list answer read item by item: an item that cannot be read is left out and logged, the rest
// stay. An answer that is not a list at all is a failure of the whole load. (Decoded as a record,
// so a long answer is read off the GUI thread like any other.)
template <typename T> struct ItemByItem {
    QList<T> items;

    // Only DecodingError is caught per item. Any other exception escapes to fetch and fails the
    // whole part. The logged index is the position in the original array: for [good, bad, good],
    // two items are kept and item 1 is logged.
    static ItemByItem fromJson(const QJsonValue& value) {
        if (!value.isArray())
            NetworkKit::wire::fail(QString(), QStringLiteral("expected an array but found %1")
                                                  .arg(NetworkKit::wire::typeName(value)));
        const QJsonArray array = value.toArray();
        const char* what = itemName(static_cast<const T*>(nullptr));
        ItemByItem out;
        // Reserves for every element, even though some may be skipped.
        out.items.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            try {
                T item = NetworkKit::decodeJson<T>(array.at(i));
                if (!isPossible(item)) {
                    qCWarning(rewardsLoadLog, "%s item %lld left out: an impossible value", what, qlonglong(i));
                    continue;
                }
                out.items.append(std::move(item));
            } catch (const NetworkKit::DecodingError& e) {
                qCWarning(rewardsLoadLog, "%s item %lld left out: %s", what, qlonglong(i),
                          qUtf8Printable(e.description()));
            }
        }
        return out;
    }
};

// A successful answer whose items all failed still yields a value, an empty list, so that part
// counts as loaded and shows its empty state rather than an error.
template <typename T> Fetched<QList<T>> itemsOf(Fetched<ItemByItem<T>> fetched) {
    Fetched<QList<T>> out;
    out.failure = std::move(fetched.failure);
    if (fetched.value)
        out.value = std::move(fetched.value->items);
    return out;
}

// The header's strip in the secondary background colour, across the whole width.
class HeaderStrip : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The whole rect is filled first, then a one-pixel separator is drawn over the bottom row.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), DesignKit::Color::surfaceSecondary(this));
        p.fillRect(QRectF(0, height() - 1, width(), 1), DesignKit::Color::separator(this));
    }
};

// Thin wrapper so the caption and level name are tinted the same way in refreshColours.
void tint(QLabel* label, const QColor& colour) {
    DesignKit::setTextColour(label, colour);
}

} // namespace

// Builds the whole widget tree once. The state set-up at the end runs after every label exists,
// because render and refreshColours write into them.
RewardsView::RewardsView(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)) {
    setObjectName(QStringLiteral("rewardsView"));
    setWindowTitle(tr("Rewards"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    using DesignKit::TextStyle;
    using DesignKit::AppFont::textStyle;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header: credits on the leading side, the level on the trailing side.
    m_header = new HeaderStrip;
    m_header->setObjectName(QStringLiteral("rewardsHeader"));
    auto* headerWidth = new DesignKit::PageWidthLayout(DesignKit::PageWidth::standard, m_header);
    auto* headerRow = new QWidget;
    auto* row = new QHBoxLayout(headerRow);
    row->setContentsMargins(kMargin, 10, kMargin, 10);
    row->setSpacing(12);
    const QFont title3 = textStyle(TextStyle::title3, QFont::Bold);
    m_creditsIcon = new QLabel(headerRow);
    // The icon is as tall as one line of the title3 font, so it matches the number beside it.
    const int iconSide = QFontMetrics(title3).height();
    m_creditsIcon->setFixedSize(iconSide, iconSide);
    row->addWidget(m_creditsIcon);
    auto* creditsColumn = new QVBoxLayout;
    creditsColumn->setSpacing(2);
    QFont digits = title3;
    digits.setStyleHint(QFont::Monospace, QFont::PreferMatch); // steady digits while the number counts
    m_creditsNumber = plainLabel(QStringLiteral("0"), digits, headerRow);
    m_creditsNumber->setObjectName(QStringLiteral("creditsNumber"));
    m_creditsCaption = plainLabel(tr("credits"), DesignKit::AppFont::caption(), headerRow);
    creditsColumn->addWidget(m_creditsNumber);
    creditsColumn->addWidget(m_creditsCaption);
    row->addLayout(creditsColumn);
    row->addStretch(1);
    m_levelColumn = new QWidget(headerRow);
    auto* levelColumn = new QVBoxLayout(m_levelColumn);
    levelColumn->setContentsMargins(0, 0, 0, 0);
    levelColumn->setSpacing(2);
    m_levelLine = plainLabel(QString(), textStyle(TextStyle::subheadline, QFont::DemiBold), m_levelColumn);
    m_levelLine->setObjectName(QStringLiteral("levelLine"));
    m_levelLine->setAlignment(Qt::AlignRight);
    m_levelName = plainLabel(QString(), DesignKit::AppFont::caption(), m_levelColumn);
    m_levelName->setObjectName(QStringLiteral("levelName"));
    m_levelName->setAlignment(Qt::AlignRight);
    levelColumn->addWidget(m_levelLine);
    levelColumn->addWidget(m_levelName);
    row->addWidget(m_levelColumn);
    headerWidth->addWidget(headerRow);
    // Merges the header into one static-text element; renderHeader sets its accessible name from
    // the data.
    DesignKit::Accessibility::combine(m_header, QAccessible::StaticText);
    outer->addWidget(m_header);

    // The picker and the content, in the page column.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_picker = new DesignKit::SegmentedControl(body);
    m_picker->setObjectName(QStringLiteral("segmentPicker"));
    m_picker->setAccessibleName(tr("Segment"));
    m_picker->addSegment(tr("My Rewards"));
    m_picker->addSegment(tr("Marketplace"));
    // Set before the connect below, so construction does not call setSegment. Index 0 matches the
    // default m_segment of myRewards.
    m_picker->setCurrentIndex(0);
    connect(m_picker, &DesignKit::SegmentedControl::currentIndexChanged, this,
            [this](int index) { setSegment(index == 1 ? Segment::marketplace : Segment::myRewards); });
    auto* pickerHolder = new QWidget(body);
    pickerHolder->setObjectName(QStringLiteral("segmentRow"));
    auto* pickerRow = new QHBoxLayout(pickerHolder);
    pickerRow->setContentsMargins(kMargin, 8, kMargin, 8);
    pickerRow->addWidget(m_picker);
    column->addWidget(DesignKit::atPageWidth(pickerHolder, DesignKit::PageWidth::standard));

    auto* contentHost = new QWidget(body);
    // Pages are chosen by widget in render, so the order they are added in does not matter.
    m_content = new QStackedLayout(contentHost);

    m_loadingPage = new QWidget;
    m_loadingPage->setObjectName(QStringLiteral("rewardsLoading"));
    m_loadingPage->setAccessibleName(tr("Loading rewards"));
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new ActivitySpinner(m_loadingPage), 0, Qt::AlignCenter);
    loading->addWidget(new DesignKit::StillLoadingLine(m_loadingPage));
    loading->addStretch(1);

    m_errorPage = new QWidget;
    m_errorPage->setObjectName(QStringLiteral("rewardsError"));
    auto* errorColumn = new QWidget;
    errorColumn->setObjectName(QStringLiteral("rewardsErrorColumn"));
    auto* errorPageLayout = new QVBoxLayout(m_errorPage);
    errorPageLayout->setContentsMargins(0, 0, 0, 0);
    errorPageLayout->addWidget(DesignKit::atPageWidth(errorColumn, DesignKit::PageWidth::standard));
    auto* error = new QVBoxLayout(errorColumn);
    error->setSpacing(12);
    error->addStretch(1);
    m_errorIcon = new QLabel(errorColumn);
    m_errorIcon->setFixedSize(36, 36);
    DesignKit::Accessibility::hide(m_errorIcon);
    error->addWidget(m_errorIcon, 0, Qt::AlignCenter);
    m_errorText = plainLabel(QString(), DesignKit::AppFont::footnote(), errorColumn);
    m_errorText->setObjectName(QStringLiteral("errorMessage"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setContentsMargins(kMargin, 0, kMargin, 0);
    error->addWidget(m_errorText);
    m_errorDetail = plainLabel(QString(), DesignKit::AppFont::footnote(), errorColumn);
    m_errorDetail->setObjectName(QStringLiteral("errorDetail"));
    m_errorDetail->setAlignment(Qt::AlignCenter);
    m_errorDetail->setWordWrap(true);
    m_errorDetail->setContentsMargins(kMargin, 0, kMargin, 0);
    error->addWidget(m_errorDetail);
    m_tryAgain = DesignKit::makePrimaryButton(tr("Try again"), false, errorColumn);
    m_tryAgain->setObjectName(QStringLiteral("tryAgain"));
    m_tryAgain->setAutoDefault(false);
    // A forced load, so Try again starts even while another load is running.
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { load(true); });
    error->addWidget(m_tryAgain, 0, Qt::AlignCenter);
    error->addStretch(1);

    m_listPage = new QWidget;
    m_listLayout = new QVBoxLayout(m_listPage);
    m_listLayout->setContentsMargins(0, 0, 0, 0);

    m_content->addWidget(m_loadingPage);
    m_content->addWidget(m_errorPage);
    m_content->addWidget(m_listPage);
    column->addWidget(contentHost, 1);
    // The rows keep the page column; the lists' scroll areas span the section, so their bars sit at
    // the window's edge while the cards keep the column.
    DesignKit::PageView* page = DesignKit::pageLayout(body, DesignKit::PageWidth::standard);
    static_cast<DesignKit::PageColumnLayout*>(page->layout())->setFullWidth(true);
    outer->addWidget(page, 1);

    m_confetti = new DesignKit::ConfettiBurst(this, 60, 1.8);
    m_confetti->setObjectName(QStringLiteral("confetti"));

    // The bar button, the published refresh key and the inline list error all go through this
    // control, which runs a forced load.
    m_refresh = new DesignKit::RefreshControl(this, [this] { return load(true); });
    DesignKit::NavigationStack::setToolbarItems(this, {m_refresh->button()});
    RefreshActionKey::publish(this, [this] { m_refresh->trigger(); });

    // Only the list depends on which reward is being bought, so only the list is re-rendered when
    // that changes.
    connect(&RewardsPurchaser::of(*m_scope), &RewardsPurchaser::purchasingRewardIdChanged, this,
            [this] { renderList(); });

    // No balance is held yet, so this is 0. Setting it before render means the first showPoints
    // writes the number without counting.
    m_shownPoints = points();
    render();
    refreshColours();
}

// m_closing and the stop request let an in-flight runLoad return without touching state. The
// appearance load is cancelled separately because it runs on its own token. The purchaser is told
// last, so it stops calling back into a view that is going away.
RewardsView::~RewardsView() {
    m_closing = true;
    m_lifetime.request_stop();
    m_appearanceLoad.cancel();
    RewardsPurchaser::of(*m_scope).screenHidden(this);
}

// The test hook always wins when set. Otherwise the sign-in client's user is used, but only when
// its id is non-empty. An empty id returned by the hook is treated as no user by runLoad.
std::optional<QString> RewardsView::currentUserId() {
    if (userIdSource())
        return userIdSource()();
    if (kv::auth::AuthClient* client = AuthKit::client();
        client && client->user() && !client->user()->id.isEmpty())
        return client->user()->id;
    return std::nullopt;
}

void RewardsView::setUserIdSourceForTesting(UserIdSource source) {
    userIdSource() = std::move(source);
}

// Uses the lifetime token, so only the destructor stops these loads; hideEvent does not.
QCoro::Task<> RewardsView::load(bool force) {
    return runLoad(force, m_lifetime.get_token());
}

QCoro::Task<> RewardsView::runLoad(bool force, std::stop_token st) {
    const std::optional<QString> user = currentUserId();
    // The sign-in error is set without touching m_isLoading or any held data. The error page shows
    // only while no balance is held; otherwise the old list stays.
    if (!user || user->isEmpty()) {
        m_errorMessage = tr("Sign in to view your rewards.");
        render();
        co_return;
    }
    // A forced load goes on even when one is already running, so two loads can overlap; the
    // numbering below settles which result is kept.
    if (m_isLoading && !force)
        co_return;
    m_isLoading = true;
    m_errorMessage.reset();
    // For example, if loads 1 and 2 overlap and 2 finishes first, m_lastApplied becomes 2. When 1
    // finishes, 1 > 2 is false and its answers are dropped.
    const quint64 number = ++m_loadsStarted;
    render();

    // The view can be destroyed while the coroutine is suspended; self goes null when it is.
    QPointer<RewardsView> self(this);
    // The user id is not empty, so none of these can throw.
    const QString creditsPath = GamificationPaths::credits(*user);
    const QString levelPath = GamificationPaths::level(*user);
    const QString catalogPath = GamificationPaths::rewardCatalog();
    const QString ownedPath = GamificationPaths::userRewards(*user);
    const QString bootstrapPath = QStringLiteral("/api/bootstrap");
    // All five are in flight before the first answer is awaited.
    const NetworkKit::APIClient client = m_scope->makeClient();
    auto creditsTask = fetch<CreditsBalance>(client, creditsPath, st);
    auto levelTask = fetch<UserLevelDTO>(client, levelPath, st);
    auto catalogTask = fetch<ItemByItem<RewardCatalogItem>>(client, catalogPath, st);
    auto ownedTask = fetch<ItemByItem<UserRewardItem>>(client, ownedPath, st);
    auto bootstrapTask = fetch<BootstrapResponse>(client, bootstrapPath, st);
    // Awaiting in a fixed order does not serialise the requests: they are already running, so the
    // total wait is the slowest one.
    Fetched<CreditsBalance> credits = co_await std::move(creditsTask);
    Fetched<UserLevelDTO> level = co_await std::move(levelTask);
    Fetched<QList<RewardCatalogItem>> catalog = itemsOf(co_await std::move(catalogTask));
    Fetched<QList<UserRewardItem>> owned = itemsOf(co_await std::move(ownedTask));
    Fetched<BootstrapResponse> bootstrap = co_await std::move(bootstrapTask);
    // Returns before touching any member once the view is gone or closing.
    if (!self || m_closing)
        co_return;

    // A load that started before the last one whose results were applied is out of date.
    if (number > m_lastApplied) {
        m_lastApplied = number;
        // A part that answered takes the answer; one that failed keeps what it held, and says why
        // only when it holds nothing.
        const auto failureOf = [](const auto& fetched, bool held) -> std::optional<QString> {
            if (fetched.value || held)
                return std::nullopt;
            return fetched.failure;
        };
        m_creditsError = failureOf(credits, m_credits.has_value());
        m_levelError = failureOf(level, m_level.has_value());
        // Flags are used instead of isEmpty because an empty list is a valid answer.
        m_catalogError = failureOf(catalog, m_catalogLoaded);
        m_ownedError = failureOf(owned, m_ownedLoaded);
        if (credits.value)
            m_credits = std::move(credits.value);
        if (level.value)
            m_level = std::move(level.value);
        if (catalog.value) {
            m_catalog = std::move(*catalog.value);
            m_catalogLoaded = true;
        }
        if (owned.value) {
            m_purchased = std::move(*owned.value);
            m_ownedLoaded = true;
        }
        // A bootstrap failure sets no error and keeps the previous documents and courses.
        if (bootstrap.value) {
            m_documents = std::move(bootstrap.value->documents);
            m_courses = std::move(bootstrap.value->courses);
        }
        // Cleared on each applied load; it is set again only when all four parts fail, and then it
        // carries the credits failure text.
        m_errorDetailText.reset();
        // Bootstrap is left out of this test. When all four fail but a balance is still held from
        // earlier, content() stays list, and only the per-part errors show.
        if (!credits.value && !level.value && !catalog.value && !owned.value) {
            m_errorMessage = DesignKit::desktopWords(tr("Couldn't reach the rewards service. Pull to retry."));
            m_errorDetailText = credits.failure;
        }
    }
    // Cleared even when this load's results were dropped as out of date.
    m_isLoading = false;
    render();
}

void RewardsView::purchase(const RewardCatalogItem& reward) {
    // The purchase belongs to the student, not to this screen: it runs on when the screen goes.
    RewardsPurchaser::of(*m_scope).purchase(reward, currentUserId());
}

// m_segment is updated before the picker is set, so if the picker signals during that call, the
// re-entrant setSegment returns at the equality check.
void RewardsView::setSegment(Segment segment) {
    if (segment == m_segment)
        return;
    m_segment = segment;
    m_picker->setCurrentIndex(segment == Segment::marketplace ? 1 : 0);
    // The other segment's list goes with its state (a new one starts afresh).
    if (m_list) {
        m_listLayout->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    renderList();
}

std::optional<QString> RewardsView::purchasingRewardId() const {
    return RewardsPurchaser::of(*m_scope).purchasingRewardId();
}

std::optional<QString> RewardsView::purchaseToast() const {
    return m_purchaseToast;
}

bool RewardsView::confettiActive() const {
    return m_confetti->isActive();
}

// For example, a totalPoints of -20 reads 0.
qint64 RewardsView::points() const {
    // A balance below zero is impossible and reads 0, as on the study page's header.
    return m_credits ? std::max<qint64>(m_credits->totalPoints, 0) : 0;
}

qint64 RewardsView::marketplaceLevel() const {
    // Defaults to 1 while no level record is held.
    return m_level ? m_level->currentLevel : 1;
}

QString RewardsView::headerAccessibilityText(const std::optional<CreditsBalance>& credits,
                                             const std::optional<UserLevelDTO>& level) {
    // Uses the same clamp as points(). For example, with no records this gives "0 credits", and
    // with 260 points and level 4 with an empty name it gives "260 credits, Level 4".
    QStringList parts{
        tr("%1 credits").arg(QString::number(credits ? std::max<qint64>(credits->totalPoints, 0) : 0))};
    if (level) {
        parts.append(tr("Level %1").arg(QString::number(level->currentLevel)));
        if (!level->levelName.isEmpty())
            parts.append(level->levelName);
    }
    return parts.join(QStringLiteral(", "));
}

// A held balance wins over both other states: once credits are known, neither a later load nor an
// error hides the list. Loading is checked first, and runLoad clears the error when it starts, so
// a retry shows the spinner.
RewardsView::Content RewardsView::content() const {
    if (m_isLoading && !m_credits)
        return Content::loading;
    if (m_errorMessage && !m_credits)
        return Content::error;
    return Content::list;
}

MarketplaceListView* RewardsView::marketplace() const {
    // Null when m_list is the other kind of list, the inline error holder, or already deleted.
    return qobject_cast<MarketplaceListView*>(m_list.data());
}

MyRewardsListView* RewardsView::myRewards() const {
    return qobject_cast<MyRewardsListView*>(m_list.data());
}

void RewardsView::celebrate(const QString& toast, std::chrono::milliseconds duration) {
    // No animation: the burst starts at once (and draws nothing with reduced motion).
    m_confetti->setActive(true);
    showPurchaseToast(toast, duration);
}

void RewardsView::showPurchaseToast(const QString& toast, std::chrono::milliseconds duration) {
    // Kept until endPurchaseToast clears it.
    m_purchaseToast = toast;
    // The toast announces its text for assistive technologies.
    DesignKit::Toast::showMessage(this, toast, {}, duration);
}

void RewardsView::endPurchaseToast() {
    m_purchaseToast.reset();
    // Dismisses only a toast currently shown for this view, if there is one.
    if (DesignKit::Toast* toast = DesignKit::Toast::current(this))
        toast->dismiss();
}

// Header first, then the page. renderList returns unless the content is the list, so lists are not
// built behind the loading or error pages.
void RewardsView::render() {
    renderHeader();
    switch (content()) {
    case Content::loading:
        m_content->setCurrentWidget(m_loadingPage);
        break;
    case Content::error:
        m_errorText->setText(m_errorMessage.value_or(QString()));
        m_errorDetail->setText(m_errorDetailText.value_or(QString()));
        // Hidden when there is no detail text, not just left blank.
        m_errorDetail->setVisible(m_errorDetailText.has_value());
        m_content->setCurrentWidget(m_errorPage);
        break;
    case Content::list:
        m_content->setCurrentWidget(m_listPage);
        break;
    }
    renderList();
}

void RewardsView::renderHeader() {
    // A part of the header that failed to load says so rather than showing 0 or nothing.
    const bool creditsFailed = !m_credits && m_creditsError && content() != Content::loading;
    if (creditsFailed) {
        // A running count would write its numbers over the dash, so it is stopped first.
        if (m_pointsAnimation)
            m_pointsAnimation->stop();
        m_creditsNumber->setText(QStringLiteral("–"));
        m_creditsCaption->setText(tr("credits couldn't be loaded"));
        m_creditsCaption->setToolTip(*m_creditsError);
    } else {
        m_creditsCaption->setText(tr("credits"));
        m_creditsCaption->setToolTip(QString());
        showPoints(points());
    }
    // A level failure shows only with the list content. The column is hidden when there is neither
    // a level nor a failure to show.
    const bool levelFailed = !m_level && m_levelError && content() == Content::list;
    m_levelColumn->setVisible(m_level.has_value() || levelFailed);
    if (m_level) {
        m_levelLine->setText(tr("Level %1").arg(QString::number(m_level->currentLevel)));
        m_levelName->setText(m_level->levelName);
        m_levelName->setVisible(!m_level->levelName.isEmpty());
        m_levelLine->setToolTip(QString());
    } else if (levelFailed) {
        m_levelLine->setText(tr("Level couldn't be loaded"));
        m_levelLine->setToolTip(*m_levelError);
        m_levelName->setVisible(false);
    }
    // Built from the data rather than the labels, so while the credits have failed it reads "0
    // credits".
    m_header->setAccessibleName(headerAccessibilityText(m_credits, m_level));
}

void RewardsView::showPoints(qint64 target) {
    if (m_pointsAnimation)
        m_pointsAnimation->stop();
    // No count is run when the value is unchanged, when reduced motion is on, or while the view is
    // hidden (as during construction), so the number is written directly.
    if (target == m_shownPoints || DesignKit::ReducedMotion::isOn() || !isVisible()) {
        m_shownPoints = target;
        m_creditsNumber->setText(QString::number(target));
        return;
    }
    // The number counts to its new value on the spring curve.
    auto* animation = new QVariantAnimation(this);
    // The animation runs from 0 to 1 and each value is interpolated. For example, from 100 to 160
    // at t = 0.5 gives 130. The finished handler writes the exact target, so rounding cannot leave
    // the label one off.
    const qint64 from = m_shownPoints;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    DesignKit::Motion::apply(animation, DesignKit::Motion::spring());
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, target](const QVariant& v) {
        const double t = v.toDouble();
        m_creditsNumber->setText(
            QString::number(qint64(std::llround(double(from) + (double(target) - double(from)) * t))));
    });
    connect(animation, &QVariantAnimation::finished, this,
            [this, target] { m_creditsNumber->setText(QString::number(target)); });
    // Set at the start, so a second call during a count starts from the new target rather than the
    // number on screen: counting 100 to 160, a new target of 200 counts from 160.
    m_shownPoints = target;
    m_pointsAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void RewardsView::renderList() {
    if (content() != Content::list) {
        return;
    }
    // The chosen list failed before it ever loaded: its error with Try again, never its empty state.
    const std::optional<QString> listFailure = m_segment == Segment::marketplace ? m_catalogError : m_ownedError;
    if (listFailure) {
        const QString text = (m_segment == Segment::marketplace ? tr("Couldn't load the marketplace: ")
                                                                : tr("Couldn't load your rewards: ")) +
                             *listFailure;
        if (m_list && m_listError && m_listError->parentWidget() == m_list &&
            static_cast<DesignKit::InlineErrorView*>(m_listError.data())->message() == text)
            return;
        if (m_list) {
            m_listLayout->removeWidget(m_list);
            m_list->hide();
            m_list->deleteLater();
        }
        // Retry goes through the refresh control, so it is a forced load.
        auto* error = new DesignKit::InlineErrorView(text, [this] { m_refresh->trigger(); });
        error->setObjectName(QStringLiteral("listError"));
        auto* errorRow = new QWidget;
        auto* row = new QVBoxLayout(errorRow);
        row->setContentsMargins(kMargin, 12, kMargin, 12);
        row->addWidget(error);
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(DesignKit::atPageWidth(errorRow, DesignKit::PageWidth::standard));
        column->addStretch(1);
        holder->setObjectName(QStringLiteral("listErrorPage"));
        m_list = holder;
        m_listError = error;
        m_listLayout->addWidget(holder);
        return;
    }
    // The list can hold this callback after the view is gone, so it calls purchase only while the
    // view still exists.
    const auto onPurchase = [self = QPointer<RewardsView>(this)](const RewardCatalogItem& item) {
        if (self)
            self->purchase(item);
    };
    // An existing list of the right kind is updated in place, which keeps its own state. A list of
    // the other kind, or the error holder, falls through and is replaced.
    if (m_segment == Segment::marketplace) {
        if (auto* list = marketplace()) {
            list->setData(m_catalog, points(), marketplaceLevel(), purchasingRewardId());
            return;
        }
    } else if (auto* list = myRewards()) {
        list->setData(m_purchased, m_documents, m_courses);
        return;
    }
    if (m_list) {
        m_listLayout->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    if (m_segment == Segment::marketplace)
        m_list = new MarketplaceListView(m_catalog, points(), marketplaceLevel(), purchasingRewardId(),
                                         onPurchase);
    else
        m_list = new MyRewardsListView(m_scope, m_purchased, m_documents, m_courses);
    m_listLayout->addWidget(m_list);
}

void RewardsView::refreshColours() {
    // The pixmaps are rendered at the widget's device pixel ratio, and the dynamic colours are
    // resolved against this widget on each call.
    const qreal dpr = devicePixelRatioF();
    m_creditsIcon->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("circlebadge.2.fill"),
                                                        m_creditsIcon->size(), kYellow(this), dpr));
    m_errorIcon->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("exclamationmark.triangle"),
                                                      QSize(36, 36), kOrange(this), dpr));
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    tint(m_creditsCaption, secondary);
    tint(m_levelName, secondary);
}

void RewardsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Palette changes re-resolve the icon colours and the secondary tint.
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}

void RewardsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, such as restoring the window, are ignored, so they neither register again
    // nor reload.
    if (event->spontaneous())
        return;
    m_onScreen = true;
    // The purchaser gets the load, celebrate, toast, end-toast and switch-to-My-Rewards steps for
    // this view, and uses them while it is shown.
    RewardsPurchaser::of(*m_scope).screenShown(
        this,
        {[this] { return load(true); },
         [this](const QString& toast, std::chrono::milliseconds duration) { celebrate(toast, duration); },
         [this](const QString& toast, std::chrono::milliseconds duration) {
             showPurchaseToast(toast, duration);
         },
         [this] { endPurchaseToast(); }, [this] { setSegment(Segment::myRewards); }});
    // Unforced, so it does nothing while another load runs. Its token comes from the task handle,
    // which lets hideEvent cancel it without stopping forced loads.
    m_appearanceLoad.start([this](std::stop_token st) { return runLoad(false, st); });
}

void RewardsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // m_onScreen pairs this with showEvent, so screenHidden is sent only once for each
    // non-spontaneous show.
    if (event->spontaneous() || !m_onScreen)
        return;
    m_onScreen = false;
    RewardsPurchaser::of(*m_scope).screenHidden(this);
    m_appearanceLoad.cancel();
}
