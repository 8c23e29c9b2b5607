#pragma once
// Shared by the fuzz targets: the input as the parsers receive it.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Text as it arrives from the backend or a file: UTF-8, invalid sequences replaced.
inline QString text(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs `decode` and swallows the one failure it is allowed to report.
template <typename Error, typename F> void tolerating(F&& decode) {
    try {
        decode();
    } catch (const Error&) {
    }
}

} // namespace fuzz
