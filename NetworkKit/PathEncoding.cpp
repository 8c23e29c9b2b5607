/*
 * Encodes backend or user text for URLs: a path segment is percent-encoded after refusing values
 * that would be empty or mean the current or parent level, and a query value is only encoded.
 */
#include "NetworkKit/PathEncoding.h"

#include "NetworkKit/APIError.h"

#include <QUrl>

namespace NetworkKit {

QString pathSegment(const QString& id) {
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw APIError::server(-1, QStringLiteral("invalid path segment: ") + id);
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString queryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

} // namespace NetworkKit
