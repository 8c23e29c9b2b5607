#pragma once
// What every spoken-audio feature shares: the playback speeds with their stored preference, and
// on-device speech of cleaned text at that speed.
namespace StudyKit {

inline constexpr auto version = "0.2.0";

} // namespace StudyKit
