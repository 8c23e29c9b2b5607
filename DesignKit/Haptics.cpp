/*
 * Sends each feedback call through a one-shot generator to a single process-wide hook. Each named
 * method builds the matching HapticFeedback value, wraps it in a FeedbackGenerator and fires it;
 * firing passes the value to the hook when one is set and does nothing otherwise. play maps a
 * HapticKind onto those methods.
 */
#include "DesignKit/Haptics.h"

namespace DesignKit {

namespace {
// A function-local static, so the hook exists on first use and is shared by every call.
Haptics::Hook& hook() {
    static Haptics::Hook h;
    return h;
}

// Stands in for the platform's feedback generators: built per call, fired once, dropped.
class FeedbackGenerator {
public:
    explicit FeedbackGenerator(HapticFeedback feedback) : m_feedback(feedback) {}
    void fire() const {
        // An empty std::function tests false, so with no hook installed, firing does nothing.
        if (hook())
            hook()(m_feedback);
    }

private:
    HapticFeedback m_feedback;
};
} // namespace

void Haptics::setHook(Hook h) {
    hook() = std::move(h);
}

void Haptics::impact(HapticImpactStyle style) {
    FeedbackGenerator(HapticFeedback::impact(style)).fire();
}
void Haptics::selection() {
    FeedbackGenerator(HapticFeedback::selection()).fire();
}
void Haptics::success() {
    FeedbackGenerator(HapticFeedback::notification(HapticNotificationType::success)).fire();
}
void Haptics::warning() {
    FeedbackGenerator(HapticFeedback::notification(HapticNotificationType::warning)).fire();
}
void Haptics::error() {
    FeedbackGenerator(HapticFeedback::notification(HapticNotificationType::error)).fire();
}

// play only reaches the light and medium impact styles; the other styles are reachable through
// impact alone.
void Haptics::play(HapticKind kind) {
    switch (kind) {
    case HapticKind::selection:
        selection();
        break;
    case HapticKind::success:
        success();
        break;
    case HapticKind::warning:
        warning();
        break;
    case HapticKind::error:
        error();
        break;
    case HapticKind::lightImpact:
        impact(HapticImpactStyle::light);
        break;
    case HapticKind::mediumImpact:
        impact(HapticImpactStyle::medium);
        break;
    }
}

} // namespace DesignKit
