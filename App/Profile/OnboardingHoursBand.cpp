/*
 * Holds the four fixed answers of the weekly-hours question and maps a stored hour count or an id
 * back to one of them, walking the same static list in order.
 */
#include "App/Profile/OnboardingHoursBand.h"

#include <limits>

const QList<OnboardingHoursBand>& OnboardingHoursBand::all() {
    static const QList<OnboardingHoursBand> bands{
        {QStringLiteral("light"), QStringLiteral("Under 3 hours"),
         QStringLiteral("Short sessions, high-yield only"), 2, 3},
        {QStringLiteral("steady"), QStringLiteral("3 to 8 hours"), QStringLiteral("The most common answer"),
         5, 8},
        {QStringLiteral("deep"), QStringLiteral("8 to 15 hours"), QStringLiteral("Room for depth and review"),
         12, 15},
        {QStringLiteral("full"), QStringLiteral("15 hours or more"), QStringLiteral("Full-time study mode"),
         20, std::numeric_limits<qint64>::max()},
    };
    return bands;
}

// The first upper bound strictly above `hours` wins: 3 fails light (bound 3) and lands in steady
// (bound 8), while 8 lands in deep.
const OnboardingHoursBand& OnboardingHoursBand::band(qint64 hours) {
    for (const OnboardingHoursBand& b : all())
        if (b.upperBound > hours)
            return b;
    // Reached only for hours equal to the qint64 maximum, which no bound exceeds.
    return all().last();
}

// The returned pointer points into the function-local static list, so it stays valid for the
// program's life.
const OnboardingHoursBand* OnboardingHoursBand::withId(const QString& id) {
    for (const OnboardingHoursBand& b : all())
        if (b.id == id)
            return &b;
    return nullptr;
}
