#pragma once
// Ids and values from the backend or the user go into URLs only through these helpers.
#include <QString>

namespace NetworkKit {

// One path segment: everything but unreserved characters is percent-encoded, "/" included.
// Empty, "." and ".." are refused with APIError::server(-1, "invalid path segment: …").
QString pathSegment(const QString& id);

// One query value (or key): everything but unreserved characters is percent-encoded
// ("C++" → "C%2B%2B", a space → "%20").
QString queryValue(const QString& value);

} // namespace NetworkKit
