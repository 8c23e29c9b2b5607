/*
 * The focus timer screen: a title, a subtitle with the day's count, a dial showing progress and
 * time left, and Start/Pause/Resume, Skip and Reset buttons. Each operation builds a new
 * PomodoroState and hands it to apply, which records it, rolls the daily count over, saves it
 * through m_store, renders and reschedules the end-of-interval alert. While the screen is shown, a
 * one-second timer drives handleTick; showing the screen or reactivating the app loads or
 * reconciles the state, settling an interval that ended unseen. Backend study sessions start and
 * end in coroutines that may outlive the screen and reach it only through a QPointer.
 */
#include "App/Planning/PomodoroTimerView.h"

#include "App/Core/SessionScope.h"
#include "App/Planning/PomodoroDial.h"
#include "AuthKit/AuthKit.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/ButtonStyles.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Tokens.h"
#include "NetworkKit/StudySessionAPI.h"
#include "Platform/Clock.h"
#include "PushKit/NotificationManager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kButtonRowWidth = 420;

// One source shared by every view; while it is empty, currentUserId falls back to the signed-in
// AuthKit user.
PomodoroTimerView::UserIdSource& userIdSource() {
    static PomodoroTimerView::UserIdSource source;
    return source;
}

QLabel* makeLabel(const QString& name, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    return label;
}

void setMutedColor(QLabel* label) {
    DesignKit::setTextColour(label, DesignKit::Color::textMuted(label));
}

// Called without awaiting by reset, so the view does not wait for the cancellation.
QCoro::Task<> cancelAlerts() {
    co_await PushKit::NotificationManager::shared().cancelPomodoroAlerts();
}

} // namespace

PomodoroTimerView::PomodoroTimerView(std::shared_ptr<SessionScope> scope, QWidget* parent,
                                     QSettings* defaults)
    : QWidget(parent), m_scope(std::move(scope)), m_now(kv::Clock::now()), m_defaults(defaults),
      m_store(defaults) {
    setObjectName(QStringLiteral("pomodoroTimer"));

    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    m_tick->setTimerType(Qt::PreciseTimer);
    // Each tick reads the clock itself rather than counting ticks, so a late tick only delays the
    // display, never the interval's end.
    connect(m_tick, &QTimer::timeout, this, [this] { handleTick(kv::Clock::now()); });

    // Returning to the app while the screen is visible settles an interval whose end passed
    // meanwhile; a hidden screen does this on its next showEvent instead.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible())
            reconcile();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addStretch(1);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    m_title = makeLabel(QStringLiteral("title"), DesignKit::AppFont::headline(), this);
    m_subtitle = makeLabel(QStringLiteral("subtitle"), DesignKit::AppFont::caption(), this);
    header->addWidget(m_title);
    header->addWidget(m_subtitle);
    column->addLayout(header);

    m_dial = new PomodoroDial(dialWidth, this);
    column->addWidget(m_dial, 0, Qt::AlignHCenter);

    // Full-width buttons sharing one row equally: "Pause" turning into "Resume" moves nothing.
    auto* buttonRow = new QWidget(this);
    buttonRow->setObjectName(QStringLiteral("timerButtons"));
    buttonRow->setFixedWidth(kButtonRowWidth);
    auto* buttons = new QHBoxLayout(buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    m_primary = DesignKit::makePrimaryButton(QString(), true, buttonRow);
    m_primary->setObjectName(QStringLiteral("primaryButton"));
    m_skip = DesignKit::makeSecondaryButton(tr("Skip"), true, buttonRow);
    m_skip->setObjectName(QStringLiteral("skipButton"));
    m_reset = DesignKit::makeSecondaryButton(tr("Reset"), true, buttonRow);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_reset->setAccessibleDescription(tr("Ends the session. Completed focus intervals are kept."));
    for (QPushButton* b : {m_primary, m_skip, m_reset}) {
        // The Ignored horizontal policy lets the stretch factors alone set the widths: with all
        // three buttons shown, each gets (420 − 2 × 12) / 3 = 132 px whatever its text.
        b->setSizePolicy(QSizePolicy::Ignored, b->sizePolicy().verticalPolicy());
        buttons->addWidget(b, 1);
    }
    column->addWidget(buttonRow, 0, Qt::AlignHCenter);

    m_note = makeLabel(QStringLiteral("permissionNote"), DesignKit::AppFont::footnote(), this);
    m_note->setWordWrap(true);
    m_note->setText(tr("Notifications are off, so we can't tell you when an interval ends while you're in "
                       "another app. The timer still runs."));
    // Centred between stretches rather than by an alignment flag: the row measures the note's
    // height at the note's own width, so both of its lines get their room.
    m_note->setFixedWidth(400);
    auto* noteRow = new QHBoxLayout;
    noteRow->addStretch(1);
    noteRow->addWidget(m_note);
    noteRow->addStretch(1);
    column->addLayout(noteRow);
    column->addStretch(2);

    // One button, two roles: with no state it starts focus, otherwise it pauses or resumes.
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (m_state)
            togglePause();
        else
            startFocus();
    });
    // "Skip" and "Reset" appear where "Start focus" was, and the primary button changes its role
    // where it stands: the second click of a double-click acts on none of them.
    DesignKit::ignoreCarriedClick(m_skip);
    DesignKit::ignoreCarriedClick(m_reset);
    connect(m_skip, &QPushButton::clicked, this, &PomodoroTimerView::skip);
    connect(m_reset, &QPushButton::clicked, this, &PomodoroTimerView::reset);

    setMutedColor(m_subtitle);
    setMutedColor(m_note);
    render();
}

PomodoroTimerView::~PomodoroTimerView() = default;

void PomodoroTimerView::setUserIdSourceForTesting(UserIdSource source) {
    userIdSource() = std::move(source);
}

std::optional<QString> PomodoroTimerView::currentUserId() {
    // A user id is needed to start or end a study session; with none, the timer runs without one.
    if (userIdSource())
        return userIdSource()();
    if (auto* client = AuthKit::client(); client && client->user() && !client->user()->id.isEmpty())
        return client->user()->id;
    return std::nullopt;
}

// --- Derived values --------------------------------------------------------------------------------

double PomodoroTimerView::shownRemaining() const {
    if (m_state)
        return m_state->remaining(m_now);
    // Idle shows a full focus interval, e.g. 1500 s, read as "25:00".
    return double(Pomodoro::intervalLength(PomodoroPhase::work, m_config));
}

double PomodoroTimerView::progress() const {
    if (!m_state)
        return 0;
    const double length = double(Pomodoro::intervalLength(m_state->phase, m_config));
    // A clock set back (or a stored pause longer than the phase) must not run the arc backwards.
    return std::clamp(1.0 - shownRemaining() / length, 0.0, 1.0);
}

QColor PomodoroTimerView::phaseTint() const {
    // Idle and focus share the brand colour; both kinds of break use the success colour.
    if (!m_state || m_state->phase == PomodoroPhase::work)
        return DesignKit::Color::brandPrimary(this);
    return DesignKit::Color::success(this);
}

QString PomodoroTimerView::titleText() const {
    return m_state ? Pomodoro::label(m_state->phase) : Pomodoro::label(PomodoroPhase::work);
}

QString PomodoroTimerView::subtitleText() const {
    if (!m_state)
        return tr("%1 min focus · %2 min break").arg(m_config.workMinutes).arg(m_config.shortBreakMinutes);
    // The double modulo keeps the position in 0…m−1 even for a negative count: 5 completed with m
    // = 4 reads "1/4".
    const qint64 m = std::max(m_config.pomodorosPerLongBreak, 1);
    return tr("%1 completed today · %2/%3 to a long break")
        .arg(m_completedToday)
        .arg(((m_state->completedWorkIntervals % m) + m) % m)
        .arg(m);
}

qint64 PomodoroTimerView::activeSeconds(const PomodoroState& state, const QDateTime& now,
                                        const PomodoroConfig& config) {
    // Only focus time is reported; a break yields 0.
    if (state.phase != PomodoroPhase::work)
        return 0;
    const double spent = double(Pomodoro::intervalLength(PomodoroPhase::work, config)) - state.remaining(now);
    // Seconds spent, truncated and never negative: 1500 − 612.4 left = 887.6, reported as 887; a
    // paused state measures against its frozen remainder.
    return std::max<qint64>(qint64(std::trunc(spent)), 0);
}

// --- Operations ------------------------------------------------------------------------------------

void PomodoroTimerView::startFocus() {
    const QDateTime now = kv::Clock::now();
    PomodoroState state;
    state.phase = PomodoroPhase::work;
    // A fresh state with count 0 and no session; apply saves it before the session request starts,
    // so the id that arrives later finds a focus state without one.
    state.endsAt = now.addSecs(Pomodoro::intervalLength(PomodoroPhase::work, m_config));
    apply(state);
    if (const auto user = currentUserId())
        startStudySession(QPointer<PomodoroTimerView>(this), m_scope, m_defaults, *user);
}

void PomodoroTimerView::togglePause() {
    if (!m_state)
        return;
    const QDateTime now = kv::Clock::now();
    PomodoroState state = *m_state;
    if (state.pausedRemaining) {
        // Resume: the frozen seconds become an end time rounded to the millisecond, so 90 s paused
        // resumes as an end 90 000 ms after now.
        state.endsAt = now.addMSecs(qint64(std::llround(std::max(*state.pausedRemaining, 0.0) * 1000.0)));
        state.pausedRemaining.reset();
    } else {
        // Pause: the seconds left are frozen, never negative, and endsAt is dropped, so isRunning
        // turns false and rescheduleAlert schedules nothing.
        state.pausedRemaining =
            state.endsAt ? std::max(double(now.msecsTo(*state.endsAt)) / 1000.0, 0.0) : 0.0;
        state.endsAt.reset();
    }
    apply(state);
}

void PomodoroTimerView::skip() {
    if (!m_state)
        return;
    const QDateTime now = kv::Clock::now();
    // The session is closed with the focus time actually spent, before the state holding its id is
    // replaced.
    endSessionOf(*m_state, activeSeconds(*m_state, now, m_config));
    PomodoroState state;
    // The next phase is chosen as if this focus had completed, but the count carries over
    // unchanged: with 3 completed and 4 per long break, skipping focus leads to a long break and
    // the count stays 3. Skipping a break leads to focus.
    state.phase =
        nextPhase(m_state->phase, m_state->completedWorkIntervals + 1, m_config.pomodorosPerLongBreak);
    state.endsAt = now.addSecs(Pomodoro::intervalLength(state.phase, m_config));
    state.completedWorkIntervals = m_state->completedWorkIntervals;
    apply(state);
}

void PomodoroTimerView::reset() {
    if (m_state)
        endSessionOf(*m_state, activeSeconds(*m_state, kv::Clock::now(), m_config));
    // Reset bypasses apply: nothing is saved, only the store's state key is removed so the day's
    // count stays, and alerts are cancelled without waiting.
    m_state.reset();
    m_store.clear();
    render();
    cancelAlerts();
}

void PomodoroTimerView::handleTick(const QDateTime& t) {
    // Idle and paused states ignore ticks, leaving m_now where it was.
    if (!m_state || m_state->isPaused())
        return;
    m_now = t;
    // A running state without endsAt counts as finished.
    if (!m_state->endsAt || t.msecsTo(*m_state->endsAt) <= 0)
        completeInterval(t);
    else
        render();
}

void PomodoroTimerView::completeInterval(const QDateTime& t) {
    if (!m_state)
        return;
    const bool wasFocus = m_state->phase == PomodoroPhase::work;
    // The count includes the focus interval that just ended; a break adds nothing.
    const qint64 count = m_state->completedWorkIntervals + (wasFocus ? 1 : 0);
    PomodoroState state;
    state.phase = nextPhase(m_state->phase, count, m_config.pomodorosPerLongBreak);
    // The next interval runs from the tick's time t, not from the old endsAt.
    state.endsAt = t.addSecs(Pomodoro::intervalLength(state.phase, m_config));
    state.completedWorkIntervals = count;
    if (wasFocus) {
        // The day is rolled over before incrementing, so a focus ending just after midnight counts
        // for the new day; the session is closed with the full focus length.
        rollCountOver(t);
        ++m_completedToday;
        endSessionOf(*m_state, Pomodoro::intervalLength(PomodoroPhase::work, m_config));
    }
    apply(state);
}

void PomodoroTimerView::reconcile() {
    m_now = kv::Clock::now();
    const QDateTime now = m_now;
    // Nothing to settle when idle, paused, or when the end still lies ahead.
    if (!m_state || m_state->isPaused() || (m_state->endsAt && now.msecsTo(*m_state->endsAt) > 0)) {
        render();
        return;
    }
    const bool wasFocus = m_state->phase == PomodoroPhase::work;
    const qint64 count = m_state->completedWorkIntervals + (wasFocus ? 1 : 0);
    PomodoroState state;
    state.phase = nextPhase(m_state->phase, count, m_config.pomodorosPerLongBreak);
    // An interval that ended unseen advances the timer by one step only, and the next phase waits
    // paused at its full length instead of running out unwatched.
    state.pausedRemaining = double(Pomodoro::intervalLength(state.phase, m_config));
    state.completedWorkIntervals = count;
    if (wasFocus) {
        rollCountOver(now);
        ++m_completedToday;
        endSessionOf(*m_state, Pomodoro::intervalLength(PomodoroPhase::work, m_config));
    }
    apply(state);
}

void PomodoroTimerView::load() {
    const QDateTime now = kv::Clock::now();
    const auto loaded = m_store.load(now);
    m_completedToday = loaded.completedToday;
    // The stored count is already 0 unless it belongs to today, so stamping m_countDay with today
    // keeps the two consistent.
    m_countDay = PomodoroStore::dayStamp(now);
    m_state = loaded.state;
    m_now = kv::Clock::now();
    // A loaded state may have ended while the screen was closed; reconcile settles it if so.
    if (m_state)
        reconcile();
    else
        render();
}

void PomodoroTimerView::apply(const PomodoroState& state) {
    const QDateTime now = kv::Clock::now();
    // m_state and m_now are set before render reads them.
    m_state = state;
    m_now = now;
    // Saving files the count under today's stamp, so it has to be today's count.
    rollCountOver(now);
    m_store.save(state, m_completedToday);
    render();
    // Not awaited: the coroutine cancels earlier alerts before scheduling one for the new end.
    rescheduleAlert(QPointer<PomodoroTimerView>(this), state);
}

void PomodoroTimerView::rollCountOver(const QDateTime& at) {
    const QString day = PomodoroStore::dayStamp(at);
    // Stamps are local calendar days, so the count restarts at local midnight.
    if (day != m_countDay) {
        m_countDay = day;
        m_completedToday = 0;
    }
}

void PomodoroTimerView::endSessionOf(const PomodoroState& state, qint64 seconds) {
    // Without a session id or a known user, no backend call is made; the call itself runs without
    // being awaited.
    if (!state.studySessionId)
        return;
    if (const auto user = currentUserId())
        endStudySession(m_scope, *user, *state.studySessionId, seconds);
}

void PomodoroTimerView::setPermissionDenied(bool denied) {
    // Renders only on a change, since every alert reschedule reports the flag.
    if (m_permissionDenied == denied)
        return;
    m_permissionDenied = denied;
    render();
}

void PomodoroTimerView::attachSession(const QString& sessionId) {
    // Only the focus interval that asked for it, while it has none: an id that arrives after a
    // Skip, Reset or completion is dropped.
    if (!m_state || m_state->phase != PomodoroPhase::work || m_state->studySessionId)
        return;
    m_state->studySessionId = sessionId;
    rollCountOver(kv::Clock::now());
    // Saved directly rather than through apply: only the id changed, so the screen and the alert
    // stay as they are.
    m_store.save(*m_state, m_completedToday);
}

// --- Side tasks (they outlive the screen) ----------------------------------------------------------

QCoro::Task<> PomodoroTimerView::rescheduleAlert(QPointer<PomodoroTimerView> self, PomodoroState state) {
    auto& notifications = PushKit::NotificationManager::shared();
    // Earlier alerts are cancelled first, so a pause, which schedules nothing, leaves no stale
    // alert.
    co_await notifications.cancelPomodoroAlerts();
    if (!state.endsAt || state.isPaused())
        co_return;
    const bool focus = state.phase == PomodoroPhase::work;
    const QString title = focus ? tr("Focus interval done") : tr("Break's over");
    const QString body = focus ? tr("Time for a break.") : tr("Ready for another focus interval?");
    bool scheduled = false;
    try {
        co_await notifications.schedulePomodoroEnd(*state.endsAt, title, body);
        scheduled = true;
    } catch (...) {
        // Refused (notifications off): the note says so; the timer runs on.
    }
    // The permission flag is set only if the screen still exists; the QPointer is null once it has
    // been deleted.
    if (self)
        self->setPermissionDenied(!scheduled);
}

QCoro::Task<> PomodoroTimerView::startStudySession(QPointer<PomodoroTimerView> self,
                                                   std::shared_ptr<SessionScope> scope,
                                                   QPointer<QSettings> defaults, QString userId) {
    QString sessionId;
    try {
        const NetworkKit::StudySessionAPI api(scope->makeClient());
        auto request = api.start(userId);
        sessionId = (co_await std::move(request)).sessionId;
    } catch (...) {
        co_return; // no session for this interval; nothing to tell the student
    }
    // A response without an id is treated as no session.
    if (sessionId.isEmpty())
        co_return;
    if (self) {
        // attachSession itself drops the id if the focus interval is already gone.
        self->attachSession(sessionId);
        co_return;
    }
    // The screen closed meanwhile: the store holds what it left, and nobody else writes it.
    PomodoroStore store(defaults, userId);
    const QDateTime now = kv::Clock::now();
    // Uses the same user and settings as the closed screen; the id is attached only to a stored
    // focus state that has none, and the loaded count is written back unchanged.
    auto loaded = store.load(now);
    if (!loaded.state || loaded.state->phase != PomodoroPhase::work || loaded.state->studySessionId)
        co_return;
    loaded.state->studySessionId = sessionId;
    store.save(*loaded.state, loaded.completedToday);
}

QCoro::Task<> PomodoroTimerView::endStudySession(std::shared_ptr<SessionScope> scope, QString userId,
                                                 QString sessionId, qint64 activeSeconds) {
    try {
        const NetworkKit::StudySessionAPI api(scope->makeClient());
        auto request = api.end(userId, sessionId, activeSeconds);
        co_await std::move(request);
    } catch (...) {
        // Ignored: the state has already let go of the session.
    }
}

// --- Showing -----------------------------------------------------------------------------------------

void PomodoroTimerView::render() {
    const QString title = titleText();
    // The heading is re-marked only when the title changes, not on every one-second render.
    if (m_title->text() != title) {
        m_title->setText(title);
        DesignKit::Accessibility::markHeading(m_title, title);
    }
    m_subtitle->setText(subtitleText());
    // Progress is measured at m_now, the time of the last tick, apply or reconcile.
    m_dial->setValues(progress(), clockText(), phaseTint());
    if (!m_state) {
        DesignKit::setRoleText(m_primary, tr("Start focus"));
        m_primary->setAccessibleDescription(
            tr("Starts a %1 minute focus interval.").arg(m_config.workMinutes));
    } else {
        DesignKit::setRoleText(m_primary, m_state->isPaused() ? tr("Resume") : tr("Pause"));
        m_primary->setAccessibleDescription(QString());
    }
    if (!m_state) {
        // Skip and Reset go with the interval: the focus either had (Reset's own click, say) goes to
        // their neighbour that stays, so that the next key acts on "Start focus".
        if (QWidget* focus = window()->focusWidget(); focus == m_skip || focus == m_reset)
            m_primary->setFocus(Qt::OtherFocusReason);
    }
    // Hidden only after focus has moved off them.
    m_skip->setVisible(m_state.has_value());
    m_reset->setVisible(m_state.has_value());
    m_note->setVisible(m_permissionDenied);
    // Emitted after every render, each tick included.
    Q_EMIT rendered();
}

void PomodoroTimerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each showing re-reads the store, so a session id saved after the screen closed, or an
    // interval that ended meanwhile, is picked up.
    load();
    m_tick->start();
}

void PomodoroTimerView::hideEvent(QHideEvent* event) {
    // No ticks while hidden; an end that passes meanwhile is settled by load on the next show.
    m_tick->stop();
    QWidget::hideEvent(event);
}

void PomodoroTimerView::changeEvent(QEvent* event) {
    // The muted colours and the dial's tint are set as explicit colours, so a palette change has
    // to set them again.
    if (event->type() == QEvent::PaletteChange) {
        setMutedColor(m_subtitle);
        setMutedColor(m_note);
        m_dial->setValues(progress(), clockText(), phaseTint());
    }
    QWidget::changeEvent(event);
}

void PomodoroTimerView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Fills the whole widget with the grouped background colour.
    p.fillRect(rect(), DesignKit::Color::groupedBackground(this));
}
