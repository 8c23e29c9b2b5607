#include "DesignKit/RowsCard.h"

#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace DesignKit {

RowsCard::RowsCard(QWidget* parent, Options options) : QWidget(parent), m_options(options) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, options.verticalPadding, 0, options.verticalPadding);
    m_layout->setSpacing(1);
}

void RowsCard::addRow(QWidget* row) {
    m_layout->addWidget(row);
}

void RowsCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radius::md, Radius::md);
    p.fillPath(path, Color::surfaceSecondary(this));
    p.setPen(QPen(Color::separator(this), 1));
    for (int i = 1; i < m_layout->count(); ++i) {
        const QWidget* w = m_layout->itemAt(i)->widget();
        if (!w)
            continue;
        const double y = w->geometry().top() - 0.5;
        p.drawLine(QPointF(m_options.separatorLeading, y), QPointF(width() - m_options.separatorTrailing, y));
    }
}

} // namespace DesignKit
