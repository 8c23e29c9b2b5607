#pragma once
// Creating a course by hand: send the class facts, then ask for a study plan built from the
// course facts and topics. Both answers arrive inline.
#include "NetworkKit/APIClient.h"

#include <QList>
#include <QString>

#include <optional>

namespace NetworkKit {

struct ClassInfoRequest {
    QString classTitle;
    std::optional<QString> classDescription;
    std::optional<QString> classInstructor;
    std::optional<QString> classDate;
    std::optional<QString> classTime; // the meeting times
    std::optional<QString> classLocation;
};
BOOST_DESCRIBE_STRUCT(ClassInfoRequest, (),
                      (classTitle, classDescription, classInstructor, classDate, classTime, classLocation))

struct ClassInfoResponse {
    std::optional<QString> status;
    std::optional<QString> message;
    std::optional<QString> courseId;
    std::optional<QString> documentId;

    // courseId when present, else documentId; absent when the chosen one is absent or empty
    // (a present but empty courseId does not fall back).
    std::optional<QString> resolvedCourseId() const;
    bool operator==(const ClassInfoResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(ClassInfoResponse, (), (status, message, courseId, documentId))

struct SyllabusInfoRequest {
    QString courseName;
    std::optional<QString> courseCode;
    std::optional<QString> instructor;
    std::optional<QString> meetingTimes;
    std::optional<QString> courseDescription;
    std::optional<QList<QString>> learningObjectives; // one topic per entry

    // The topics text split at line breaks, each piece trimmed, empty pieces dropped, in order;
    // absent when no topic remains.
    static std::optional<QList<QString>> objectivesFromTopics(const QString& topicsText);
};
BOOST_DESCRIBE_STRUCT(SyllabusInfoRequest, (),
                      (courseName, courseCode, instructor, meetingTimes, courseDescription, learningObjectives))

struct StudyPlanGenerationRequest {
    QString courseId;
    SyllabusInfoRequest syllabusInfo;
};
BOOST_DESCRIBE_STRUCT(StudyPlanGenerationRequest, (), (courseId, syllabusInfo))

struct StudyPlanGenerationResponse {
    std::optional<QString> status;
    std::optional<QString> message;

    // status, lower-cased, is exactly "success".
    bool isSuccess() const;
    bool operator==(const StudyPlanGenerationResponse&) const = default;
};
BOOST_DESCRIBE_STRUCT(StudyPlanGenerationResponse, (), (status, message))

// The trimmed text, or nothing when nothing remains (form fields that are optional on the wire).
std::optional<QString> nonEmptyTrimmed(const QString& text);

class CourseAPI {
public:
    explicit CourseAPI(APIClient client) : client(std::move(client)) {}

    // POST /api/class-info
    QCoro::Task<ClassInfoResponse> submitClassInfo(ClassInfoRequest request, std::stop_token st = {}) const;
    // POST /api/generate-study-plan with {"course_id": …, "syllabus_info": {…}}
    QCoro::Task<StudyPlanGenerationResponse> generateStudyPlan(QString courseId, SyllabusInfoRequest syllabusInfo,
                                                               std::stop_token st = {}) const;

    APIClient client;
};

} // namespace NetworkKit
