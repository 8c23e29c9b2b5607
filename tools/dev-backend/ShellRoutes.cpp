// Endpoints the app shell calls at start-up: the time-zone record of the signed-in user.
#include "DevBackend.h"

#include <QTimeZone>

using namespace devbackend;

namespace {

// A missing or non-string "timezone" field reads as an empty string, and it gets a 400 just like a
// name QTimeZone does not recognise.
Response updateTimezone(Request& req) {
    const QString zone = req.bodyObject().value(QStringLiteral("timezone")).toString();
    if (zone.isEmpty() || !QTimeZone(zone.toUtf8()).isValid())
        return Response::error(400, QStringLiteral("timezone must be an IANA time-zone identifier"));
    // The record goes under the per-user key "state:timezone" and is marked with source "device".
    req.store().setUserValue(req.userId(), QStringLiteral("state:timezone"),
                             QJsonObject{{QStringLiteral("timezone"), zone}, {QStringLiteral("source"), QStringLiteral("device")}});
    console() << "time zone of " << req.userId() << " set to " << zone << Qt::endl;
    return Response::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("ok")}, {QStringLiteral("timezone"), zone}});
}

void registerShellRoutes(Router& r) { r.patch(QStringLiteral("/api/user/timezone"), updateTimezone); }

} // namespace

// Hands registerShellRoutes to DEV_BACKEND_ROUTES so that updateTimezone is served for PATCH
// /api/user/timezone.
DEV_BACKEND_ROUTES(registerShellRoutes)
