/*
 * Reads and writes the preferences' JSON bytes under one settings key. It falls back to the
 * defaults whenever the stored value is missing, is not a byte array, or is rejected by fromJson.
 */
#include "PushKit/StudyReminderPreferencesStore.h"

namespace PushKit {

StudyReminderPreferencesStore::StudyReminderPreferencesStore(QSettings& settings, QString key)
    : m_settings(settings), m_key(std::move(key)) {}

StudyReminderPreferences StudyReminderPreferencesStore::load() const {
    const QVariant stored = m_settings.value(m_key);
    // A value of another type, such as text, is not converted; it counts as nothing stored.
    if (!stored.isValid() || stored.typeId() != QMetaType::QByteArray) return StudyReminderPreferences::defaults();
    return StudyReminderPreferences::fromJson(stored.toByteArray()).value_or(StudyReminderPreferences::defaults());
}

void StudyReminderPreferencesStore::save(const StudyReminderPreferences& preferences) {
    m_settings.setValue(m_key, preferences.toJson());
}

void StudyReminderPreferencesStore::reset() { m_settings.remove(m_key); }

} // namespace PushKit
