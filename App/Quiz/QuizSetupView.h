#pragma once
// The first screen of the Quiz section, "Practice Test": pick a course and the test's settings,
// see the day's generation allowance for that course and question type, and generate the quiz.
//
// Each time the screen is shown it loads the courses (GET /api/bootstrap), selects the first one
// (or keeps the selection), asks for its cache status, then takes the course a notification left
// for it (NotificationRouting::takePendingQuizCourseID, matched or not) and, when the pending deep
// link is "quiz-auto-start", clears it and starts a generation if there are courses.
//
// A generation is one POST answered by the quiz or by a queued job that is polled every 2 s for at
// most 240 s, with a status line, an elapsed-seconds counter (from the monotonic clock) and Cancel.
// Cancel stops the generation's token, which aborts the outstanding request or ends the poll; it
// finishes silently. A quiz with questions goes to `onStart` with the course and the exact request.
//
// Cache-status answers for a course or question type that is no longer selected are dropped, so
// another course's allowance never decides whether Start is enabled.
//
// A course load that fails while no course is held shows its error with Retry, never "No courses
// yet": the student's courses are unknown, not absent. A later successful load takes that error
// away.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/DocumentRecords.h"
#include "NetworkKit/Jobs.h"
#include "NetworkKit/QuizRecords.h"
#include "Platform/Async.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ActivitySpinner;
class SessionScope;
class FormGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
namespace DesignKit {
class InlineErrorView;
class SegmentedControl;
} // namespace DesignKit

class QuizSetupView : public QWidget {
    Q_OBJECT
public:
    using OnStart = std::function<void(NetworkKit::CourseSummary, NetworkKit::GenerateQuizRequest,
                                       NetworkKit::GenerateQuizResponse)>;

    QuizSetupView(std::shared_ptr<SessionScope> scope, OnStart onStart, QWidget* parent = nullptr);
    ~QuizSetupView() override;

    // --- State ---
    const QList<NetworkKit::CourseSummary>& courses() const { return m_courses; }
    const std::optional<QString>& selectedCourseId() const { return m_selectedCourseId; }
    NetworkKit::QuizQuestionType questionType() const { return m_questionType; }
    int numQuestions() const { return m_numQuestions; }
    NetworkKit::QuizDifficulty difficulty() const { return m_difficulty; }
    QString topic() const { return m_topic; }
    const std::optional<NetworkKit::QuizCacheStatusResponse>& cacheStatus() const { return m_cacheStatus; }
    bool isLoadingCourses() const { return m_isLoadingCourses; }
    // The last course load failed (its message is also in errorMessage() until replaced).
    bool courseLoadFailed() const { return m_courseLoadError.has_value(); }
    bool isLoadingCacheStatus() const { return m_cacheLoads > 0; }
    bool isGenerating() const { return m_isGenerating; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    std::optional<NetworkKit::GenerationJobStatus> jobStatus() const { return m_jobStatus; }
    int elapsedSeconds() const { return m_elapsedSeconds; }

    // The same changes the controls make.
    void setSelectedCourseId(const std::optional<QString>& id);
    void setQuestionType(NetworkKit::QuizQuestionType type);
    void setNumQuestions(int count); // kept within 1–20
    void setDifficulty(NetworkKit::QuizDifficulty difficulty);
    void setTopic(const QString& topic);

    // --- Derived values ---
    std::optional<NetworkKit::CourseSummary> selectedCourse() const;
    QString courseLabel(const NetworkKit::CourseSummary& course) const;
    bool canStart() const;
    QString generationStatusText() const;
    static QString generationStatusText(std::optional<NetworkKit::GenerationJobStatus> status);
    static bool canStart(bool generating, const std::optional<QString>& selectedCourseId,
                         const std::optional<NetworkKit::QuizCacheStatusResponse>& status);

    // --- Operations ---
    QCoro::Task<> loadQuizCourses();
    QCoro::Task<> loadCacheStatus();
    void startGeneration();
    void cancelGeneration();

    // --- Parts, for tests and tooling ---
    QPushButton* startButton() const { return m_start; }
    QPushButton* cancelButton() const { return m_cancel; }
    QComboBox* courseCombo() const { return m_courseCombo; }
    QComboBox* questionTypeCombo() const { return m_typeCombo; }
    QLineEdit* topicField() const { return m_topicField; }
    QToolButton* fewerButton() const { return m_fewer; }
    QToolButton* moreButton() const { return m_more; }
    // Retry of a failed course load while no course is held (null otherwise).
    QPushButton* retryButton() const;
    // The texts on screen right now (hidden parts give empty texts).
    QString visibleMessage() const;
    QString visibleStatusLine() const;
    QString visibleAllowance() const;
    QString visibleFooter() const;
    bool showsCachedQuiz() const;

    // Queued jobs are polled every `seconds` (2 s in the app).
    static void setPollIntervalForTesting(double seconds);
    // The elapsed counter wakes every `interval` (1 s in the app).
    static void setTickIntervalForTesting(std::chrono::milliseconds interval);

Q_SIGNALS:
    // After every change of the state above.
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> appear();
    QCoro::Task<> generateQuiz(std::stop_token st);
    void finishGeneration();
    void tick();
    void build();
    void render();
    void refreshColours();
    void fillCourseCombo();

    std::shared_ptr<SessionScope> m_scope;
    OnStart m_onStart;
    QList<NetworkKit::CourseSummary> m_courses;
    QList<NetworkKit::DocumentItem> m_documents;
    std::optional<QString> m_selectedCourseId;
    NetworkKit::QuizQuestionType m_questionType = NetworkKit::QuizQuestionType::multipleChoice;
    int m_numQuestions = 5;
    NetworkKit::QuizDifficulty m_difficulty = NetworkKit::QuizDifficulty::medium;
    QString m_topic;
    std::optional<NetworkKit::QuizCacheStatusResponse> m_cacheStatus;
    bool m_isLoadingCourses = false;
    std::optional<QString> m_courseLoadError; // the last course load's failure
    int m_cacheLoads = 0;
    bool m_isGenerating = false;
    std::optional<QString> m_errorMessage;
    std::optional<NetworkKit::GenerationJobStatus> m_jobStatus;
    int m_elapsedSeconds = 0;
    kv::TaskHandle m_generationTask;
    std::chrono::nanoseconds m_generationStart{0};
    QTimer m_elapsedTimer;
    bool m_rendering = false;

    // Loading and empty states, and the form.
    QWidget* m_loading = nullptr;
    QWidget* m_empty = nullptr;
    QLabel* m_emptyMessage = nullptr;
    QWidget* m_loadFailed = nullptr;
    QPointer<DesignKit::InlineErrorView> m_loadFailedError;
    QWidget* m_form = nullptr;
    QComboBox* m_courseCombo = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QLabel* m_countLabel = nullptr;
    QToolButton* m_fewer = nullptr;
    QToolButton* m_more = nullptr;
    DesignKit::SegmentedControl* m_difficultyPicker = nullptr;
    QLineEdit* m_topicField = nullptr;
    FormGroup* m_statusGroup = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_allowance = nullptr;
    QLabel* m_cached = nullptr;
    ActivitySpinner* m_statusSpinner = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_start = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_progressLine = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_elapsedLabel = nullptr;
    QPushButton* m_cancel = nullptr;
};
