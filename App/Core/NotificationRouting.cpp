#include "App/Core/NotificationRouting.h"

#include "Platform/NotificationCenter.h"

#include <QVariant>

#include <utility>

namespace NotificationRouting {

namespace {
std::optional<QString>& pendingCourse() {
    static std::optional<QString> value;
    return value;
}
} // namespace

std::optional<QString> pendingQuizCourseID() {
    return pendingCourse();
}

void setPendingQuizCourseID(std::optional<QString> courseId) {
    pendingCourse() = std::move(courseId);
}

std::optional<QString> takePendingQuizCourseID() {
    return std::exchange(pendingCourse(), std::nullopt);
}

void post(const Destination& destination) {
    // postDidSelect leaves a quiz-setup destination's course id before it posts.
    postDidSelect(destination);
}

void postDidSelect(const Destination& destination) {
    if (destination.kind == Destination::Kind::quizSetup)
        setPendingQuizCourseID(destination.courseId);
    kv::NotificationCenter::instance().post(
        QString::fromLatin1(didSelectNotification),
        {{QString::fromLatin1(kObjectKey), QVariant::fromValue(destination)}});
}

std::optional<Destination> destination(const QVariantMap& userInfo) {
    const QVariant v = userInfo.value(QString::fromLatin1(kObjectKey));
    if (v.metaType() != QMetaType::fromType<Destination>())
        return std::nullopt;
    return v.value<Destination>();
}

} // namespace NotificationRouting
