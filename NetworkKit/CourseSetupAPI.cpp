/*
 * Helpers for the course setup wire types and the two CourseAPI calls, each of which moves its
 * request into APIClient::post. generateStudyPlan first wraps the course id and the syllabus facts
 * into one StudyPlanGenerationRequest.
 */
#include "NetworkKit/CourseSetupAPI.h"

#include <QRegularExpression>

namespace NetworkKit {

std::optional<QString> ClassInfoResponse::resolvedCourseId() const {
    // Presence alone picks the source, so {course_id: "", document_id: "d1"} gives nothing rather
    // than "d1".
    const std::optional<QString>& chosen = courseId ? courseId : documentId;
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    return chosen;
}

bool StudyPlanGenerationResponse::isSuccess() const {
    // No trimming: "SUCCESS" passes, while " success" and an absent status do not.
    return status && status->toLower() == QLatin1String("success");
}

std::optional<QString> nonEmptyTrimmed(const QString& text) {
    // QString::trimmed also strips line breaks and other whitespace, so a field of only blanks
    // becomes absent.
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    return t;
}

std::optional<QList<QString>> SyllabusInfoRequest::objectivesFromTopics(const QString& topicsText) {
    // Compiled once; \r\n, \n, \r and the Unicode line and paragraph separators all count as
    // breaks. Example: "Limits\r\n\r\n  Derivatives " gives ["Limits", "Derivatives"].
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|\\n|\\r|\\x{2028}|\\x{2029}"));
    QList<QString> out;
    for (const QString& piece : topicsText.split(lineBreak, Qt::SkipEmptyParts)) {
        if (auto t = nonEmptyTrimmed(piece)) out.append(*t);
    }
    if (out.isEmpty()) return std::nullopt;
    return out;
}

QCoro::Task<ClassInfoResponse> CourseAPI::submitClassInfo(ClassInfoRequest request, std::stop_token st) const {
    return client.post<ClassInfoResponse>(QStringLiteral("/api/class-info"), std::move(request), st);
}

QCoro::Task<StudyPlanGenerationResponse> CourseAPI::generateStudyPlan(QString courseId, SyllabusInfoRequest syllabusInfo,
                                                                      std::stop_token st) const {
    return client.post<StudyPlanGenerationResponse>(
        QStringLiteral("/api/generate-study-plan"),
        StudyPlanGenerationRequest{std::move(courseId), std::move(syllabusInfo)}, st);
}

} // namespace NetworkKit
