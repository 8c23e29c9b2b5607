/*
 * Defines the fixed level, goal and style rows and the lookup that turns a stored value back into
 * its readable label. Each list is a function-local static built on first call and returned by
 * reference.
 */
#include "App/Profile/OnboardingOption.h"

namespace {
// The literals hold non-ASCII punctuation such as the en dash and the curly apostrophe, so they
// are decoded as UTF-8.
OnboardingOption row(const char* value, const char* label, const char* detail) {
    return {QString::fromUtf8(value), QString::fromUtf8(label), QString::fromUtf8(detail)};
}
} // namespace

// Linear search in list order. An unknown stored value falls back to itself, so a summary still
// shows text rather than an empty label.
QString OnboardingOption::labelFor(const QList<OnboardingOption>& options, const QString& value) {
    for (const OnboardingOption& o : options)
        if (o.value == value)
            return o.label;
    return value;
}

const QList<OnboardingOption>& levelOptions() {
    static const QList<OnboardingOption> rows{
        row("High School", "High school", "Grades 9–12"),
        row("Undergraduate", "Undergraduate", "Working toward a bachelor’s"),
        row("Graduate", "Graduate", "Masters, PhD or professional school"),
        row("Professional", "Out of school", "Certifications and self-study"),
    };
    return rows;
}

const QList<OnboardingOption>& goalOptions() {
    static const QList<OnboardingOption> rows{
        row("Improve grades", "Raising my GPA", "Steady gains across every class"),
        row("Pass exams", "Passing a specific exam", "A date to work back from"),
        row("Master subject", "Actually remembering it", "Recall that survives the test"),
        row("Prepare for certification", "Earning a certification", "A credential with a syllabus"),
    };
    return rows;
}

const QList<OnboardingOption>& styleOptions() {
    static const QList<OnboardingOption> rows{
        row("visual", "Seeing it drawn out", "Diagrams and worked examples"),
        row("reading", "Reading and writing it", "Summaries and notes"),
        row("auditory", "Hearing it explained", "Narration and study songs"),
        row("kinesthetic", "Practising until it sticks", "Quizzes and spaced recall"),
    };
    return rows;
}
