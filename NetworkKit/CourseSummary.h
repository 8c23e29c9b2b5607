#pragma once
// One course of the user's library as the bootstrap answer lists it.
//
// The backend does not send courses in one shape: the id may sit at the top, be replaced by the
// source document's id, or live only inside a nested study plan; the name may come under any of
// six keys. The hand decoder settles all of them into three fields.
#include <QJsonValue>
#include <QString>

#include <optional>

namespace NetworkKit {

struct CourseSummary {
    QString courseId;
    std::optional<QString> courseName;
    std::optional<QString> documentId;

    // Decodes one course object; throws DecodingError.
    //  - id: course_id, else document_id, else study_plan.course_id (presence counts, "" included);
    //  - name: the first non-empty text of study_plan.course_name, course_name, class_title, title,
    //    name, class_information.class_title (other types are passed over silently);
    //  - documentId: the top-level document_id as sent.
    static CourseSummary fromJson(const QJsonValue& json);

    // The name when present and non-empty, otherwise the id (no trimming).
    QString displayName() const;
    // True when `id` is non-empty and equals the course id or the source document's id.
    bool matches(const std::optional<QString>& id) const;

    friend bool operator==(const CourseSummary&, const CourseSummary&) = default;
};

} // namespace NetworkKit
