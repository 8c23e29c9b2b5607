#pragma once
// One comprehension question of a reading guide, in a rounded card: "Q" and the question, and,
// when the question carries an expected answer (not blank), a "Show answer" / "Hide answer"
// button. The revealed answer stands above the button. Texts are shown verbatim as plain text.
#include "NetworkKit/ReadingGuideRecords.h"

#include <QWidget>

class QLabel;
class QPushButton;

class QuestionRow : public QWidget {
    Q_OBJECT
public:
    explicit QuestionRow(NetworkKit::GRComprehensionQuestion question, QWidget* parent = nullptr);

    const NetworkKit::GRComprehensionQuestion& question() const { return m_question; }
    bool showAnswer() const { return m_showAnswer; }
    bool hasExpectedAnswer() const { return hasExpectedAnswer(m_question); }
    static bool hasExpectedAnswer(const NetworkKit::GRComprehensionQuestion& question);
    void toggleAnswer();

    // Parts, for tests and tooling. The button is null without an expected answer.
    QLabel* questionLabel() const { return m_questionLabel; }
    QLabel* answerLabel() const { return m_answer; }
    QPushButton* toggleButton() const { return m_toggle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();
    void refreshColours();

    NetworkKit::GRComprehensionQuestion m_question;
    bool m_showAnswer = false;
    QLabel* m_q = nullptr;
    QLabel* m_questionLabel = nullptr;
    QLabel* m_answer = nullptr;
    QPushButton* m_toggle = nullptr;
};
