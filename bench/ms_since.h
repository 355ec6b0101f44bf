// How the benchmarks time what they watch for: milliseconds on the steady clock.
#pragma once

#include <chrono>

namespace morvane::bench {

inline double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace morvane::bench
