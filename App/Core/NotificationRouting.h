#pragma once
// Where an opened in-app notification leads, and the in-process notification the notification
// list posts when a row is opened ("kestrovaDidSelectNotification", the Destination under
// kObjectKey in the user info). The shell's deep-link handler turns it into a section.
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace NotificationRouting {

inline constexpr auto didSelectNotification = "kestrovaDidSelectNotification";
inline constexpr auto kObjectKey = "object";

struct Destination {
    enum class Kind { quizSetup, library, study };
    Kind kind = Kind::study;
    QString courseId;             // quizSetup only
    std::optional<QString> topic; // quizSetup only

    static Destination quizSetup(QString courseId, std::optional<QString> topic = std::nullopt) {
        return {Kind::quizSetup, std::move(courseId), std::move(topic)};
    }
    static Destination library() { return {Kind::library, {}, std::nullopt}; }
    static Destination study() { return {Kind::study, {}, std::nullopt}; }

    bool operator==(const Destination&) const = default;
};

// Posts "kestrovaDidSelectNotification" with `destination` as its object. A quiz-setup
// destination first leaves its course id (not its topic) in pendingQuizCourseID for the quiz setup.
void postDidSelect(const Destination& destination);
// Sends an opened notification on: a quizSetup destination leaves its course id (never its topic)
// for the quiz setup screen, replacing any earlier one; library and study leave it as it is. Then
// posts synchronously, so the observers have run when this returns. Main thread only.
void post(const Destination& destination);

// The course the quiz setup should preselect: one process-wide value, set once, taken once, and
// forgotten when the session scope of the student who opened the notification ends.
std::optional<QString> pendingQuizCourseID();
void setPendingQuizCourseID(std::optional<QString> courseId);
// Returns the pending course id and clears it, whatever it held.
std::optional<QString> takePendingQuizCourseID();
// The Destination a posted user info carries, or nothing (no object, or one of another type).
std::optional<Destination> destination(const QVariantMap& userInfo);

} // namespace NotificationRouting

Q_DECLARE_METATYPE(NotificationRouting::Destination)
