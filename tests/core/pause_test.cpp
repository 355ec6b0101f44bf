/*
 * Checks how a float k becomes a whole number of counts, above all where a plain conversion to an
 * integer would be undefined: NaN, the infinities and values too large for the type.
 */
#include "core/pause.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

namespace morvane {
namespace {

TEST(PauseCounts, FloorOfKPlusOneUpToTheLongestPause) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const std::pair<float, std::int64_t> cases[] = {
      {0.0f, 1},
      {-0.0f, 1},
      {0.5f, 1},
      {2.5f, 3},
      {1.0e6f, 1000001},
      {-1.0f, 0},
      {-kInfinity, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      // The largest float below 2^40 (2^40 - 2^16), then 2^40 itself and beyond.
      {std::nextafter(static_cast<float>(kMaxPauseCounts), 0.0f), kMaxPauseCounts - 65535},
      {static_cast<float>(kMaxPauseCounts), kMaxPauseCounts},
      {std::numeric_limits<float>::max(), kMaxPauseCounts},
      {kInfinity, kMaxPauseCounts},
  };
  for (const auto& [k, counts] : cases) {
    EXPECT_EQ(pauseCounts(k), counts) << "k = " << k;
  }
}

TEST(PauseLength, TheLongestPauseIsAbout64Days) {
  const auto longest = pauseLength(std::numeric_limits<float>::max());
  EXPECT_EQ(longest, kMaxPauseCounts * kCountDuration);
  // At 5 microseconds a count, 2^40 counts last about 63.6 days, and floor keeps the 63 whole
  // ones.
  EXPECT_EQ(std::chrono::floor<std::chrono::days>(longest).count(), 63);
}

}  // namespace
}  // namespace morvane
