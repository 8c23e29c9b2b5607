#pragma once
// The section bus: the four in-process notifications (on kv::NotificationCenter) through which the
// menu bar, the account menu and other screens ask the sidebar to show a section. Only
// "kestrovaSelectSection" carries an object — the section number 1–7 as an integer under
// SectionBus::kObjectKey in the user info. Anyone may post; the shell on screen listens.
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace SectionBus {

inline constexpr auto openSettings = "kestrovaOpenSettings";
inline constexpr auto openRewards = "kestrovaOpenRewards";
inline constexpr auto openNotifications = "kestrovaOpenNotifications";
inline constexpr auto selectSection = "kestrovaSelectSection";

// The user-info key of a notification's object (the same key the notifications module uses).
inline constexpr auto kObjectKey = "object";

void postOpenSettings();
void postOpenRewards();
void postOpenNotifications();
// Posts "kestrovaSelectSection" with `number` as its object.
void postSelectSection(int number);

// The notification's object read as an integer: integer numbers of any width, and floating-point
// numbers holding a whole value, convert; text, booleans, other types and no object give nothing.
std::optional<qint64> integerObject(const QVariantMap& userInfo);

} // namespace SectionBus
