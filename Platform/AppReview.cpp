/*
 * Keeps one process-wide hook and calls it on each review request while one is set.
 */
#include "Platform/AppReview.h"

namespace kv {
namespace {
AppReview::Hook& hook() {
    static AppReview::Hook fn;
    return fn;
}
} // namespace

void AppReview::requestReview() {
    if (hook())
        hook()();
}

void AppReview::setHook(Hook fn) {
    hook() = std::move(fn);
}

} // namespace kv
