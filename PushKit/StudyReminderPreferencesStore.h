#pragma once
// Keeps the study-reminder preferences in the user's settings, as a JSON document stored as
// bytes under one key.
#include "PushKit/StudyReminderPreferences.h"

#include <QSettings>
#include <QString>

namespace PushKit {

class StudyReminderPreferencesStore {
public:
    static inline const QString defaultKey = QStringLiteral("com.kestrovanthel.studyReminderPreferences");

    // Keeps both; reads nothing yet. `settings` must outlive the store.
    explicit StudyReminderPreferencesStore(QSettings& settings, QString key = defaultKey);

    // The stored preferences, or the defaults when nothing (readable) is stored.
    StudyReminderPreferences load() const;
    void save(const StudyReminderPreferences& preferences);
    // Forgets the stored preferences; the next load gives the defaults.
    void reset();

    QString key() const { return m_key; }

private:
    QSettings& m_settings;
    QString m_key;
};

} // namespace PushKit
