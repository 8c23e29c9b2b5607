/*
 * Shows a one-button card for the focus timer. The card paints its own icon, title, caption,
 * countdown and chevron, and sizeHint uses the same padding and spacing constants as the painting.
 * Each show reloads the timer state from the PomodoroStore and takes a fresh time. A one-second
 * precise QTimer then moves m_now forward, but only while an interval runs and the card is
 * visible. refresh() is the single path that updates the accessible name, the button text, the
 * ticking and the repaint. A click pushes a new PomodoroTimerView onto the enclosing
 * NavigationStack and emits timerOpened.
 */
#include "App/Planning/FocusTimerCard.h"

#include "App/Planning/PomodoroTimerView.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/DesktopWords.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"
#include "Platform/Clock.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
// These pixel constants are shared by sizeHint and paintEvent, so changing one in only one place
// makes the hint disagree with what is drawn.
constexpr int kPadding = 12;
constexpr int kSpacing = 12;
constexpr int kIconSize = 26;
constexpr int kChevronSize = 12;

QFont monospacedDigits(QFont font) {
    // Tabular figures keep the countdown from jiggling.
    font.setStyleHint(QFont::Monospace, QFont::PreferMatch);
    return font;
}
} // namespace

// The state stays empty until the first show calls reload(), so the refresh() here makes the card
// read as the idle "Focus timer".
FocusTimerCard::FocusTimerCard(std::shared_ptr<SessionScope> scope, QWidget* parent, QSettings* defaults)
    : QAbstractButton(parent), m_scope(std::move(scope)), m_store(defaults), m_defaults(defaults),
      m_now(kv::Clock::now()) {
    setObjectName(QStringLiteral("focusTimerCard"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleDescription(tr("Opens the focus timer."));
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    m_tick->setTimerType(Qt::PreciseTimer);
    // The tick passes the clock's current time to handleTick, and the countdown is computed from
    // that moment.
    connect(m_tick, &QTimer::timeout, this, [this] { handleTick(kv::Clock::now()); });
    connect(this, &QAbstractButton::clicked, this, &FocusTimerCard::open);
    refresh();
}

QString FocusTimerCard::iconName() const {
    return isRunning() ? QStringLiteral("timer.circle.fill") : QStringLiteral("timer");
}

QString FocusTimerCard::titleText() const {
    if (!m_state)
        return tr("Focus timer");
    const QString label = Pomodoro::label(m_state->phase);
    if (m_state->isPaused())
        return tr("%1 — paused").arg(label);
    return label;
}

// While idle, the caption shows the work and short-break minutes from m_config instead of a call
// to action.
QString FocusTimerCard::subtitleText() const {
    if (!m_state)
        return tr("%1 min focus · %2 min break").arg(m_config.workMinutes).arg(m_config.shortBreakMinutes);
    return DesignKit::desktopWords(tr("Tap to open"));
}

// The time left is the milliseconds from m_now to endsAt, in seconds, floored at 0. For example,
// 90 500 ms ahead gives 90.5, and an end already passed gives 0.
QString FocusTimerCard::clockText() const {
    if (!isRunning())
        return {};
    return PomodoroState::clockText(std::max(double(m_now.msecsTo(*m_state->endsAt)) / 1000.0, 0.0));
}

QString FocusTimerCard::accessibleLabel() const {
    if (!isRunning())
        return tr("Focus timer, not running");
    return tr("%1, %2 remaining").arg(Pomodoro::label(m_state->phase), clockText());
}

// There is no state or the phase is work uses the brand colour. Any other phase uses the success
// colour, and this colour drives both the icon and the countdown.
QColor FocusTimerCard::tint() const {
    if (!m_state || m_state->phase == PomodoroPhase::work)
        return DesignKit::Color::brandPrimary(this);
    return DesignKit::Color::success(this);
}

// updateGeometry is needed because the new state changes the title and caption, and with them the
// width in sizeHint.
void FocusTimerCard::reload() {
    m_state = m_store.load(kv::Clock::now()).state;
    m_now = kv::Clock::now();
    refresh();
    updateGeometry();
}

// Ticks are ignored while not running, so m_now keeps the time of the last reload or tick.
void FocusTimerCard::handleTick(const QDateTime& t) {
    if (!isRunning())
        return;
    m_now = t;
    refresh();
}

void FocusTimerCard::refresh() {
    const QString label = accessibleLabel();
    if (accessibleName() != label)
        setAccessibleName(label);
    setText(titleText());
    updateTicking();
    update();
}

// start() is called only when the timer is inactive, because restarting an active QTimer on every
// refresh would push its next timeout back each time.
void FocusTimerCard::updateTicking() {
    const bool tick = isRunning() && isVisible();
    if (tick && !m_tick->isActive())
        m_tick->start();
    else if (!tick)
        m_tick->stop();
}

// Without a navigation stack, the click does nothing. The view is created without a parent and is
// pushed before timerOpened is emitted.
void FocusTimerCard::open() {
    auto* stack = DesignKit::NavigationStack::of(this);
    if (!stack)
        return;
    auto* view = new PomodoroTimerView(m_scope, nullptr, m_defaults);
    view->setWindowTitle(tr("Focus"));
    stack->push(view);
    Q_EMIT timerOpened(view);
}

// The height is the two paddings plus the larger of the icon and the two text lines with a 4 px
// gap between them. For example, lines of 20 and 15 px give 39, so the height is 24 + 39 = 63. The
// width adds the padding, the icon, the wider text, the spacings, 60 and the chevron.
QSize FocusTimerCard::sizeHint() const {
    const QFontMetrics title(DesignKit::AppFont::headline());
    const QFontMetrics caption(DesignKit::AppFont::caption());
    const int textHeight = title.height() + 4 + caption.height();
    const int height = 2 * kPadding + std::max(kIconSize, textHeight);
    const int textWidth =
        std::max(title.horizontalAdvance(titleText()), caption.horizontalAdvance(subtitleText()));
    return {2 * kPadding + kIconSize + kSpacing + textWidth + kSpacing + 60 + kSpacing + kChevronSize,
            height};
}

// The width may shrink to 240, and paintEvent then elides the title and caption into whatever
// width is left.
QSize FocusTimerCard::minimumSizeHint() const {
    return {240, sizeHint().height()};
}

void FocusTimerCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset keeps the antialiased edge and the focus ring inside the widget.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    QColor fill = DesignKit::Color::surfaceSecondary(this);
    // Pressed darkens the fill. Hover lightens it in dark mode and darkens it slightly in light
    // mode.
    if (isDown())
        fill = fill.darker(108);
    else if (underMouse())
        fill = DesignKit::isDark(this) ? fill.lighter(115) : fill.darker(103);
    p.fillPath(shape, fill);
    if (DesignKit::hasKeyboardFocus(this))
        DesignKit::paintFocusRing(&p, palette(), box, 12, fill); // the kit's one focus look

    const QColor tint = this->tint();
    const QColor muted = DesignKit::Color::textMuted(this);
    const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // The icon takes the left edge. The chevron is placed first from the right, then the clock,
    // and the text gets what remains between x and right.
    int x = inner.left();
    DesignKit::Symbols::paint(
        p, iconName(), QRectF(x, inner.center().y() - kIconSize / 2.0 + 1, kIconSize, kIconSize), tint);
    x += kIconSize + kSpacing;

    int right = inner.right();
    DesignKit::Symbols::paint(p, QStringLiteral("chevron.right"),
                              QRectF(right - kChevronSize + 1, inner.center().y() - kChevronSize / 2.0 + 1,
                                     kChevronSize, kChevronSize),
                              muted);
    right -= kChevronSize + kSpacing;

    // The clock takes space only while it is running. While idle, its width goes to the title and
    // caption.
    const QString clock = clockText();
    if (!clock.isEmpty()) {
        const QFont font = monospacedDigits(DesignKit::AppFont::headline());
        const int w = QFontMetrics(font).horizontalAdvance(clock);
        p.setFont(font);
        p.setPen(tint);
        p.drawText(QRect(right - w + 1, inner.top(), w, inner.height()), Qt::AlignVCenter | Qt::AlignRight,
                   clock);
        right -= w + kSpacing;
    }

    const QFont titleFont = DesignKit::AppFont::headline();
    const QFont captionFont = DesignKit::AppFont::caption();
    const QFontMetrics tm(titleFont);
    const QFontMetrics cm(captionFont);
    const int textHeight = tm.height() + 4 + cm.height();
    // The two text lines are centred as a block, with the same +1 offset the icon and chevron use.
    const int top = inner.center().y() - textHeight / 2 + 1;
    // The width is clamped at 0 so a very narrow card never builds a negative text rect.
    const int width = std::max(right - x + 1, 0);
    p.setFont(titleFont);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(x, top, width, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(titleText(), Qt::ElideRight, width));
    p.setFont(captionFont);
    p.setPen(muted);
    p.drawText(QRect(x, top + tm.height() + 4, width, cm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               cm.elidedText(subtitleText(), Qt::ElideRight, width));
}

// Every show reloads, so coming back from the timer screen shows what that screen stored. The
// reload also restarts ticking, since the card is now visible.
void FocusTimerCard::showEvent(QShowEvent* event) {
    QAbstractButton::showEvent(event);
    reload();
}

void FocusTimerCard::hideEvent(QHideEvent* event) {
    m_tick->stop();
    QAbstractButton::hideEvent(event);
}

// Colours are read from the palette during painting, so a palette change only needs a repaint.
void FocusTimerCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}
