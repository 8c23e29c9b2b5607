#include "App/Shell/SectionPlaceholderView.h"

#include "App/Shell/AccountToolbarItem.h"
#include "DesignKit/Accessibility.h"
#include "DesignKit/Color.h"
#include "DesignKit/EmptyStateView.h"
#include "DesignKit/Tokens.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

SectionPlaceholderView::SectionPlaceholderView(RootTab tab, QWidget* parent) : QWidget(parent), m_tab(tab) {
    setObjectName(QStringLiteral("sectionPlaceholder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 16, 20, 32);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* heading = new QLabel(RootTabs::title(tab), this);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(DesignKit::AppFont::largeTitle());
    DesignKit::Accessibility::markHeading(heading, heading->text());
    header->addWidget(heading, 0, Qt::AlignVCenter);
    auto* headerStrut = new QWidget(this); // keeps every page's title on one line height
    headerStrut->setFixedSize(0, 48);
    header->addWidget(headerStrut);
    header->addStretch(1);
    if (tab == RootTab::study)
        header->addWidget(new AccountToolbarItem(true, this), 0, Qt::AlignVCenter);
    column->addLayout(header);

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
