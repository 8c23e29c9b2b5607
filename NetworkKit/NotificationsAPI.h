#pragma once
// In-app notifications: the records the backend lists them in, the free-form JSONValue that
// carries each notification's extra data, and NotificationsAPI (list, unread count, mark read).
#include "NetworkKit/APIClient.h"

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>
#include <stop_token>

namespace NetworkKit {

// Any JSON value, decoded without ever failing. Keys of objects are kept exactly as sent (no
// snake_case conversion). Two values are equal when they are the same kind with equal payloads;
// numbers compare by numeric value, objects regardless of key order.
class JSONValue {
public:
    enum class Kind { string, number, boolean, object, array, null };
    using Object = QMap<QString, JSONValue>;
    using Array = QList<JSONValue>;

    JSONValue() = default; // null

    static JSONValue string(const QString& s);
    static JSONValue number(double d);
    static JSONValue boolean(bool b);
    static JSONValue object(const Object& members);
    static JSONValue array(const Array& elements);
    static JSONValue null() { return {}; }

    // Null, then boolean, number, string, object and array are tried in turn; anything else
    // (an undefined value) is null.
    static JSONValue fromJson(const QJsonValue& value);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }

    std::optional<QString> stringValue() const;
    std::optional<double> numberValue() const;
    // The number truncated toward zero; nothing for a non-finite number or one outside the
    // 64-bit signed range, and for every other kind.
    std::optional<qint64> intValue() const;
    std::optional<bool> boolValue() const;
    std::optional<Array> arrayValue() const;
    std::optional<Object> objectValue() const;

    // The value as Qt JSON (for display or logging).
    QJsonValue toQJsonValue() const { return m_value; }

    friend bool operator==(const JSONValue& a, const JSONValue& b);

private:
    explicit JSONValue(QJsonValue v) : m_value(std::move(v)) {}
    QJsonValue m_value{QJsonValue::Null};
};

enum class NotificationKind { exam, assignment, studyTask, sharedDocument, adaptiveQuiz, supplementaryAssignment, unknown };

// "exam", "assignment", "study_task", … — exact, case-sensitive.
QString rawValue(NotificationKind kind);
std::optional<NotificationKind> notificationKind(const QString& raw);

// One in-app notification. Decoded by hand: only `id` and `type` must be strings; every other
// field falls back (title/message "", dates absent, isRead false, metadata empty).
struct AppNotification {
    QString id;
    QString type; // kept as sent, also when it names no NotificationKind
    QString title;
    QString message;
    std::optional<QString> relatedId;
    std::optional<QString> createdAt; // ISO-8601 text, unparsed
    std::optional<QString> readAt;    // ISO-8601 text, unparsed
    bool isRead = false;
    QMap<QString, JSONValue> metadata; // keys verbatim

    static AppNotification fromJson(const QJsonValue& value);

    // The kind named by `type`; unknown when it names none.
    NotificationKind kind() const;
    // The course the notification is about: metadata "course_id" (a non-empty string), else
    // relatedId — cut at its first ":" for "adaptive_quiz" — else nothing.
    std::optional<QString> courseId() const;
    // Metadata "topic" when it is a non-empty string.
    std::optional<QString> topic() const;
    // Metadata "reason" is exactly the string "proficiency_nudge".
    bool isProficiencyNudge() const;

    bool operator==(const AppNotification&) const = default;
};

struct NotificationsResponse {
    QList<AppNotification> notifications;
    qint64 total = 0;
    qint64 unread = 0;
    bool operator==(const NotificationsResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(NotificationsResponse, (), (notifications, total, unread))

struct UnreadCountResponse {
    qint64 count = 0;
    bool operator==(const UnreadCountResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(UnreadCountResponse, (), (count))

struct MarkReadResponse {
    std::optional<QString> message;
    bool operator==(const MarkReadResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(MarkReadResponse, (), (message))

struct MarkAllReadResponse {
    std::optional<QString> message;
    qint64 count = 0;
    bool operator==(const MarkAllReadResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(MarkAllReadResponse, (), (message, count))

// One empty-body record serves every request that carries nothing: "{}".
using EmptyRequestBody = EmptyBody;

class NotificationsAPI {
public:
    explicit NotificationsAPI(APIClient client) : client(std::move(client)) {}

    // GET /api/notifications?limit=<limit>; at most `limit` notifications come back, however many
    // the answer holds.
    QCoro::Task<NotificationsResponse> list(qint64 limit, std::stop_token st = {}) const;
    // GET /api/notifications/unread-count
    QCoro::Task<UnreadCountResponse> unreadCount(std::stop_token st = {}) const;
    // PATCH /api/notifications/<id as one segment>/read with "{}"
    QCoro::Task<MarkReadResponse> markRead(QString id, std::stop_token st = {}) const;
    // PATCH /api/notifications/read-all with "{}"
    QCoro::Task<MarkAllReadResponse> markAllRead(std::stop_token st = {}) const;

    static QString listPath(qint64 limit);
    // Throws APIError (invalid path segment) for an empty id.
    static QString markReadPath(const QString& id);

    APIClient client;
};

} // namespace NetworkKit
