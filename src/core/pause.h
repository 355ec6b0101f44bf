#pragma once

#include <chrono>
#include <cstdint>

namespace morvane {

// One count of the pause after each frame. At the start-up length of
// 1000000 counts a frame stays five seconds; the pointer sets shorter pauses.
inline constexpr std::chrono::microseconds kCountDuration{5};

// The longest pause, 2^40 counts (about 64 days). Wherever a window system
// can report the pointer, it asks for at most about 1.8e7 counts (92 s); a
// position beyond that range could ask for more than the clock can hold.
inline constexpr std::int64_t kMaxPauseCounts = std::int64_t{1} << 40;

// floor(k) + 1 counts for k >= 0 (k = 0 and k = 0.5 both give one count), up
// to kMaxPauseCounts; none for a negative k.
std::int64_t pauseCounts(float k);

inline std::chrono::microseconds pauseLength(float k) {
  return pauseCounts(k) * kCountDuration;
}

}  // namespace morvane
