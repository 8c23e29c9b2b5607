#include "NetworkKit/CourseSummary.h"

#include "NetworkKit/WireCodec.h"

namespace NetworkKit {

namespace {

// An optional text that must be text when present (another JSON type fails the record).
std::optional<QString> strictText(const QHash<QString, QJsonValue>& keys, const QString& key,
                                  const QString& path) {
    const auto it = keys.constFind(key);
    if (it == keys.constEnd() || it->isNull() || it->isUndefined()) return std::nullopt;
    return wire::decode<QString>(*it, path);
}

// A name candidate: anything but a non-empty text is passed over.
std::optional<QString> nameCandidate(const QHash<QString, QJsonValue>& keys, const QString& key) {
    const auto it = keys.constFind(key);
    if (it == keys.constEnd() || !it->isString() || it->toString().isEmpty()) return std::nullopt;
    return it->toString();
}

} // namespace

CourseSummary CourseSummary::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        wire::fail(QString(), QStringLiteral("expected a course object but found %1").arg(wire::typeName(json)));
    const QHash<QString, QJsonValue> keys = wire::convertedKeys(json.toObject());

    const std::optional<QString> topCourseId = strictText(keys, QStringLiteral("courseId"), QStringLiteral("course_id"));
    const std::optional<QString> documentId =
        strictText(keys, QStringLiteral("documentId"), QStringLiteral("document_id"));

    std::optional<QString> planCourseId;
    std::optional<QString> planCourseName;
    if (const auto plan = keys.constFind(QStringLiteral("studyPlan")); plan != keys.constEnd() && plan->isObject()) {
        const QHash<QString, QJsonValue> planKeys = wire::convertedKeys(plan->toObject());
        planCourseId = strictText(planKeys, QStringLiteral("courseId"), QStringLiteral("study_plan.course_id"));
        planCourseName = strictText(planKeys, QStringLiteral("courseName"), QStringLiteral("study_plan.course_name"));
    }

    CourseSummary out;
    if (planCourseName && !planCourseName->isEmpty()) {
        out.courseName = planCourseName;
    } else {
        for (const auto* key : {"courseName", "classTitle", "title", "name"}) {
            if (auto name = nameCandidate(keys, QLatin1String(key))) {
                out.courseName = name;
                break;
            }
        }
        if (!out.courseName) {
            const auto info = keys.constFind(QStringLiteral("classInformation"));
            if (info != keys.constEnd() && info->isObject())
                out.courseName = nameCandidate(wire::convertedKeys(info->toObject()), QStringLiteral("classTitle"));
        }
    }

    if (topCourseId) {
        out.courseId = *topCourseId;
    } else if (documentId) {
        out.courseId = *documentId;
    } else if (planCourseId) {
        out.courseId = *planCourseId;
    } else {
        wire::fail(QStringLiteral("course_id"), QStringLiteral("Course missing course_id, document_id, and study_plan.course_id"));
    }
    out.documentId = documentId;
    return out;
}

QString CourseSummary::displayName() const {
    return courseName && !courseName->isEmpty() ? *courseName : courseId;
}

bool CourseSummary::matches(const std::optional<QString>& id) const {
    if (!id || id->isEmpty()) return false;
    if (*id == courseId) return true;
    return documentId && *documentId == *id;
}

} // namespace NetworkKit
