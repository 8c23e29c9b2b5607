/*
 * Builds one reward's card as a column: a header with the name, an optional description and a
 * coming-soon badge, a price row with the credit cost, dollar value and level badge, an optional
 * usage line, and the purchase button. Static helpers turn a reward plus the student's points,
 * level and purchasing flag into the button's title, whether it can be pressed, and the card's
 * spoken summary; the instance versions feed them the values given to the constructor. Building
 * and colouring are kept apart: the constructor makes the widgets, refreshColours tints them from
 * the palette, and each palette change runs refreshColours again.
 */
#include "App/Rewards/CatalogCard.h"

#include "App/Rewards/Capsule.h"
#include "DesignKit/ActivitySpinner.h"
#include "DesignKit/Card.h"
#include "DesignKit/CarriedClick.h"
#include "DesignKit/Color.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using DesignKit::withAlpha;

using NetworkKit::RewardCatalogItem;

namespace {

// The platform's standard yellow, indigo and gray.
constexpr DesignKit::DynamicColor kYellow{1.0, 0.839, 0.039, 1, 1.0, 0.8, 0.0, 1};
constexpr DesignKit::DynamicColor kIndigo{0.369, 0.361, 0.902, 1, 0.345, 0.337, 0.839, 1};
constexpr DesignKit::DynamicColor kGray{0.557, 0.557, 0.576, 1, 0.557, 0.557, 0.576, 1};

// With plain-text format, a name or description that contains markup such as "<b>" shows those
// characters as typed instead of being parsed as rich text.
QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

void tint(QWidget* w, const QColor& colour) {
    DesignKit::setTextColour(w, colour);
}

// False whenever the reward has no level requirement; with requiresLevel 5, a student at level 4
// is below it and one at level 5 is not.
bool belowLevel(const RewardCatalogItem& reward, qint64 userLevel) {
    return reward.requiresLevel && userLevel < *reward.requiresLevel;
}

} // namespace

CatalogCard::CatalogCard(RewardCatalogItem reward, qint64 userTotalPoints, qint64 userLevel,
                         bool isPurchasing, std::function<void()> onPurchase, QWidget* parent)
    : QWidget(parent), m_reward(std::move(reward)), m_points(userTotalPoints), m_level(userLevel),
      m_isPurchasing(isPurchasing), m_onPurchase(std::move(onPurchase)) {
    setObjectName(QStringLiteral("catalogCard"));
    using DesignKit::TextStyle;
    using DesignKit::AppFont::textStyle;

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // Header: name and description, the coming-soon badge at the trailing end.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* name = textLabel(m_reward.name, textStyle(TextStyle::headline), body);
    name->setObjectName(QStringLiteral("rewardName"));
    name->setWordWrap(true);
    titles->addWidget(name);
    // An absent or empty description adds no label, so the name stands alone in the titles column.
    if (m_reward.description && !m_reward.description->isEmpty()) {
        auto* description = textLabel(*m_reward.description, textStyle(TextStyle::footnote), body);
        description->setObjectName(QStringLiteral("rewardDescription"));
        description->setWordWrap(true);
        // m_secondary gathers the labels that refreshColours tints with the secondary foreground:
        // this description, the dollar value and the usage line, each one only when it is shown.
        m_secondary.append(description);
        titles->addWidget(description);
    }
    header->addLayout(titles, 1);
    if (m_reward.isComingSoon()) {
        // The badge's colours are lambdas that the capsule calls at each paint, so unlike the
        // labels it follows a palette change without refreshColours.
        auto* badge = new Capsule(
            tr("Coming soon"),
            [](const QWidget* w) { return DesignKit::Color::secondaryForeground(w->palette()); },
            [](const QWidget* w) { return withAlpha(kGray(w), 0.18); }, 8, 3,
            DesignKit::AppFont::captionBold(), body);
        badge->setObjectName(QStringLiteral("comingSoonBadge"));
        header->addWidget(badge, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    // Price row: cost, dollar value, level badge.
    auto* price = new QHBoxLayout;
    price->setSpacing(12);
    auto* cost = new QHBoxLayout;
    cost->setSpacing(4);
    const QFont costFont = textStyle(TextStyle::subheadline, QFont::DemiBold);
    m_costIcon = new QLabel(body);
    // A square one cost-font line high, so the coin symbol stands as tall as the credit text.
    m_costIcon->setFixedSize(QFontMetrics(costFont).height(), QFontMetrics(costFont).height());
    m_cost = textLabel(tr("%1 credits").arg(QString::number(m_reward.creditCost)), costFont, body);
    m_cost->setObjectName(QStringLiteral("creditCost"));
    cost->addWidget(m_costIcon);
    cost->addWidget(m_cost);
    price->addLayout(cost);
    if (const std::optional<QString> value = valueText(m_reward)) {
        auto* valueLabel = textLabel(*value, DesignKit::AppFont::caption(), body);
        valueLabel->setObjectName(QStringLiteral("dollarValue"));
        m_secondary.append(valueLabel);
        price->addWidget(valueLabel);
    }
    price->addStretch(1);
    if (m_reward.requiresLevel) {
        auto* level = new Capsule(
            tr("Level %1+").arg(QString::number(*m_reward.requiresLevel)),
            [](const QWidget* w) { return kIndigo(w); },
            [](const QWidget* w) { return withAlpha(kIndigo(w), 0.15); }, 8, 3,
            DesignKit::AppFont::captionBold(), body);
        level->setObjectName(QStringLiteral("levelBadge"));
        price->addWidget(level);
    }
    column->addLayout(price);

    if (const std::optional<QString> usage = usageLine(m_reward)) {
        auto* usageLabel = textLabel(*usage, DesignKit::AppFont::caption(), body);
        usageLabel->setObjectName(QStringLiteral("usageLine"));
        m_secondary.append(usageLabel);
        column->addWidget(usageLabel);
    }

    // The purchase button: a spinner or the cart, then the title, across the whole card.
    const bool purchasable = isPurchasable();
    m_button = new QPushButton(body);
    m_button->setObjectName(QStringLiteral("purchaseButton"));
    m_button->setFlat(true);
    m_button->setAutoDefault(false);
    m_button->setCursor(purchasable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // One line of the button font plus 20, matching the 10-pixel top and bottom margins of the
    // inner layout below.
    m_button->setMinimumHeight(QFontMetrics(textStyle(TextStyle::subheadline)).height() + 20);
    auto* label = new QHBoxLayout(m_button);
    label->setContentsMargins(12, 10, 12, 10);
    label->setSpacing(8);
    label->addStretch(1);
    // Exactly one of m_spinner and m_cartIcon is made; refreshColours tints whichever of the two
    // pointers it finds set.
    if (m_isPurchasing) {
        m_spinner = new ActivitySpinner(m_button, 14);
        // The spinner, the icon and the title let mouse events through, so a click anywhere on
        // them reaches the button.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(m_spinner);
    } else {
        m_cartIcon = new QLabel(m_button);
        m_cartIcon->setFixedSize(16, 16);
        m_cartIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->addWidget(m_cartIcon);
    }
    m_buttonText = textLabel(buttonTitle(), textStyle(TextStyle::subheadline, QFont::DemiBold), m_button);
    m_buttonText->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(m_buttonText);
    label->addStretch(1);
    m_button->setAccessibleName(buttonTitle());
    // Empty when the button is disabled; the title then gives the reason, such as "Need 200 more
    // credits".
    m_button->setAccessibleDescription(
        purchasable ? tr("Purchases this reward for %1 credits.").arg(QString::number(m_reward.creditCost))
                    : QString());
    m_button->setEnabled(purchasable);
    // The list makes its cards again when a purchase starts and ends: a new "Purchase" in the
    // place of the one just clicked ignores the double-click's second press.
    DesignKit::ignoreCarriedClick(m_button);
    // With an empty onPurchase a click does nothing, instead of throwing std::bad_function_call.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_onPurchase)
            m_onPurchase();
    });
    column->addWidget(m_button);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = DesignKit::card(body, 14, 14, false);
    outer->addWidget(card);
    setAccessibleName(accessibilitySummary(m_reward));
    // The colours are applied last, once every label, icon and the button they tint exists.
    refreshColours();
}

// The checks run in a fixed order and the first that applies picks the title: coming soon, then
// purchasing, then credits, then level. A reward costing 500 credits that needs level 5 gives a
// student with 300 credits at level 2 "Need 200 more credits"; the level message shows only once
// the credits suffice.
QString CatalogCard::buttonTitle(const RewardCatalogItem& reward, qint64 points, qint64 level,
                                 bool isPurchasing) {
    if (reward.isComingSoon())
        return tr("Coming soon");
    if (isPurchasing)
        return tr("Purchasing…");
    if (points < reward.creditCost) {
        // Unsigned, so a huge cost against a negative balance cannot overflow; the true
        // difference is below 2^64 and comes out exact.
        const quint64 missing = quint64(reward.creditCost) - quint64(points);
        return tr("Need %1 more credits").arg(QString::number(missing));
    }
    if (belowLevel(reward, level))
        return tr("Reach Level %1 to unlock").arg(QString::number(*reward.requiresLevel));
    return tr("Purchase");
}

// True exactly when buttonTitle would give "Purchase". Both test the same four conditions, so the
// title and the enabled state agree.
bool CatalogCard::isPurchasable(const RewardCatalogItem& reward, qint64 points, qint64 level,
                                bool isPurchasing) {
    return !reward.isComingSoon() && points >= reward.creditCost && !belowLevel(reward, level) &&
           !isPurchasing;
}

// Joined with commas; a 500-credit reward named Gift card that needs level 3 reads "Gift card, 500
// credits, requires Level 3".
QString CatalogCard::accessibilitySummary(const RewardCatalogItem& reward) {
    QStringList parts{reward.name};
    if (reward.isComingSoon())
        parts.append(tr("coming soon"));
    parts.append(tr("%1 credits").arg(QString::number(reward.creditCost)));
    if (reward.requiresLevel)
        parts.append(tr("requires Level %1").arg(QString::number(*reward.requiresLevel)));
    return parts.join(QStringLiteral(", "));
}

// A usage limit wins over a duration when both are set; a limit of 1 reads "1 use" and a limit of
// 3 reads "3 uses".
std::optional<QString> CatalogCard::usageLine(const RewardCatalogItem& reward) {
    if (reward.usageLimit)
        return *reward.usageLimit == 1 ? tr("%1 use").arg(QString::number(*reward.usageLimit))
                                       : tr("%1 uses").arg(QString::number(*reward.usageLimit));
    if (reward.durationDays)
        return tr("Lasts %1 days").arg(QString::number(*reward.durationDays));
    return std::nullopt;
}

std::optional<QString> CatalogCard::valueText(const RewardCatalogItem& reward) {
    if (!reward.originalPriceUsd)
        return std::nullopt;
    // %.0f rounds to whole dollars, so an original price of 24.99 shows as "$25 value".
    return QString::asprintf("$%.0f value", *reward.originalPriceUsd);
}

QString CatalogCard::buttonTitle() const {
    return buttonTitle(m_reward, m_points, m_level, m_isPurchasing);
}

bool CatalogCard::isPurchasable() const {
    return isPurchasable(m_reward, m_points, m_level, m_isPurchasing);
}

// Takes the text of every descendant label that is visible relative to the card, which skips the
// icon labels because they hold only pixmaps and have empty text. Each capsule's text is then
// added whether the capsule is shown or not.
QStringList CatalogCard::visibleTexts() const {
    QStringList out;
    for (const QLabel* label : findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->isVisibleTo(this))
            out.append(label->text());
    for (const Capsule* capsule : findChildren<Capsule*>())
        out.append(capsule->text());
    return out;
}

void CatalogCard::refreshColours() {
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    for (QLabel* label : std::as_const(m_secondary))
        tint(label, secondary);
    const QColor yellow = kYellow(this);
    tint(m_cost, yellow);
    // The coin pixmap has the colour baked in and is rendered at the device pixel ratio, so it is
    // redrawn here on each palette change.
    m_costIcon->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("circlebadge.fill"), m_costIcon->size(),
                                                     yellow, devicePixelRatioF()));

    const bool purchasable = isPurchasable();
    const QColor accent = DesignKit::Color::brandPrimary(this);
    // A card that cannot be bought gets a gray fill at 25% alpha with secondary-coloured text; a
    // purchasable one gets the brand accent with white text.
    const QColor fill = purchasable ? accent : withAlpha(kGray(this), 0.25);
    const QColor text = purchasable ? QColor(Qt::white) : secondary;
    QColor pressed = fill;
    // The pressed colour is the fill at 85% of its alpha: an opaque accent becomes alpha 0.85, and
    // the gray's 0.25 becomes about 0.21.
    pressed.setAlphaF(float(fill.alphaF() * 0.85));
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 10px; background: %1; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(fill.name(QColor::HexArgb), pressed.name(QColor::HexArgb),
                 palette().color(QPalette::Highlight).name(QColor::HexArgb)));
    tint(m_buttonText, text);
    if (m_cartIcon)
        m_cartIcon->setPixmap(DesignKit::Symbols::pixmap(QStringLiteral("cart"), m_cartIcon->size(), text,
                                                         devicePixelRatioF()));
    if (m_spinner)
        m_spinner->setColor(text);
}

void CatalogCard::changeEvent(QEvent* event) {
    // Only a palette change re-tints, picking up the new colours through palette() and the colour
    // lambdas.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshColours();
}
