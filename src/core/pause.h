#pragma once

#include <chrono>
#include <cstdint>

namespace morvane {

// One count of the pause after each frame. At the start-up length of
// 1000000 counts a frame stays five seconds; the pointer sets shorter pauses.
inline constexpr std::chrono::microseconds kCountDuration{5};

// floor(k) + 1 counts for k >= 0 (k = 0 and k = 0.5 both give one count);
// none for a negative k.
std::int64_t pauseCounts(float k);

inline std::chrono::microseconds pauseLength(float k) {
  return pauseCounts(k) * kCountDuration;
}

}  // namespace morvane
