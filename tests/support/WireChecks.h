#pragma once
// Small checks for wire-record tests: the decoding error of a body, and the keys a body carries.
#include "NetworkKit/WireCodec.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace kvtest {

// The decoding error's text, or an empty text when the body decoded.
template <typename T>
QString decodeError(const QByteArray& json) {
    try {
        NetworkKit::decodeJson<T>(json);
        return {};
    } catch (const NetworkKit::DecodingError& e) {
        return e.description();
    }
}

// The top-level keys of a JSON object body, sorted.
inline QStringList keysOf(const QByteArray& json) {
    QStringList keys = QJsonDocument::fromJson(json).object().keys();
    keys.sort();
    return keys;
}

} // namespace kvtest
