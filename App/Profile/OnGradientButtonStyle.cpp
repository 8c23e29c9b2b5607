/*
 * Styles a button by taking over its painting. apply sets the font, a minimum height, an expanding
 * width and a pointing cursor, then attaches a decorator child that intercepts the button's paint
 * events. The decorator draws a white rounded shape inset 2 pixels, an optional two-stroke focus
 * ring, and centred elided text, all at the opacity that opacity() derives from the enabled and
 * pressed state. The decorator, as a direct child, also marks the button as styled, so a second
 * apply does nothing.
 */
#include "App/Profile/OnGradientButtonStyle.h"

#include "DesignKit/DesktopHabits.h"
#include "DesignKit/Tokens.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMinHeight = 50;
constexpr double kRadius = 12;

class OnGradientDecorator : public QObject {
public:
    // Parented to the button, so the decorator is destroyed with it and m_button stays valid for
    // as long as the filter exists.
    explicit OnGradientDecorator(QAbstractButton* button) : QObject(button), m_button(button) {
        setObjectName(QStringLiteral("kvOnGradientDecorator"));
        button->installEventFilter(this);
        // Press and release repaint through QAbstractButton itself; nothing is animated.
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_button && event->type() == QEvent::Paint) {
            paint();
            // Returning true stops the button's own paint handler, so the platform style never
            // draws under this one.
            return true;
        }
        return false;
    }

private:
    void paint() {
        QPainter p(m_button);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setOpacity(OnGradientButtonStyle::opacity(m_button));
        // The 2-pixel inset leaves room for the outer ring, which is drawn 1.5 pixels beyond the
        // shape.
        const QRectF shape = QRectF(m_button->rect()).adjusted(2, 2, -2, -2);
        QPainterPath path;
        path.addRoundedRect(shape, kRadius, kRadius);
        p.fillPath(path, Qt::white);
        if (DesignKit::hasKeyboardFocus(m_button)) {
            // The ring sits just outside the white shape, where the backdrop shows through.
            p.setPen(QPen(QColor(255, 255, 255, 200), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(shape.adjusted(-1.5, -1.5, 1.5, 1.5), kRadius + 1.5, kRadius + 1.5);
            p.setPen(QPen(QColor(0, 0, 0, 90), 1.5));
            // The dark inner stroke sits 2.5 inside the white shape, and its radius shrinks by the
            // same amount so the corners stay concentric.
            p.drawRoundedRect(shape.adjusted(2.5, 2.5, -2.5, -2.5), kRadius - 2.5, kRadius - 2.5);
        }
        QColor text(Qt::black);
        text.setAlphaF(0.88f);
        p.setPen(text);
        p.setFont(m_button->font());
        const QString label =
            m_button->fontMetrics().elidedText(m_button->text(), Qt::ElideRight, int(shape.width()) - 24);
        p.drawText(shape, Qt::AlignCenter | Qt::TextSingleLine, label);
    }

    QAbstractButton* m_button;
};

} // namespace

void OnGradientButtonStyle::apply(QAbstractButton* button) const {
    // Without this check, a second apply would install a second filter and paint twice.
    if (button->findChild<OnGradientDecorator*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    button->setFont(DesignKit::AppFont::headline());
    button->setMinimumHeight(kMinHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    new OnGradientDecorator(button);
}

double OnGradientButtonStyle::opacity(const QAbstractButton* button) {
    // Disabled wins over pressed, so a disabled button stays at 0.5 whether or not it is down.
    if (!button->isEnabled())
        return 0.5;
    return button->isDown() ? 0.85 : 1.0;
}
