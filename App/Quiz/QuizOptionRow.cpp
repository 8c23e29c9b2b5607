/*
 * Sizes and draws one quiz answer option. Selection lives in m_selected and changes only through
 * setSelected. The button's checked state is kept in step with it without emitting signals, and
 * nextCheckState does nothing, so a click still emits clicked but changes no state by itself. The
 * padding, the 20 px mark slot and the gap before the text are shared by textRect, heightForWidth
 * and paintEvent, so the text that is measured is the same text that is drawn.
 */
#include "App/Quiz/QuizOptionRow.h"

#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace {
constexpr int kPadding = 12;
constexpr int kMark = 20;
constexpr int kGap = 12;
} // namespace

QuizOptionRow::QuizOptionRow(const QString& text, int value, QWidget* parent)
    : QAbstractButton(parent), m_value(value) {
    setText(text);
    setAccessibleName(text);
    setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::body));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    // Auto-exclusivity is off, so Qt never unchecks sibling rows; keeping a single choice is left
    // to whoever calls setSelected.
    setAutoExclusive(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void QuizOptionRow::nextCheckState() {
    // A click chooses (the runner then selects this row); it never clears a choice by itself.
}

void QuizOptionRow::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    // Signals are blocked while checked is updated, so this update never emits toggled back to
    // listeners.
    QSignalBlocker block(this);
    setChecked(selected);
    update();
}

QRect QuizOptionRow::textRect(const QRect& bounds) const {
    // The text starts after the padding, the mark and the gap, 12 + 20 + 12 = 44 px from the left,
    // and is inset 12 px on the other three sides.
    return bounds.adjusted(kPadding + kMark + kGap, kPadding, -kPadding, -kPadding);
}

int QuizOptionRow::heightForWidth(int width) const {
    // The text is measured in a 10000 px tall box so the wrapped height is never clipped. For
    // example, at width 420 the text gets 420 − 44 − 12 = 364 px, and the row is the taller of the
    // wrapped text and the 20 px mark, plus 24 px of padding.
    const QRect r = textRect(QRect(0, 0, width, 10000));
    const QRect used = fontMetrics().boundingRect(r, Qt::TextWordWrap | Qt::AlignLeft, text());
    return std::max(used.height(), kMark) + 2 * kPadding;
}

QSize QuizOptionRow::sizeHint() const {
    const int w = 420;
    return {w, heightForWidth(w)};
}

QSize QuizOptionRow::minimumSizeHint() const {
    // The minimum height is one line's worth: the mark plus padding, 20 + 24 = 44 px.
    return {160, kMark + 2 * kPadding};
}

void QuizOptionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = DesignKit::Color::brandPrimary(this);
    // The shape is inset half a pixel so the 1 px outline falls on whole pixels and isn't clipped
    // at the widget's edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 10, 10);
    QColor fill = accent;
    fill.setAlphaF(0.10f);
    p.fillPath(shape, m_selected ? fill : DesignKit::Color::surfaceTertiary(this));
    QColor outline = m_selected ? accent : DesignKit::Color::secondaryForeground(palette());
    if (!m_selected)
        outline.setAlphaF(0.20f);
    // Focus overrides both states: the outline becomes a 2 px accent line, even on an unselected
    // row.
    if (hasFocus()) {
        outline = accent;
        p.setPen(QPen(outline, 2));
    } else {
        p.setPen(QPen(outline, 1));
    }
    p.drawPath(shape);

    // The radio mark: a ring, with a filled centre while selected.
    const QRectF mark(kPadding + 1, (height() - kMark) / 2.0 + 1, kMark - 2, kMark - 2);
    const QColor markColor = m_selected ? accent : DesignKit::Color::secondaryForeground(palette());
    p.setPen(QPen(markColor, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark);
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(mark.adjusted(4.5, 4.5, -4.5, -4.5));
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    p.drawText(textRect(rect()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, text());
}
