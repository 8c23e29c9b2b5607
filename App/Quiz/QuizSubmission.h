#pragma once
// Saving a finished quiz's score, tallying its rewards and perhaps asking for an app review.
//
// The work outlives the result screen: a student who switches sections or retakes the quiz while
// the requests run still gets the score saved and the rewards tallied. A submission is an object
// of its own (owned by the application, deleted once it has finished); the result screen only
// watches it. One submission per attempt id: asking again for an attempt already started gives
// the running submission, or nothing once it has finished.
//
// Steps, one after the other: POST the score; take the signed-in user's id (none: stop with the
// user-id reason); POST the completion for rewards (sent whether or not the save worked); on
// success count the quiz for the review prompt and perhaps ask for a review.
//
// The submission belongs to the student whose session scope it was started in: its requests carry
// only that session's tokens and that student's id, and fail as signed out, unsent, once the
// session has ended (signed out, or another student signed in meanwhile).
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/QuizRecords.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSettings;
class SessionScope;

class QuizSubmission : public QObject {
    Q_OBJECT
public:
    struct Attempt {
        NetworkKit::CourseSummary course;
        NetworkKit::GenerateQuizRequest request;
        NetworkKit::GenerateQuizResponse response;
        QStringList answers;
        double elapsed = 0;
        QString attemptId;
    };

    static inline const QString completedQuizzesKey = QStringLiteral("reviewPrompt.completedQuizzes");
    static inline const QString lastPromptedVersionKey = QStringLiteral("reviewPrompt.lastPromptedVersion");
    static inline const QString userIdReason =
        QStringLiteral("we couldn't read your user id — sign out and back in");

    // Starts the submission of `attempt` in `scope` (the student's who finished the quiz) unless one
    // was started for its attempt id before; returns the running submission for that id, or null
    // when it has already finished.
    static QuizSubmission* start(std::shared_ptr<SessionScope> scope, Attempt attempt);
    // The running submission for `attemptId`, or null.
    static QuizSubmission* running(const QString& attemptId);
    static bool wasStarted(const QString& attemptId);

    // Where the signed-in user's id comes from (default: the sign-in client's user); an empty
    // function restores the default.
    using UserIdSource = std::function<std::optional<QString>()>;
    static void setUserIdSourceForTesting(UserIdSource source);
    // The store the review prompt counts in (default: the app's settings); null restores it.
    static void setSettingsForTesting(QSettings* settings);
    // Forgets which attempts were started (tests only).
    static void resetForTesting();

    const Attempt& attempt() const { return m_attempt; }
    bool isPosting() const { return m_isPosting; }
    bool isFinished() const { return m_finished; }
    const std::optional<NetworkKit::QuizCompleteResponse>& rewards() const { return m_rewards; }
    const std::optional<QString>& rewardsError() const { return m_rewardsError; }
    const std::optional<QString>& scoreSaveFailure() const { return m_scoreSaveFailure; }

Q_SIGNALS:
    // Any change of the state above.
    void changed();
    // The submission is over (emitted once, just before the object is deleted later).
    void finished();

private:
    QuizSubmission(std::shared_ptr<SessionScope> scope, Attempt attempt);
    QCoro::Task<> run();
    void countForReviewPrompt();
    void finish();

    Attempt m_attempt;
    std::shared_ptr<SessionScope> m_scope; // the session it was started in
    std::optional<QString> m_userId;    // that session's student
    bool m_isPosting = false;
    bool m_finished = false;
    std::optional<NetworkKit::QuizCompleteResponse> m_rewards;
    std::optional<QString> m_rewardsError;
    std::optional<QString> m_scoreSaveFailure;
};
