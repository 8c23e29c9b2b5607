// GET /api/bootstrap: the signed-in user's courses and documents. Each user starts from
// fixtures/bootstrap.json; routes that upload or delete documents change the user's own copy through
// store().userValue(uid, "bootstrap") / setUserValue(uid, "bootstrap", …).
#include "DevBackend.h"

using namespace devbackend;

namespace {

void registerBootstrapRoutes(Router& r) {
    r.get(QStringLiteral("/api/bootstrap"), [](Request& req) {
        QJsonObject answer = req.store().userValue(req.userId(), QStringLiteral("bootstrap")).toObject();
        answer.insert(QStringLiteral("documents_count"),
                      answer.value(QStringLiteral("documents")).toArray().size());
        return Response::json(answer);
    });
}

} // namespace

DEV_BACKEND_ROUTES(registerBootstrapRoutes)
