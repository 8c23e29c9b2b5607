#include "App/Rewards/MarketplaceListView.h"

#include "App/Rewards/CatalogCard.h"
#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/PageColumnLayout.h"
#include "DesignKit/ScrollBars.h"
#include "DesignKit/Symbols.h"
#include "DesignKit/Tokens.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using NetworkKit::RewardCatalogItem;
using NetworkKit::RewardCategoryFilter;

namespace {

// The page's background shows through a scroll area (a style sheet would cut the palette off).
void seeThrough(QScrollArea* area) {
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    if (area->widget())
        area->widget()->setAutoFillBackground(false);
}

constexpr int kMargin = int(DesignKit::Spacing::lg);

// One category chip: its title on a capsule, accent-filled with white text when chosen.
class CategoryChip : public QAbstractButton {
public:
    CategoryChip(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setText(title);
        setCheckable(true);
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFont(DesignKit::AppFont::captionBold());
        setAccessibleName(title);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 24, fm.height() + 14};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const bool chosen = isChecked();
        p.fillPath(path,
                   chosen ? DesignKit::Color::brandPrimary(this) : DesignKit::Color::surfaceTertiary(this));
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.drawPath(path);
        }
        p.setFont(font());
        p.setPen(chosen ? QColor(Qt::white) : palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    // A click always chooses; it never un-chooses the chosen chip.
    void nextCheckState() override { setChecked(true); }
};

} // namespace

MarketplaceListView::MarketplaceListView(QList<RewardCatalogItem> catalog, qint64 userTotalPoints,
                                         qint64 userLevel, std::optional<QString> purchasingRewardId,
                                         PurchaseAction onPurchase, QWidget* parent)
    : QWidget(parent), m_catalog(std::move(catalog)), m_points(userTotalPoints), m_level(userLevel),
      m_purchasingRewardId(std::move(purchasingRewardId)), m_onPurchase(std::move(onPurchase)) {
    setObjectName(QStringLiteral("marketplaceList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The chip row scrolls sideways when the window is narrow.
    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(kMargin, 6, kMargin, 6);
    chipRow->setSpacing(8);
    for (RewardCategoryFilter filter : NetworkKit::allRewardCategoryFilters()) {
        auto* chip = new CategoryChip(NetworkKit::title(filter), chips);
        chip->setObjectName(QStringLiteral("chip_") + NetworkKit::rawValue(filter));
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { setCategory(filter); });
        chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    chipRow->addStretch(1);
    auto* chipScroll = new QScrollArea;
    chipScroll->setObjectName(QStringLiteral("categoryRow"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidget(chips);
    chipScroll->setFixedHeight(chips->sizeHint().height());
    seeThrough(chipScroll);
    // The chips keep the page column; the cards' scroll area below spans the section.
    layout->addWidget(DesignKit::atPageWidth(chipScroll, DesignKit::PageWidth::standard));

    auto* contentHost = new QWidget;
    m_content = new QStackedLayout(contentHost);

    m_emptyPage = new QWidget;
    m_emptyPage->setObjectName(QStringLiteral("marketplaceEmpty"));
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->setSpacing(10);
    empty->addStretch(1);
    auto* bag = new QLabel(m_emptyPage);
    const QColor secondary = DesignKit::Color::secondaryForeground(palette());
    bag->setPixmap(
        DesignKit::Symbols::pixmap(QStringLiteral("bag"), QSize(36, 36), secondary, devicePixelRatioF()));
    bag->setAlignment(Qt::AlignCenter);
    auto* emptyText = new QLabel(tr("Nothing in this category yet"), m_emptyPage);
    emptyText->setTextFormat(Qt::PlainText);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyText->setFont(DesignKit::AppFont::textStyle(DesignKit::TextStyle::subheadline));
    QPalette p = emptyText->palette();
    p.setColor(QPalette::WindowText, secondary);
    emptyText->setPalette(p);
    empty->addWidget(bag);
    empty->addWidget(emptyText);
    empty->addStretch(1);

    auto* cards = new QWidget;
    m_column = new QVBoxLayout(cards);
    m_column->setContentsMargins(kMargin, 12, kMargin, 12);
    m_column->setSpacing(12);
    m_column->addStretch(1);
    m_listPage = new QScrollArea;
    m_listPage->setObjectName(QStringLiteral("catalogList"));
    m_listPage->setFrameShape(QFrame::NoFrame);
    m_listPage->setWidgetResizable(true);
    m_listPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listPage->setWidget(cards);
    seeThrough(m_listPage);
    DesignKit::useKitScrollBars(m_listPage);
    DesignKit::centreScrollContent(m_listPage, DesignKit::PageWidth::standard);
    DesignKit::whenNearEnd(m_listPage, this, [this] { appendCards(); });

    m_content->addWidget(m_emptyPage);
    m_content->addWidget(m_listPage);
    layout->addWidget(contentHost, 1);
    render();
}

void MarketplaceListView::setData(QList<RewardCatalogItem> catalog, qint64 userTotalPoints, qint64 userLevel,
                                  std::optional<QString> purchasingRewardId) {
    m_catalog = std::move(catalog);
    m_points = userTotalPoints;
    m_level = userLevel;
    m_purchasingRewardId = std::move(purchasingRewardId);
    render();
}

void MarketplaceListView::setCategory(RewardCategoryFilter category) {
    if (category != m_category)
        m_cardLimit = cardPageSize; // another category starts again with one page
    m_category = category;
    render();
}

QList<RewardCatalogItem> MarketplaceListView::filteredCatalog(const QList<RewardCatalogItem>& catalog,
                                                              RewardCategoryFilter category) {
    QList<RewardCatalogItem> out;
    for (const RewardCatalogItem& item : catalog)
        if (NetworkKit::matches(category, item))
            out.append(item);
    return out;
}

QAbstractButton* MarketplaceListView::chip(RewardCategoryFilter category) const {
    return m_chips.value(NetworkKit::allRewardCategoryFilters().indexOf(category));
}

bool MarketplaceListView::showsEmptyState() const {
    return m_content->currentWidget() == m_emptyPage;
}

void MarketplaceListView::render() {
    const QList<RewardCategoryFilter> filters = NetworkKit::allRewardCategoryFilters();
    for (qsizetype i = 0; i < m_chips.size(); ++i) {
        m_chips.at(i)->setChecked(filters.at(i) == m_category);
        m_chips.at(i)->update();
    }

    // The cards on show are built again from the current values (as many as were on show, at
    // least a page). The scroll position stays where it was.
    const int scrolled = m_listPage->verticalScrollBar()->value();
    m_cardLimit = std::max<int>(m_cardLimit, int(m_cards.size()));
    const qsizetype wereShown = m_cards.size();
    // The card that has the focus (its purchase button was clicked, or Space pressed on it) is made
    // again: the list holds the focus meanwhile, and the new card takes it back below, not the next
    // card in the chain nor the sidebar.
    QWidget* list = m_column->parentWidget();
    std::optional<QString> focusedReward;
    for (qsizetype i = 0; i < m_cards.size() && i < m_shown.size() && !focusedReward; ++i)
        if (DesignKit::handOverFocus(m_cards.at(i), list))
            focusedReward = m_shown.at(i).rewardId;
    for (CatalogCard* card : std::as_const(m_cards)) {
        m_column->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    m_shown = filteredCatalog(m_catalog, m_category);
    // The cards that were on show come back at once, so the scroll position holds; new ones come
    // a few per turn.
    for (qsizetype i = 0; i < m_shown.size() && i < m_cardLimit && i < wereShown; ++i)
        addCard(m_shown.at(i));
    buildWantedCards();
    m_content->setCurrentWidget(m_shown.isEmpty() ? m_emptyPage : static_cast<QWidget*>(m_listPage));
    m_listPage->verticalScrollBar()->setValue(scrolled);
    for (qsizetype i = 0; focusedReward && i < m_cards.size(); ++i)
        if (m_shown.at(i).rewardId == *focusedReward) {
            // Its button while it can be pressed, else the card (a purchase under way).
            CatalogCard* card = m_cards.at(i);
            QPushButton* button = card->purchaseButton();
            DesignKit::focusNextStep(button && button->isEnabled() ? static_cast<QWidget*>(button) : card, list);
            break;
        }
}

void MarketplaceListView::addCard(const RewardCatalogItem& item) {
    const bool purchasing = m_purchasingRewardId && *m_purchasingRewardId == item.rewardId;
    auto* card = new CatalogCard(
        item, m_points, m_level, purchasing,
        [this, item] {
            if (m_onPurchase)
                m_onPurchase(item);
        },
        m_column->parentWidget());
    m_column->insertWidget(m_column->count() - 1, card);
    // Shown now, not in a later turn (as a layout shows a widget added to a visible parent): the
    // scroll area fits the list to what is shown before that turn comes, and a list without its
    // rebuilt cards would drop the scroll position to the top.
    card->show();
    m_cards.append(card);
}

void MarketplaceListView::appendCards() {
    if (m_cards.size() >= m_shown.size())
        return;
    m_cardLimit = int(m_cards.size()) + cardPageSize;
    buildWantedCards();
}

void MarketplaceListView::buildWantedCards() {
    const qsizetype wanted = std::min<qsizetype>(m_shown.size(), m_cardLimit);
    for (int built = 0; m_cards.size() < wanted && built < cardsPerTurn; ++built)
        addCard(m_shown.at(m_cards.size()));
    if (m_cards.size() < wanted && !m_moreQueued) {
        m_moreQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_moreQueued = false;
            buildWantedCards();
        });
    }
}
