#pragma once
// Reading guides: backend-made study aids for a document in one of five styles, delivered in a
// plan (inline or as a job) and regenerated on request.
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/Jobs.h"

namespace NetworkKit {

struct GRVocabularyTerm {
    QString term; // identity in lists
    QString definition;
    std::optional<QString> context;
    friend bool operator==(const GRVocabularyTerm&, const GRVocabularyTerm&) = default;
};
BOOST_DESCRIBE_STRUCT(GRVocabularyTerm, (), (term, definition, context))

struct GRComprehensionQuestion {
    QString question; // identity in lists
    std::optional<QString> type;
    std::optional<QString> expectedAnswer;
    friend bool operator==(const GRComprehensionQuestion&, const GRComprehensionQuestion&) = default;
};
BOOST_DESCRIBE_STRUCT(GRComprehensionQuestion, (), (question, type, expectedAnswer))

struct GuidedReadingTemplate {
    QString templateId; // identity in lists
    QString chapterTitle;
    std::optional<QString> bookTitle;
    std::optional<QString> contentSummary;
    std::optional<QStringList> keyConcepts;
    std::optional<QList<GRVocabularyTerm>> vocabulary;
    std::optional<QList<GRComprehensionQuestion>> comprehensionQuestions;
    std::optional<QStringList> learningObjectives;
    std::optional<QStringList> readingTips;
    std::optional<qint64> estimatedTime;
    std::optional<qint64> week;
    std::optional<QString> dueDate;
    std::optional<QString> templateType;
    std::optional<QStringList> cornellLeftColumn;
    std::optional<QStringList> cornellRightColumn;
    std::optional<QString> centralConcept;
    std::optional<QStringList> keyRelationships;
    std::optional<QList<GRComprehensionQuestion>> beforeReadingQuestions;
    std::optional<QList<GRComprehensionQuestion>> afterReadingQuestions;
    std::optional<QString> connections;
    std::optional<QStringList> questionsForExploration;
    std::optional<QStringList> actionItems;
    std::optional<QString> createdAt;
    friend bool operator==(const GuidedReadingTemplate&, const GuidedReadingTemplate&) = default;
};
BOOST_DESCRIBE_STRUCT(GuidedReadingTemplate, (),
                      (templateId, chapterTitle, bookTitle, contentSummary, keyConcepts, vocabulary,
                       comprehensionQuestions, learningObjectives, readingTips, estimatedTime, week, dueDate,
                       templateType, cornellLeftColumn, cornellRightColumn, centralConcept, keyRelationships,
                       beforeReadingQuestions, afterReadingQuestions, connections, questionsForExploration,
                       actionItems, createdAt))

struct GuidedReadingPlan {
    std::optional<QString> planId;
    std::optional<QString> courseId;
    std::optional<QString> userId;
    std::optional<QList<GuidedReadingTemplate>> templates;
    std::optional<QString> generatedAt;
    std::optional<QString> lastUpdated;

    // The guides to show: templates, or none when absent.
    QList<GuidedReadingTemplate> allTemplates() const { return templates.value_or(QList<GuidedReadingTemplate>()); }
    friend bool operator==(const GuidedReadingPlan&, const GuidedReadingPlan&) = default;
};
BOOST_DESCRIBE_STRUCT(GuidedReadingPlan, (), (planId, courseId, userId, templates, generatedAt, lastUpdated))

struct SavedPlanSummary {
    QString templateType; // identity in lists
    std::optional<QString> generatedAt;
    friend bool operator==(const SavedPlanSummary&, const SavedPlanSummary&) = default;
};
BOOST_DESCRIBE_STRUCT(SavedPlanSummary, (), (templateType, generatedAt))

struct SavedPlansResponse {
    std::optional<QList<SavedPlanSummary>> plans;
};
BOOST_DESCRIBE_STRUCT(SavedPlansResponse, (), (plans))

struct TemplateTypesResponse {
    std::optional<QStringList> templateTypes;
};
BOOST_DESCRIBE_STRUCT(TemplateTypesResponse, (), (templateTypes))

// The styles a guide can be written in, in the order the reading-guide screen offers them.
enum class ReadingGuideStyle { comprehensive, quickReview, deepDive, studyGuide, discussionPrep };
BOOST_DESCRIBE_ENUM(ReadingGuideStyle, comprehensive, quickReview, deepDive, studyGuide, discussionPrep)

namespace ReadingGuides {
QList<ReadingGuideStyle> allStyles();
QString rawValue(ReadingGuideStyle style); // "comprehensive", "quick_review", …
QString title(ReadingGuideStyle style);    // "Comprehensive", "Quick review", …
} // namespace ReadingGuides

// Both answer InlineOrEnqueued<GuidedReadingPlan>. {owner} is the document's course, else the
// document itself; the query names the style and the document.
namespace ReadingGuidePaths {
QString plan(const DocumentItem& document, ReadingGuideStyle style);       // GET
QString regenerate(const DocumentItem& document, ReadingGuideStyle style); // POST with an empty object
} // namespace ReadingGuidePaths

} // namespace NetworkKit
