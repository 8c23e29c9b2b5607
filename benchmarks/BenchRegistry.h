#pragma once
// Benchmarks register from their own files once the application object exists (some need
// widgets): each file holds one Registration, and main() runs them all before the benchmarks.
#include <functional>
#include <vector>

namespace kvbench {

std::vector<std::function<void()>>& registrations();

struct Registration {
    explicit Registration(std::function<void()> fn) { registrations().push_back(std::move(fn)); }
};

} // namespace kvbench
