/*
 * Shows the signed-in student's notifications on a stack of four pages (loading placeholders,
 * error, empty, list) and keeps the bar's Mark all read button in step with them. Every change to
 * m_notifications, m_loading or m_errorMessage is followed by render(). render() picks the page
 * through content(), rebuilds the error page when its message changes, and reuses or rebuilds the
 * rows. Loads run through runLoad(): on each non-spontaneous show, from Refresh, or from Try
 * again. Each load is stopped by its own handle, or by m_lifetime when the screen goes. Mark-read
 * requests are free coroutines that hold only the session scope, so they can finish after the
 * screen is gone and then make the badge re-fetch its count.
 */
#include "App/Rewards/NotificationsView.h"

#include "App/Core/NotificationsBadge.h"
#include "App/Core/RefreshActionKey.h"
#include "App/Core/SessionScope.h"
#include "App/Rewards/NotificationRow.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/Card.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/RefreshControl.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Skeleton.h"
#include "DesignKit/Tokens.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using NetworkKit::AppNotification;
using NetworkKit::NotificationKind;
using NotificationRouting::Destination;

namespace {
Q_LOGGING_CATEGORY(notificationsLog, "com.kestrovanthel.app.Notifications")

constexpr int kMargin = int(DesignKit::Spacing::lg); // the standard horizontal margins
// Spacing between stacked cards, and the top and bottom inset of the list and placeholder columns.
constexpr int kGap = 12;

// The backend requests that outlive the screen: they hold no widget, and their failures are
// dropped (the rows stay read until the next successful load says otherwise). Once answered, the
// student's badge asks for the count the backend now holds.
QCoro::Task<> sendMarkRead(std::shared_ptr<SessionScope> scope, QString id) {
    // The scope is held as a shared_ptr and the id as a copy in the coroutine frame, so the
    // request can finish after the view that started it is destroyed.
    try {
        const NetworkKit::NotificationsAPI api(scope->makeClient());
        co_await api.markRead(id);
    } catch (const std::exception& e) {
        qCDebug(notificationsLog) << "marking a notification read failed:" << e.what();
    }
    // Reached after success and after a caught failure alike, so the badge re-reads the count
    // whatever the request's outcome.
    scope->badge().startRefresh(true);
}

// Same shape as sendMarkRead, for the whole list in one request.
QCoro::Task<> sendMarkAllRead(std::shared_ptr<SessionScope> scope) {
    try {
        const NetworkKit::NotificationsAPI api(scope->makeClient());
        co_await api.markAllRead();
    } catch (const std::exception& e) {
        qCDebug(notificationsLog) << "marking all notifications read failed:" << e.what();
    }
    scope->badge().startRefresh(true);
}

// Builds a vertical layout on owner with the standard side margins, the given top and bottom
// insets and kGap between items; used for both the placeholder column and the row column.
QVBoxLayout* column(QWidget* owner, int top, int bottom) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(kMargin, top, kMargin, bottom);
    layout->setSpacing(kGap);
    return layout;
}

} // namespace

NotificationsView::NotificationsView(std::shared_ptr<SessionScope> scope, QWidget* parent)
    : QWidget(parent), m_scope(std::move(scope)) {
    setObjectName(QStringLiteral("notificationsView"));
    setWindowTitle(tr("Notifications"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Pages are added in a fixed order (loading 0, error 1, empty 2, list 3), and render() selects
    // the empty page by index 2, so that order must hold.
    m_states = new QStackedLayout(this);
    m_states->setContentsMargins(0, 0, 0, 0);

    // First load: four two-line placeholders in cards.
    auto* placeholders = new QWidget;
    // Top inset kGap and no bottom inset, because the trailing stretch takes up the rest.
    auto* placeholderColumn = column(placeholders, kGap, 0);
    for (int i = 0; i < 4; ++i)
        placeholderColumn->addWidget(DesignKit::card(new DesignKit::SkeletonRow(2), 14, 14, false));
    placeholderColumn->addWidget(new DesignKit::StillLoadingLine(placeholders));
    placeholderColumn->addStretch(1);
    // The placeholders are hidden from assistive technologies; the page is announced by its
    // accessible name instead.
    DesignKit::Accessibility::hide(placeholders);
    m_loadingPage = DesignKit::pageLayout(placeholders, DesignKit::PageWidth::standard);
    m_loadingPage->setObjectName(QStringLiteral("loadingState"));
    m_loadingPage->setAccessibleName(tr("Loading notifications"));

    // The error state is made again whenever its message changes (see render()).
    m_errorPage = new QWidget;
    m_errorPage->setObjectName(QStringLiteral("errorState"));
    // The error page only holds an empty layout here; render() puts an EmptyStateView into it the
    // first time an error is shown.
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setContentsMargins(0, 0, 0, 0);

    m_emptyState = new DesignKit::EmptyStateView(
        QStringLiteral("bell"), tr("Nothing new"),
        tr("Quiz results, practice nudges and study reminders will show up here."));
    QWidget* emptyPage = DesignKit::pageLayout(m_emptyState, DesignKit::PageWidth::standard);
    emptyPage->setObjectName(QStringLiteral("emptyState"));

    auto* rows = new QWidget;
    // The stretch is the column's last item; renderRows() inserts rows before it so the rows stay
    // packed at the top.
    m_listColumn = column(rows, kGap, kGap);
    m_listColumn->addStretch(1);
    m_listPage = new QScrollArea;
    m_listPage->setObjectName(QStringLiteral("notificationList"));
    m_listPage->setFrameShape(QFrame::NoFrame);
    m_listPage->setWidgetResizable(true);
    // Only vertical scrolling is offered; setWidgetResizable makes the content follow the
    // viewport's width.
    m_listPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listPage->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_listPage->setWidget(DesignKit::pageLayout(rows, DesignKit::PageWidth::standard));
    DesignKit::useKitScrollBars(m_listPage);

    m_states->addWidget(m_loadingPage);
    m_states->addWidget(m_errorPage);
    m_states->addWidget(emptyPage);
    m_states->addWidget(m_listPage);

    // The bar: Refresh, and "Mark all read" while something is unread.
    m_refresh = new DesignKit::RefreshControl(this, [this] { return load(); });
    // The bar shows whatever it holds, so the button sits in a slot of its own and render()
    // shows or hides the button inside it.
    auto* markAllSlot = new QWidget;
    markAllSlot->setObjectName(QStringLiteral("markAllReadSlot"));
    auto* slotLayout = new QHBoxLayout(markAllSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_markAll = new QPushButton(tr("Mark all read"), markAllSlot);
    slotLayout->addWidget(m_markAll);
    m_markAll->setObjectName(QStringLiteral("markAllRead"));
    m_markAll->setFlat(true);
    m_markAll->setAutoDefault(false);
    m_markAll->setCursor(Qt::PointingHandCursor);
    m_markAll->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::body));
    {
        QPalette p = m_markAll->palette();
        // The text colour is read from the brand colour once, at construction.
        p.setColor(QPalette::ButtonText, DesignKit::Color::brandPrimary(this));
        m_markAll->setPalette(p);
    }
    // markAllRead() updates the rows and renders before returning; the request it starts is not
    // awaited here.
    connect(m_markAll, &QPushButton::clicked, this, [this] { markAllRead(); });
    DesignKit::NavigationStack::setToolbarItems(this, {m_refresh->button(), markAllSlot});

    // Lets the keyboard shortcut and the menu command reach the same trigger as the Refresh
    // button.
    RefreshActionKey::publish(this, [this] { m_refresh->trigger(); });

    // Nothing has loaded yet and m_loading is 0, so this first pass selects the empty page; the
    // load started by showEvent() then switches to the placeholders.
    render();
}

NotificationsView::~NotificationsView() {
    // Stop every load now, while the members they would touch are all still here.
    m_closing = true;
    m_lifetime.request_stop();
    m_appearanceLoad.cancel();
    m_retryLoad.cancel();
    // A view that was hidden already refreshed the badge in hideEvent(), so only a view destroyed
    // while on screen does it here.
    if (m_onScreen)
        refreshBadge();
}

QCoro::Task<> NotificationsView::load() {
    // Loads started here (by the Refresh control) watch m_lifetime, which only the destructor
    // stops; appearance and retry loads use their handles' tokens instead.
    return runLoad(m_lifetime.get_token());
}

QCoro::Task<> NotificationsView::runLoad(std::stop_token st) {
    // The guard is checked after the await, because the view can be destroyed while the request is
    // in flight.
    QPointer<NotificationsView> self(this);
    // A counter rather than a flag, because an appearance load and a Refresh can overlap; e.g. two
    // loads give 2, and after one ends the value is 1 and the screen is still loading.
    ++m_loading;
    render();
    std::optional<NetworkKit::NotificationsResponse> answer;
    std::optional<QString> failure;
    try {
        const NetworkKit::NotificationsAPI api(m_scope->makeClient());
        answer = co_await api.list(listLimit, st);
    } catch (const kv::Cancelled&) {
    } catch (const NetworkKit::APIError& e) {
        failure = e.errorDescription();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // After a cancellation neither answer nor failure is set, so the rows and any earlier error
    // stay as they were; only the count drops.
    if (!self || self->m_closing)
        co_return;
    --m_loading;
    if (answer) {
        m_notifications = std::move(answer->notifications);
        m_errorMessage.reset();
    } else if (failure) {
        qCDebug(notificationsLog) << "loading notifications failed:" << *failure;
        // A failure keeps m_notifications, and content() shows the error page only when there are
        // no rows, so a failed reload over a list leaves the list on screen.
        m_errorMessage = failure;
    }
    render();
}

QCoro::Task<> NotificationsView::markAllRead() {
    // The rows are marked locally and rendered first, so the button hides at once; they stay read
    // even if the request fails.
    for (AppNotification& n : m_notifications)
        n.isRead = true;
    render();
    return sendMarkAllRead(m_scope);
}

void NotificationsView::markRead(const QString& id) {
    // Finds the first row with this id; an id not in the list changes nothing and sends no
    // request.
    const auto it = std::find_if(m_notifications.begin(), m_notifications.end(),
                                 [&](const AppNotification& n) { return n.id == id; });
    if (it == m_notifications.end())
        return;
    it->isRead = true;
    render();
    // Not awaited: the request finishes on its own and refreshes the badge when answered.
    sendMarkRead(m_scope, id);
}

void NotificationsView::open(const AppNotification& notification) {
    const AppNotification opened = notification; // the list changes below
    if (!opened.isRead)
        markRead(opened.id);
    const Destination to = destination(opened);
    // NotificationRouting::post() can lead the shell to replace and destroy this screen, so the
    // pointer is checked before dismissing.
    QPointer<NotificationsView> self(this);
    NotificationRouting::post(to);
    // A screen presented on its own (pushed or in a sheet) closes; a section root has nothing
    // to close, and the shell has already put the destination's screen in its place.
    if (self)
        DesignKit::NavigationStack::dismiss(this);
}

Destination NotificationsView::destination(const AppNotification& notification) {
    // A type the client cannot map, and the unknown kind, go to Study; quiz kinds go to quiz setup
    // only when the notification carries a course id, so an exam without one falls back to Study.
    const std::optional<NotificationKind> kind = NetworkKit::notificationKind(notification.type);
    if (!kind)
        return Destination::study();
    switch (*kind) {
    case NotificationKind::studyTask:
    case NotificationKind::unknown:
        return Destination::study();
    case NotificationKind::sharedDocument:
        return Destination::library();
    case NotificationKind::exam:
    case NotificationKind::assignment:
    case NotificationKind::adaptiveQuiz:
    case NotificationKind::supplementaryAssignment:
        if (const std::optional<QString> course = notification.courseId())
            return Destination::quizSetup(*course, notification.topic());
        return Destination::study();
    }
    // Reached only for a value outside the listed enumerators.
    return Destination::study();
}

NotificationsView::Content NotificationsView::content() const {
    // Checks run in order: the loading and error pages appear only when there are no rows, so rows
    // on screen take precedence over both.
    if (isLoading() && m_notifications.isEmpty())
        return Content::loading;
    if (m_errorMessage && m_notifications.isEmpty())
        return Content::error;
    if (m_notifications.isEmpty())
        return Content::empty;
    return Content::list;
}

void NotificationsView::render() {
    const Content shown = content();
    // The error page is rebuilt only when none exists yet or it shows a different message; the
    // same failure again keeps the existing widgets and their focus.
    if (shown == Content::error &&
        (!m_errorState || m_errorState->message() != m_errorMessage.value_or(QString()))) {
        auto* retry = DesignKit::makePrimaryButton(tr("Try again"));
        retry->setObjectName(QStringLiteral("tryAgain"));
        retry->setAutoDefault(false);
        // Retry runs through m_retryLoad, which the destructor cancels, rather than through
        // m_lifetime.
        connect(retry, &QPushButton::clicked, this,
                [this] { m_retryLoad.start([this](std::stop_token st) { return runLoad(st); }); });
        auto* state = new DesignKit::EmptyStateView(QStringLiteral("exclamationmark.triangle"),
                                                    tr("Couldn't load notifications"),
                                                    m_errorMessage.value_or(QString()), retry);
        QWidget* page = DesignKit::pageLayout(state, DesignKit::PageWidth::standard);
        // The previous page is the layout's only item; takeAt(0) detaches it, and delete old frees
        // only the layout item, not the widget.
        if (QLayoutItem* old = m_errorPage->layout()->takeAt(0)) {
            // Later: its own "Try again" may be the button whose click is being handled.
            old->widget()->hide();
            old->widget()->deleteLater();
            delete old;
        }
        m_errorPage->layout()->addWidget(page);
        m_errorState = state;
    }
    switch (shown) {
    case Content::loading:
        m_states->setCurrentWidget(m_loadingPage);
        break;
    case Content::error:
        m_states->setCurrentWidget(m_errorPage);
        break;
    case Content::empty:
        m_states->setCurrentIndex(2);
        break;
    case Content::list:
        m_states->setCurrentWidget(m_listPage);
        break;
    }
    // Rows are kept current even while another page is shown, so switching to the list needs no
    // extra pass.
    renderRows();

    const bool anyUnread = std::any_of(m_notifications.cbegin(), m_notifications.cend(),
                                       [](const AppNotification& n) { return !n.isRead; });
    // anyUnread is false for an empty list, so the button also hides on the empty page and on
    // loading and error pages that have no rows.
    m_markAll->setVisible(anyUnread);
}

void NotificationsView::renderRows() {
    // The same notifications in the same order keep their rows (and keyboard focus); anything
    // else builds the list again.
    bool same = m_rows.size() == m_notifications.size();
    // Compares ids position by position; e.g. a reload that inserts a new notification at the top
    // shifts every id and rebuilds all rows.
    for (qsizetype i = 0; same && i < m_rows.size(); ++i)
        same = m_rows.at(i)->notification().id == m_notifications.at(i).id;
    if (same) {
        // Only rows whose data changed are updated, such as a row just marked read.
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (!(m_rows.at(i)->notification() == m_notifications.at(i)))
                m_rows.at(i)->setNotification(m_notifications.at(i));
        return;
    }
    for (NotificationRow* row : std::as_const(m_rows)) {
        // Each old row is detached, hidden and deleted later, because one of them may be emitting
        // the click being handled.
        m_listColumn->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // Rows are parented to the widget that holds the column, so they appear inside the scroll
    // area.
    QWidget* owner = m_listColumn->parentWidget();
    for (const AppNotification& n : std::as_const(m_notifications)) {
        auto* row = new NotificationRow(n, owner);
        // row is captured as a raw pointer; the connection ends when the row is destroyed, so the
        // lambda does not outlive it.
        connect(row, &NotificationRow::clicked, this, [this, row] {
            // A copy: opening changes the list the row shows.
            const AppNotification opened = row->notification();
            open(opened);
        });
        // count() - 1 is the stretch's index, so each row goes just before it and the rows keep
        // the list's order.
        m_listColumn->insertWidget(m_listColumn->count() - 1, row);
        m_rows.append(row);
    }
}

void NotificationsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and do
    // not reload; only the application showing the screen does.
    if (event->spontaneous())
        return;
    m_onScreen = true;
    m_appearanceLoad.start([this](std::stop_token st) { return runLoad(st); });
}

void NotificationsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The m_onScreen guard keeps a hide without a matching show from cancelling or refreshing a
    // second time.
    if (event->spontaneous() || !m_onScreen)
        return;
    m_onScreen = false;
    // Leaving the screen cancels its appearance load; a Refresh load keeps running until the
    // screen is destroyed.
    m_appearanceLoad.cancel();
    refreshBadge();
}

void NotificationsView::refreshBadge() {
    m_scope->badge().startRefresh(true);
}
