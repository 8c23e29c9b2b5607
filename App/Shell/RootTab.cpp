/*
 * Maps each RootTab to its translated title, its symbol name and its enum position, and converts
 * to and from section numbers. index and fromIndex go through `all`, which lists the tabs in enum
 * order, so a tab's position in `all` equals its enum value. forSectionNumber takes numbers 1–5
 * from primaryTabs and maps 6 and 7 directly. sectionNumber inverts it by trying each number.
 */
#include "App/Shell/RootTab.h"

#include <QCoreApplication>

namespace RootTabs {

// Titles are translated under the "RootTab" context, so translators see them grouped together.
QString title(RootTab tab) {
    switch (tab) {
    case RootTab::study:
        return QCoreApplication::translate("RootTab", "Study");
    case RootTab::forYou:
        return QCoreApplication::translate("RootTab", "For You");
    case RootTab::flashcards:
        return QCoreApplication::translate("RootTab", "Cards");
    case RootTab::quiz:
        return QCoreApplication::translate("RootTab", "Quiz");
    case RootTab::library:
        return QCoreApplication::translate("RootTab", "Library");
    case RootTab::rewards:
        return QCoreApplication::translate("RootTab", "Rewards");
    case RootTab::notifications:
        return QCoreApplication::translate("RootTab", "Notifications");
    case RootTab::settings:
        return QCoreApplication::translate("RootTab", "Settings");
    }
    // Reached only by a value outside the enumerators, which gets an empty title.
    return {};
}

QString systemImage(RootTab tab) {
    switch (tab) {
    case RootTab::study:
        return QStringLiteral("book.pages");
    case RootTab::forYou:
        return QStringLiteral("sparkles");
    case RootTab::flashcards:
        return QStringLiteral("rectangle.on.rectangle");
    case RootTab::quiz:
        return QStringLiteral("checkmark.bubble");
    case RootTab::library:
        return QStringLiteral("books.vertical");
    case RootTab::rewards:
        return QStringLiteral("gift.fill");
    case RootTab::notifications:
        return QStringLiteral("bell");
    case RootTab::settings:
        return QStringLiteral("gearshape");
    }
    return {};
}

int index(RootTab tab) {
    return static_cast<int>(tab);
}

std::optional<RootTab> fromIndex(int i) {
    // A negative position or one past the last tab gives nothing instead of reading outside the
    // array.
    if (i < 0 || i >= static_cast<int>(all.size()))
        return std::nullopt;
    // This lookup is correct only while `all` stays in enum order. Reordering either one would
    // break the round trip with index().
    return all[static_cast<size_t>(i)];
}

std::optional<RootTab> forSectionNumber(qint64 number) {
    // Example: 3 gives primaryTabs[2], Cards; 0 and 8 fail every test below and give nothing.
    if (number >= 1 && number <= static_cast<qint64>(primaryTabs.size()))
        return primaryTabs[static_cast<size_t>(number - 1)];
    if (number == 6)
        return RootTab::rewards;
    if (number == 7)
        return RootTab::notifications;
    return std::nullopt;
}

std::optional<int> sectionNumber(RootTab tab) {
    // Tries each number 1–7 in turn. Example: Rewards matches at 6. Settings matches none and
    // gives nothing.
    for (int n = 1; n <= 7; ++n)
        if (forSectionNumber(n) == tab)
            return n;
    return std::nullopt;
}

} // namespace RootTabs
