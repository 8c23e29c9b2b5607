#pragma once
// Local notification requests as our notification scheduler keeps them: an identifier, what to
// show, and when to show it.
#include <QDateTime>
#include <QFlags>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>
#include <variant>

namespace kv {

// Date components of a calendar trigger. Only the hour and the minute are used: a trigger with
// both set fires at that wall-clock time in the current time zone.
struct DateComponents {
    std::optional<int> hour;
    std::optional<int> minute;
    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// Fires at the time given by `components` (every day when `repeats`).
struct CalendarTrigger {
    DateComponents components;
    bool repeats = false;
    friend bool operator==(const CalendarTrigger&, const CalendarTrigger&) = default;
};

// Fires `seconds` after the request was added (and every `seconds` afterwards when `repeats`).
struct TimeIntervalTrigger {
    double seconds = 0;
    bool repeats = false;
    friend bool operator==(const TimeIntervalTrigger&, const TimeIntervalTrigger&) = default;
};

// No trigger: the request is delivered as soon as it is added.
using NotificationTrigger = std::variant<std::monostate, CalendarTrigger, TimeIntervalTrigger>;

struct NotificationContent {
    QString title;
    QString body;
    bool playsDefaultSound = false;
    QVariantMap userInfo;
    friend bool operator==(const NotificationContent&, const NotificationContent&) = default;
};

struct NotificationRequest {
    QString identifier;
    NotificationContent content;
    NotificationTrigger trigger;
    friend bool operator==(const NotificationRequest&, const NotificationRequest&) = default;
};

// What the user did with a delivered notification.
struct NotificationResponse {
    NotificationRequest request;
    QString actionIdentifier; // kDefaultActionIdentifier when the notification itself was opened
};
inline constexpr auto kDefaultActionIdentifier = "default";

// The user's decision about notifications (values as the platforms number them).
enum class AuthorizationStatus { NotDetermined = 0, Denied = 1, Authorized = 2, Provisional = 3, Ephemeral = 4 };

enum class AuthorizationOption { Badge = 1, Sound = 2, Alert = 4 };
Q_DECLARE_FLAGS(AuthorizationOptions, AuthorizationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(AuthorizationOptions)

// How a notification that fires while the app is in front is shown.
enum class PresentationOption { Badge = 1, Sound = 2, Alert = 4, List = 8, Banner = 16 };
Q_DECLARE_FLAGS(PresentationOptions, PresentationOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(PresentationOptions)

// A request the scheduler refused, or a failed authorisation request.
class NotificationError : public std::runtime_error {
public:
    explicit NotificationError(const QString& description)
        : std::runtime_error(description.toStdString()), m_description(description) {}
    QString description() const { return m_description; }

private:
    QString m_description;
};

// The first time after `after` at which `trigger` fires, counting from `addedAt` for interval
// triggers. None for a trigger that never fires: a calendar trigger without both an hour and a
// minute, or with an hour outside 0–23 or a minute outside 0–59, and any trigger with a bad
// interval. Never loops: a daily time is found in at most a few steps.
std::optional<QDateTime> nextFireDate(const NotificationTrigger& trigger, const QDateTime& addedAt,
                                      const QDateTime& after);

// The persisted JSON form of a request (round-trips through requestFromJson).
QJsonObject requestToJson(const NotificationRequest& request);
// Throws NotificationError for a document that is not a request.
NotificationRequest requestFromJson(const QJsonObject& object);

} // namespace kv
