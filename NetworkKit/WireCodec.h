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

#include <boost/describe.hpp>
#include <boost/mp11.hpp>

#include <cmath>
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

[[noreturn]] void fail(const QString& path, const QString& what);
QString typeName(const QJsonValue& v);
inline QString join(const QString& path, const QString& key) {
    return path.isEmpty() ? key : path + QLatin1Char('.') + key;
}
// The record's JSON object with every key converted from snake_case (first key wins on a clash).
QHash<QString, QJsonValue> convertedKeys(const QJsonObject& obj);

template <typename T>
T decode(const QJsonValue& v, const QString& path);
template <typename T>
QJsonValue encode(const T& value, const QString& path);

template <typename T>
struct Codec;

template <>
struct Codec<QString> {
    static QString decode(const QJsonValue& v, const QString& path) {
        if (!v.isString()) fail(path, QStringLiteral("expected a string but found %1").arg(typeName(v)));
        return v.toString();
    }
    static QJsonValue encode(const QString& s, const QString&) { return s; }
};
template <>
struct Codec<bool> {
    static bool decode(const QJsonValue& v, const QString& path) {
        if (!v.isBool()) fail(path, QStringLiteral("expected a boolean but found %1").arg(typeName(v)));
        return v.toBool();
    }
    static QJsonValue encode(bool b, const QString&) { return b; }
};
template <>
struct Codec<double> {
    static double decode(const QJsonValue& v, const QString& path) {
        if (!v.isDouble()) fail(path, QStringLiteral("expected a number but found %1").arg(typeName(v)));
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
    static I decode(const QJsonValue& v, const QString& path) {
        if (!v.isDouble())
            fail(path, QStringLiteral("expected a number but found %1").arg(typeName(v)));
        const std::optional<qint64> i = integerValue(v);
        if (!i || !std::in_range<I>(*i))
            fail(path, QStringLiteral("the number %1 does not fit an integer").arg(v.toDouble()));
        return static_cast<I>(*i);
    }
    static QJsonValue encode(I i, const QString&) { return static_cast<qint64>(i); }
};
template <>
struct Codec<QJsonValue> {
    static QJsonValue decode(const QJsonValue& v, const QString&) { return v; }
    static QJsonValue encode(const QJsonValue& v, const QString&) { return v; }
};
template <>
struct Codec<QJsonObject> {
    static QJsonObject decode(const QJsonValue& v, const QString& path) {
        if (!v.isObject()) fail(path, QStringLiteral("expected an object but found %1").arg(typeName(v)));
        return v.toObject();
    }
    static QJsonValue encode(const QJsonObject& o, const QString&) { return o; }
};
template <typename T>
struct Codec<QList<T>> {
    static QList<T> decode(const QJsonValue& v, const QString& path) {
        if (!v.isArray()) fail(path, QStringLiteral("expected an array but found %1").arg(typeName(v)));
        const QJsonArray arr = v.toArray();
        QList<T> out;
        out.reserve(arr.size());
        for (qsizetype i = 0; i < arr.size(); ++i) {
            if constexpr (HandDecoded<T>)
                out.append(T::fromJson(arr.at(i))); // reports its own path: none to build per element
            else
                out.append(wire::decode<T>(arr.at(i), path + QStringLiteral("[%1]").arg(i)));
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
    static QMap<QString, T> decode(const QJsonValue& v, const QString& path) {
        if (!v.isObject()) fail(path, QStringLiteral("expected an object but found %1").arg(typeName(v)));
        const QJsonObject obj = v.toObject();
        QMap<QString, T> out;
        for (auto it = obj.begin(); it != obj.end(); ++it)
            out.insert(it.key(), wire::decode<T>(it.value(), join(path, it.key())));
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
    static std::optional<T> decode(const QJsonValue& v, const QString& path) {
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

template <typename T>
T decode(const QJsonValue& v, const QString& path) {
    if constexpr (HandDecoded<T>) {
        return T::fromJson(v);
    } else if constexpr (DescribedEnum<T>) {
        const QString raw = Codec<QString>::decode(v, path);
        if (auto e = enumFromRawValue<T>(raw)) return *e;
        fail(path, QStringLiteral("\"%1\" is not a valid value").arg(raw));
    } else if constexpr (DescribedRecord<T>) {
        if (!v.isObject()) fail(path, QStringLiteral("expected an object but found %1").arg(typeName(v)));
        const QHash<QString, QJsonValue> fields = convertedKeys(v.toObject());
        T out{};
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_any_access>>(
            [&](auto D) {
                using F = std::remove_cvref_t<decltype(out.*D.pointer)>;
                const QString name = QLatin1String(D.name);
                const auto it = fields.constFind(name);
                const QString fieldPath = join(path, camelToSnake(name));
                if constexpr (is_optional<F>::value) {
                    if (it == fields.constEnd() || it->isNull()) {
                        out.*D.pointer = std::nullopt;
                    } else {
                        out.*D.pointer = wire::decode<typename F::value_type>(*it, fieldPath);
                    }
                } else {
                    if (it == fields.constEnd() || it->isNull())
                        fail(fieldPath, QStringLiteral("the required value is missing"));
                    out.*D.pointer = wire::decode<F>(*it, fieldPath);
                }
            });
        return out;
    } else {
        return Codec<T>::decode(v, path);
    }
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
    return wire::decode<T>(wire::parseJson(body), QString());
}
template <typename T>
T decodeJson(const QJsonValue& value) {
    return wire::decode<T>(value, QString());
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
