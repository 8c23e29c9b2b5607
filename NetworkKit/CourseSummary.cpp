/*
 * Decodes one course object by hand through wire::FieldTable lookups. The top-level keys are read
 * once into Values, and the nested study_plan and class_information objects are read through their
 * own small tables. Ids are read with optionalText, which keeps empty text as present and names
 * the key in its errors; name candidates go through nameCandidate instead. The name and the id are
 * then chosen by fixed precedence, and displayName and matches work only on the three settled
 * fields.
 */
#include "NetworkKit/CourseSummary.h"

#include "NetworkKit/WireCodec.h"

namespace NetworkKit {

namespace {

using Values = wire::FieldTable::Values;

// The keys of a course and of the objects nested in it, in the order of the tables below.
namespace CourseKey {
// Each value indexes courseKeys(), so the enum and the table must list the keys in the same order.
enum : qsizetype { courseId, documentId, studyPlan, courseName, classTitle, title, name, classInformation };
} // namespace CourseKey
const wire::FieldTable& courseKeys() {
    static const wire::FieldTable table{"courseId",   "documentId", "studyPlan", "courseName",
                                        "classTitle", "title",      "name",      "classInformation"};
    return table;
}
namespace PlanKey {
enum : qsizetype { courseId, courseName };
} // namespace PlanKey
const wire::FieldTable& planKeys() {
    static const wire::FieldTable table{"courseId", "courseName"};
    return table;
}
const wire::FieldTable& classInformationKeys() {
    static const wire::FieldTable table{"classTitle"};
    return table;
}

// A name candidate: anything but a non-empty text is passed over.
std::optional<QString> nameCandidate(const Values& keys, qsizetype key) {
    std::optional<QString> text = keys.text(key);
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

} // namespace

CourseSummary CourseSummary::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        wire::fail(QString(), QStringLiteral("expected a course object but found %1").arg(wire::typeName(json)));
    const QJsonObject object = json.toObject();
    const Values keys(courseKeys(), object);

    // The second argument is the name a decoding error reports for this key.
    const std::optional<QString> topCourseId = keys.optionalText(CourseKey::courseId, QStringLiteral("course_id"));
    const std::optional<QString> documentId = keys.optionalText(CourseKey::documentId, QStringLiteral("document_id"));

    std::optional<QString> planCourseId;
    std::optional<QString> planCourseName;
    // A study_plan that is absent or not an object is ignored without error.
    if (const QJsonValue plan = keys.value(CourseKey::studyPlan); plan.isObject()) {
        const QJsonObject planObject = plan.toObject();
        const Values planValues(planKeys(), planObject);
        planCourseId = planValues.optionalText(PlanKey::courseId, QStringLiteral("study_plan.course_id"));
        planCourseName = planValues.optionalText(PlanKey::courseName, QStringLiteral("study_plan.course_name"));
    }

    CourseSummary out;
    // A present but empty study_plan.course_name falls through to the top-level keys, tried in the
    // order listed below; the first non-empty text wins.
    if (planCourseName && !planCourseName->isEmpty()) {
        out.courseName = planCourseName;
    } else {
        for (const qsizetype key : {CourseKey::courseName, CourseKey::classTitle, CourseKey::title, CourseKey::name}) {
            if (auto name = nameCandidate(keys, key)) {
                out.courseName = name;
                break;
            }
        }
        if (!out.courseName) {
            if (const QJsonValue info = keys.value(CourseKey::classInformation); info.isObject()) {
                const QJsonObject infoObject = info.toObject();
                // Index 0 is class_title, the only key of that table.
                out.courseName = nameCandidate(Values(classInformationKeys(), infoObject), 0);
            }
        }
    }

    // Example: {"document_id": "d7", "study_plan": {"course_id": "c3"}} gives courseId "d7", and a
    // course_id of "" would beat both.
    if (topCourseId) {
        out.courseId = *topCourseId;
    } else if (documentId) {
        out.courseId = *documentId;
    } else if (planCourseId) {
        out.courseId = *planCourseId;
    } else {
        // The error names course_id as the failing key, though any of the three would have
        // supplied an id.
        wire::fail(QStringLiteral("course_id"), QStringLiteral("Course missing course_id, document_id, and study_plan.course_id"));
    }
    // Kept as sent even when it already became the id, so matches can also compare against it.
    out.documentId = documentId;
    return out;
}

QString CourseSummary::displayName() const {
    // An empty name shows the id; a name of only spaces is shown as it is.
    return courseName && !courseName->isEmpty() ? *courseName : courseId;
}

bool CourseSummary::matches(const std::optional<QString>& id) const {
    // An absent or empty id never matches, not even a course whose own id is empty.
    if (!id || id->isEmpty()) return false;
    if (*id == courseId) return true;
    return documentId && *documentId == *id;
}

} // namespace NetworkKit
