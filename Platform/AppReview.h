#pragma once
// The app-review request. The desktop has no system rating prompt, so a request only reaches a
// hook that tests (and a future platform back end) can install; whether anything appears is the
// platform's decision, never the caller's.
#include <functional>

namespace kv {

class AppReview {
public:
    // Asks the platform for a rating prompt (a no-op on Linux apart from the hook).
    static void requestReview();

    // Receives every request; an empty function removes the hook.
    using Hook = std::function<void()>;
    static void setHook(Hook hook);

    AppReview() = delete;
};

} // namespace kv
