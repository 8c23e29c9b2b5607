#pragma once
// Records the device's time zone on the signed-in user's account: the zone identifier is sent
// once per user and zone, and what the backend accepted is remembered locally so that an
// unchanged zone costs no request. A failure stores nothing, so the next run tries again.
#include "NetworkKit/APIClient.h"

#include <QCoroTask>
#include <QSettings>
#include <QString>

#include <optional>
#include <stop_token>

class TimezoneSync {
public:
    TimezoneSync() = delete;

    // Sends the system time zone (IANA identifier) for `userId` unless it was already accepted.
    // Never throws: a failure (cancellation included) logs "Timezone sync deferred" on the
    // start-up channel. `defaults` must outlive the task.
    static QCoro::Task<> sync(NetworkKit::APIClient client, std::optional<QString> userId,
                              QSettings* defaults, std::stop_token st = {});

    // The same with an explicit zone identifier (an empty one sends nothing).
    static QCoro::Task<> syncZone(NetworkKit::APIClient client, std::optional<QString> userId,
                                  QSettings* defaults, QString zoneId, std::stop_token st = {});

    // "kestrova.syncedTimezone.<userId>", or "kestrova.syncedTimezone" without a user id.
    static QString storageKey(const std::optional<QString>& userId);
};
