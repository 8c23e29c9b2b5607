#pragma once
// The backend client module's version.
namespace NetworkKit {

inline constexpr char version[] = "0.2.0";

} // namespace NetworkKit
