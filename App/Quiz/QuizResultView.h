#pragma once
// The last phase of a practice quiz: the score as an animated ring with its band, "N out of M
// correct", the rewards the backend tallied (XP, credits, multipliers, achievements) or the one
// text that says what failed, and the ways on: "Retake same quiz" and "Generate new quiz".
//
// The first time the screen is shown it hands the attempt to a QuizSubmission, which saves the
// score and tallies the rewards even if this screen goes away meanwhile; the screen only shows
// its progress. Both buttons stay enabled while that runs.
#include "App/Quiz/QuizScore.h"
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/QuizRecords.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QuizSubmission;
class SessionScope;
class ScoreRing;

class QuizResultView : public QWidget {
    Q_OBJECT
public:
    // `scope`: the signed-in student's, in which the score is saved.
    QuizResultView(std::shared_ptr<SessionScope> scope, NetworkKit::CourseSummary course,
                   NetworkKit::GenerateQuizRequest request, NetworkKit::GenerateQuizResponse response,
                   QStringList answers, double elapsed, QString attemptId, std::function<void()> onRetake,
                   std::function<void()> onNewQuiz, QWidget* parent = nullptr);
    ~QuizResultView() override;

    // Whether `answer` answers `question` (the quiz's question type decides how).
    static bool isCorrect(NetworkKit::QuizQuestionType type, const NetworkKit::QuizQuestion& question,
                          const QString& answer) {
        return QuizScoring::isCorrect(type, question, answer);
    }

    QuizScoring::Score score() const { return m_score; }
    const QString& attemptId() const { return m_attemptId; }
    double elapsed() const { return m_elapsed; }
    const QStringList& answers() const { return m_answers; }

    // Submission state as the screen shows it.
    bool scoreSubmitted() const { return m_scoreSubmitted; }
    bool isPosting() const { return m_isPosting; }
    const std::optional<NetworkKit::QuizCompleteResponse>& rewards() const { return m_rewards; }
    const std::optional<QString>& rewardsError() const { return m_rewardsError; }
    const std::optional<QString>& scoreSaveFailure() const { return m_scoreSaveFailure; }
    double animatedScoreProgress() const;

    // Parts and texts on screen, for tests and tooling.
    QPushButton* retakeButton() const { return m_retake; }
    QPushButton* newQuizButton() const { return m_newQuiz; }
    ScoreRing* ring() const { return m_ring; }
    QWidget* ringCard() const { return m_ringCard; }
    QString scoreLine() const;
    bool showsTallying() const;
    QString visibleFailureText() const;
    QStringList chipTexts() const;
    QStringList badgeTexts() const;
    QStringList achievementTexts() const;

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void submit();
    void takeState(const QuizSubmission* submission);
    void render();
    void buildRewards();
    void refreshColours();

    std::shared_ptr<SessionScope> m_scope;
    NetworkKit::CourseSummary m_course;
    NetworkKit::GenerateQuizRequest m_request;
    NetworkKit::GenerateQuizResponse m_response;
    QStringList m_answers;
    double m_elapsed = 0;
    QString m_attemptId;
    std::function<void()> m_onRetake;
    std::function<void()> m_onNewQuiz;
    QuizScoring::Score m_score;

    bool m_scoreSubmitted = false;
    bool m_isPosting = false;
    std::optional<NetworkKit::QuizCompleteResponse> m_rewards;
    std::optional<QString> m_rewardsError;
    std::optional<QString> m_scoreSaveFailure;
    QPointer<QuizSubmission> m_submission;

    QWidget* m_ringCard = nullptr;
    ScoreRing* m_ring = nullptr;
    QLabel* m_scoreLine = nullptr;
    QWidget* m_tallying = nullptr;
    QWidget* m_rewardsCard = nullptr;
    QVBoxLayout* m_rewardsLayout = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_retake = nullptr;
    QPushButton* m_newQuiz = nullptr;
    QList<QWidget*> m_chips;
    QList<QWidget*> m_badges;
    QList<QWidget*> m_achievements;
    bool m_rewardsBuilt = false;
};
