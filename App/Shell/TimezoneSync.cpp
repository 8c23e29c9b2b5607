/*
 * Sends the device's time zone to the backend with a PATCH, remembered per user in QSettings so a
 * zone already accepted is not sent again. sync reads the system zone and hands it to syncZone,
 * which checks the stored value, makes the request and stores the zone only if the request
 * completes without throwing.
 */
#include "App/Shell/TimezoneSync.h"

#include "App/Core/Log.h"
#include "NetworkKit/WireCodec.h"

#include <QTimeZone>

namespace {

// Request and response types are described with Boost.Describe so the wire codec can map their
// fields by name.
struct TimezonePayload {
    QString timezone;
};
BOOST_DESCRIBE_STRUCT(TimezonePayload, (), (timezone))

struct TimezoneResponse {
    // The status is optional and never read; a request that completes without throwing is all that
    // counts.
    std::optional<QString> status;
};
BOOST_DESCRIBE_STRUCT(TimezoneResponse, (), (status))

} // namespace

QString TimezoneSync::storageKey(const std::optional<QString>& userId) {
    // An empty user id falls back to the shared key, the same as no id at all.
    if (userId && !userId->isEmpty())
        return QStringLiteral("kestrova.syncedTimezone.") + *userId;
    return QStringLiteral("kestrova.syncedTimezone");
}

QCoro::Task<> TimezoneSync::sync(NetworkKit::APIClient client, std::optional<QString> userId,
                                 QSettings* defaults, std::stop_token st) {
    co_await syncZone(std::move(client), std::move(userId), defaults,
                      QString::fromUtf8(QTimeZone::systemTimeZoneId()), st);
}

QCoro::Task<> TimezoneSync::syncZone(NetworkKit::APIClient client, std::optional<QString> userId,
                                     QSettings* defaults, QString zoneId, std::stop_token st) {
    if (zoneId.isEmpty() || !defaults)
        co_return;
    const QString key = storageKey(userId);
    const QVariant stored = defaults->value(key);
    // A stored value equal to this zone ends the task without a request; a missing value or a
    // different zone goes on to send.
    if (stored.isValid() && stored.toString() == zoneId)
        co_return;

    try {
        // Arguments are built before the await: g++ 12 destroys a braced temporary inside a
        // co_await expression twice when the awaited call throws.
        const QString path = QStringLiteral("/api/user/timezone");
        TimezonePayload payload{zoneId};
        auto request = client.patch<TimezoneResponse>(path, std::move(payload), st);
        // Any exception, cancellation through st included, lands in the catch and leaves the
        // stored value untouched, so the next run sends again.
        co_await std::move(request);
    } catch (...) {
        Logger::logError(Logger::startup(), QStringLiteral("Timezone sync deferred"),
                         std::current_exception());
        co_return;
    }
    // Reached only after a successful request; a later run with the same user and zone then
    // returns early.
    defaults->setValue(key, zoneId);
}
