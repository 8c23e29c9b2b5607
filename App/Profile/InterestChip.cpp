/*
 * Draws the interest chip and gives it an accessibility interface. The first chip built installs
 * chipFactory, which answers only for InterestChip objects with a ChipAccessible that names the
 * chip by its label and reports it selected while checked. The chip sizes itself to its label,
 * repaints on hover changes, and paints its capsule, focus ring and text.
 */
#include "App/Profile/InterestChip.h"

#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/Tokens.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadH = 12;
constexpr int kPadV = 8;

class ChipAccessible : public QAccessibleWidget {
public:
    explicit ChipAccessible(InterestChip* chip) : QAccessibleWidget(chip, QAccessible::Button) {}
    InterestChip* chip() const { return static_cast<InterestChip*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = chip()->accessibleName();
            // An explicit accessible name wins. Otherwise the label is read, since the button's
            // own text() is never set.
            return name.isEmpty() ? chip()->label() : name;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = chip()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The press action is listed first, and only while the chip is enabled; doAction checks
        // enabled again before clicking.
        if (chip()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action == pressAction() && chip()->isEnabled())
            chip()->click();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* chipFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("InterestChip"))
        if (auto* chip = qobject_cast<InterestChip*>(object))
            return new ChipAccessible(chip);
    return nullptr;
}

} // namespace

InterestChip::InterestChip(const QString& text, QWidget* parent) : QAbstractButton(parent), m_label(text) {
    // Installs the factory once per process, on the first chip constructed.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(chipFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCheckable(true);
    setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize InterestChip::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // Example: a label 60 px wide in a font 16 px high gives 84 × 32.
    return QSize(fm.horizontalAdvance(m_label) + 2 * kPadH, fm.height() + 2 * kPadV);
}

bool InterestChip::event(QEvent* event) {
    // WA_Hover delivers these events. Repainting on them updates the hover fill, since underMouse
    // alone triggers no paint.
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(event);
}

void InterestChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 so the 1 px hairline stays inside the widget; a radius of half the height rounds
    // the ends fully.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = shape.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(shape, radius, radius);

    const bool selected = isChecked();
    const QColor brand = DesignKit::Color::brandPrimary(this);
    QColor fill = selected ? brand : DesignKit::Color::surfaceSecondary(this);
    // Pressed beats hover. A checked chip gets darker(112) when pressed and lighter(108) on hover,
    // an unchecked one switches to the tertiary surface, and a disabled chip gets no hover change.
    if (isDown())
        fill = selected ? fill.darker(112) : DesignKit::Color::surfaceTertiary(this);
    else if (underMouse() && isEnabled())
        fill = selected ? fill.lighter(108) : DesignKit::Color::surfaceTertiary(this);
    p.fillPath(capsule, fill);
    if (!selected) {
        // A hairline keeps the light chip visible on a light page.
        p.setPen(QPen(DesignKit::Color::separator(this), 1));
        p.drawPath(capsule);
    }
    if (DesignKit::hasKeyboardFocus(this)) {
        QColor ring = brand;
        ring.setAlphaF(selected ? 0.9f : 0.6f);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        // The outer ring sits on the widget's edge, outside the capsule. A checked chip also gets
        // a white inner line just inside its fill.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius + 0.5, radius + 0.5);
        if (selected) {
            p.setPen(QPen(QColor(Qt::white), 1.5));
            p.drawRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
        }
    }
    QColor fg = selected ? QColor(Qt::white) : palette().color(QPalette::WindowText);
    if (!isEnabled())
        fg.setAlphaF(0.5f);
    p.setPen(fg);
    p.setFont(font());
    p.drawText(QRectF(rect()).adjusted(kPadH, 0, -kPadH, 0), Qt::AlignCenter | Qt::TextSingleLine, m_label);
}
