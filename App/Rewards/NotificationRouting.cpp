/*
 * Sends chosen notification destinations through the app-wide notification center, with the
 * destination boxed in a QVariant under kObjectKey. A quiz-setup destination also parks its course
 * id in a single process-wide slot until it is taken.
 */
#include "App/Rewards/NotificationRouting.h"

#include "Platform/NotificationCenter.h"

#include <QVariant>

#include <utility>

namespace NotificationRouting {

namespace {
std::optional<QString>& pendingQuizCourse() {
    static std::optional<QString> courseId;
    return courseId;
}
} // namespace

void setPendingQuizCourseID(QString courseId) {
    pendingQuizCourse() = std::move(courseId);
}

std::optional<QString> takePendingQuizCourseID() {
    // Reading empties the slot, so a second take returns nothing.
    return std::exchange(pendingQuizCourse(), std::nullopt);
}

void post(const Destination& destination) {
    if (destination.kind == Destination::Kind::quizSetup)
        setPendingQuizCourseID(destination.courseId);
    postDidSelect(destination);
}

void postDidSelect(const Destination& destination) {
    kv::NotificationCenter::instance().post(
        QString::fromLatin1(didSelectNotification),
        {{QString::fromLatin1(kObjectKey), QVariant::fromValue(destination)}});
}

std::optional<Destination> destination(const QVariantMap& userInfo) {
    const QVariant v = userInfo.value(QString::fromLatin1(kObjectKey));
    // Anything other than a boxed Destination, including a missing key, yields nothing.
    if (v.metaType() != QMetaType::fromType<Destination>())
        return std::nullopt;
    return v.value<Destination>();
}

} // namespace NotificationRouting
