#pragma once
// What the student has answered in the first-run questionnaire so far, and the partial profile
// update that carries exactly those answers to the backend.
#include "NetworkKit/UserProfileRecords.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct OnboardingAnswers {
    // Category name → the items picked in it, in picking order. A category present here holds at
    // least one item, and never the same item twice (toggleInterest keeps it so).
    QMap<QString, QList<QString>> interests;
    std::optional<QString> level; // a levelOptions value
    QSet<QString> goals;          // goalOptions values
    std::optional<qint64> hours;  // the hours of the picked band
    std::optional<QString> style; // a styleOptions value

    bool operator==(const OnboardingAnswers&) const = default;

    // Picks the item under the category, or unpicks it when already picked (dropping a category
    // that is left empty).
    void toggleInterest(const QString& item, const QString& category);
    bool isInterestPicked(const QString& item, const QString& category) const;

    bool hasInterests() const;
    // Every picked item: categories in ascending name order, items in picking order.
    QStringList interestItems() const;
    QStringList sortedGoals() const;

    // The partial update with only what has been answered; `markCompleted` adds the completion
    // flag (false is never sent). Levels are sent as given, except that "High School" is sent as
    // the background "High school".
    NetworkKit::UserProfileUpdateDTO profileUpdate(bool markCompleted) const;

    // Ascending order wherever the questionnaire sorts: code points after NFC normalisation.
    static bool textLess(const QString& a, const QString& b);
};
