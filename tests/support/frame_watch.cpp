#include "support/frame_watch.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/time_scale.h"

namespace morvane::testing {

using namespace std::chrono_literals;

FrameWatch::FrameWatch(X11Display& display, WindowId window, const FrameMatcher& frames,
                       double tolerance)
    : FrameWatch([&display, window] { return display.grabRgb(window); },
                 [&display, window](int x, int y) { display.movePointerTo(window, x, y); }, frames,
                 tolerance) {}

int FrameWatch::frameShown() {
  const FrameMatch match = frames_.identify(grab_());
  EXPECT_LT(match.meanAbsoluteDifference, tolerance_) << "the window shows no frame";
  return match.index;
}

std::optional<int> FrameWatch::waitForFrameOtherThan(int frame, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + scaledTimeout(timeout);
  do {
    const FrameMatch match = frames_.identify(grab_());
    if (match.meanAbsoluteDifference < tolerance_ && match.index != frame) {
      return match.index;
    }
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

int FrameWatch::settledFrame(std::chrono::milliseconds quiet) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  int frame = frameShown();
  while (std::chrono::steady_clock::now() < deadline) {
    const auto changed = waitForFrameOtherThan(frame, quiet);
    if (!changed) {
      return frame;
    }
    frame = *changed;
  }
  ADD_FAILURE() << "the animation does not stay on one frame";
  return frame;
}

void FrameWatch::setPaceByPointer(int x, int y) {
  // Start-up sets the pace after its passes, overriding any earlier move, so the move waits
  // until the loop has replaced frame 0.
  ASSERT_TRUE(waitForFrameOtherThan(0, 10s).has_value()) << "the loop never started";
  movePointer_(x, y);
  // The move is handled in the event pass that ends the current pause at the latest, so by the
  // second change of frame after it the new pace holds.
  const int first = frameShown();
  const auto second = waitForFrameOtherThan(first, 15s);
  ASSERT_TRUE(second.has_value()) << "the animation does not move";
  const auto third = waitForFrameOtherThan(*second, 15s);
  ASSERT_TRUE(third.has_value()) << "the animation does not move";
}

}  // namespace morvane::testing
