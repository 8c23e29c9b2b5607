#include "App/Planning/FeedPlaceholders.h"

#include "DesignKit/BusyFocus.h"
#include "DesignKit/Color.h"
#include "DesignKit/InlineErrorView.h"
#include "DesignKit/PageColumnLayout.h"
#include "DesignKit/PlainLabel.h"
#include "DesignKit/Skeleton.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The whole rect is filled on every paint, with a radius of 16 and the secondary surface at 85%
// opacity, whatever region the event asks for.
void MaterialPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(shape, DesignKit::withAlpha(DesignKit::Color::surfaceSecondary(this), 0.85));
}

QWidget* makeFeedPlaceholders(int padding, int inset, int heroHeight) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("feedPlaceholders"));
    page->setAccessibleName(QCoreApplication::translate("FeedPlaceholders", "Loading cards"));
    auto* l = new QVBoxLayout(page);
    // The top margin is 12 and there is no bottom margin. Together with the stretch added last,
    // this keeps the panels at the top of the page, so a short window cuts them off instead of
    // spreading them.
    l->setContentsMargins(padding, 12, padding, 0);
    l->setSpacing(16);
    // Each panel holds a one-row skeleton capped at 120 px wide, then the hero block, then a
    // three-row skeleton.
    for (int i = 0; i < 3; ++i) {
        auto* card = new MaterialPanel(page);
        card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); // cut off below, never squeezed
        auto* cl = new QVBoxLayout(card);
        cl->setContentsMargins(inset, inset, inset, inset);
        cl->setSpacing(8);
        auto* first = new DesignKit::SkeletonRow(1, card);
        first->setMaximumWidth(120);
        cl->addWidget(first);
        cl->addWidget(new DesignKit::SkeletonCard(heroHeight, card));
        cl->addWidget(new DesignKit::SkeletonRow(3, card));
        l->addWidget(card);
    }
    l->addWidget(new DesignKit::StillLoadingLine(page));
    // The stretch takes the spare height, so the panels keep their natural heights.
    l->addStretch(1);
    return page;
}

QWidget* makeFeedError(int padding, const QString& text, std::function<void()> retry) {
    auto* page = new QWidget;
    auto* l = new QVBoxLayout(page);
    // The error sits 24 px from the top, lower than the 12 px used for placeholders.
    l->setContentsMargins(padding, 24, padding, 0);
    auto* error = new DesignKit::InlineErrorView(text, std::move(retry), page);
    error->setObjectName(QStringLiteral("feedError"));
    l->addWidget(error);
    l->addStretch(1);
    return page;
}

void replaceFeedPage(QBoxLayout* column, QWidget* current, QWidget* next) {
    // The new page expands and takes stretch 1, so it fills the column below anything that stays
    // at its natural height, such as a ReloadFailureRow.
    next->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    column->addWidget(next, 1);
    if (current) {
        // The focus the old page held ("Next" on the last card, "Retry") stays on the screen (the
        // new page, or the column while that is still to show) instead of passing along the chain
        // to the sidebar.
        DesignKit::handOverFocus(current, next);
        // The old page leaves the layout and is hidden at once, so it stops taking space and input
        // before its deletion runs in the event loop.
        column->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
}

// m_inner sits in a standard-width page column so the notice lines up with the cards. The row
// starts hidden until setFailure is given a value.
ReloadFailureRow::ReloadFailureRow(int padding, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), m_retry(std::move(retry)) {
    setObjectName(QStringLiteral("reloadFailureRow"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_inner = new QWidget;
    auto* l = new QVBoxLayout(m_inner);
    l->setContentsMargins(padding, 12, padding, 0);
    (new DesignKit::PageColumnLayout(DesignKit::PageWidth::standard, this))->addWidget(m_inner);
    setVisible(false);
}

DesignKit::InlineErrorView* ReloadFailureRow::notice() const {
    return m_notice;
}

// For example, a failure of "timeout" gives "Couldn't load new cards: timeout".
QString ReloadFailureRow::text(const QString& failure) {
    return QCoreApplication::translate("ReloadFailureRow", "Couldn't load new cards: ") + failure;
}

// Reporting the same failure again, or none again, changes nothing, so the notice already shown
// and its Retry are not rebuilt.
void ReloadFailureRow::setFailure(const std::optional<QString>& failure) {
    if (failure == m_shown)
        return;
    m_shown = failure;
    if (m_notice) {
        // Deleted later: its Retry may be the button whose click is being handled.
        m_notice->hide();
        m_notice->deleteLater();
        m_notice = nullptr;
    }
    // Each new text gets a new notice that shares the same m_retry. m_notice is a QPointer, so it
    // reads null if the notice is destroyed elsewhere.
    if (failure) {
        m_notice = new DesignKit::InlineErrorView(text(*failure), m_retry, m_inner);
        m_notice->setObjectName(QStringLiteral("reloadFailure"));
        m_inner->layout()->addWidget(m_notice);
    }
    setVisible(failure.has_value());
}
