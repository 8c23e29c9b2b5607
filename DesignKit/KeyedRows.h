#pragma once
// The rows of a list, kept by key across reloads.
//
//     m_rows.sync(layout, 0, ids, [&](int i) { return new Row(items[i]); },
//                 [&](QWidget* row, int i) { return static_cast<Row*>(row)->item() == items[i]; });
//
// A reload that rebuilt every row would drop the scroll position, the keyboard focus and any
// menu a row has open. sync() keeps each row whose key is still listed and whose content is
// unchanged (`fits`), builds rows only for new or changed items, removes the rows of keys that
// went, and moves rows only where the order changed. The rows sit in `layout` from index `first`
// on; the layout's other items are left alone. A focused row that goes hands the focus to the row
// built in its place, or else to the row that now stands at its place. The list is whole before
// any row goes, so a sync asked for while rows go (from a move of the focus) finds it so.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QBoxLayout;
class QLayout;

namespace DesignKit {

class KeyedRows {
public:
    using Make = std::function<QWidget*(int index)>;
    using Fits = std::function<bool(QWidget* row, int index)>;

    void sync(QBoxLayout* layout, int first, const QStringList& keys, const Make& make, const Fits& fits);

    QWidget* row(const QString& key) const { return m_rows.value(key); }
    // In list order.
    QList<QWidget*> rows() const;
    int count() const { return int(m_keys.size()); }
    // Forgets every row (hidden now, deleted later).
    void clear();

private:
    static void retire(QLayout* layout, QWidget* row);

    QStringList m_keys;
    QHash<QString, QPointer<QWidget>> m_rows;
};

} // namespace DesignKit
