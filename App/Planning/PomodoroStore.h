#pragma once
// Where the focus timer's state and today's count of completed focus intervals are kept: three
// keys in the application's settings, under the signed-in student's id (kv::UserScope). The timer screen is the only writer; the focus timer card
// reads the same keys through a store of its own. The store keeps no copy: every call reads or
// writes the settings, so both see what was last written.
//
//   "pomodoro.state"          the state as compact JSON bytes; absent while the timer is idle
//   "pomodoro.completedToday" focus intervals completed on the day below
//   "pomodoro.countDay"       that day's stamp ("2026-1-5", local time, unpadded)
#include "App/Planning/PomodoroState.h"
#include "Platform/UserScope.h"

#include <QDateTime>
#include <QPointer>
#include <QSettings>

#include <optional>

class PomodoroStore {
public:
    static inline const QString stateKey = QStringLiteral("pomodoro.state");
    static inline const QString countKey = QStringLiteral("pomodoro.completedToday");
    static inline const QString dayKey = QStringLiteral("pomodoro.countDay");

    // `defaults` null: the application's standard settings. The store keeps to the student signed
    // in when it is made (or to `userId`), so work that finishes after a sign-out never lands in
    // the next account's timer.
    explicit PomodoroStore(QSettings* defaults = nullptr) : PomodoroStore(defaults, kv::UserScope::userId()) {}
    PomodoroStore(QSettings* defaults, std::optional<QString> userId)
        : m_defaults(defaults), m_userId(std::move(userId)) {}

    struct Loaded {
        std::optional<PomodoroState> state;
        qint64 completedToday = 0;
    };
    // The stored state (none when idle or unreadable) and the count, which is 0 unless it was
    // stored for the day of `now`. Reads only.
    Loaded load(const QDateTime& now) const;
    // Writes the state (left as it was when it has no JSON form), the count and today's stamp.
    void save(const PomodoroState& state, qint64 completedToday);
    // Makes the timer idle; the count and its day stay.
    void clear();

    // The local calendar day of `date`: year, month and day joined by "-", without padding.
    static QString dayStamp(const QDateTime& date);

private:
    template <typename Fn> auto withDefaults(Fn&& fn) const;

    QString scoped(const QString& key) const { return kv::UserScope::key(key, m_userId); }

    QPointer<QSettings> m_defaults;
    std::optional<QString> m_userId;
};
