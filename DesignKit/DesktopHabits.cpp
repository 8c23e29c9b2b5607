#include "DesignKit/DesktopHabits.h"

#include "DesignKit/Color.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/CopiedText.h"
#include "DesignKit/HeldKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyleOption>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace DesignKit {

namespace {

bool isReturn(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The focused button Return presses, or null.
QAbstractButton* pushButtonFor(QObject* receiver) {
    auto* button = qobject_cast<QAbstractButton*>(receiver);
    if (!button || !button->hasFocus() || !button->isEnabled() || !button->isVisible())
        return nullptr;
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        return nullptr;
    if (qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button) || !button->isCheckable())
        return button;
    return nullptr;
}

// A widget inside the open popup (a combo box's list, a menu).
bool insideOpenPopup(QObject* receiver) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    QWidget* popup = QApplication::activePopupWidget();
    return widget && popup && (widget == popup || popup->isAncestorOf(widget));
}

class ReturnRule : public QObject {
public:
    explicit ReturnRule(QObject* parent) : QObject(parent) {
        m_releaseTimer.setSingleShot(true);
        m_releaseTimer.setInterval(kHeldReleaseMs);
        connect(&m_releaseTimer, &QTimer::timeout, this, [this] { deliverHeldRelease(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_held.button && endsTheWait(watched, event))
            deliverHeldRelease();
        switch (event->type()) {
        case QEvent::ShortcutOverride: {
            auto* key = static_cast<QKeyEvent*>(event);
            // Claimed for the button or the list, so that no Return shortcut of the screen fires.
            if (isReturn(key) && (pushButtonFor(watched) || insideOpenPopup(watched)))
                key->accept();
            return false;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (isSpace(key) && watched->isWidgetType())
                return spacePressed(qobject_cast<QAbstractButton*>(watched), key);
            QAbstractButton* button = isReturn(key) ? pushButtonFor(watched) : nullptr;
            if (!button)
                return false;
            key->accept();
            // A held key presses once, whether or not the window system flags its repeats.
            if (!isHeldKeyRepeat(key))
                button->click();
            return true;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            auto* button = qobject_cast<QAbstractButton*>(watched);
            // A button clicks as Space comes up; an unflagged release from an X server may be the
            // first half of a repeat of the held key, so it waits to see whether its press follows.
            // (Other window systems send no release while a key is held.)
            if (m_delivering || !isSpace(key) || !button || !button->isDown() || key->isAutoRepeat() ||
                !physicalKeyCode(key))
                return false;
            deliverHeldRelease();
            m_held = {button, key->nativeScanCode(), physicalKeyCode(key), key->timestamp(), key->modifiers()};
            m_releaseTimer.start();
            return true;
        }
        default:
            return false;
        }
    }

private:
    // How long a release of Space on a button waits for the press that would make it a repeat. The
    // pair comes from the window system at once; this only has to outlast a busy event loop.
    static constexpr int kHeldReleaseMs = 50;

    static bool isSpace(const QKeyEvent* key) {
        return key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier;
    }

    // Whether `event` is other input than the repeat the held release waits for: the release then
    // goes to its button at once, before the event, as it would without the wait. Any other key
    // (Tab moving the focus on), a later press of Space, any mouse press, the focus leaving the
    // button. A press of Space that may be the repeat is judged as it reaches the button
    // (spacePressed).
    bool endsTheWait(const QObject* watched, const QEvent* event) const {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            if (!isSpace(key) || key->isAutoRepeat())
                return !isSpace(key);
            // The repeat's press comes with the release's time, from the same key (Qt asks the
            // shortcuts about it once more without the key code).
            const quint64 at = key->timestamp();
            const quint64 apart = at >= m_held.timestamp ? at - m_held.timestamp : m_held.timestamp - at;
            const std::optional<quint32> code = physicalKeyCode(key);
            const bool sameKey = !code || code == m_held.code;
            return !sameKey || apart > HeldKeys::kPairMs;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::FocusAboutToChange: // sent before the focus leaves; FocusOut as it goes
        case QEvent::FocusOut:
            return watched == m_held.button;
        default:
            return false;
        }
    }

    bool spacePressed(QAbstractButton* button, QKeyEvent* key) {
        if (m_held.button && button == m_held.button && isHeldKeyRepeat(key)) {
            // The held release and this press are the window system's repeat: the button stays
            // down and clicks once, when the key really comes up.
            m_releaseTimer.stop();
            m_held = {};
            key->accept();
            return true;
        }
        deliverHeldRelease();
        if (button && button->isDown() && isHeldKeyRepeat(key)) {
            key->accept(); // still held: the button is down already
            return true;
        }
        return false;
    }

    void deliverHeldRelease() {
        m_releaseTimer.stop();
        const HeldRelease held = std::exchange(m_held, {});
        if (!held.button)
            return;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, held.modifiers, held.nativeScanCode, 0, 0,
                          QStringLiteral(" "));
        release.setTimestamp(held.timestamp);
        m_delivering = true;
        QCoreApplication::sendEvent(held.button, &release);
        m_delivering = false;
    }

    struct HeldRelease {
        QPointer<QAbstractButton> button;
        quint32 nativeScanCode = 0;
        std::optional<quint32> code; // its physical key
        quint64 timestamp = 0;
        Qt::KeyboardModifiers modifiers;
    };
    HeldRelease m_held;
    QTimer m_releaseTimer;
    bool m_delivering = false;
};

bool keyboardFocus(const QStyleOption* option, const QWidget* widget) {
    return (option->state & QStyle::State_KeyboardFocusChange) ||
           (widget && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange));
}

// A button's ring: round the whole button (a circle round a square one), whatever rectangle a
// style would frame.
void paintButtonRing(QPainter* painter, const QPalette& palette, const QRect& bounds) {
    const double inset = bounds.height() < 20 ? 1 : 2;
    const QRectF r = QRectF(bounds).adjusted(inset, inset, -inset, -inset);
    const double side = std::min(r.width(), r.height());
    if (std::abs(r.width() - r.height()) < 6)
        paintFocusRing(painter, palette,
                       QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), side / 2);
    else
        paintFocusRing(painter, palette, r, std::min(12.0, side / 2));
}

bool paintsItsOwnRing(const QWidget* widget) {
    return widget && widget->property(kOwnFocusRingProperty).toBool();
}

bool pointerOn(const QWidget* widget) {
    return !widget || widget->rect().contains(widget->mapFromGlobal(QCursor::pos(widget->screen())));
}

class KitApplicationStyle : public QProxyStyle {
public:
    explicit KitApplicationStyle(QStyle* base) : QProxyStyle(base) {}

    // Push and tool buttons: the platform style's own focus look (an outline, a frame inside) gives
    // way to the kit's ring.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButton || !button || !(option->state & State_HasFocus)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionButton plain = *button;
        plain.state &= ~State_HasFocus;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        if (keyboardFocus(option, widget) && !paintsItsOwnRing(widget))
            paintButtonRing(painter, option->palette, widget ? widget->rect() : option->rect);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (control != CC_ToolButton || !tool) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionToolButton plain = *tool;
        plain.state &= ~State_HasFocus;
        const bool ring =
            (option->state & State_HasFocus) && keyboardFocus(option, widget) && !paintsItsOwnRing(widget);
        // A flat (auto-raise) button draws its hover box only while the pointer is on it (a menu or
        // a sheet that took the pointer away can leave the hover state behind), and none under the
        // ring: one frame.
        if ((plain.state & State_AutoRaise) && (plain.state & State_MouseOver) &&
            (ring || !pointerOn(widget)))
            plain.state &= ~State_MouseOver;
        QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        if (ring)
            paintButtonRing(painter, option->palette, widget ? widget->rect() : option->rect);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // A button's panel shows no focus of its own (the platform style outlines a hovered or
        // pressed one in a box): the ring is the one focus look. Style sheets draw panels through
        // here without the button's own drawing above.
        if (drawButtonPanelWithoutFocus(this, element, option, painter, widget))
            return;
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        if (!keyboardFocus(option, widget) || paintsItsOwnRing(widget))
            return;
        auto* button = qobject_cast<const QAbstractButton*>(widget);
        if (button && !qobject_cast<const QCheckBox*>(button) && !qobject_cast<const QRadioButton*>(button)) {
            paintButtonRing(painter, option->palette, widget->rect());
            return;
        }
        const QRectF r = QRectF(option->rect).adjusted(1, 1, -1, -1);
        paintFocusRing(painter, option->palette, r, std::min(6.0, std::min(r.width(), r.height()) / 2));
    }
};

} // namespace

bool hasKeyboardFocus(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusRing(QPainter* painter, const QPalette& palette, const QRectF& shape, double radius,
                    const QColor& fill) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor ring = Color::brandPrimary(palette);
    ring.setAlphaF(0.6f);
    painter->setBrush(Qt::NoBrush);
    if (fill.isValid()) {
        // The ring as it shows over the fill: where the two are close (a primary button is filled
        // with the brand colour), a line of the window's colour inside the ring sets it apart.
        const double a = ring.alphaF();
        const auto channel = [a](int r, int f) {
            return std::abs(int(std::lround(r * a + f * (1 - a))) - f);
        };
        const int contrast = std::max({channel(ring.red(), fill.red()), channel(ring.green(), fill.green()),
                                       channel(ring.blue(), fill.blue())});
        if (contrast < 64 && shape.width() > 8 && shape.height() > 8) {
            painter->setPen(QPen(palette.color(QPalette::Window), 2));
            const double in = 2;
            painter->drawRoundedRect(shape.adjusted(in, in, -in, -in), std::max(radius - in, 0.0),
                                     std::max(radius - in, 0.0));
        }
    }
    painter->setPen(QPen(ring, 2));
    painter->drawRoundedRect(shape, radius, radius);
    painter->restore();
}

bool drawButtonPanelWithoutFocus(const QProxyStyle* style, QStyle::PrimitiveElement element,
                                 const QStyleOption* option, QPainter* painter, const QWidget* widget) {
    if (element != QStyle::PE_PanelButtonCommand && element != QStyle::PE_PanelButtonTool &&
        element != QStyle::PE_PanelButtonBevel)
        return false;
    // Copied as what it is: the base style reads the button's own fields (flat, default, …).
    const auto withoutFocus = [&](auto plain) {
        plain.state &= ~QStyle::State_HasFocus;
        style->QProxyStyle::drawPrimitive(element, &plain, painter, widget);
    };
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
        withoutFocus(*button);
    else if (const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option))
        withoutFocus(*tool);
    else if (option->type == QStyleOption::SO_Default)
        withoutFocus(*option);
    else
        style->QProxyStyle::drawPrimitive(element, option, painter, widget);
    return true;
}

QWidget* focusFirstControl(QWidget* area, Qt::FocusReason reason) {
    if (!area)
        return nullptr;
    const QWidget* window = area->window();
    QWidget* w = area;
    do {
        // A page's scroll area shows no focus of its own: the controls in it do.
        if ((w == area || area->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
            !qobject_cast<QScrollArea*>(w) && w->isVisibleTo(window) && !w->focusProxy()) {
            w->setFocus(reason);
            return w;
        }
        w = w->nextInFocusChain();
    } while (w && w != area);
    return nullptr;
}

namespace {

// Hands the focus on from an area that had no control to the first one that comes into it. It
// ends once it has, or once the focus has gone elsewhere, or with the area.
class PendingFocus : public QObject {
public:
    static constexpr const char* kName = "kv-pending-focus";

    PendingFocus(QWidget* area, Qt::FocusReason reason) : QObject(area), m_area(area), m_reason(reason) {
        setObjectName(QLatin1String(kName));
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::EnabledChange || type == QEvent::FocusIn) && !m_queued &&
            watched->isWidgetType()) {
            // Judged once the event is through, when the control is laid out and shown.
            m_queued = true;
            QMetaObject::invokeMethod(
                this, [this] { retry(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void retry() {
        m_queued = false;
        // The window's own focus: while the student is in another window, the application has
        // none, and the hand-over still waits for the control.
        if (m_area->window()->focusWidget() != m_area || focusFirstControl(m_area, m_reason))
            deleteLater();
    }

    QWidget* m_area;
    Qt::FocusReason m_reason;
    bool m_queued = false;
};

} // namespace

void focusFirstControlWhenReady(QWidget* area, Qt::FocusReason reason) {
    if (!area || focusFirstControl(area, reason))
        return;
    area->setFocus(reason);
    if (!area->findChild<QObject*>(QLatin1String(PendingFocus::kName), Qt::FindDirectChildrenOnly))
        new PendingFocus(area, reason);
}

namespace {

// A page's scroll area is no Tab stop: it shows no focus of its own, the controls in it do (and
// the keys they leave, Page Up and Page Down among them, still reach the area and scroll it).
class ScrollAreaFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish)
            if (auto* area = qobject_cast<QScrollArea*>(watched)) {
                area->setFocusPolicy(Qt::NoFocus);
                area->viewport()->setFocusPolicy(Qt::NoFocus);
            }
        return false;
    }
};

} // namespace

QStyle* makeKitApplicationStyle(QStyle* base) {
    return new KitApplicationStyle(base);
}

namespace {

struct InstalledHabits {
    QPointer<QObject> rule; // owns every other filter
    QString styleBefore;
};

InstalledHabits& installed() {
    static InstalledHabits habits;
    return habits;
}

} // namespace

void installDesktopHabits() {
    InstalledHabits& habits = installed();
    if (habits.rule || !qApp)
        return;
    setCarriedClickGuardEnabled(true);
    installHeldKeyWatcher();
    habits.rule = new ReturnRule(qApp);
    qApp->installEventFilter(habits.rule);
    qApp->installEventFilter(new ScrollAreaFocus(habits.rule));
    habits.styleBefore = QApplication::style()->name();
    QApplication::setStyle(makeKitApplicationStyle());
    installCopiedTextRule();
}

void removeDesktopHabits() {
    // The guard against a carried double-click watches from the application's start; it goes too,
    // so what is left is plain Qt.
    setCarriedClickGuardEnabled(false);
    InstalledHabits& habits = installed();
    if (!habits.rule)
        return;
    delete habits.rule; // and with it its filters
    removeHeldKeyWatcher();
    QApplication::setStyle(habits.styleBefore);
}

} // namespace DesignKit
