/*
 * Runs a page's refresh action as a coroutine, one at a time. The running state shows in a busy
 * line across the page's top, in the enabled state of a lazily made toolbar button and in
 * refreshingChanged. trigger, from the button, F5 or a caller, sets the state and starts run,
 * which clears it when the action finishes or throws, unless the control is gone. An event filter
 * keeps the line as wide as the page and the button's icon in the brand colour.
 */
#include "DesignKit/RefreshControl.h"

#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/ReducedMotion.h"
#include "DesignKit/Symbols.h"

#include <QEvent>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWidget>

namespace DesignKit {

// An indeterminate progress line: a brand-coloured segment sweeping across a faint track; with
// reduced motion a still, full line.
class BusyLine : public QWidget {
public:
    explicit BusyLine(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("refreshBusyLine"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(tr("Refreshing"));
        m_sweep = new QVariantAnimation(this);
        m_sweep->setStartValue(0.0);
        m_sweep->setEndValue(1.0);
        m_sweep->setDuration(1100);
        // -1 loops for as long as it runs; each new value repaints.
        m_sweep->setLoopCount(-1);
        connect(m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
        hide();
    }
    void run(bool on) {
        setVisible(on);
        // With reduced motion the line is shown but the animation stops, which paintEvent draws as
        // a full still bar.
        if (on && !ReducedMotion::isOn())
            m_sweep->start();
        else
            m_sweep->stop();
        if (on)
            raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor track = Color::brandPrimary(this);
        track.setAlphaF(0.18);
        p.fillRect(rect(), track);
        const QColor bar = Color::brandPrimary(this);
        if (m_sweep->state() != QAbstractAnimation::Running) {
            p.fillRect(rect(), bar);
            return;
        }
        const double t = m_sweep->currentValue().toDouble();
        const double w = width() * 0.35;
        // The segment starts fully left of the line and ends fully right: 200 px wide gives w =
        // 70, and x runs from -70 at t = 0 to 200 at t = 1.
        const double x = -w + (width() + w) * t;
        p.fillRect(QRectF(x, 0, w, height()), bar);
    }

private:
    QVariantAnimation* m_sweep = nullptr;
};

RefreshControl::RefreshControl(QWidget* page, Action action)
    : QObject(page), m_page(page), m_action(std::move(action)) {
    m_line = new BusyLine(page);
    placeLine();
    page->installEventFilter(this);
    // Window-wide, but only while the page is visible (a covered page's F5 stays quiet).
    m_shortcut = new QShortcut(QKeySequence(Qt::Key_F5), page);
    m_shortcut->setContext(Qt::WindowShortcut);
    m_shortcut->setAutoRepeat(false); // a held key refreshes once
    connect(m_shortcut, &QShortcut::activated, this, [this] { trigger(); });
}

RefreshControl::~RefreshControl() = default;

bool RefreshControl::trigger() {
    if (m_refreshing || !m_action)
        return false;
    setRefreshing(true);
    // The task is kept in the control; a new refresh can start only after setRefreshing(false),
    // and its task then replaces the finished one.
    m_task.emplace(run(m_action));
    return true;
}

QCoro::Task<> RefreshControl::run(Action action) {
    // `action` is this frame's own copy: the control may go while the refresh runs.
    QPointer<RefreshControl> self = this;
    try {
        co_await action();
    } catch (...) {
        // The screen reports its own failures; the refresh just ends.
    }
    if (self)
        self->setRefreshing(false);
}

void RefreshControl::setRefreshing(bool refreshing) {
    // A repeated value is ignored, so the line, button and signal only react to real changes.
    if (m_refreshing == refreshing)
        return;
    m_refreshing = refreshing;
    if (m_line) {
        placeLine();
        m_line->run(refreshing);
    }
    // The clicked button keeps the focus while the refresh runs.
    if (m_button)
        setEnabledKeepingFocus(m_button, !refreshing);
    Q_EMIT refreshingChanged(refreshing);
}

QToolButton* RefreshControl::button() {
    if (!m_button) {
        m_button = new QToolButton(m_page);
        m_button->setObjectName(QStringLiteral("refreshButton"));
        m_button->setAutoRaise(true);
        m_button->setToolTip(tr("Refresh"));
        m_button->setAccessibleName(tr("Refresh"));
        m_button->setIcon(
            Symbols::icon(QStringLiteral("arrow.clockwise"), Color::brandPrimary(m_button.data())));
        m_button->setIconSize(QSize(18, 18));
        m_button->setCursor(Qt::PointingHandCursor);
        m_button->setFocusPolicy(Qt::StrongFocus);
        // A button made mid-refresh starts disabled to match the running state.
        m_button->setEnabled(!m_refreshing);
        m_button->installEventFilter(this);
        connect(m_button, &QToolButton::clicked, this, [this] { trigger(); });
    }
    return m_button;
}

QWidget* RefreshControl::busyLine() const {
    return m_line.data();
}

void RefreshControl::placeLine() {
    if (m_line && m_page)
        m_line->setGeometry(0, 0, m_page->width(), 3);
}

bool RefreshControl::eventFilter(QObject* watched, QEvent* event) {
    // The event type first: a watched object may be half destroyed.
    if (event->type() == QEvent::Resize && watched == m_page)
        placeLine();
    if (event->type() == QEvent::PaletteChange && watched == m_button)
        m_button->setIcon(
            Symbols::icon(QStringLiteral("arrow.clockwise"), Color::brandPrimary(m_button.data())));
    return QObject::eventFilter(watched, event);
}

} // namespace DesignKit
