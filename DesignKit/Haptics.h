#pragma once
// One-call tactile feedback. Every call creates one feedback generator, fires it once and drops
// it. The desktop has no haptic engine, so generators only report to a hook that tests (and a
// future platform back end) can install.
#include <QObject>

#include <cstdint>
#include <functional>

namespace DesignKit {

enum class HapticImpactStyle : std::uint8_t { light, medium, heavy, soft, rigid };
enum class HapticNotificationType : std::uint8_t { success = 0, warning = 1, error = 2 };
enum class HapticKind : std::uint8_t { selection, success, warning, error, lightImpact, mediumImpact };

// One fired feedback, as a generator hands it to the platform.
struct HapticFeedback {
    enum class Generator : std::uint8_t { impact, selection, notification };
    Generator generator = Generator::impact;
    HapticImpactStyle style = HapticImpactStyle::light;            // impact only
    HapticNotificationType type = HapticNotificationType::success; // notification only
    bool operator==(const HapticFeedback&) const = default;

    static HapticFeedback impact(HapticImpactStyle s) { return {Generator::impact, s, {}}; }
    static HapticFeedback selection() { return {Generator::selection, {}, {}}; }
    static HapticFeedback notification(HapticNotificationType t) { return {Generator::notification, {}, t}; }
};

class Haptics {
public:
    static void impact(HapticImpactStyle style);
    static void selection();
    static void success();
    static void warning();
    static void error();
    static void play(HapticKind kind);

    // Plays `kind` every time `signal` of `sender` fires (a changed trigger); never on creation.
    template <typename Sender, typename Signal>
    static QMetaObject::Connection playOnChange(Sender* sender, Signal signal, HapticKind kind) {
        return QObject::connect(sender, signal, sender, [kind] { play(kind); });
    }

    // Receives every fired feedback; an empty function removes the hook.
    using Hook = std::function<void(const HapticFeedback&)>;
    static void setHook(Hook hook);

    Haptics() = delete;
};

} // namespace DesignKit
