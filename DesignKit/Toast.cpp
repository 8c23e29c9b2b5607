/*
 * Shows one transient message chip per host widget, centred near the host's bottom edge; it fades
 * in, dismisses itself when its timer fires, and fades out before deleting itself. showMessage
 * retires any current toast at once, builds the new one and starts its timer. The m_ending flag
 * marks a toast as leaving, which hides it from current() and turns dismiss into a no-op. Through
 * an event filter on its host, the toast stays centred when the host resizes and stays above
 * widgets added later.
 */
#include "DesignKit/Toast.h"

#include "DesignKit/AccessibilityAnnouncement.h"
#include "DesignKit/Color.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

namespace DesignKit {

namespace {
constexpr int kSymbol = 18;
constexpr int kPadX = 16;
constexpr int kPadY = 10;
constexpr int kGap = 8;
constexpr int kBottom = 24;
constexpr int kMaxWidth = 420;
} // namespace

Toast* Toast::showMessage(QWidget* host, const QString& text, const QString& symbol,
                          std::chrono::milliseconds duration) {
    if (!host)
        return nullptr;
    if (Toast* old = current(host)) {
        // The newer message replaces the one showing, without a fade.
        old->m_ending = true;
        // Setting m_ending first stops a later timeout from dismissing this toast again, and makes
        // current() skip it while deleteLater is pending.
        old->QWidget::hide();
        Q_EMIT old->finished();
        old->deleteLater();
    }
    auto* toast = new Toast(host, text, symbol);
    toast->m_timer->start(duration);
    announceForAccessibility(text);
    return toast;
}

Toast* Toast::current(const QWidget* host) {
    if (!host)
        return nullptr;
    // Only direct children that are not ending count, so a toast that is fading out or awaiting
    // deletion is never returned.
    for (Toast* t : host->findChildren<Toast*>(Qt::FindDirectChildrenOnly))
        if (!t->m_ending)
            return t;
    return nullptr;
}

Toast::Toast(QWidget* host, const QString& text, const QString& symbol)
    : QWidget(host), m_host(host), m_text(text), m_symbol(symbol) {
    setObjectName(QStringLiteral("toast"));
    setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through to the host's widgets, and showing the toast takes neither focus
    // nor activation.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAccessibleName(text);
    setFont(AppFont::textStyle(TextStyle::subheadline, QFont::Medium));
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &Toast::dismiss);
    host->installEventFilter(this);
    place();
    QWidget::show();
    raise();
    // Starts fully transparent and then fades to opaque; place() has already sized it against the
    // host.
    m_opacity = 0;
    fade(1);
}

void Toast::dismiss() {
    if (m_ending)
        return;
    m_ending = true;
    m_timer->stop();
    // self guards the callback in case the toast is gone by the time it runs.
    QPointer<Toast> self = this;
    fade(0, [self] {
        if (!self)
            return;
        self->QWidget::hide();
        Q_EMIT self->finished();
        self->deleteLater();
    });
}

void Toast::fade(double to, std::function<void()> then) {
    // Stopping the running fade keeps two animations from writing m_opacity at once; because it
    // runs with DeleteWhenStopped, stopping also deletes it.
    if (m_fade)
        m_fade->stop();
    const int duration = Motion::quick().durationMs();
    // When there is no motion duration or the toast is hidden, the opacity jumps straight to the
    // target and then runs synchronously.
    if (duration <= 0 || !isVisible()) {
        m_opacity = to;
        update();
        if (then)
            then();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(m_opacity);
    animation->setEndValue(to);
    Motion::apply(animation, Motion::quick());
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
    if (then)
        connect(animation, &QVariantAnimation::finished, this, std::move(then));
    m_fade = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QSize Toast::contentSize() const {
    const QFontMetrics fm(font());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : kSymbol + kGap;
    const int hostWidth = m_host ? m_host->width() : kMaxWidth;
    // For a 400 px host with a symbol, the text gets min(420, 352) - 32 - 26 = 294 px, never less
    // than 80. A null host counts as 420 wide.
    const int maxText = std::max(80, std::min(kMaxWidth, hostWidth - 48) - 2 * kPadX - symbolWidth);
    const QRect textRect = fm.boundingRect(QRect(0, 0, maxText, 1000), Qt::TextWordWrap, m_text);
    return {textRect.width() + symbolWidth + 2 * kPadX, std::max(textRect.height(), kSymbol) + 2 * kPadY};
}

void Toast::place() {
    if (!m_host)
        return;
    const QSize size = contentSize();
    // Centred horizontally, with its bottom edge kBottom px above the host's bottom edge; integer
    // division rounds odd margins down.
    setGeometry((m_host->width() - size.width()) / 2, m_host->height() - kBottom - size.height(),
                size.width(), size.height());
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == m_host)
        place();
    if (event->type() == QEvent::ChildAdded && watched == m_host && !m_ending)
        raise(); // stay above widgets the host adds later
    // Events still reach the host; the filter only observes them.
    return QWidget::eventFilter(watched, event);
}

void Toast::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    // An inverted chip: dark in the light appearance, light in the dark one.
    const bool dark = isDark(palette());
    const QColor fill = dark ? QColor(235, 235, 240, 245) : QColor(28, 28, 30, 235);
    const QColor ink = dark ? QColor(28, 28, 30) : QColor(Qt::white);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Radius::md, Radius::md);
    p.fillPath(shape, fill);
    int x = kPadX;
    if (!m_symbol.isEmpty()) {
        // The symbol is vertically centred in the chip, and the text starts after it and wraps
        // within the remaining width.
        Symbols::paint(p, m_symbol, QRectF(x, (height() - kSymbol) / 2.0, kSymbol, kSymbol), ink);
        x += kSymbol + kGap;
    }
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRect(x, kPadY, width() - x - kPadX, height() - 2 * kPadY),
               Qt::AlignVCenter | Qt::TextWordWrap, m_text);
}

} // namespace DesignKit
