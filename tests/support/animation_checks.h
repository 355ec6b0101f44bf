// What the window tests of every program check about the animation they watch. `Viewer` is any
// test's handle on a running program: frameShown, waitForFrameOtherThan, settledFrame, typeKey.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "support/frame_matcher.h"
#include "support/x11_display.h"

namespace morvane::testing {

inline constexpr int kFrames = FrameMatcher::kFrameCount;

inline int forward(int frame, int by = 1) {
  return (frame + by) % kFrames;
}
inline int back(int frame, int by = 1) {
  return (frame + kFrames - by) % kFrames;
}

// How far `to` lies ahead of `from`, -11..12 frames.
inline int distance(int from, int to) {
  const int ahead = (to - from + kFrames) % kFrames;
  return ahead > 12 ? ahead - kFrames : ahead;
}

// Watches the animation for a while and returns each distinct frame in order.
template <typename Viewer>
std::vector<int> watchChanges(Viewer& viewer, int changes) {
  std::vector<int> seen{viewer.frameShown()};
  while (static_cast<int>(seen.size()) <= changes) {
    const auto next = viewer.waitForFrameOtherThan(seen.back(), std::chrono::seconds(5));
    if (!next) {
      break;
    }
    seen.push_back(*next);
  }
  return seen;
}

// A key takes effect in the event pass that ends the current pause, so the first change seen
// after it may still belong to the run before.
template <typename Viewer>
void expectRunning(Viewer& viewer, int direction) {
  const std::vector<int> seen = watchChanges(viewer, 5);
  ASSERT_EQ(seen.size(), 6u) << "the animation stopped";
  for (std::size_t i = 2; i < seen.size(); ++i) {
    const int moved = distance(seen[i - 1], seen[i]);
    EXPECT_GT(moved * direction, 0) << "from frame " << seen[i - 1] << " to " << seen[i];
  }
}

// Presses a step key and checks that the stopped animation moves exactly one frame.
template <typename Viewer>
void expectStep(Viewer& viewer, KeySymbol key, int from, int to) {
  viewer.typeKey(key);
  const auto moved = viewer.waitForFrameOtherThan(from, std::chrono::seconds(5));
  ASSERT_TRUE(moved.has_value()) << "key " << key << " did not move frame " << from;
  EXPECT_EQ(*moved, to) << "key " << key << " from frame " << from;
  EXPECT_EQ(viewer.settledFrame(), to) << "key " << key << " moved more than once";
}

}  // namespace morvane::testing
