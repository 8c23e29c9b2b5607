/*
 * Backs in-app notifications. JSONValue wraps one QJsonValue and builds typed views of it on
 * request. NotificationKind maps to its wire text through a single table. AppNotification is
 * decoded by hand with lenient fallbacks and answers course, topic and nudge questions from its
 * metadata. NotificationsAPI builds paths and sends requests through its APIClient; list and
 * markRead run as free coroutines that take the client and arguments by value, so the task keeps
 * its own copies.
 */
#include "NetworkKit/NotificationsAPI.h"

#include "NetworkKit/PathEncoding.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace NetworkKit {

// ---- JSONValue -------------------------------------------------------------------------------

JSONValue JSONValue::string(const QString& s) { return JSONValue(QJsonValue(s)); }
JSONValue JSONValue::number(double d) { return JSONValue(QJsonValue(d)); }
JSONValue JSONValue::boolean(bool b) { return JSONValue(QJsonValue(b)); }

// Members go in under their exact keys, with no case conversion.
JSONValue JSONValue::object(const Object& members) {
    QJsonObject obj;
    for (auto it = members.begin(); it != members.end(); ++it) obj.insert(it.key(), it.value().m_value);
    return JSONValue(QJsonValue(obj));
}

JSONValue JSONValue::array(const Array& elements) {
    QJsonArray arr;
    for (const JSONValue& e : elements) arr.append(e.m_value);
    return JSONValue(QJsonValue(arr));
}

// Keeps the value for the five payload kinds; Null and Undefined both become a default-constructed
// null JSONValue, so an undefined value is never stored.
JSONValue JSONValue::fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
    case QJsonValue::Double:
    case QJsonValue::String:
    case QJsonValue::Object:
    case QJsonValue::Array:
        return JSONValue(value);
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

// Undefined reads as null too, matching fromJson.
JSONValue::Kind JSONValue::kind() const {
    switch (m_value.type()) {
    case QJsonValue::Bool: return Kind::boolean;
    case QJsonValue::Double: return Kind::number;
    case QJsonValue::String: return Kind::string;
    case QJsonValue::Object: return Kind::object;
    case QJsonValue::Array: return Kind::array;
    case QJsonValue::Null:
    case QJsonValue::Undefined: break;
    }
    return Kind::null;
}

// No conversion between kinds: a number or a bool gives nothing here.
std::optional<QString> JSONValue::stringValue() const {
    if (!m_value.isString()) return std::nullopt;
    return m_value.toString();
}

std::optional<double> JSONValue::numberValue() const {
    if (!m_value.isDouble()) return std::nullopt;
    return m_value.toDouble();
}

std::optional<qint64> JSONValue::intValue() const {
    if (!m_value.isDouble()) return std::nullopt;
    // Integers that JSON text carried exactly stay exact.
    const QVariant v = m_value.toVariant();
    // A value held as a 64-bit integer skips the double path entirely.
    if (v.typeId() == QMetaType::LongLong) return v.toLongLong();
    // Otherwise the double is truncated toward zero: 2.9 gives 2, -2.9 gives -2.
    const double t = std::trunc(m_value.toDouble());
    // [-2^63, 2^63): both bounds are exact doubles, so the cast below is always defined.
    constexpr double lo = -9223372036854775808.0;
    constexpr double hi = 9223372036854775808.0;
    // NaN and infinities fail isfinite; 1e19 lies past hi and gives nothing.
    if (!std::isfinite(t) || t < lo || t >= hi) return std::nullopt;
    return static_cast<qint64>(t);
}

std::optional<bool> JSONValue::boolValue() const {
    if (!m_value.isBool()) return std::nullopt;
    return m_value.toBool();
}

// Each element is rewrapped through fromJson, so undefined entries come back as null.
std::optional<JSONValue::Array> JSONValue::arrayValue() const {
    if (!m_value.isArray()) return std::nullopt;
    Array out;
    const QJsonArray arr = m_value.toArray();
    out.reserve(arr.size());
    for (const QJsonValue& e : arr) out.append(fromJson(e));
    return out;
}

// Members are rewrapped the same way; keys stay verbatim and come back in QMap's sorted order.
std::optional<JSONValue::Object> JSONValue::objectValue() const {
    if (!m_value.isObject()) return std::nullopt;
    Object out;
    const QJsonObject obj = m_value.toObject();
    for (auto it = obj.begin(); it != obj.end(); ++it) out.insert(it.key(), fromJson(it.value()));
    return out;
}

namespace {
// Structural equality. Null and undefined count as one value that equals only itself; other values
// need the same type and then compare recursively. Arrays compare element by element in order,
// objects by size plus a lookup of every key, so key order never matters. Doubles compare with ==,
// so NaN is not equal to NaN.
bool sameJson(const QJsonValue& a, const QJsonValue& b) {
    const bool aNull = a.isNull() || a.isUndefined();
    const bool bNull = b.isNull() || b.isUndefined();
    if (aNull || bNull) return aNull && bNull;
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case QJsonValue::Bool: return a.toBool() == b.toBool();
    case QJsonValue::Double: return a.toDouble() == b.toDouble();
    case QJsonValue::String: return a.toString() == b.toString();
    case QJsonValue::Array: {
        const QJsonArray x = a.toArray(), y = b.toArray();
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameJson(x.at(i), y.at(i))) return false;
        return true;
    }
    case QJsonValue::Object: {
        const QJsonObject x = a.toObject(), y = b.toObject();
        // Keys in a JSON object are unique, so equal sizes plus every key of x found equal in y
        // means the objects match.
        if (x.size() != y.size()) return false;
        for (auto it = x.begin(); it != x.end(); ++it) {
            const auto other = y.constFind(it.key());
            if (other == y.constEnd() || !sameJson(it.value(), other.value())) return false;
        }
        return true;
    }
    default: return false;
    }
}
} // namespace

// Compares the wrapped Qt values through sameJson, not the kind() views.
bool operator==(const JSONValue& a, const JSONValue& b) { return sameJson(a.m_value, b.m_value); }

// ---- NotificationKind ------------------------------------------------------------------------

namespace {
struct KindName {
    NotificationKind kind;
    const char* raw;
};
// One table drives both directions, so a new kind needs one row here; wire text is matched
// case-sensitively.
constexpr KindName kKindNames[] = {
    {NotificationKind::exam, "exam"},
    {NotificationKind::assignment, "assignment"},
    {NotificationKind::studyTask, "study_task"},
    {NotificationKind::sharedDocument, "shared_document"},
    {NotificationKind::adaptiveQuiz, "adaptive_quiz"},
    {NotificationKind::supplementaryAssignment, "supplementary_assignment"},
    {NotificationKind::unknown, "unknown"},
};
} // namespace

// A kind with no row falls back to "unknown".
QString rawValue(NotificationKind kind) {
    for (const KindName& k : kKindNames)
        if (k.kind == kind) return QString::fromLatin1(k.raw);
    return QStringLiteral("unknown");
}

// The text "unknown" maps to NotificationKind::unknown, while text with no row gives nothing;
// kind() turns that nothing into unknown as well.
std::optional<NotificationKind> notificationKind(const QString& raw) {
    for (const KindName& k : kKindNames)
        if (raw == QLatin1String(k.raw)) return k.kind;
    return std::nullopt;
}

// ---- AppNotification -------------------------------------------------------------------------

AppNotification AppNotification::fromJson(const QJsonValue& value) {
    // A non-object is refused at the top level, with an empty field path and the JSON type it
    // found.
    if (!value.isObject())
        wire::fail(QString(), QStringLiteral("expected a notification object but found %1").arg(wire::typeName(value)));
    // The lookups below use record field names such as "relatedId" and "isRead" against the map
    // convertedKeys returns.
    const QHash<QString, QJsonValue> f = wire::convertedKeys(value.toObject());
    // A missing key reads as Undefined, which no is*() test accepts, so the lenient fields fall
    // back.
    const auto field = [&](const char* name) { return f.value(QLatin1String(name), QJsonValue(QJsonValue::Undefined)); };
    // Any non-string, null included, counts as absent rather than as an error.
    const auto lenientString = [&](const char* name) -> std::optional<QString> {
        const QJsonValue v = field(name);
        if (!v.isString()) return std::nullopt;
        return v.toString();
    };

    AppNotification n;
    // Only id and type go through wire::decode with a field name, so these two are the only fields
    // that can make decoding fail.
    n.id = wire::decode<QString>(field("id"), QStringLiteral("id"));
    n.type = wire::decode<QString>(field("type"), QStringLiteral("type"));
    // A missing or non-string title or message becomes "".
    n.title = lenientString("title").value_or(QString());
    n.message = lenientString("message").value_or(QString());
    n.relatedId = lenientString("relatedId");
    n.createdAt = lenientString("createdAt");
    n.readAt = lenientString("readAt");
    const QJsonValue read = field("isRead");
    // Anything but a JSON true, such as 1 or "true", leaves isRead false.
    n.isRead = read.isBool() && read.toBool();
    const QJsonValue meta = field("metadata");
    // Inner keys are inserted exactly as the metadata object holds them, and courseId() and
    // topic() look them up by those names; a non-object metadata leaves the map empty.
    if (meta.isObject()) {
        const QJsonObject obj = meta.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it) n.metadata.insert(it.key(), JSONValue::fromJson(it.value()));
    }
    return n;
}

// A type with no table row maps to unknown, while type itself keeps the text as sent.
NotificationKind AppNotification::kind() const { return notificationKind(type).value_or(NotificationKind::unknown); }

namespace {
// An absent key, a non-string value and an empty string all give nothing.
std::optional<QString> nonEmptyString(const QMap<QString, JSONValue>& metadata, const QString& key) {
    const auto it = metadata.constFind(key);
    if (it == metadata.constEnd()) return std::nullopt;
    const std::optional<QString> s = it->stringValue();
    if (!s || s->isEmpty()) return std::nullopt;
    return s;
}
} // namespace

std::optional<QString> AppNotification::courseId() const {
    // Metadata wins over relatedId: "course_id" "c1" with relatedId "c2" gives "c1".
    if (auto fromMetadata = nonEmptyString(metadata, QStringLiteral("course_id"))) return fromMetadata;
    if (!relatedId || relatedId->isEmpty()) return std::nullopt;
    // An adaptive quiz relatedId is cut at its first colon, so "c1:quiz9" gives "c1"; without a
    // colon, as for every other type, the whole id is the course.
    if (type == QLatin1String("adaptive_quiz")) {
        const qsizetype colon = relatedId->indexOf(QLatin1Char(':'));
        if (colon >= 0) return relatedId->left(colon);
    }
    return relatedId;
}

std::optional<QString> AppNotification::topic() const { return nonEmptyString(metadata, QStringLiteral("topic")); }

bool AppNotification::isProficiencyNudge() const {
    const auto it = metadata.constFind(QStringLiteral("reason"));
    // A missing or non-string reason gives nothing, which never equals the string, so the answer
    // is false.
    return it != metadata.constEnd() && it->stringValue() == QStringLiteral("proficiency_nudge");
}

// ---- NotificationsAPI ------------------------------------------------------------------------

QString NotificationsAPI::listPath(qint64 limit) {
    // The limit is sent as given; a negative limit is not refused here, and listTask skips
    // trimming for it.
    return QStringLiteral("/api/notifications?limit=") + QString::number(limit);
}

QString NotificationsAPI::markReadPath(const QString& id) {
    return QStringLiteral("/api/notifications/") + pathSegment(id) + QStringLiteral("/read");
}

namespace {
// The path is built inside the coroutine, so an id that pathSegment refuses surfaces through the
// task rather than from markRead itself.
QCoro::Task<MarkReadResponse> markReadTask(APIClient client, QString id, std::stop_token st) {
    const QString path = NotificationsAPI::markReadPath(id);
    const EmptyRequestBody body; // not a temporary inside co_await (g++ 12 mishandles those)
    co_return co_await client.patch<MarkReadResponse>(path, body, st);
}
} // namespace

namespace {
QCoro::Task<NotificationsResponse> listTask(APIClient client, qint64 limit, std::stop_token st) {
    const QString path = NotificationsAPI::listPath(limit);
    NotificationsResponse answer = co_await client.get<NotificationsResponse>(path, st);
    // At most what was asked for, however long the answer.
    if (limit >= 0 && answer.notifications.size() > limit)
        answer.notifications.resize(limit);
    co_return answer;
}
} // namespace

QCoro::Task<NotificationsResponse> NotificationsAPI::list(qint64 limit, std::stop_token st) const {
    return listTask(client, limit, st);
}

QCoro::Task<UnreadCountResponse> NotificationsAPI::unreadCount(std::stop_token st) const {
    return client.get<UnreadCountResponse>(QStringLiteral("/api/notifications/unread-count"), st);
}

QCoro::Task<MarkReadResponse> NotificationsAPI::markRead(QString id, std::stop_token st) const {
    return markReadTask(client, std::move(id), st);
}

// This is a plain function, not a coroutine, so the temporary body is not inside a co_await.
QCoro::Task<MarkAllReadResponse> NotificationsAPI::markAllRead(std::stop_token st) const {
    return client.patch<MarkAllReadResponse>(QStringLiteral("/api/notifications/read-all"), EmptyRequestBody{}, st);
}

} // namespace NetworkKit
