#pragma once
// One row of the questionnaire's level, goal and style lists, and the three fixed lists. `value`
// is what is stored and sent to the backend; `label` and `detail` are what the student reads.
#include <QList>
#include <QString>

struct OnboardingOption {
    QString value;
    QString label;
    QString detail;
    bool operator==(const OnboardingOption&) const = default;

    // The label of the row whose value is `value` in `options`, or `value` itself when none is.
    static QString labelFor(const QList<OnboardingOption>& options, const QString& value);
};

const QList<OnboardingOption>& levelOptions();
const QList<OnboardingOption>& goalOptions();
const QList<OnboardingOption>& styleOptions();
