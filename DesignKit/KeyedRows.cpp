#include "DesignKit/KeyedRows.h"

#include <QBoxLayout>
#include <QSet>

namespace DesignKit {

void KeyedRows::retire(QBoxLayout* layout, QWidget* row) {
    if (!row)
        return;
    if (layout)
        layout->removeWidget(row);
    // The row may be the one whose signal led here: hidden now, deleted once that is over.
    row->hide();
    row->deleteLater();
}

void KeyedRows::sync(QBoxLayout* layout, int first, const QStringList& keys, const Make& make, const Fits& fits) {
    // A row put into a layout on show is shown by the layout a moment later, and every row shown
    // lays out the whole list again. The list's layout waits while the new rows are put in and
    // shown, then lays them out once.
    QWidget* owner = layout->parentWidget();
    QLayout* ownerLayout = owner ? owner->layout() : nullptr;
    const bool batched = owner && owner->isVisible() && ownerLayout && ownerLayout->isEnabled();
    if (batched)
        ownerLayout->setEnabled(false);
    QList<QWidget*> made;

    QHash<QString, QPointer<QWidget>> next;
    QList<QWidget*> ordered;
    QStringList orderedKeys;
    ordered.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const QString& key = keys.at(i);
        if (next.contains(key))
            continue; // a key listed twice keeps its first place
        QWidget* row = m_rows.value(key);
        if (row && !fits(row, i)) {
            retire(layout, row);
            row = nullptr;
        }
        if (!row) {
            row = make(i);
            made.append(row);
        }
        next.insert(key, row);
        ordered.append(row);
        orderedKeys.append(key);
    }
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        if (!next.contains(it.key()))
            retire(layout, it.value());

    for (int i = 0; i < ordered.size(); ++i) {
        QWidget* row = ordered.at(i);
        const int at = first + i;
        if (layout->indexOf(row) == at)
            continue;
        if (layout->indexOf(row) >= 0)
            layout->removeWidget(row);
        layout->insertWidget(at, row);
    }
    if (batched) {
        // As the layout would have: only rows the maker left to it.
        for (QWidget* row : std::as_const(made))
            if (!row->testAttribute(Qt::WA_WState_ExplicitShowHide))
                row->show();
        ownerLayout->setEnabled(true);
        ownerLayout->invalidate();
    }

    m_rows = std::move(next);
    m_keys = std::move(orderedKeys);
}

QList<QWidget*> KeyedRows::rows() const {
    QList<QWidget*> out;
    out.reserve(m_keys.size());
    for (const QString& key : m_keys)
        if (QWidget* row = m_rows.value(key))
            out.append(row);
    return out;
}

void KeyedRows::clear() {
    for (const QPointer<QWidget>& row : std::as_const(m_rows))
        retire(row ? qobject_cast<QBoxLayout*>(row->parentWidget() ? row->parentWidget()->layout() : nullptr)
                   : nullptr,
               row);
    m_rows.clear();
    m_keys.clear();
}

} // namespace DesignKit
