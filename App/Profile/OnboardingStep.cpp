/*
 * Keeps one table that pairs each step with its raw name and title. Every lookup, both ordered
 * lists and the next and previous neighbours are derived from that table and its order.
 */
#include "App/Profile/OnboardingStep.h"

namespace {

struct Entry {
    OnboardingStep step;
    const char* raw;
    const char* title;
};

constexpr Entry kEntries[] = {
    {OnboardingStep::interests, "interests", "What are you into?"},
    {OnboardingStep::level, "level", "Where are you studying?"},
    {OnboardingStep::goals, "goals", "What are you working toward?"},
    {OnboardingStep::time, "time", "How much time each week?"},
    {OnboardingStep::style, "style", "How do you learn best?"},
    {OnboardingStep::ready, "ready", "You're set."},
};

// A value that is not in the table falls back to the first entry, interests.
const Entry& entry(OnboardingStep step) {
    for (const Entry& e : kEntries)
        if (e.step == step)
            return e;
    return kEntries[0];
}

} // namespace

const QList<OnboardingStep>& OnboardingSteps::allCases() {
    static const QList<OnboardingStep> all = [] {
        QList<OnboardingStep> steps;
        for (const Entry& e : kEntries)
            steps << e.step;
        return steps;
    }();
    return all;
}

// Built once by dropping the entry whose raw name is ready, which leaves the five question steps
// in order.
const QList<OnboardingStep>& OnboardingSteps::questionSteps() {
    static const QList<OnboardingStep> questions = [] {
        QList<OnboardingStep> steps;
        for (OnboardingStep s : allCases())
            if (rawValue(s) != QLatin1String("ready"))
                steps << s;
        return steps;
    }();
    return questions;
}

QString OnboardingSteps::rawValue(OnboardingStep step) {
    return QString::fromLatin1(entry(step).raw);
}

std::optional<OnboardingStep> OnboardingSteps::fromRawValue(const QString& raw) {
    for (const Entry& e : kEntries)
        if (raw == QLatin1String(e.raw))
            return e.step;
    return std::nullopt;
}

QString OnboardingSteps::title(OnboardingStep step) {
    return QString::fromUtf8(entry(step).title);
}

// indexOf gives -1 for an unknown step. Ready sits at index 5, so 5 + 1 reaches the size of 6 and
// gives none.
std::optional<OnboardingStep> OnboardingSteps::next(OnboardingStep step) {
    const auto& all = allCases();
    const qsizetype i = all.indexOf(step);
    if (i < 0 || i + 1 >= all.size())
        return std::nullopt;
    return all.at(i + 1);
}

std::optional<OnboardingStep> OnboardingSteps::previous(OnboardingStep step) {
    const auto& all = allCases();
    const qsizetype i = all.indexOf(step);
    // Index 0 (interests) and -1 (unknown) both have no previous step.
    if (i <= 0)
        return std::nullopt;
    return all.at(i - 1);
}
