/*
 * Builds a column of rows lazily. Each Show, Resize, Move or parent change queues one check, which
 * appends a page while the built rows end within twice the view's height. Appending resizes the
 * column, which queues the next check.
 */
#include "DesignKit/PagedRows.h"

#include "DesignKit/ScrollIntoView.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace DesignKit {

PagedRows::PagedRows(qsizetype count, MakeRow make, int spacing, QWidget* parent)
    : QWidget(parent), m_count(std::max<qsizetype>(count, 0)), m_make(std::move(make)) {
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
    appendPage();
}

void PagedRows::appendPage() {
    // E.g. 45 rows with 40 built: end is 45, so this page builds 5.
    const qsizetype end = std::min(m_count, m_built + rowsPerPage);
    if (m_built >= end)
        return;
    for (; m_built < end; ++m_built)
        if (QWidget* row = m_make(m_built))
            m_column->addWidget(row);
    Q_EMIT pageBuilt(m_built);
}

bool PagedRows::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::ParentChange:
        // Geometry settles after a page is laid out: look again then.
        if (m_built < m_count)
            checkSoon();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void PagedRows::checkSoon() {
    if (m_queued)
        return;
    // The flag merges any number of requests made before the timer fires into one check.
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        check();
    });
}

void PagedRows::check() {
    if (m_built >= m_count || !isVisible())
        return;
    if (QScrollBar* bar = followEnclosingScrollArea(this, m_area)) {
        connect(bar, &QScrollBar::valueChanged, this, &PagedRows::checkSoon);
        connect(bar, &QScrollBar::rangeChanged, this, &PagedRows::checkSoon);
    }
    QAbstractScrollArea* area = m_area;
    // The end of the built rows, in the coordinates of what shows them.
    QWidget* view = area && area->viewport()->isAncestorOf(this) ? area->viewport() : window();
    const int end = mapTo(view, QPoint(0, height())).y();
    // With a view 600 px high, a page is appended while the end is at 1200 or above, and not at
    // 1201.
    if (end <= 2 * view->height())
        appendPage(); // the layout's next resize looks again
}

} // namespace DesignKit
