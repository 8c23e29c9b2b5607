/*
 * Supplies one shared QProxyStyle that repaints non-editable combo boxes, check box indicators and
 * the focus rings of buttons, plus helpers that attach it to single controls. For a non-editable
 * combo box, subControlRect lays out the chevron column and the label inset, sizeFromContents
 * grows the size hint to fit them, drawComplexControl paints the rounded field and places the
 * chevron in the arrow rectangle, and drawControl paints the label. Anything the style does not
 * handle falls through to QProxyStyle. kitControlStyle creates the style on first use, and each
 * use helper sets it on a widget.
 */
#include "DesignKit/FormControls.h"

#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Symbols.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionToolButton>

#include <algorithm>
#include <cmath>

namespace DesignKit {

namespace {

// Corner radius of the combo field; the focus ring adds 0.5 so it stays concentric with its
// rectangle, which is 0.5 px larger on each side.
constexpr double kFieldRadius = 8;
constexpr double kBoxRadius = 5;
constexpr int kChevronRoom = 26; // the chevron's column at the combo box's trailing edge

// True only while the option carries focus and the widget's window has WA_KeyboardFocusChange set,
// which Qt sets when focus moved by keyboard; a null widget gives false, so mouse focus never
// shows a ring.
bool keyboardFocus(const QStyleOption* option, const QWidget* widget) {
    return (option->state & QStyle::State_HasFocus) && widget &&
           widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

class KitControlStyle : public QProxyStyle {
public:
    KitControlStyle() : QProxyStyle() {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        // Only auto-raise (flat) tool buttons take this branch; other tool buttons are drawn by
        // the base style as usual.
        if (control == CC_ToolButton && tool && (tool->state & State_AutoRaise)) {
            // A round flat button draws no platform box (hovered, pressed or focused): its one frame
            // is the round ring.
            QStyleOptionToolButton plain = *tool;
            // Clearing SC_ToolButton makes the base style skip the button panel while it still
            // draws the rest of the button from the copied option.
            plain.subControls &= ~SC_ToolButton;
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
            return;
        }
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        // Editable combo boxes and every other complex control keep the base style's drawing.
        if (control != CC_ComboBox || !combo || combo->editable) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool enabled = option->state & State_Enabled;
        const bool hover = enabled && (option->state & State_MouseOver);
        // Inset by 1.5 px so the 1 px edge pen stays inside option->rect, and so the focus ring
        // (0.5 px further out, 2 px wide) reaches exactly the rect's edge: 1.5 - 0.5 - 1 = 0.
        const QRectF shape = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        QPainterPath path;
        path.addRoundedRect(shape, kFieldRadius, kFieldRadius);
        QColor fill = option->palette.color(QPalette::Base);
        if (hover)
            fill = isDark(option->palette) ? fill.lighter(125) : fill.darker(103);
        painter->fillPath(path, fill);
        QColor edge = Color::separator(option->palette);
        if (hover)
            edge.setAlphaF(std::min(1.0f, edge.alphaF() * 1.6f));
        painter->setPen(QPen(edge, 1));
        painter->drawPath(path);
        if (keyboardFocus(option, widget)) {
            QColor ring = Color::brandPrimary(option->palette);
            ring.setAlphaF(0.6f);
            painter->setPen(QPen(ring, 2));
            painter->drawRoundedRect(shape.adjusted(-0.5, -0.5, 0.5, 0.5), kFieldRadius + 0.5, kFieldRadius + 0.5);
        }
        // Goes through this class's own subControlRect, so the chevron lands in the kChevronRoom
        // column defined below.
        const QRect arrow = subControlRect(CC_ComboBox, option, SC_ComboBoxArrow, widget);
        const int side = 12;
        QColor chevron = Color::secondaryForeground(option->palette);
        if (!enabled)
            chevron.setAlphaF(0.4f);
        // The pixmap is rendered at the device's pixel ratio so the chevron is sharp on
        // high-density screens; without a device it falls back to 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // A 12 px square centred in the arrow column, then shifted one pixel toward the trailing
        // edge.
        painter->drawPixmap(QRect(arrow.center().x() - side / 2 + 1, arrow.center().y() - side / 2, side, side),
                            Symbols::pixmap(QStringLiteral("chevron.down"), QSize(side, side), chevron, dpr));
        painter->restore();
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (element != CE_ComboBoxLabel || !combo || combo->editable) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The choice in the field's text colour, focused or not: a base style may write a focused
        // box's text in the selection's colour, which is white, like the light field under it.
        QStyleOptionComboBox label(*combo);
        // The focused-colour role is overwritten with the normal text brush, so whichever role the
        // base style picks, the label comes out in Text.
        label.palette.setBrush(QPalette::HighlightedText, label.palette.brush(QPalette::Text));
        painter->save();
        painter->setPen(label.palette.color(QPalette::Text));
        QProxyStyle::drawControl(element, &label, painter, widget);
        painter->restore();
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (control != CC_ComboBox || !combo || combo->editable)
            return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect r = option->rect;
        switch (sub) {
        case SC_ComboBoxArrow:
            // The arrow is a full-height column kChevronRoom (26) px wide at the trailing end of
            // the control.
            return QRect(r.right() - kChevronRoom, r.top(), kChevronRoom, r.height());
        case SC_ComboBoxEditField:
            // The label gets a 10 px leading inset and 2 px above and below, and ends where the
            // chevron column starts; for a 200x32 box at the origin that is x 10, y 2, 164 wide,
            // 28 high.
            return QRect(r.left() + 10, r.top() + 2, r.width() - 10 - kChevronRoom, r.height() - 4);
        case SC_ComboBoxFrame:
            return r;
        default:
            return QProxyStyle::subControlRect(control, option, sub, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_ComboBox) {
            // The label, its inset and the chevron's column; a comfortable height.
            const int height = std::max(size.height() + 12, 32);
            // Content width plus the 10 px inset, the 26 px chevron column and 4 px spare; height
            // is content plus 12, but at least 32. A 100x18 label gives 140x32, because 18 + 12 =
            // 30 is below the minimum.
            return QSize(size.width() + 10 + kChevronRoom + 4, height);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // Every check box indicator this style draws is painted by drawCheckBox, never by the base
        // style.
        if (element == PE_IndicatorCheckBox) {
            drawCheckBox(option, painter, widget);
            return;
        }
        // A true return means the element was already painted, so none of the focus-rect branches
        // below run for it.
        if (drawButtonPanelWithoutFocus(this, element, option, painter, widget))
            return; // the ring below is a button's one focus look
        // Check boxes draw their focus ring inside drawCheckBox, so the base style's focus frame
        // is suppressed for them.
        if (element == PE_FrameFocusRect && qobject_cast<const QCheckBox*>(widget))
            return; // the box itself shows focus
        if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton*>(widget)) {
            drawRoundFocusRing(option, painter, widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        // An 18x18 indicator; drawCheckBox insets it by 1.5 px, so the visible box is 15x15.
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return 18;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    // A round button's ring: a circle round a square button, a pill round a wider one, in the
    // brand colour, only while focus came from the keyboard.
    static void drawRoundFocusRing(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
        // With no widget, or with focus that came from the mouse, nothing is drawn.
        if (!widget || !widget->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        // Works from the widget's own rect (not option->rect), inset by 2 px on every side.
        const QRectF r = QRectF(widget->rect()).adjusted(2, 2, -2, -2);
        const double side = std::min(r.width(), r.height());
        // Sides within 6 px of each other count as square and get a centred circle; otherwise a
        // pill with radius half the short side. A 32x30 button (28x26 after the inset) gets a
        // circle 26 across; an 80x32 one gets a 76x28 pill with radius 14.
        if (std::abs(r.width() - r.height()) < 6)
            paintFocusRing(painter, option->palette,
                           QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side), side / 2);
        else
            paintFocusRing(painter, option->palette, r, side / 2);
    }

    static void drawCheckBox(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The partially checked state (State_NoChange) is also drawn filled; it differs from
        // checked only by its mark.
        const bool on = option->state & (State_On | State_NoChange);
        const bool enabled = option->state & State_Enabled;
        const QRectF box = QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor brand = Color::brandPrimary(option->palette);
        if (!enabled)
            brand.setAlphaF(0.4f);
        if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(brand);
            painter->drawRoundedRect(box, kBoxRadius, kBoxRadius);
            QPen tick(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            painter->setPen(tick);
            painter->setBrush(Qt::NoBrush);
            // A partial state shows a horizontal dash 4 px in from each side instead of a tick.
            if (option->state & State_NoChange) {
                painter->drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
            } else {
                QPainterPath check;
                // The tick's three points are fractions of the box, so the mark scales with the
                // indicator size.
                check.moveTo(box.left() + box.width() * 0.24, box.top() + box.height() * 0.52);
                check.lineTo(box.left() + box.width() * 0.43, box.top() + box.height() * 0.70);
                check.lineTo(box.left() + box.width() * 0.77, box.top() + box.height() * 0.32);
                painter->drawPath(check);
            }
        } else {
            painter->setBrush(option->palette.color(QPalette::Base));
            QColor edge = option->palette.color(QPalette::WindowText);
            // An unchecked edge is the window text colour at 45 % alpha, 20 % when disabled, and
            // the brand colour while an enabled box is hovered.
            edge.setAlphaF(enabled ? 0.45f : 0.2f);
            if (enabled && (option->state & State_MouseOver))
                edge = brand;
            painter->setPen(QPen(edge, 1.5));
            painter->drawRoundedRect(box, kBoxRadius, kBoxRadius);
        }
        if (keyboardFocus(option, widget)) {
            QColor ring = Color::brandPrimary(option->palette);
            ring.setAlphaF(0.5f);
            painter->setPen(QPen(ring, 2));
            painter->setBrush(Qt::NoBrush);
            // The ring sits 1 px outside the indicator rect, 2.5 px beyond the box, with its
            // radius raised by 2 so the corners follow the box.
            painter->drawRoundedRect(QRectF(option->rect).adjusted(-1, -1, 1, 1), kBoxRadius + 2, kBoxRadius + 2);
        }
        painter->restore();
    }
};

} // namespace

QStyle* kitControlStyle() {
    // The QPointer becomes null if the style is ever deleted, so the next call creates a fresh one
    // instead of returning a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = new KitControlStyle;
        style->setParent(qApp); // lives as long as the application
    }
    return style;
}

void useKitStyle(QComboBox* combo) {
    combo->setStyle(kitControlStyle());
    // Without WA_Hover the style never sees State_MouseOver, so the hover fill and hover edge
    // would not appear.
    combo->setAttribute(Qt::WA_Hover);
    combo->setCursor(Qt::PointingHandCursor);
    // A long list of choices scrolls with the kit's bars.
    useKitScrollBars(combo->view());
}

void useRoundFocusRing(QAbstractButton* button) {
    // Setting the style is enough: its focus-rect branch for QAbstractButton draws the round ring,
    // and an auto-raise tool button also loses its platform panel.
    button->setStyle(kitControlStyle());
}

void useKitStyle(QCheckBox* checkBox) {
    checkBox->setStyle(kitControlStyle());
    // Needed for the brand-coloured edge that an unchecked box shows while hovered.
    checkBox->setAttribute(Qt::WA_Hover);
    checkBox->setCursor(Qt::PointingHandCursor);
}

} // namespace DesignKit
