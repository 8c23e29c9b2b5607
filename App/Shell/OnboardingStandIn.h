#pragma once
// Until the first-run questionnaire and the interests editor exist, these small pages stand in
// for them: the questionnaire page can be finished, and the interests prompt can be skipped
// (which stores that it was offered).
#include <QDialog>
#include <QWidget>

#include <functional>

class QSettings;

class OnboardingStandInView : public QWidget {
    Q_OBJECT
public:
    // `finish(hasPickedInterests)` is called once when the student completes the page.
    OnboardingStandInView(std::function<void(bool)> finish, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(bool)> m_finish;
};

class InterestsPromptStandIn : public QDialog {
    Q_OBJECT
public:
    static constexpr auto kPromptedKey = "kestrova.interests.v1.prompted";
    InterestsPromptStandIn(QSettings* defaults, QWidget* parent = nullptr);
};
