#include "App/Core/OrientationGate.h"

#include <atomic>

namespace OrientationGate {
namespace {
std::atomic_bool landscapeAllowed{false};
}

bool allowsLandscape() {
    return landscapeAllowed.load();
}
void setAllowsLandscape(bool allows) {
    landscapeAllowed.store(allows);
}

InterfaceOrientations supportedInterfaceOrientations() {
    if (allowsLandscape())
        return InterfaceOrientation::portrait | InterfaceOrientation::landscapeLeft |
               InterfaceOrientation::landscapeRight;
    return InterfaceOrientation::portrait;
}

} // namespace OrientationGate
