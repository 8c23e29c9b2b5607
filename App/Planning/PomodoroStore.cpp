/*
 * Reads and writes the timer's three settings keys, each call opening the settings anew through
 * withDefaults and scoping every key to the store's user id.
 */
#include "App/Planning/PomodoroStore.h"

#include "Platform/Clock.h"

#include <QJsonDocument>
#include <QJsonParseError>

// Uses the injected settings while that object is alive (the QPointer becomes null once it is
// deleted), otherwise a default-constructed QSettings.
template <typename Fn> auto PomodoroStore::withDefaults(Fn&& fn) const {
    if (m_defaults)
        return fn(*m_defaults);
    QSettings standard;
    return fn(standard);
}

PomodoroStore::Loaded PomodoroStore::load(const QDateTime& now) const {
    return withDefaults([&](QSettings& s) {
        Loaded loaded;
        const QVariant stored = s.value(scoped(stateKey));
        // Only a data value counts; text, numbers and anything else read as no state.
        if (stored.typeId() == QMetaType::QByteArray) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(stored.toByteArray(), &error);
            if (error.error == QJsonParseError::NoError && doc.isObject())
                loaded.state = PomodoroState::fromJson(doc.object());
        }
        const QVariant day = s.value(scoped(dayKey));
        // A count stamped with another day, or stored without a stamp, reads as 0; a count that
        // does not parse as an integer also gives 0.
        if (day.isValid() && day.toString() == dayStamp(now)) {
            bool ok = false;
            const qint64 count = s.value(scoped(countKey)).toLongLong(&ok);
            loaded.completedToday = ok ? count : 0;
        }
        return loaded;
    });
}

void PomodoroStore::save(const PomodoroState& state, qint64 completedToday) {
    withDefaults([&](QSettings& s) {
        // A state without a JSON form leaves the old bytes in place; the count and today's stamp
        // are written regardless.
        if (const auto json = state.toJson())
            s.setValue(scoped(stateKey), QJsonDocument(*json).toJson(QJsonDocument::Compact));
        s.setValue(scoped(countKey), completedToday);
        s.setValue(scoped(dayKey), dayStamp(kv::Clock::now()));
        // Writes the changes to storage at once, so a store opened later reads them.
        s.sync();
    });
}

void PomodoroStore::clear() {
    withDefaults([this](QSettings& s) {
        s.remove(scoped(stateKey));
        s.sync();
    });
}

QString PomodoroStore::dayStamp(const QDateTime& date) {
    const QDate day = date.toLocalTime().date();
    if (!day.isValid())
        return QStringLiteral("0-0-0");
    return QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day());
}
