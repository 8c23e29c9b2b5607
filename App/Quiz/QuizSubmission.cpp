/*
 * Records finished quiz attempts on the server once per attempt id, and keeps each record running
 * apart from any screen. Two static registries hold the live submissions by attempt id and every
 * id ever started. start() fills both, creates the submission under the application object and
 * launches run(); finish() removes the id from the running map only. run() posts the score and
 * then the completion for rewards, checking a weak pointer on each resumption. A successful
 * completion counts the quiz toward a review prompt in settings, on a worker thread unless a test
 * store is set.
 */
#include "App/Quiz/QuizSubmission.h"

#include "App/Core/AppVersion.h"
#include "App/Core/ErrorDescription.h"
#include "App/Core/FriendlyError.h"
#include "App/Core/SessionScope.h"
#include "App/Quiz/QuizScore.h"
#include "AuthKit/AuthKit.h"
#include "Platform/AppReview.h"
#include "Platform/WorkerPool.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QtConcurrent/QtConcurrentRun>

using namespace NetworkKit;

namespace {

// Live submissions by attempt id; the weak pointers turn null once a submission is deleted, so a
// lookup never reaches a freed object.
QHash<QString, QPointer<QuizSubmission>>& runningSubmissions() {
    static QHash<QString, QPointer<QuizSubmission>> map;
    return map;
}
// Every attempt id started in this process. Unlike the running map it keeps ids after they finish,
// which is why a repeated start() gives null instead of a second submission.
QSet<QString>& startedAttempts() {
    static QSet<QString> set;
    return set;
}
QuizSubmission::UserIdSource& userIdSource() {
    static QuizSubmission::UserIdSource fn;
    return fn;
}
QPointer<QSettings>& testSettings() {
    static QPointer<QSettings> settings;
    return settings;
}

// A test source, when set, replaces the sign-in client entirely, including when it yields nothing.
std::optional<QString> signedInUserId() {
    if (userIdSource())
        return userIdSource()();
    const auto* client = AuthKit::client();
    if (!client || !client->user())
        return std::nullopt;
    return client->user()->id;
}

} // namespace

QuizSubmission* QuizSubmission::start(std::shared_ptr<SessionScope> scope, Attempt attempt) {
    const QString id = attempt.attemptId;
    // A repeated start for the same id does no work: it gives back the live submission, or null
    // once that one has finished.
    if (startedAttempts().contains(id))
        return running(id);
    startedAttempts().insert(id);
    auto* submission = new QuizSubmission(std::move(scope), std::move(attempt));
    runningSubmissions().insert(id, submission);
    // The coroutine runs at once up to its first wait. A submission that already reached finish()
    // here still exists (its deletion is deferred) but reports finished, so null is returned.
    submission->run();
    return submission->m_finished ? nullptr : submission;
}

QuizSubmission* QuizSubmission::running(const QString& attemptId) {
    QuizSubmission* s = runningSubmissions().value(attemptId).data();
    return s && !s->m_finished ? s : nullptr;
}

bool QuizSubmission::wasStarted(const QString& attemptId) {
    return startedAttempts().contains(attemptId);
}

void QuizSubmission::setUserIdSourceForTesting(UserIdSource source) {
    userIdSource() = std::move(source);
}

void QuizSubmission::setSettingsForTesting(QSettings* settings) {
    testSettings() = settings;
}

void QuizSubmission::resetForTesting() {
    startedAttempts().clear();
    runningSubmissions().clear();
}

// The application object owns the submission so it outlives the screens; the user id is fixed now,
// from the session that finished the quiz.
QuizSubmission::QuizSubmission(std::shared_ptr<SessionScope> scope, Attempt attempt)
    : QObject(QCoreApplication::instance()), m_attempt(std::move(attempt)), m_scope(std::move(scope)),
      m_userId(signedInUserId()) {}

QCoro::Task<> QuizSubmission::run() {
    // The object can be deleted while a request is pending, so every resumption checks this
    // pointer before touching members.
    QPointer<QuizSubmission> self(this);
    m_isPosting = true;
    Q_EMIT changed();

    const QuizQuestionType type = m_attempt.request.questionType;
    // One score feeds both requests, so the saved score and the rewarded score agree.
    const QuizScoring::Score score =
        QuizScoring::Score::of(type, m_attempt.response.questions, m_attempt.answers);
    try {
        SaveQuizScoreRequest body;
        body.courseId = m_attempt.course.courseId;
        body.score = score.correct;
        body.totalQuestions = score.total;
        body.percentage = score.percentage;
        body.questionType = type;
        body.difficulty = m_attempt.request.difficulty;
        body.topic = m_attempt.request.topic;
        body.quizDuration = QuizScoring::quizDuration(m_attempt.elapsed);
        body.attemptId = m_attempt.attemptId;
        const APIClient client = m_scope->makeClient();
        QString path = QuizPaths::scores();
        co_await client.post<SaveQuizScoreResponse>(std::move(path), std::move(body));
        if (!self)
            co_return;
        // A successful save clears any earlier failure text.
        m_scoreSaveFailure.reset();
    } catch (...) {
        if (!self)
            co_return;
        // An answer that could not be read gives no reason: the score counts as saved.
        m_scoreSaveFailure = friendlyErrorMessage(std::current_exception()).standardText();
    }

    // The student who finished the quiz, also when another has signed in since.
    const std::optional<QString> userId = m_userId;
    // A missing or empty id stops before the rewards request; the message still carries any
    // score-save failure.
    if (!userId || userId->isEmpty()) {
        m_rewardsError = QuizScoring::composeQuizFailureMessage(userIdReason, m_scoreSaveFailure);
        finish();
        co_return;
    }

    try {
        QuizCompleteRequest body;
        body.userId = *userId;
        body.quizScore = score.percentage;
        body.quizDifficulty = Quiz::rawValue(m_attempt.request.difficulty);
        body.courseId = m_attempt.course.courseId;
        body.totalQuestions = score.total;
        body.questionsCorrect = score.correct;
        body.attemptId = m_attempt.attemptId;
        const APIClient client = m_scope->makeClient();
        QString path = QuizPaths::complete();
        QuizCompleteResponse rewards =
            co_await client.post<QuizCompleteResponse>(std::move(path), std::move(body));
        if (!self)
            co_return;
        m_rewards = std::move(rewards);
        // With no reason given, the message can still report a failed score save alongside the
        // rewards.
        m_rewardsError = QuizScoring::composeQuizFailureMessage(std::nullopt, m_scoreSaveFailure);
        countForReviewPrompt();
    } catch (...) {
        if (!self)
            co_return;
        // The rewards request failed: its description is combined with the score-save failure, and
        // the quiz is not counted for review.
        m_rewardsError = QuizScoring::composeQuizFailureMessage(
            QuizErrors::localizedDescription(std::current_exception()), m_scoreSaveFailure);
    }
    finish();
}

namespace {

// Counts a completed quiz in `store` and answers whether to ask for a review now (a quiz that
// passed and saved, from the second one on, once per app version).
bool countForReview(QSettings& store, bool passedAndSaved) {
    // The count rises for every completed quiz, passed or not, before the checks below. Example: a
    // store at 1 and a passed, saved quiz give 2, which clears the threshold; a different stored
    // version is then overwritten and the answer is true, while a third quiz in the same version
    // answers false. On a fresh store the first quiz gives 1 and answers false.
    const qint64 completed = store.value(QuizSubmission::completedQuizzesKey, 0).toLongLong() + 1;
    store.setValue(QuizSubmission::completedQuizzesKey, completed);
    if (!passedAndSaved)
        return false;
    if (store.value(QuizSubmission::completedQuizzesKey, 0).toLongLong() < 2)
        return false;
    const QVariant last = store.value(QuizSubmission::lastPromptedVersionKey);
    const QString version = appVersionString();
    if (last.isValid() && last.toString() == version)
        return false;
    store.setValue(QuizSubmission::lastPromptedVersionKey, version);
    return true;
}

} // namespace

// Recomputes the score from the attempt, as run() does, to decide whether this quiz passed.
void QuizSubmission::countForReviewPrompt() {
    const QuizScoring::Score score = QuizScoring::Score::of(m_attempt.request.questionType,
                                                            m_attempt.response.questions, m_attempt.answers);
    const bool passedAndSaved = !m_scoreSaveFailure && score.passed();
    // A test store is counted in synchronously on the calling thread.
    if (QSettings* store = testSettings().data()) {
        if (countForReview(*store, passedAndSaved))
            kv::AppReview::requestReview();
        return;
    }
    // The settings file is written (and flushed to disk, which a busy disk can take a long while
    // over) when the store goes: on a worker, while the result shows. The review is asked for
    // here, once the count is kept.
    QFuture<bool> counted = QtConcurrent::run(kv::workerPool(), [passedAndSaved] {
        // The settings object is made on the worker itself, so no settings object crosses threads.
        QSettings store;
        return countForReview(store, passedAndSaved);
    });
    // The continuation runs in the application object's context, so the review is requested on its
    // thread.
    counted.then(QCoreApplication::instance(), [](bool ask) {
        if (ask)
            kv::AppReview::requestReview();
    });
}

void QuizSubmission::finish() {
    // The id leaves the running map but stays among started attempts, so later start() and
    // running() calls for it give null.
    m_isPosting = false;
    m_finished = true;
    runningSubmissions().remove(m_attempt.attemptId);
    Q_EMIT changed();
    Q_EMIT finished();
    // Deletion is deferred so that code reacting to finished() can still read the state.
    deleteLater();
}
