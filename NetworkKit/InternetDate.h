#pragma once
// Internet date-times (RFC 3339) as the backend writes them: "2026-03-02T08:15:00Z",
// "2026-03-02T08:15:00.123+01:00". QDateTime::fromString(…, Qt::ISODate) also takes a bare date or
// a time without an offset, which would be read in the local zone; this parser takes neither.
#include <QDateTime>
#include <QString>

#include <optional>

namespace NetworkKit {

// The moment `text` names, or nothing unless it is a full date-time with "T", seconds, optional
// fractional seconds and an offset ("Z" or ±hh:mm). Out-of-range fields give nothing too.
std::optional<QDateTime> parseInternetDateTime(const QString& text);

} // namespace NetworkKit
