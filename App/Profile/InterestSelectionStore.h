#pragma once
// The device's record of the student's interests: the picks per catalog category, the background
// and whether the one-time interests prompt has been dealt with, kept under the signed-in
// student's id (kv::UserScope). It also builds, from what it
// holds, the partial profile update the interests editor sends.
//
// Names and items are not checked against the catalog: whatever is given is stored, and whatever
// is stored is returned, so picks from other versions of the catalog survive a round trip.
#include "NetworkKit/UserProfileRecords.h"
#include "Platform/UserScope.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QSettings;

class InterestSelectionStore {
public:
    static constexpr auto kSelectionsKey = "kestrova.interests.v1.selections";
    static constexpr auto kBackgroundKey = "kestrova.interests.v1.background";
    static constexpr auto kPromptedKey = "kestrova.interests.v1.prompted";

    // Category name → the items picked in it.
    using Selections = QMap<QString, QList<QString>>;

    // `defaults` must outlive the store. The store keeps to the student signed in when it is made
    // (or to `userId`).
    explicit InterestSelectionStore(QSettings& defaults)
        : InterestSelectionStore(defaults, kv::UserScope::userId()) {}
    InterestSelectionStore(QSettings& defaults, std::optional<QString> userId)
        : m_defaults(&defaults), m_userId(std::move(userId)) {}

    QSettings& defaults() const { return *m_defaults; }

    // The stored picks. Nothing stored, or anything that is not one JSON object of string arrays,
    // gives no picks (the stored bytes are left as they are). Empty arrays are returned as stored.
    Selections load() const;
    // Stores the picks as compact UTF-8 JSON, leaving out categories with no items; all-empty picks
    // store "{}".
    void save(const Selections& selections);

    // The stored background; writing none removes the key.
    std::optional<QString> background() const;
    void setBackground(const std::optional<QString>& background);

    // Whether the interests prompt was skipped, saved, or followed by the questionnaire.
    bool prompted() const;
    // Records that the prompt was dealt with (true is the only value ever written).
    void markPrompted();

    // The body of the editor's profile save: "interests" (always present; categories without items
    // left out, the rest in ascending name order, items in stored order) and "background" when one
    // is stored. Every other field is absent.
    NetworkKit::UserProfileUpdateDTO profileUpdate() const;

    // Ascending order of category names: by code point, after NFC normalisation.
    static bool categoryLess(const QString& a, const QString& b);

    const std::optional<QString>& userId() const { return m_userId; }

private:
    QString scoped(const char* key) const { return kv::UserScope::key(QLatin1String(key), m_userId); }

    QSettings* m_defaults;
    std::optional<QString> m_userId;
};
