#pragma once
// One answer of the weekly-study-time question: the hours stored when it is picked and the first
// number of hours that no longer belongs to it.
#include <QList>
#include <QString>

struct OnboardingHoursBand {
    QString id;
    QString label;
    QString detail;
    qint64 hours = 0;
    qint64 upperBound = 0;
    bool operator==(const OnboardingHoursBand&) const = default;

    // "light", "steady", "deep", "full", in that order.
    static const QList<OnboardingHoursBand>& all();
    // The first band whose upper bound lies above `hours` (negative hours fall in the first).
    static const OnboardingHoursBand& band(qint64 hours);
    // The band with this id, or none.
    static const OnboardingHoursBand* withId(const QString& id);
};
