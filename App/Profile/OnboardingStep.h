#pragma once
// The six pages of the first-run questionnaire, in the order it walks them, with their titles.
#include <QList>
#include <QString>

#include <optional>

enum class OnboardingStep { interests, level, goals, time, style, ready };

struct OnboardingSteps {
    // Every step, in questionnaire order.
    static const QList<OnboardingStep>& allCases();
    // Every step but the closing page: the five questions counted by "Question N of 5".
    static const QList<OnboardingStep>& questionSteps();

    static QString rawValue(OnboardingStep step); // the case name, e.g. "interests"
    // Exactly one of the six raw values (case-sensitive); anything else gives none.
    static std::optional<OnboardingStep> fromRawValue(const QString& raw);
    static QString title(OnboardingStep step);

    // The neighbours in questionnaire order; none past either end.
    static std::optional<OnboardingStep> next(OnboardingStep step);
    static std::optional<OnboardingStep> previous(OnboardingStep step);
};
