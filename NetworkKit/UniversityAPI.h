#pragma once
// Schools (search the directory, fetch one) and whether the user is listed in the student
// directory of their school.
#include "NetworkKit/APIClient.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace NetworkKit {

struct University {
    QString id;
    QString name;
    std::optional<QString> shortName;
    std::optional<QString> state;
    std::optional<QString> city;
    std::optional<QString> institutionType;

    // "City, State", or whichever of the two is non-empty, or nothing.
    std::optional<QString> location() const;
    bool operator==(const University&) const = default;
};
BOOST_DESCRIBE_STRUCT(University, (), (id, name, shortName, state, city, institutionType))

size_t qHash(const University& u, size_t seed = 0);

struct DiscoverabilityStatus {
    bool isSchoolDiscoverable = false;
    bool hasUniversity = false; // without a school the user cannot be listed
    bool operator==(const DiscoverabilityStatus&) const = default;
};
BOOST_DESCRIBE_STRUCT(DiscoverabilityStatus, (), (isSchoolDiscoverable, hasUniversity))

struct SetDiscoverabilityRequest {
    bool enabled = false;
};
BOOST_DESCRIBE_STRUCT(SetDiscoverabilityRequest, (), (enabled))

struct SetDiscoverabilityResponse {
    bool isSchoolDiscoverable = false; // the state the backend holds after the change
    bool operator==(const SetDiscoverabilityResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(SetDiscoverabilityResponse, (), (isSchoolDiscoverable))

class UniversityAPI {
public:
    explicit UniversityAPI(APIClient client) : client(std::move(client)) {}

    // GET /api/universities?q=<query>&limit=<limit>; an empty query is sent as an empty "q". At most
    // `limit` schools come back, however many the answer holds.
    QCoro::Task<QList<University>> search(QString query, qint64 limit, std::stop_token st = {}) const;
    // GET /api/universities/<id as one segment>
    QCoro::Task<University> university(QString id, std::stop_token st = {}) const;

    // The query value is fully encoded ("C++" → "C%2B%2B", a space → "%20").
    static QString searchPath(const QString& query, qint64 limit);
    // Throws APIError (invalid path segment) for an empty id.
    static QString universityPath(const QString& id);

    APIClient client;
};

class NetworkDirectoryAPI {
public:
    explicit NetworkDirectoryAPI(APIClient client) : client(std::move(client)) {}

    // GET /api/network/discoverability
    QCoro::Task<DiscoverabilityStatus> status(std::stop_token st = {}) const;
    // POST /api/network/discoverability with {"enabled": …}
    QCoro::Task<SetDiscoverabilityResponse> setDiscoverable(bool enabled, std::stop_token st = {}) const;

    APIClient client;
};

} // namespace NetworkKit
