#pragma once
// The notifications module: local notifications, study reminders, focus-timer alerts and the
// relay of remote-push device tokens. Its three in-process notifications are posted on
// kv::NotificationCenter; a notification's object travels in the user info under kObjectKey.
namespace PushKit {

inline constexpr auto version = "1.1.0";

// The user opened a delivered notification. Object: its "deepLink" text, or none.
inline constexpr auto didTapStudyReminder = "com.kestrovanthel.PushKit.didTapStudyReminder";
// The push service handed over a device token. Object: the token as lower-case hexadecimal text.
inline constexpr auto didRegisterRemotePushToken = "com.kestrovanthel.PushKit.didRegisterRemotePushToken";
// Registering with the push service failed. Object: the error's description.
inline constexpr auto didFailRemotePushRegistration = "com.kestrovanthel.PushKit.didFailRemotePushRegistration";

// The user-info key under which the notifications above carry their object.
inline constexpr auto kObjectKey = "object";

} // namespace PushKit
