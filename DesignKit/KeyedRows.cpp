#include "DesignKit/KeyedRows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QSet>

#include <utility>

namespace DesignKit {

void KeyedRows::retire(QLayout* layout, QWidget* row) {
    if (!row)
        return;
    if (layout)
        layout->removeWidget(row);
    // The row may be the one whose signal led here: hidden now, deleted once that is over.
    row->hide();
    row->deleteLater();
}

void KeyedRows::sync(QBoxLayout* layout, int first, const QStringList& keys, const Make& make, const Fits& fits) {
    // Hiding a row that holds the focus moves the focus, and whatever follows the focus (a scroll
    // area bringing the new focus into view, a list that grows as it is scrolled) may sync these
    // rows again. So the rows' maker and test run first, the new list is taken in whole, and only
    // then do the old rows go, their focus handed to a row of the new list beforehand.
    QHash<QString, QPointer<QWidget>> next;
    QList<QWidget*> ordered;
    QStringList orderedKeys;
    QList<QWidget*> made;
    QList<QPointer<QWidget>> gone;
    QHash<QWidget*, QWidget*> heirs; // a row that goes: the row that takes its focus
    ordered.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        const QString& key = keys.at(i);
        if (next.contains(key))
            continue; // a key listed twice keeps its first place
        QWidget* row = m_rows.value(key);
        QWidget* old = nullptr;
        if (row && !fits(row, i)) {
            old = row;
            row = nullptr;
        }
        if (!row) {
            row = make(i);
            made.append(row);
        }
        if (old) {
            gone.append(old);
            heirs.insert(old, row);
        }
        next.insert(key, row);
        ordered.append(row);
        orderedKeys.append(key);
    }
    for (int i = 0; i < m_keys.size(); ++i)
        if (!next.contains(m_keys.at(i)))
            if (QWidget* row = m_rows.value(m_keys.at(i))) {
                gone.append(row);
                // A row whose key went: the row that now stands at its place.
                if (!ordered.isEmpty())
                    heirs.insert(row, ordered.at(std::min<qsizetype>(i, ordered.size() - 1)));
            }
    m_rows = std::move(next);
    m_keys = std::move(orderedKeys);

    // A row put into a layout on show is shown by the layout a moment later, and every row shown
    // lays out the whole list again. The list's layout waits while the new rows are put in and
    // shown, then lays them out once.
    QWidget* owner = layout->parentWidget();
    QLayout* ownerLayout = owner ? owner->layout() : nullptr;
    const bool batched = owner && owner->isVisible() && ownerLayout && ownerLayout->isEnabled();
    if (batched)
        ownerLayout->setEnabled(false);
    for (const QPointer<QWidget>& row : std::as_const(gone))
        if (row)
            layout->removeWidget(row);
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
    }

    // The focus in a row that goes passes to the row built in its place, or to the row that now
    // stands where it stood, so that Qt does not walk it through the rows as they hide.
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* row : std::as_const(gone)) {
        if (!focus || !row || (row != focus && !row->isAncestorOf(focus)))
            continue;
        QWidget* heir = heirs.value(row);
        if (heir && heir->isVisible() && (heir->focusPolicy() & Qt::TabFocus))
            heir->setFocus(Qt::OtherFocusReason);
        break;
    }
    for (const QPointer<QWidget>& row : std::as_const(gone))
        retire(nullptr, row);

    if (batched) {
        ownerLayout->setEnabled(true);
        ownerLayout->invalidate();
    }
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
    // Forgotten first: a row that hides with the focus moves it, which may lead back here.
    const QHash<QString, QPointer<QWidget>> rows = std::exchange(m_rows, {});
    m_keys.clear();
    for (const QPointer<QWidget>& row : rows)
        retire(row ? qobject_cast<QBoxLayout*>(row->parentWidget() ? row->parentWidget()->layout() : nullptr)
                   : nullptr,
               row);
}

} // namespace DesignKit
