#pragma once
// A list from the backend as the app shows it: the first entry of each id, in the order received.
// Screens count, key their rows and send their requests by id, so an id the backend repeats would
// otherwise be counted twice and shown once, or graded twice on one record.
#include <QList>
#include <QSet>
#include <QString>

template <typename T> QList<T> firstOfEachId(QList<T> items) {
    QSet<QString> seen;
    QList<T> kept;
    kept.reserve(items.size());
    for (T& item : items) {
        if (seen.contains(item.id))
            continue;
        seen.insert(item.id);
        kept.append(std::move(item));
    }
    return kept;
}
