/*
 * Builds the school and discoverability requests, and hashes University records. The two school
 * calls run in free coroutines that take the client and arguments by value and build the path
 * before awaiting the GET. search also trims the decoded list to the limit. The discoverability
 * calls return the client's task directly.
 */
#include "NetworkKit/UniversityAPI.h"

#include "NetworkKit/PathEncoding.h"

#include <QHashFunctions>

namespace NetworkKit {

std::optional<QString> University::location() const {
    const bool hasCity = city && !city->isEmpty();
    const bool hasState = state && !state->isEmpty();
    // Empty strings count as missing: city "Austin" with state "" gives "Austin".
    if (hasCity && hasState) return *city + QStringLiteral(", ") + *state;
    if (hasCity) return city;
    if (hasState) return state;
    return std::nullopt;
}

size_t qHash(const University& u, size_t seed) {
    // Present values get a '+' prefix so that an absent field and an empty string hash
    // differently.
    const auto opt = [](const std::optional<QString>& s) { return s ? QLatin1Char('+') + *s : QString(); };
    return qHashMulti(seed, u.id, u.name, opt(u.shortName), opt(u.state), opt(u.city), opt(u.institutionType));
}

QString UniversityAPI::searchPath(const QString& query, qint64 limit) {
    // The limit is written as a plain decimal, negative values included.
    return QStringLiteral("/api/universities?q=") + queryValue(query) + QStringLiteral("&limit=") +
           QString::number(limit);
}

QString UniversityAPI::universityPath(const QString& id) { return QStringLiteral("/api/universities/") + pathSegment(id); }

namespace {
QCoro::Task<University> fetchUniversity(APIClient client, QString id, std::stop_token st) {
    const QString path = UniversityAPI::universityPath(id);
    co_return co_await client.get<University>(path, st);
}

QCoro::Task<QList<University>> searchTask(APIClient client, QString query, qint64 limit, std::stop_token st) {
    const QString path = UniversityAPI::searchPath(query, limit);
    QList<University> found = co_await client.get<QList<University>>(path, st);
    // At most what was asked for, however long the answer.
    if (limit >= 0 && found.size() > limit)
        found.resize(limit);
    co_return found;
}
} // namespace

QCoro::Task<QList<University>> UniversityAPI::search(QString query, qint64 limit, std::stop_token st) const {
    return searchTask(client, std::move(query), limit, st);
}

QCoro::Task<University> UniversityAPI::university(QString id, std::stop_token st) const {
    return fetchUniversity(client, std::move(id), st);
}

QCoro::Task<DiscoverabilityStatus> NetworkDirectoryAPI::status(std::stop_token st) const {
    return client.get<DiscoverabilityStatus>(QStringLiteral("/api/network/discoverability"), st);
}

QCoro::Task<SetDiscoverabilityResponse> NetworkDirectoryAPI::setDiscoverable(bool enabled, std::stop_token st) const {
    return client.post<SetDiscoverabilityResponse>(QStringLiteral("/api/network/discoverability"),
                                                   SetDiscoverabilityRequest{enabled}, st);
}

} // namespace NetworkKit
