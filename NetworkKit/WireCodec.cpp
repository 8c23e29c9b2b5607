#include "NetworkKit/WireCodec.h"

#include <QCborMap>
#include <QCborValue>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <vector>

namespace NetworkKit::wire {

void fail(const QString& path, const QString& what) {
    if (path.isEmpty()) throw DecodingError(QStringLiteral("The data couldn’t be read: %1.").arg(what));
    throw DecodingError(QStringLiteral("The data couldn’t be read at “%1”: %2.").arg(path, what));
}

QString Path::toString() const {
    if (!m_parent) return m_text ? *m_text : QString();
    if (m_text) return join(m_parent->toString(), *m_text);
    return m_parent->toString() + QStringLiteral("[%1]").arg(m_index);
}

void fail(const Path& path, const QString& what) { fail(path.toString(), what); }

void failType(const Path& path, const char* expected, const QJsonValue& found) {
    fail(path, QStringLiteral("expected %1 but found %2").arg(QLatin1String(expected), typeName(found)));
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

namespace {

// One key set a table met: the keys in the object's order and where they put the fields.
struct KeySet {
    std::vector<QCborValue> keys;
    QVarLengthArray<qsizetype, 16> positions;
};
// The key sets a thread remembers per table, the latest first. Key sets beyond a small size are
// not kept, nor more than a few per table, so answers with keys the backend invents cannot grow
// this without end.
constexpr qsizetype maxRememberedKeys = 64;
constexpr qsizetype maxKeySetsPerTable = 4;
using KeySets = std::vector<KeySet>;

std::atomic<int> nextTableId{0};

} // namespace

FieldTable::FieldTable(const char* const* names, qsizetype count) : m_id(nextTableId++) {
    m_names.reserve(count);
    m_wireNames.reserve(count);
    for (qsizetype n = 0; n < count; ++n) {
        m_names.append(QLatin1StringView(names[n]));
        m_wireNames.append(camelToSnake(QString::fromLatin1(names[n])));
    }
}

FieldTable::Values::Values(const FieldTable& table, const QJsonObject& object)
    : m_object(object), m_positions(table.size(), -1) {
    const qsizetype keyCount = object.size();
    if (keyCount == 0) return;

    thread_local std::vector<KeySets> memory;
    if (memory.size() <= std::size_t(table.m_id)) memory.resize(std::size_t(table.m_id) + 1);
    KeySets& known = memory[table.m_id];

    // The same container as the object's, read through the map's keys, which compare without
    // being copied out as text.
    const QCborMap map = QCborMap::fromJsonObject(object);
    for (std::size_t k = 0; k < known.size(); ++k) {
        const KeySet& set = known[k];
        if (qsizetype(set.keys.size()) != keyCount) continue;
        qsizetype at = 0;
        for (auto it = map.constBegin(); at < keyCount && it.key() == set.keys[std::size_t(at)]; ++it) ++at;
        if (at == keyCount) {
            m_positions = set.positions;
            if (k > 0) std::rotate(known.begin(), known.begin() + k, known.begin() + k + 1);
            return;
        }
    }

    KeySet set;
    const bool remember = keyCount <= maxRememberedKeys;
    if (remember) set.keys.reserve(std::size_t(keyCount));
    auto it = object.constBegin();
    for (qsizetype at = 0; at < keyCount; ++at, ++it) {
        const QString key = it.key();
        const QString converted = convertedKey(key);
        for (qsizetype f = 0; f < table.size(); ++f) {
            if (table.m_names[f] == converted) {
                if (m_positions[f] < 0) m_positions[f] = at; // the first key wins on a clash
                break;
            }
        }
        if (remember) set.keys.emplace_back(key);
    }
    if (!remember) return;
    set.positions = m_positions;
    if (qsizetype(known.size()) == maxKeySetsPerTable) known.pop_back();
    known.insert(known.begin(), std::move(set));
}

std::optional<QString> FieldTable::Values::optionalText(qsizetype field, const QString& path) const {
    if (auto found = text(field)) return found;
    if (!present(field)) return std::nullopt;
    return decode<QString>(value(field), path); // throws
}

QString RecentTexts::shared(QString text) {
    // An empty text is never matched: an empty and a null text compare equal but are not the same.
    if (text.isEmpty()) return text;
    for (qsizetype i = 0; i < m_count; ++i) {
        if (m_texts[std::size_t(i)] == text) return m_texts[std::size_t(i)];
    }
    if (m_count < capacity) {
        m_texts[std::size_t(m_count++)] = text;
    } else {
        m_texts[std::size_t(m_next)] = text;
        m_next = (m_next + 1) % capacity;
    }
    return text;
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
