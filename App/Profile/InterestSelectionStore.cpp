/*
 * Keeps one student's interest picks, background and prompt flag in QSettings, under keys scoped
 * to the store's user id. The picks are one compact JSON object mapping each category name to an
 * array of item strings. load throws away the whole value if any part has the wrong shape, and
 * save leaves out categories with no items. profileUpdate reads back through load and background,
 * so it sends exactly what was last saved, with categories ordered by categoryLess.
 */
#include "App/Profile/InterestSelectionStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>

InterestSelectionStore::Selections InterestSelectionStore::load() const {
    const QVariant stored = m_defaults->value(scoped(kSelectionsKey));
    if (!stored.isValid())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored.toByteArray(), &error);
    // Bytes that fail to parse, or a top-level array, give no picks; nothing is rewritten, so the
    // bad value stays until the next save replaces it.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    Selections picks;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A single bad entry empties the whole result, not just its category:
        // {"Music":["Jazz"],"Art":3} loads as no picks at all.
        if (!it->isArray())
            return {};
        QList<QString> items;
        for (const QJsonValue& item : it->toArray()) {
            if (!item.isString())
                return {};
            items.append(item.toString());
        }
        picks.insert(it.key(), items);
    }
    return picks;
}

void InterestSelectionStore::save(const Selections& selections) {
    QJsonObject object;
    for (auto it = selections.begin(); it != selections.end(); ++it) {
        // Skipping empty lists means a category the editor emptied disappears from storage, and
        // load later returns no entry for it.
        if (it->isEmpty())
            continue;
        object.insert(it.key(), QJsonArray::fromStringList(*it));
    }
    m_defaults->setValue(scoped(kSelectionsKey), QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<QString> InterestSelectionStore::background() const {
    const QVariant stored = m_defaults->value(scoped(kBackgroundKey));
    // A value that cannot become a string reads as no background, the same as a missing key.
    if (!stored.isValid() || !stored.canConvert<QString>())
        return std::nullopt;
    return stored.toString();
}

void InterestSelectionStore::setBackground(const std::optional<QString>& background) {
    if (background)
        m_defaults->setValue(scoped(kBackgroundKey), *background);
    else
        m_defaults->remove(scoped(kBackgroundKey));
}

bool InterestSelectionStore::prompted() const {
    // A missing key converts to false, so a student never prompted reads false.
    return m_defaults->value(scoped(kPromptedKey)).toBool();
}

void InterestSelectionStore::markPrompted() {
    m_defaults->setValue(scoped(kPromptedKey), true);
}

bool InterestSelectionStore::categoryLess(const QString& a, const QString& b) {
    // UTF-16 order puts U+E000…U+FFFF after the astral planes; code points do not.
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

NetworkKit::UserProfileUpdateDTO InterestSelectionStore::profileUpdate() const {
    QList<NetworkKit::UserInterestDTO> interests;
    // Reads back from settings, so the request carries what was stored, including items outside
    // the catalog.
    const Selections picks = load();
    for (auto it = picks.begin(); it != picks.end(); ++it) {
        if (!it->isEmpty())
            interests.append({it.key(), *it});
    }
    // QMap keys are unique, but two keys that differ only in normalisation compare equal here and
    // can come out in either order.
    std::sort(interests.begin(), interests.end(),
              [](const auto& a, const auto& b) { return categoryLess(a.category, b.category); });
    NetworkKit::UserProfileUpdateDTO update;
    update.interests = interests;
    update.background = background();
    return update;
}
