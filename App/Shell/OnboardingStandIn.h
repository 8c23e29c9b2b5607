#pragma once
// Until the first-run questionnaire exists, this small page stands in for it: it can be finished.
#include <QWidget>

#include <functional>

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
