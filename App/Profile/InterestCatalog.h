#pragma once
// The one fixed catalog of interests the app offers (in the interests editor and the first-run
// questionnaire) and the background options. Picks are stored and sent keyed by a category's name,
// so every text here is part of what the backend receives and must stay exactly as written.
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>

namespace InterestCatalog {

struct Category {
    QString name;        // the title shown, and the key under which picks are stored and sent
    QString systemImage; // symbol beside the title
    QStringList items;   // in display order

    const QString& id() const { return name; }
    bool operator==(const Category&) const = default;
};

// The eight categories, in display order; built once (thread-safe) and never changed.
const QList<Category>& categories();
// "High school", "Undergraduate", "Graduate", "Professional", "Lifelong learner".
const QStringList& backgrounds();

// Agrees with Category::operator==: name, symbol, the number of items, then each item in order.
size_t qHash(const Category& category, size_t seed = 0) noexcept;

} // namespace InterestCatalog
