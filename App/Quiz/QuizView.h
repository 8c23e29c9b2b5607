#pragma once
// The Quiz section: one screen that moves through three phases — setup, running and result —
// and shows a fresh screen for each (QuizSetupView, QuizRunnerView, QuizResultView). The course,
// the generation request and the quiz pass unchanged from setup to runner to result, and back to
// the runner on a retake. Every finished run gets a new attempt id (an upper-case UUID).
//
// A phase change fades the new screen in while it slides in from the trailing edge, and the old
// one out toward the leading edge, over Motion::standard; with reduced motion it lands at once.
// Only the running phase accepts the runner's finish and cancel, so a second click on "Finish
// quiz" gives no second result. The bar title follows the phase: "Practice Test", the course's
// name, "Result"; while running, the runner's "Cancel" sits at the leading end of the bar.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/QuizRecords.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <variant>

class QVariantAnimation;
class SessionScope;

class QuizView : public QWidget {
    Q_OBJECT
public:
    struct Setup {};
    struct Running {
        NetworkKit::CourseSummary course;
        NetworkKit::GenerateQuizRequest request;
        NetworkKit::GenerateQuizResponse response;
    };
    struct Result {
        NetworkKit::CourseSummary course;
        NetworkKit::GenerateQuizRequest request;
        NetworkKit::GenerateQuizResponse response;
        QStringList answers;
        double elapsed = 0;
        QString attemptId;
    };
    using Phase = std::variant<Setup, Running, Result>;

    explicit QuizView(std::shared_ptr<SessionScope> scope, QWidget* parent = nullptr);
    ~QuizView() override;

    const Phase& phase() const { return m_phase; }
    // 0 setup, 1 running, 2 result.
    int phaseNumber() const { return int(m_phase.index()); }
    // The screen shown for the current phase.
    QWidget* child() const { return m_child; }
    bool isTransitioning() const;

    // The flow's callbacks (each acts only in the phase it belongs to).
    void onStart(NetworkKit::CourseSummary course, NetworkKit::GenerateQuizRequest request,
                 NetworkKit::GenerateQuizResponse response);
    void onFinish(QStringList answers, double elapsed);
    void onCancel();
    void onRetake();
    void onNewQuiz();

    // A new attempt id: a random UUID, upper-case, 8-4-4-4-12.
    static QString newAttemptId();

Q_SIGNALS:
    void phaseChanged(int phaseNumber);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setPhase(Phase phase);
    QWidget* makeChild();
    void finishTransition();

    std::shared_ptr<SessionScope> m_scope;
    Phase m_phase = Setup{};
    QPointer<QWidget> m_child;
    QPointer<QWidget> m_leaving;
    QPointer<QVariantAnimation> m_transition;
    QPointer<QWidget> m_barCancel;
};
