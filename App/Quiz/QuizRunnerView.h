#pragma once
// Runs one generated quiz: one question at a time, one answer per question, back and forth, and
// on "Finish quiz" the answers and the elapsed time go to `onFinish`. Grades nothing and sends
// nothing.
//
// Answers are texts: for multiple choice the chosen option's position ("0", "1", …); for
// true/false "0" for "True" and "1" for "False" (whatever the question's options say); for fill
// in the blank the text exactly as typed. The elapsed time comes from the monotonic clock, from
// the runner's creation to the finish, so a change of the wall clock mid-quiz cannot distort it.
//
// "Cancel" (cancelButton(), which the quiz flow puts at the leading end of the bar) calls
// `onCancel` at once. A multiple-choice question without options cannot be answered: it says so,
// and the forward button passes it with an empty (unanswered) answer.
#include "NetworkKit/CourseSummary.h"
#include "NetworkKit/QuizRecords.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QuizOptionRow;

class QuizRunnerView : public QWidget {
    Q_OBJECT
public:
    using OnFinish = std::function<void(QStringList answers, double elapsed)>;
    using OnCancel = std::function<void()>;

    QuizRunnerView(NetworkKit::CourseSummary course, NetworkKit::GenerateQuizRequest request,
                   NetworkKit::GenerateQuizResponse response, OnFinish onFinish, OnCancel onCancel,
                   QWidget* parent = nullptr);
    ~QuizRunnerView() override;

    int currentIndex() const { return m_currentIndex; }
    const QStringList& answers() const { return m_answers; }
    int count() const { return int(m_response.questions.size()); }
    QString currentAnswer() const { return m_answers.value(m_currentIndex); }
    // False for a multiple-choice question without options.
    bool canAnswer(int index) const;

    // What the controls do.
    void choose(int optionValue);
    void setTypedAnswer(const QString& text);
    void goBack();
    void goForward();
    void cancel();

    // Parts, for the flow, tests and tooling.
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* forwardButton() const { return m_forward; }
    QLineEdit* answerField() const { return m_field; }
    QLabel* unanswerableNotice() const { return m_unanswerable; }
    QList<QuizOptionRow*> optionRows() const { return m_rows; }
    QWidget* header() const { return m_header; }
    QString headerText() const;
    QString questionText() const;

    // "Easy", "Medium", "Hard".
    static QString difficultyLabel(NetworkKit::QuizDifficulty difficulty);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Return or Enter that no control took moves on, as the default button of a form would.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void focusFirstInput();
    void showQuestion();
    void render();
    void refreshColours();

    NetworkKit::CourseSummary m_course;
    NetworkKit::GenerateQuizRequest m_request;
    NetworkKit::GenerateQuizResponse m_response;
    OnFinish m_onFinish;
    OnCancel m_onCancel;
    int m_currentIndex = 0;
    QStringList m_answers;
    std::chrono::nanoseconds m_startTime;
    bool m_ended = false;

    QPointer<QPushButton> m_cancelButton;
    QWidget* m_header = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_difficulty = nullptr;
    QLabel* m_question = nullptr;
    QLabel* m_unanswerable = nullptr;
    QWidget* m_card = nullptr;
    QVBoxLayout* m_inputs = nullptr;
    QList<QuizOptionRow*> m_rows;
    QLineEdit* m_field = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_forward = nullptr;
};
