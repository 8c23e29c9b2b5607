/*
 * Builds the page shown for one root tab: a column with an empty-state note between two stretches,
 * the tab's title as window title, and a grouped background painted behind it. The tab is kept so
 * that title() can answer later. Only the study tab also adds an account item to its navigation
 * bar.
 */
#include "App/Shell/SectionPlaceholderView.h"

#include "App/Core/AccountToolbarItem.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/Tokens.h"

#include <QPainter>
#include <QVBoxLayout>

SectionPlaceholderView::SectionPlaceholderView(RootTab tab, NotificationsBadge* badge, QWidget* parent)
    : QWidget(parent), m_tab(tab) {
    setObjectName(QStringLiteral("sectionPlaceholder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 16, 32, 32);
    column->setSpacing(0);

    setWindowTitle(RootTabs::title(tab));
    if (tab == RootTab::study)
        DesignKit::NavigationStack::setToolbarItems(this, {new AccountToolbarItem(true, badge, this)});

    // The 2:3 stretches above and below the note place it a little above the vertical centre.
    column->addStretch(2);
    auto* note = new DesignKit::EmptyStateView(
        RootTabs::systemImage(tab), tr("Coming soon"),
        tr("%1 is on its way to Kestrovanthel.").arg(RootTabs::title(tab)), nullptr, this);
    note->setMinimumWidth(360);
    column->addWidget(note, 0, Qt::AlignHCenter);
    column->addStretch(3);
}

QString SectionPlaceholderView::title() const {
    return RootTabs::title(m_tab);
}

void SectionPlaceholderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), DesignKit::Color::groupedBackground(this));
}
