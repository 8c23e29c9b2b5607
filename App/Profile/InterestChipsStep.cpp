/*
 * Builds the onboarding interests step: one section per catalog category, each a heading with its
 * symbol above a flow of OnboardingChip buttons, one per item. A click hands the item and category
 * name to the model. The step follows the model's answersChanged signal, and render sets every
 * chip's check state from the answers, so the model decides what shows. Without a model, the chips
 * only toggle themselves.
 */
#include "App/Profile/InterestChipsStep.h"

#include "App/Profile/InterestCatalog.h"
#include "App/Profile/OnboardingFlowModel.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/DesktopHabits.h"
#include "DesignKit/FlowLayout.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
constexpr int kPadH = 16;
constexpr int kPadV = 12;
constexpr int kMinHeight = 44;
// Text colour for a selected chip, drawn on its opaque white fill.
const QColor kOnWhite(0x1c, 0x1c, 0x1e);
} // namespace

OnboardingChip::OnboardingChip(const QString& item, const QString& category, QWidget* parent)
    : QAbstractButton(parent), m_item(item), m_category(category) {
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFont(DesignKit::AppFont::body());
    setAccessibleName(item); // the item verbatim: "&" is no mnemonic here
    // Object names take the form chip:<category>/<item>, so a chip stays distinct even when its
    // item text also appears in another category.
    setObjectName(QStringLiteral("chip:%1/%2").arg(category, item));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingChip::setSelected(bool selected) {
    // Skips setChecked when nothing changes, so render can run over every chip without emitting
    // toggled for the unchanged ones.
    if (selected == isChecked())
        return;
    setChecked(selected);
    update();
}

QSize OnboardingChip::sizeHint() const {
    const QFontMetrics fm(font());
    // Example: an item 60 px wide in a 16 px font gives 92 × max(44, 40), that is 92 × 44. The
    // height never drops below 44.
    return QSize(fm.horizontalAdvance(m_item) + 2 * kPadH, std::max(kMinHeight, fm.height() + 2 * kPadV));
}

void OnboardingChip::keyPressEvent(QKeyEvent* event) {
    // Return and Enter press the chip the way Space does, with animateClick's brief pressed look;
    // other keys go to the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void OnboardingChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = shape.height() / 2;
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    const bool selected = isChecked();
    QColor fill(Qt::white);
    // Unchecked chips are translucent white: 0.22 when pressed, 0.18 when hovered, 0.14 when idle.
    // Checked chips are opaque white.
    if (!selected)
        fill.setAlphaF(isDown() ? 0.22f : underMouse() ? 0.18f : 0.14f);
    p.fillPath(path, fill);
    if (!selected) {
        p.setPen(QPen(QColor(255, 255, 255, int(0.28 * 255)), 1));
        p.drawPath(path);
    }
    if (DesignKit::hasKeyboardFocus(this)) {
        p.setPen(QPen(selected ? QColor(76, 99, 199) : QColor(Qt::white), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
    }
    p.setPen(selected ? kOnWhite : QColor(Qt::white));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, m_item);
}

InterestChipsStep::InterestChipsStep(OnboardingFlowModel* model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    for (const InterestCatalog::Category& category : InterestCatalog::categories()) {
        auto* section = new QWidget(this);
        section->setObjectName(QStringLiteral("section:") + category.name);
        auto* sectionColumn = new QVBoxLayout(section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(8);

        auto* header = new QWidget(section);
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(0, 0, 0, 0);
        headerRow->setSpacing(6);
        const QFont caption = DesignKit::AppFont::captionBold();
        auto* icon = new QLabel(header);
        // The symbol is drawn square at the caption's line height, at the screen's pixel ratio so
        // it stays sharp.
        const int side = QFontMetrics(caption).height();
        icon->setPixmap(DesignKit::Symbols::pixmap(category.systemImage, QSize(side, side), Qt::white,
                                                   devicePixelRatioF()));
        auto* title = new QLabel(category.name.toUpper(), header);
        title->setTextFormat(Qt::PlainText);
        title->setFont(caption);
        headerRow->addWidget(icon);
        headerRow->addWidget(title);
        headerRow->addStretch(1);
        DesignKit::Accessibility::markHeading(header, category.name);
        sectionColumn->addWidget(header);

        auto* chipsHost = new QWidget(section);
        auto* flow = new DesignKit::FlowLayout(8, chipsHost);
        for (const QString& item : category.items) {
            auto* chip = new OnboardingChip(item, category.name, chipsHost);
            // Captures the item and category name by value, since the loop variables do not
            // outlive the constructor.
            connect(chip, &QAbstractButton::clicked, this, [this, item, name = category.name] {
                if (m_model)
                    m_model->toggleInterest(item, name, true);
            });
            flow->addWidget(chip);
            m_chips << chip;
        }
        sectionColumn->addWidget(chipsHost);
        column->addWidget(section);
    }
    // Connected only when a model exists; render returns early without one.
    if (m_model)
        connect(m_model, &OnboardingFlowModel::answersChanged, this, &InterestChipsStep::render);
    render();
}

void InterestChipsStep::render() {
    if (!m_model)
        return;
    const OnboardingAnswers& answers = m_model->answers();
    for (OnboardingChip* chip : m_chips)
        chip->setSelected(answers.isInterestPicked(chip->item(), chip->category()));
}

OnboardingChip* InterestChipsStep::chip(const QString& category, const QString& item) const {
    // Linear search over every chip, matching both category name and item; returns null when none
    // matches.
    for (OnboardingChip* c : m_chips)
        if (c->category() == category && c->item() == item)
            return c;
    return nullptr;
}
