/*
 * Implements the questionnaire answers. toggleInterest keeps each category's list free of
 * duplicates and drops a category once its list is empty. The readers and profileUpdate list
 * categories and goals in the order textLess gives, which defers to the interest store's
 * comparison. profileUpdate fills interests, level and goals only when they have been answered,
 * while hours and style are copied as their optionals.
 */
#include "App/Profile/OnboardingAnswers.h"

#include "App/Profile/InterestSelectionStore.h"

#include <algorithm>

bool OnboardingAnswers::textLess(const QString& a, const QString& b) {
    return InterestSelectionStore::categoryLess(a, b);
}

void OnboardingAnswers::toggleInterest(const QString& item, const QString& category) {
    // Works on a copy of the list, which is empty for a missing category, and writes it back. A
    // pick therefore creates the category and an unpick can remove it.
    QList<QString> items = interests.value(category);
    if (const qsizetype at = items.indexOf(item); at >= 0) {
        items.removeAt(at);
        // Removing the last item drops the key, so no category with an empty list is left behind
        // by this method.
        if (items.isEmpty())
            interests.remove(category);
        else
            interests.insert(category, items);
    } else {
        items.append(item);
        interests.insert(category, items);
    }
}

bool OnboardingAnswers::isInterestPicked(const QString& item, const QString& category) const {
    const auto it = interests.constFind(category);
    return it != interests.constEnd() && it->contains(item);
}

bool OnboardingAnswers::hasInterests() const {
    // Tests for a non-empty list rather than a non-empty map, so the result stays right even if
    // `interests`, a public field, was emptied another way.
    return std::any_of(interests.cbegin(), interests.cend(),
                       [](const QList<QString>& l) { return !l.isEmpty(); });
}

namespace {
// The category names in ascending order (QMap's own order is UTF-16, not code points).
QStringList sortedCategories(const QMap<QString, QList<QString>>& interests) {
    QStringList names = interests.keys();
    std::sort(names.begin(), names.end(), OnboardingAnswers::textLess);
    return names;
}
} // namespace

QStringList OnboardingAnswers::interestItems() const {
    QStringList items;
    for (const QString& name : sortedCategories(interests))
        items << interests.value(name);
    return items;
}

QStringList OnboardingAnswers::sortedGoals() const {
    QStringList values(goals.cbegin(), goals.cend());
    std::sort(values.begin(), values.end(), textLess);
    return values;
}

NetworkKit::UserProfileUpdateDTO OnboardingAnswers::profileUpdate(bool markCompleted) const {
    NetworkKit::UserProfileUpdateDTO update;
    QList<NetworkKit::UserInterestDTO> picked;
    for (const QString& name : sortedCategories(interests)) {
        // The name comes from the map's own keys, so the lookup always finds it.
        const QList<QString>& items = interests[name];
        if (!items.isEmpty())
            picked << NetworkKit::UserInterestDTO{name, items};
    }
    if (!picked.isEmpty())
        update.interests = picked;
    if (level) {
        // The level "High School" gives the background "High school" and the schoolLevel "High
        // School". Any other level fills both fields with the same text.
        update.background = *level == QLatin1String("High School") ? QStringLiteral("High school") : *level;
        update.schoolLevel = *level;
    }
    if (!goals.isEmpty())
        update.academicGoals = sortedGoals();
    // Assigned unconditionally: an unanswered hours or style leaves the corresponding optional
    // empty in the update.
    update.studyTimePerWeek = hours;
    update.learningStyle = style;
    if (markCompleted)
        update.hasCompletedOnboarding = true;
    return update;
}
