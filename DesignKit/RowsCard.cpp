#include "DesignKit/RowsCard.h"

#include "DesignKit/Color.h"
#include "DesignKit/Tokens.h"

#include <QPaintEvent>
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

void RowsCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Radius::md, Radius::md);
    p.fillPath(path, Color::surfaceSecondary(this));
    // Each hairline is the one-pixel row above a row, with half a pixel more at either end (where
    // a square-capped pen would end it). Filled as a rectangle: stroking a long antialiased line
    // costs a span per pixel, which for a long list is most of the frame.
    const QColor separator = Color::separator(this);
    const QRectF exposed(event->rect());
    const double left = m_options.separatorLeading - 0.5;
    const double length = width() - m_options.separatorTrailing - m_options.separatorLeading + 1.0;
    for (int i = 1; i < m_layout->count(); ++i) {
        const QWidget* w = m_layout->itemAt(i)->widget();
        if (!w)
            continue;
        const QRectF line(left, w->geometry().top() - 1, length, 1);
        if (line.intersects(exposed))
            p.fillRect(line, separator);
    }
}

} // namespace DesignKit
