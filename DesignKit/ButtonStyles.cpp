/*
 * Gives push and tool buttons one of two looks by replacing how Qt sizes and paints them. A shared
 * proxy style per look sizes each button as its label plus padding. A decorator object, a child of
 * the button, intercepts its paint events and draws the fill, focus ring, icon and text itself,
 * animating a press progress from 0 to 1. applyLook removes any earlier decorator before adding
 * one, so reapplying a look replaces it rather than stacking. For buttons a style sheet draws, a
 * separate overlay widget paints only the kit's focus ring.
 */
#include "DesignKit/ButtonStyles.h"

#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/Haptics.h"
#include "DesignKit/Tokens.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QVariantAnimation>

#include <cmath>

namespace DesignKit {

namespace {

enum class Look { primary, secondary };

// Vertical and horizontal padding in pixels, and the corner radius.
struct Metrics {
    int padV;
    int padH;
    double radius;
};
Metrics metricsOf(Look look) {
    return look == Look::primary ? Metrics{12, 16, 12} : Metrics{10, 16, 10};
}

// Sizes the button from its label: label + padding on each side, nothing else.
class ButtonSizeStyle : public QProxyStyle {
public:
    explicit ButtonSizeStyle(Look look) : QProxyStyle(), m_look(look) {}
    // Only push and tool button contents grow: a 80 × 20 label becomes 112 × 44 with the primary
    // look and 112 × 40 with the secondary; every other content type falls through to the base
    // style.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_PushButton || type == CT_ToolButton) {
            const Metrics m = metricsOf(m_look);
            return QSize(size.width() + 2 * m.padH, size.height() + 2 * m.padV);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    // Zeroing these keeps the size exactly label plus padding, with no extra frame or
    // default-button margin added by the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_ButtonMargin || metric == PM_DefaultFrameWidth ||
            metric == PM_ButtonDefaultIndicator)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    Look m_look;
};

// One style object per look, shared by every button of that look; the QPointer goes null if the
// style is deleted, so the next call builds a new one.
QStyle* sizeStyle(Look look) {
    static QPointer<QStyle> primary, secondary;
    QPointer<QStyle>& slot = look == Look::primary ? primary : secondary;
    if (!slot) {
        slot = new ButtonSizeStyle(look);
        slot->setParent(qApp); // lives as long as the application
    }
    return slot;
}

// Draws the button and runs its press feedback. A child of the button, so it goes with it.
class ButtonDecorator : public QObject {
public:
    // Found later by this object name, both to replace it and to read its press state.
    ButtonDecorator(QAbstractButton* button, Look look) : QObject(button), m_button(button), m_look(look) {
        setObjectName(QStringLiteral("kvButtonDecorator"));
        m_press.setStartValue(0.0);
        m_press.setEndValue(1.0);
        // Each animation step stores the progress and repaints, since paint() reads the progress
        // through state().
        connect(&m_press, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            m_button->update();
        });
        connect(button, &QAbstractButton::pressed, this, [this] { setPressed(true); });
        connect(button, &QAbstractButton::released, this, [this] { setPressed(false); });
        button->installEventFilter(this);
    }

    // Progress 0 gives opacity and scale 1; progress 1 gives 0.85 and 0.97; halfway, 0.5 gives
    // 0.925 and 0.985.
    ButtonPressState state() const { return {1.0 - 0.15 * m_progress, 1.0 - 0.03 * m_progress}; }

protected:
    // Paint is consumed (true) so the button's own style never draws underneath; Enter and Leave
    // only trigger a repaint for the hover fill.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_button)
            return false;
        switch (event->type()) {
        case QEvent::Paint:
            paint();
            return true;
        case QEvent::Enter:
        case QEvent::Leave:
            m_button->update();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The equality check means a repeated pressed or released signal neither replays the haptic
    // nor restarts the animation. Starting from the current progress lets a release midway reverse
    // smoothly instead of jumping. When the applied motion has zero duration, the end value is set
    // at once.
    void setPressed(bool pressed) {
        if (pressed == m_pressed)
            return;
        m_pressed = pressed;
        if (pressed)
            Haptics::impact(HapticImpactStyle::light);
        m_press.stop();
        m_press.setStartValue(m_progress);
        m_press.setEndValue(pressed ? 1.0 : 0.0);
        Motion::apply(&m_press, Motion::quick());
        if (m_press.duration() == 0) {
            m_progress = pressed ? 1.0 : 0.0;
            m_button->update();
        } else {
            m_press.start();
        }
    }

    // Scaling about the centre shrinks the button in place; a disabled, fully pressed button draws
    // at 0.85 × 0.4 = 0.34 opacity.
    void paint() {
        QPainter p(m_button);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const Metrics m = metricsOf(m_look);
        const ButtonPressState s = state();
        const QRectF full = QRectF(m_button->rect());
        const QPointF c = full.center();
        p.translate(c);
        p.scale(s.scale, s.scale);
        p.translate(-c);
        // A disabled button fades back so it never reads as tappable.
        p.setOpacity(s.opacity * (m_button->isEnabled() ? 1.0 : 0.4));

        // Hover applies only while the button is not held down: primary lightens its fill by 8 %,
        // secondary raises the brand alpha from 0.15 to 0.21.
        const QColor brand =
            m_look == Look::primary ? Color::brandPrimary(m_button) : Color::brandSecondary(m_button);
        QColor fill = brand;
        if (m_look == Look::secondary)
            fill.setAlphaF(0.15f);
        if (m_button->underMouse() && !m_button->isDown())
            fill = m_look == Look::primary ? fill.lighter(108) : [&] {
                QColor f = brand;
                f.setAlphaF(0.21f);
                return f;
            }();
        // The shape is inset 1 pixel on each side.
        const QRectF shape = full.adjusted(1, 1, -1, -1);
        QPainterPath path;
        path.addRoundedRect(shape, m.radius, m.radius);
        p.fillPath(path, fill);

        // The kit's ring, only when focus arrived from the keyboard; on the filled primary look it
        // stands apart from the fill.
        if (hasKeyboardFocus(m_button))
            paintFocusRing(&p, m_button->palette(), shape, m.radius,
                           m_look == Look::primary ? fill : QColor());

        const QColor fg = m_look == Look::primary ? QColor(Qt::white) : brand;
        // Text is elided to the padded content width, so a long label ends in an ellipsis rather
        // than overflowing the padding.
        const QRectF content = full.adjusted(m.padH, m.padV, -m.padH, -m.padV);
        const QIcon icon = m_button->icon();
        const QString text = m_button->fontMetrics().elidedText(m_button->text(), Qt::ElideRight,
                                                                int(content.width()), Qt::TextShowMnemonic);
        p.setFont(m_button->font());
        p.setPen(fg);
        if (icon.isNull()) {
            p.drawText(content, Qt::AlignCenter | Qt::TextShowMnemonic, text);
        } else {
            // Icon and text are centred as one group: a 16-pixel icon, 6-pixel gap and 50-pixel
            // text total 72, so the icon starts 36 left of centre; with no text the gap is 0.
            const QSize is = m_button->iconSize();
            const int gap = text.isEmpty() ? 0 : 6;
            const int tw = m_button->fontMetrics().horizontalAdvance(text);
            const double total = is.width() + gap + tw;
            const double x = content.center().x() - total / 2;
            const QRectF iconRect(x, content.center().y() - is.height() / 2.0, is.width(), is.height());
            icon.paint(&p, iconRect.toAlignedRect());
            p.drawText(QRectF(x + is.width() + gap, content.top(), tw + 1, content.height()),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::TextShowMnemonic, text);
        }
    }

    QAbstractButton* m_button;
    Look m_look;
    QVariantAnimation m_press;
    double m_progress = 0;
    bool m_pressed = false;
};

// Removing the old decorator first means only the new one paints and animates. Auto-default is
// turned off, and a fixed vertical policy keeps the height at label plus padding.
void applyLook(QAbstractButton* button, Look look, bool fullWidth) {
    if (auto* old =
            button->findChild<QObject*>(QStringLiteral("kvButtonDecorator"), Qt::FindDirectChildrenOnly))
        delete old;
    button->setStyle(sizeStyle(look));
    button->setFont(look == Look::primary ? AppFont::headline()
                                          : AppFont::textStyle(TextStyle::subheadline, QFont::DemiBold));
    button->setAttribute(Qt::WA_Hover);
    button->setCursor(Qt::PointingHandCursor);
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        push->setFlat(true);
        push->setAutoDefault(false);
    }
    button->setSizePolicy(fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The geometry update lets layouts pick up the new size hint from the new style.
    new ButtonDecorator(button, look);
    button->updateGeometry();
    button->update();
}

// The ring over a button drawn by a style sheet: a child that covers the button, takes no input
// and paints the ring while the button shows keyboard focus.
class FocusRingOverlay : public QWidget {
public:
    static constexpr const char* kName = "kvFocusRingOverlay";

    // The overlay takes no mouse input or focus and is hidden from accessibility, so the button
    // underneath still gets every click and key. raise() puts it above the button's other
    // children.
    explicit FocusRingOverlay(QAbstractButton* button) : QWidget(button), m_button(button) {
        setObjectName(QLatin1String(kName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        Accessibility::hide(this);
        setGeometry(button->rect());
        button->installEventFilter(this);
        button->setProperty(kOwnFocusRingProperty, true);
        raise();
        show();
    }

    void setShape(const QColor& fill, double radius) {
        m_fill = fill;
        m_radius = radius;
        update();
    }

protected:
    // Keeps the overlay sized to the button and back on top whenever focus changes or the button
    // gains a child.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_button)
            return false;
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(m_button->rect());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::ChildAdded: // stays over what the button holds (a spinner)
            raise();
            update();
            break;
        default:
            break;
        }
        return false;
    }

    // Nothing is painted unless the button has keyboard focus.
    void paintEvent(QPaintEvent*) override {
        if (!hasKeyboardFocus(m_button))
            return;
        QPainter p(this);
        // The window's colours: a style sheet puts its background into the button's own palette.
        paintFocusRing(&p, m_button->window()->palette(), QRectF(rect()).adjusted(1, 1, -1, -1), m_radius,
                       m_fill);
    }

private:
    QAbstractButton* m_button;
    QColor m_fill;
    double m_radius = 0;
};

} // namespace

// An existing overlay is reused, so a repeated call only updates its fill and radius.
void useKitFocusRing(QAbstractButton* button, const QColor& fill, double radius) {
    auto* overlay = button->findChild<FocusRingOverlay*>(QLatin1String(FocusRingOverlay::kName),
                                                         Qt::FindDirectChildrenOnly);
    if (!overlay)
        overlay = new FocusRingOverlay(button);
    overlay->setShape(fill, radius);
}

void PrimaryButtonStyle::apply(QAbstractButton* button) const {
    applyLook(button, Look::primary, fullWidth);
}
void SecondaryButtonStyle::apply(QAbstractButton* button) const {
    applyLook(button, Look::secondary, fullWidth);
}

QPushButton* makePrimaryButton(const QString& text, bool fullWidth, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    PrimaryButtonStyle{fullWidth}.apply(b);
    return b;
}

QPushButton* makeSecondaryButton(const QString& text, bool fullWidth, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    SecondaryButtonStyle{fullWidth}.apply(b);
    return b;
}

// A button that was never styled has no decorator and reports the idle 1 and 1; dynamic_cast
// checks that the object found by name is really a decorator.
ButtonPressState buttonPressState(const QAbstractButton* button) {
    auto* d = button->findChild<QObject*>(QStringLiteral("kvButtonDecorator"), Qt::FindDirectChildrenOnly);
    if (auto* decorator = dynamic_cast<ButtonDecorator*>(d))
        return decorator->state();
    return {};
}

} // namespace DesignKit
