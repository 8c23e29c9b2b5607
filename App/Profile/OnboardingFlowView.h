#pragma once
// The first-run questionnaire, covering the window: a coloured backdrop, Back and Skip, five
// progress capsules with "Question N of 5", the question, its answers in a scroll area, and the
// primary button with a hint. The view owns its model; answers, saving and timed moves are the
// model's. `onFinish(hasInterests)` is called once, after the final save has ended (whatever its
// outcome).
//
// Keyboard: Tab walks Back, Skip, the answers and the primary button; Space or Return picks the
// focused answer; Return elsewhere presses the primary button; Escape goes back a step.
#include "App/Profile/OnboardingStep.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class OnboardingFlowModel;
class SessionScope;
class OptionRowsStep;

class OnboardingProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingProgressBar(QWidget* parent = nullptr);
    void setStep(OnboardingStep step);
    // One flag per question step, in order: whether its capsule is filled.
    const QList<bool>& reached() const { return m_reached; }
    static QList<bool> reachedFor(OnboardingStep step);
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<bool> m_reached;
};

class OnboardingFlowView : public QWidget {
    Q_OBJECT
public:
    // `scope`: the signed-in student's, whose profile takes the answers.
    OnboardingFlowView(std::shared_ptr<SessionScope> scope, std::function<void(bool hasInterests)> onFinish,
                       QWidget* parent = nullptr);
    ~OnboardingFlowView() override;

    OnboardingFlowModel* model() const { return m_model; }

    // What the student sees, for tests and tooling.
    QToolButton* backButton() const { return m_back; }
    QToolButton* skipButton() const { return m_skip; }
    QPushButton* primaryButton() const { return m_primary; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QLabel* progressLabel() const { return m_progressLabel; }
    QLabel* hintLabel() const { return m_hint; }
    OnboardingProgressBar* progressBar() const { return m_progress; }
    QWidget* stepContent() const { return m_content; }

    static QString subtitle(OnboardingStep step);
    static QString hint(OnboardingStep step, bool hasGoals);

    void goBack();
    void skip();
    void primaryAction();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void renderAnswers();
    void buildContent();
    void applyReducedMotion(bool reduce);
    void fitTitle();
    void timePick(const QString& id);
    void focusFirstAnswer();

    std::function<void(bool)> m_onFinish;
    OnboardingFlowModel* m_model;
    QToolButton* m_back;
    QToolButton* m_skip;
    OnboardingProgressBar* m_progress;
    QLabel* m_progressLabel;
    QWidget* m_header;
    QLabel* m_title;
    QLabel* m_subtitle;
    QScrollArea* m_scroll;
    QWidget* m_content = nullptr;
    OptionRowsStep* m_options = nullptr;
    OnboardingStep m_contentStep = OnboardingStep::interests;
    QPushButton* m_primary;
    QLabel* m_hint;
    bool m_shownOnce = false;
};
