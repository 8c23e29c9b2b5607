/*
 * Draws each answer as a checkable button whose selected look follows its checked state, and
 * stacks those rows in a column that reports taps through one callback. A click never toggles a
 * row; instead the owner feeds the current answers back through setSelection, which sets every row
 * and recolours it. Painting reads the same checked state, plus the pressed, hover and
 * keyboard-focus states.
 */
#include "App/Profile/OptionRowsStep.h"

#include "DesignKit/Color.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/OnboardingGradient.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kPadding = 16;
constexpr double kRadius = 12;
// The label colour on a selected row's white fill, in either appearance.
const QColor kOnWhite(0x1c, 0x1c, 0x1e);
} // namespace

OptionRow::OptionRow(const OnboardingOption& option, QWidget* parent)
    : QAbstractButton(parent), m_option(option) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("option:") + option.value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_label = new QLabel(option.label, this);
    m_label->setFont(DesignKit::AppFont::headline());
    m_detail = new QLabel(option.detail, this);
    m_detail->setFont(DesignKit::AppFont::footnote());
    for (QLabel* l : {m_label, m_detail}) {
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(true);
        // Both labels let mouse events through, so a press anywhere on the row reaches the button.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    row->addLayout(texts, 1);
    m_check = new QLabel(this);
    m_check->setFixedSize(20, 20);
    m_check->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_check, 0, Qt::AlignTop);
    // 44 pixels is kept as the height floor here and in every size hint below.
    setMinimumHeight(44);
    // One element for assistive technologies: the button reads both texts.
    setText(option.label);
    setAccessibleName(option.label + QStringLiteral(", ") + option.detail);
    applyColors();
}

void OptionRow::setSelected(bool selected) {
    // Skips the work when nothing changes. After setChecked the labels and the checkmark must be
    // redone, because both read isChecked().
    if (selected == isChecked())
        return;
    setChecked(selected);
    applyColors();
}

void OptionRow::applyColors() {
    const bool selected = isChecked();
    DesignKit::setTextColour(m_label, selected ? kOnWhite : QColor(Qt::white));
    // Unselected text is white on the translucent row, with the detail at 85% opacity. Selected
    // text switches to dark and muted colours for the white fill.
    QColor detail = selected ? DesignKit::Color::textMuted.resolve(false) : QColor(Qt::white);
    if (!selected)
        detail.setAlphaF(0.85f);
    DesignKit::setTextColour(m_detail, detail);
    if (selected)
        m_check->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("checkmark"), QSize(18, 18),
                                                      DesignKit::OnboardingGradient::startColor(),
                                                      devicePixelRatioF()));
    else
        m_check->clear();
    update();
}

bool OptionRow::hasHeightForWidth() const {
    return layout() && layout()->hasHeightForWidth();
}

int OptionRow::heightForWidth(int width) const {
    return std::max(44, layout()->heightForWidth(width));
}

QSize OptionRow::sizeHint() const {
    QSize s = layout()->sizeHint();
    s.setHeight(std::max(44, s.height()));
    return s;
}

QSize OptionRow::minimumSizeHint() const {
    QSize s = layout()->minimumSize();
    s.setHeight(std::max(44, s.height()));
    return s;
}

void OptionRow::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void OptionRow::keyPressEvent(QKeyEvent* event) {
    // Return picks the focused row, as Space does.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // animateClick shows the pressed state briefly and then emits clicked, so Return reaches
        // the same pick callback as a mouse tap.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void OptionRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel puts the 1-pixel outline on pixel centres, so its edge is not
    // clipped at the widget bounds.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, kRadius, kRadius);
    const bool selected = isChecked();
    QColor fill(Qt::white);
    if (!selected)
        fill.setAlphaF(isDown() ? 0.22f : underMouse() ? 0.18f : 0.14f);
    p.fillPath(path, fill);
    if (!selected) {
        p.setPen(QPen(QColor(255, 255, 255, int(0.28 * 255)), 1));
        p.drawPath(path);
    }
    if (DesignKit::hasKeyboardFocus(this)) {
        p.setPen(QPen(selected ? DesignKit::OnboardingGradient::startColor() : QColor(Qt::white), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-pixel focus ring is inset 1.5 pixels and its radius is smaller by the same amount,
        // which keeps it inside the row and concentric with the corners.
        p.drawRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -1.5), kRadius - 1.5, kRadius - 1.5);
    }
}

OptionRowsStep::OptionRowsStep(QList<OnboardingOption> options, std::optional<QString> selected,
                               std::optional<QSet<QString>> selectedSet,
                               std::function<void(const QString&)> pick, QWidget* parent)
    : QWidget(parent), m_pick(std::move(pick)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const OnboardingOption& option : options) {
        auto* row = new OptionRow(option, this);
        // The value is captured by copy, and an empty callback is allowed, so a click with no
        // handler does nothing.
        connect(row, &QAbstractButton::clicked, this, [this, value = option.value] {
            if (m_pick)
                m_pick(value);
        });
        column->addWidget(row);
        m_rows << row;
    }
    // The initial answers are applied last, when every row already exists.
    setSelection(std::move(selected), std::move(selectedSet));
}

bool OptionRowsStep::isSelected(const QString& value, const std::optional<QString>& selected,
                                const std::optional<QSet<QString>>& selectedSet) {
    // When a set is given it decides alone: an empty set selects nothing even if `selected` holds
    // a value. Otherwise only an exact match with `selected` counts.
    if (selectedSet)
        return selectedSet->contains(value);
    return selected && *selected == value;
}

void OptionRowsStep::setSelection(std::optional<QString> selected, std::optional<QSet<QString>> selectedSet) {
    for (OptionRow* row : m_rows)
        row->setSelected(isSelected(row->option().value, selected, selectedSet));
}

OptionRow* OptionRowsStep::row(const QString& value) const {
    for (OptionRow* r : m_rows)
        if (r->option().value == value)
            return r;
    return nullptr;
}
