#pragma once
// Runs a task to completion and returns the APIError it failed with, if any.
#include "NetworkKit/APIError.h"
#include "support/FakeBackend.h"

#include <optional>

namespace kvtest {

template <typename Fn>
std::optional<NetworkKit::APIError> apiErrorOf(Fn&& fn) {
    try {
        runTask(std::forward<Fn>(fn));
    } catch (const NetworkKit::APIError& e) {
        return e;
    }
    return std::nullopt;
}

} // namespace kvtest
