#include "NetworkKit/WireCodec.h"

#include <QVariant>

namespace NetworkKit::wire {

void fail(const QString& path, const QString& what) {
    if (path.isEmpty()) throw DecodingError(QStringLiteral("The data couldn’t be read: %1.").arg(what));
    throw DecodingError(QStringLiteral("The data couldn’t be read at “%1”: %2.").arg(path, what));
}

QString typeName(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a string");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nothing");
}

std::optional<qint64> integerValue(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    // The JSON parser keeps a whole number that fits 64 bits as an exact integer; reading it back
    // through a double would round 2^63 - 1 up to 2^63.
    const QVariant exact = v.toVariant();
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    // Anything else is a double. Both bounds are exact powers of two: -2^63 is the smallest
    // qint64 and 2^63 one past the largest, so the cast below is always defined.
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < -0x1p63 || d >= 0x1p63)
        return std::nullopt;
    return static_cast<qint64>(d);
}

namespace {

// A record list repeats the same few keys thousands of times: each thread remembers the
// conversions it made (a bounded table: keys the backend invents cannot grow it without end).
QString convertedKey(const QString& key) {
    if (!key.contains(QLatin1Char('_'))) return key; // nothing to convert; shares the key's text
    thread_local QHash<QString, QString> cache;
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    if (cache.size() >= 1024) cache.clear();
    const QString converted = snakeToCamel(key);
    cache.insert(key, converted);
    return converted;
}

} // namespace

QHash<QString, QJsonValue> convertedKeys(const QJsonObject& obj) {
    QHash<QString, QJsonValue> out;
    out.reserve(obj.size());
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const QString key = convertedKey(it.key());
        if (!out.contains(key)) out.insert(key, it.value()); // the first key wins on a clash
    }
    return out;
}

QJsonValue parseJson(const QByteArray& body) {
    if (body.trimmed().isEmpty()) fail(QString(), QStringLiteral("the answer is empty"));
    // Wrapping in an array lets QJsonDocument accept scalars too.
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        fail(QString(), QStringLiteral("the answer is not valid JSON"));
    return doc.array().at(0);
}

} // namespace NetworkKit::wire
