#pragma once
// The eight sections of the signed-in window, in sidebar order. The sidebar shows them in two
// groups (primaryTabs, then secondaryTabs); the first group also numbers sections 1 to 5 for the
// Go menu and the "kestrovaSelectSection" notification, 6 and 7 being Rewards and Notifications.
#include <QList>
#include <QMetaType>
#include <QString>

#include <array>
#include <optional>

enum class RootTab { study, forYou, flashcards, quiz, library, rewards, notifications, settings };

namespace RootTabs {

inline constexpr std::array<RootTab, 8> all{RootTab::study,         RootTab::forYou,  RootTab::flashcards,
                                            RootTab::quiz,          RootTab::library, RootTab::rewards,
                                            RootTab::notifications, RootTab::settings};
// The sidebar's first group (also section numbers 1–5, in this order).
inline constexpr std::array<RootTab, 5> primaryTabs{RootTab::study, RootTab::forYou, RootTab::flashcards,
                                                    RootTab::quiz, RootTab::library};
// The sidebar's second group.
inline constexpr std::array<RootTab, 3> secondaryTabs{RootTab::rewards, RootTab::notifications,
                                                      RootTab::settings};

// "Study", "For You", "Cards", … as the sidebar shows them.
QString title(RootTab tab);
// The symbol drawn beside the title ("book.pages", "sparkles", …).
QString systemImage(RootTab tab);
// Position in the enumeration, 0–7.
int index(RootTab tab);
// The section with this position, or nothing.
std::optional<RootTab> fromIndex(int index);

// The section a section number selects: 1–5 the first group, 6 Rewards, 7 Notifications,
// anything else nothing. Settings has no number.
std::optional<RootTab> forSectionNumber(qint64 number);
// The number of a section (1–7), or nothing for Settings.
std::optional<int> sectionNumber(RootTab tab);

} // namespace RootTabs

Q_DECLARE_METATYPE(RootTab)
