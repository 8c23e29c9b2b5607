#include "App/Planning/DailyStudyView.h"

#include "App/Planning/FocusTimerCard.h"
#include "App/Shell/AccountToolbarItem.h"
#include "DesignKit/Color.h"
#include "DesignKit/NavigationStack.h"
#include "DesignKit/PageWidth.h"
#include "DesignKit/Tokens.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

DailyStudyView::DailyStudyView(QWidget* parent, QSettings* defaults) : QWidget(parent) {
    setObjectName(QStringLiteral("dailyStudy"));
    setWindowTitle(tr("Daily Study"));
    DesignKit::NavigationStack::setToolbarItems(this, {new AccountToolbarItem(true, this)});

    auto* page = new DesignKit::PageWidthLayout(DesignKit::PageWidth::narrow, this);
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    m_card = new FocusTimerCard(column, defaults);
    layout->addWidget(m_card);

    auto* note = new QLabel(tr("Your daily study cards will appear here."), column);
    note->setObjectName(QStringLiteral("placeholderNote"));
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    note->setFont(DesignKit::AppFont::footnote());
    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, DesignKit::Color::textMuted(note));
    note->setPalette(pal);
    layout->addWidget(note);
    layout->addStretch(1);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    page->addWidget(column);
}

void DailyStudyView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), DesignKit::Color::groupedBackground(this));
}
