#pragma once
// The one generic JSON codec for wire records.
//
// A record is a plain struct that lists its fields once with BOOST_DESCRIBE_STRUCT (or
// BOOST_DESCRIBE_CLASS inside a class template). Decoding converts each JSON key from snake_case
// before matching it to a field; encoding converts field names to snake_case.
//
//  - A required field that is missing or null, or any value of the wrong JSON type, fails the
//    whole answer (one bad element fails a whole list). Unknown keys are ignored.
//  - std::optional<T> fields: absent and null alike give nullopt; an absent optional is never sent.
//  - Integers are accepted where a double is expected; an integer field needs an integral number.
//  - A non-finite double cannot be encoded (EncodingError) so it never reaches the wire.
//  - A type with `static T fromJson(const QJsonValue&)` decodes by hand; one with
//    `QJsonValue toJson() const` encodes by hand. The codec picks them automatically.
//  - Described enums travel as the snake_case form of their enumerator names.
#include "NetworkKit/KeyCase.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QVarLengthArray>

#include <boost/describe.hpp>
#include <boost/mp11.hpp>

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace NetworkKit {

// A body that does not decode into the expected record. description() is the user-facing text.
class DecodingError : public std::runtime_error {
public:
    explicit DecodingError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    QString description() const { return m_description; }

private:
    QString m_description;
};

// A request record that cannot be encoded (a non-finite number, for instance).
class EncodingError : public std::runtime_error {
public:
    explicit EncodingError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    QString description() const { return m_description; }

private:
    QString m_description;
};

namespace wire {

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};

template <typename T>
concept HandDecoded = requires(const QJsonValue& v) {
    { T::fromJson(v) } -> std::same_as<T>;
};
template <typename T>
concept HandEncoded = requires(const T& t) {
    { t.toJson() } -> std::convertible_to<QJsonValue>;
};
template <typename T>
concept DescribedRecord = boost::describe::has_describe_members<T>::value && !HandDecoded<T>;
template <typename T>
concept DescribedEnum = boost::describe::has_describe_enumerators<T>::value;

// Where a value sits in the answer ("items[2].label"). Decoding passes one down the stack and
// spells it out only for an error, so a value that decodes costs no text. A Path refers to its
// parent and its key, which must outlive it.
class Path {
public:
    Path() = default;
    explicit Path(const QString& text) : m_text(&text) {}
    Path(const Path& parent, const QString& key) : m_parent(&parent), m_text(&key) {}
    Path(const Path& parent, qsizetype index) : m_parent(&parent), m_index(index) {}
    QString toString() const;

private:
    const Path* m_parent = nullptr;
    const QString* m_text = nullptr;
    qsizetype m_index = -1;
};

[[noreturn]] void fail(const QString& path, const QString& what);
[[noreturn]] void fail(const Path& path, const QString& what);
// "expected <what> but found <the value's type>".
[[noreturn]] void failType(const Path& path, const char* expected, const QJsonValue& found);
QString typeName(const QJsonValue& v);
inline QString join(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}
// The record's JSON object with every key converted from snake_case (first key wins on a clash).
QHash<QString, QJsonValue> convertedKeys(const QJsonObject& obj);

// The fields of a record by name, and where each one's value sits in a JSON object: at the
// object's first key (in the object's own order) that converts from snake_case to the field's
// name, as convertedKeys matches them. Objects of one list mostly share their keys, so each
// thread remembers the last few key sets a table met and where they put the fields; an object
// with one of those key sets is read without building a key. Build a table once (a static) and
// use it from any thread.
class FieldTable {
public:
    explicit FieldTable(std::initializer_list<const char*> names)
        : FieldTable(names.begin(), qsizetype(names.size())) {}
    FieldTable(const char* const* names, qsizetype count);

    qsizetype size() const { return m_names.size(); }
    // The field's key as encoding writes it ("courseId" → "course_id").
    const QString& wireName(qsizetype field) const { return m_wireNames[field]; }

    // The values of one object's fields.
    class Values {
    public:
        Values(const FieldTable& table, const QJsonObject& object);
        // Whether the field has a value other than null.
        bool present(qsizetype field) const {
            return m_positions[field] >= 0 && !m_object.constBegin()[m_positions[field]].isNull();
        }
        // The field's value; undefined when its key is absent.
        QJsonValue value(qsizetype field) const {
            return m_positions[field] < 0 ? QJsonValue(QJsonValue::Undefined)
                                          : QJsonValue(m_object.constBegin()[m_positions[field]]);
        }
        // The field's text when it is one, else nothing.
        std::optional<QString> text(qsizetype field) const {
            if (m_positions[field] < 0) return std::nullopt;
            const QJsonValueConstRef v = m_object.constBegin()[m_positions[field]];
            return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
        }
        // The field's text; nothing when it is absent or null, and the codec's error at `path`
        // for a value of another type.
        std::optional<QString> optionalText(qsizetype field, const QString& path) const;

    private:
        const QJsonObject& m_object;
        QVarLengthArray<qsizetype, 16> m_positions;
    };

private:
    QList<QLatin1StringView> m_names;
    QStringList m_wireNames;
    int m_id = 0; // the table's slot in each thread's memory of key sets
};

// Texts that recur across the records of a list (a type, a status): the last few distinct ones
// read, so that an equal text is kept once and shared by every record that holds it instead of
// being copied into each. Keep one per kind of value and thread (a thread_local).
class RecentTexts {
public:
    // `text`, or an equal text read before (same characters, so the same value).
    QString shared(QString text);
    std::optional<QString> shared(std::optional<QString> text) {
        if (text) *text = shared(std::move(*text));
        return text;
    }

private:
    static constexpr qsizetype capacity = 8;
    std::array<QString, capacity> m_texts;
    qsizetype m_count = 0;
    qsizetype m_next = 0; // the slot the next new text replaces once all are taken
};

template <typename T>
T decode(const QJsonValue& v, const QString& path);
template <typename T>
T decode(const QJsonValue& v, const Path& path);
template <typename T>
QJsonValue encode(const T& value, const QString& path);

template <typename T>
struct Codec;

template <>
struct Codec<QString> {
    static QString decode(const QJsonValue& v, const Path& path) {
        if (!v.isString()) failType(path, "a string", v);
        return v.toString();
    }
    static QJsonValue encode(const QString& s, const QString&) { return s; }
};
template <>
struct Codec<bool> {
    static bool decode(const QJsonValue& v, const Path& path) {
        if (!v.isBool()) failType(path, "a boolean", v);
        return v.toBool();
    }
    static QJsonValue encode(bool b, const QString&) { return b; }
};
template <>
struct Codec<double> {
    static double decode(const QJsonValue& v, const Path& path) {
        if (!v.isDouble()) failType(path, "a number", v);
        return v.toDouble();
    }
    static QJsonValue encode(double d, const QString& path) {
        if (!std::isfinite(d))
            throw EncodingError(QStringLiteral("Unable to encode %1: the number is not finite.").arg(path));
        return d;
    }
};
// The whole number a JSON number holds, exactly, or nothing: a fraction, a non-finite value, or a
// value outside the 64-bit signed range (-2^63 to 2^63 - 1, as JSON text) gives nothing.
std::optional<qint64> integerValue(const QJsonValue& v);

template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct Codec<I> {
    static I decode(const QJsonValue& v, const Path& path) {
        if (!v.isDouble()) failType(path, "a number", v);
        const std::optional<qint64> i = integerValue(v);
        if (!i || !std::in_range<I>(*i))
            fail(path, QStringLiteral("the number %1 does not fit an integer").arg(v.toDouble()));
        return static_cast<I>(*i);
    }
    static QJsonValue encode(I i, const QString&) { return static_cast<qint64>(i); }
};
template <>
struct Codec<QJsonValue> {
    static QJsonValue decode(const QJsonValue& v, const Path&) { return v; }
    static QJsonValue encode(const QJsonValue& v, const QString&) { return v; }
};
template <>
struct Codec<QJsonObject> {
    static QJsonObject decode(const QJsonValue& v, const Path& path) {
        if (!v.isObject()) failType(path, "an object", v);
        return v.toObject();
    }
    static QJsonValue encode(const QJsonObject& o, const QString&) { return o; }
};
template <typename T>
struct Codec<QList<T>> {
    static QList<T> decode(const QJsonValue& v, const Path& path) {
        if (!v.isArray()) failType(path, "an array", v);
        const QJsonArray arr = v.toArray();
        QList<T> out;
        out.reserve(arr.size());
        for (qsizetype i = 0; i < arr.size(); ++i) {
            if constexpr (HandDecoded<T>)
                out.append(T::fromJson(arr.at(i))); // reports its own path
            else
                out.append(wire::decode<T>(arr.at(i), Path(path, i)));
        }
        return out;
    }
    static QJsonValue encode(const QList<T>& list, const QString& path) {
        QJsonArray arr;
        for (qsizetype i = 0; i < list.size(); ++i)
            arr.append(wire::encode(list.at(i), path + QStringLiteral("[%1]").arg(i)));
        return arr;
    }
};
// Free-form maps keep their keys exactly as sent.
template <typename T>
struct Codec<QMap<QString, T>> {
    static QMap<QString, T> decode(const QJsonValue& v, const Path& path) {
        if (!v.isObject()) failType(path, "an object", v);
        const QJsonObject obj = v.toObject();
        QMap<QString, T> out;
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const QString key = it.key();
            out.insert(key, wire::decode<T>(it.value(), Path(path, key)));
        }
        return out;
    }
    static QJsonValue encode(const QMap<QString, T>& map, const QString& path) {
        QJsonObject obj;
        for (auto it = map.begin(); it != map.end(); ++it)
            obj.insert(it.key(), wire::encode(it.value(), join(path, it.key())));
        return obj;
    }
};
// Inside lists and maps an optional element is null when absent.
template <typename T>
struct Codec<std::optional<T>> {
    static std::optional<T> decode(const QJsonValue& v, const Path& path) {
        if (v.isNull() || v.isUndefined()) return std::nullopt;
        return wire::decode<T>(v, path);
    }
    static QJsonValue encode(const std::optional<T>& v, const QString& path) {
        return v ? wire::encode(*v, path) : QJsonValue(QJsonValue::Null);
    }
};

template <DescribedEnum E>
QString enumRawValue(E e) {
    QString raw;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
        if (D.value == e) raw = camelToSnake(QString::fromLatin1(D.name));
    });
    return raw;
}
template <DescribedEnum E>
std::optional<E> enumFromRawValue(const QString& raw) {
    std::optional<E> out;
    boost::mp11::mp_for_each<boost::describe::describe_enumerators<E>>([&](auto D) {
        if (!out && camelToSnake(QString::fromLatin1(D.name)) == raw) out = D.value;
    });
    return out;
}

// The field table of a described record, built once.
template <typename T>
const FieldTable& fieldTableOf() {
    static const FieldTable table = [] {
        using Members = boost::describe::describe_members<T, boost::describe::mod_any_access>;
        std::array<const char*, boost::mp11::mp_size<Members>::value> names{};
        std::size_t i = 0;
        boost::mp11::mp_for_each<Members>([&](auto D) { names[i++] = D.name; });
        return FieldTable(names.data(), qsizetype(names.size()));
    }();
    return table;
}

template <typename T>
T decode(const QJsonValue& v, const Path& path) {
    if constexpr (HandDecoded<T>) {
        return T::fromJson(v);
    } else if constexpr (DescribedEnum<T>) {
        const QString raw = Codec<QString>::decode(v, path);
        if (auto e = enumFromRawValue<T>(raw)) return *e;
        fail(path, QStringLiteral("\"%1\" is not a valid value").arg(raw));
    } else if constexpr (DescribedRecord<T>) {
        if (!v.isObject()) failType(path, "an object", v);
        const QJsonObject object = v.toObject();
        const FieldTable& table = fieldTableOf<T>();
        const FieldTable::Values fields(table, object);
        T out{};
        qsizetype field = 0;
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_any_access>>(
            [&](auto D) {
                using F = std::remove_cvref_t<decltype(out.*D.pointer)>;
                const qsizetype i = field++;
                const Path fieldPath(path, table.wireName(i));
                if constexpr (is_optional<F>::value) {
                    if (!fields.present(i)) {
                        out.*D.pointer = std::nullopt;
                    } else {
                        out.*D.pointer = wire::decode<typename F::value_type>(fields.value(i), fieldPath);
                    }
                } else {
                    if (!fields.present(i)) fail(fieldPath, QStringLiteral("the required value is missing"));
                    out.*D.pointer = wire::decode<F>(fields.value(i), fieldPath);
                }
            });
        return out;
    } else {
        return Codec<T>::decode(v, path);
    }
}

template <typename T>
T decode(const QJsonValue& v, const QString& path) {
    return wire::decode<T>(v, Path(path));
}

template <typename T>
QJsonValue encode(const T& value, const QString& path) {
    if constexpr (HandEncoded<T>) {
        return value.toJson();
    } else if constexpr (DescribedEnum<T>) {
        return enumRawValue(value);
    } else if constexpr (boost::describe::has_describe_members<T>::value) {
        QJsonObject obj;
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_any_access>>(
            [&](auto D) {
                using F = std::remove_cvref_t<decltype(value.*D.pointer)>;
                const QString key = camelToSnake(QString::fromLatin1(D.name));
                const auto& field = value.*D.pointer;
                if constexpr (is_optional<F>::value) {
                    if (field) obj.insert(key, wire::encode(*field, join(path, key)));
                } else {
                    obj.insert(key, wire::encode(field, join(path, key)));
                }
            });
        return obj;
    } else {
        return Codec<T>::encode(value, path);
    }
}

// Parses any JSON text (scalars included); throws DecodingError on an empty or malformed body.
QJsonValue parseJson(const QByteArray& body);

} // namespace wire

// Decodes a whole answer body into T; throws DecodingError.
template <typename T>
T decodeJson(const QByteArray& body) {
    return wire::decode<T>(wire::parseJson(body), wire::Path());
}
template <typename T>
T decodeJson(const QJsonValue& value) {
    return wire::decode<T>(value, wire::Path());
}

// Encodes a record as compact JSON; throws EncodingError.
template <typename T>
QByteArray encodeJson(const T& value) {
    const QJsonValue v = wire::encode(value, QString());
    if (v.isObject()) return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace NetworkKit
