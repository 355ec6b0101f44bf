#include <gtest/gtest.h>

#include "kwin_viewer.h"
#include "support/animation_checks.h"

namespace morvane::testing {
namespace {

using namespace std::chrono_literals;

// At 150 %, where the compositor offers a fractional scale, the window is the size of everything
// else on the screen: 1.5 times the pixels, showing the double-size frames at 3/4 pixel for pixel
// (which every read of the window checks). A click takes the pointer to scrubbing, and each move
// steps one frame. (KWin here puts its pointer on whole logical pixels: moves of a device pixel
// are the sway tests' at 2.)
TEST(WaylandWindowAtAFractionalScale, IsOneAndAHalfTimesTheSizeSharpAndScrubs) {
  KwinViewer viewer;
  EXPECT_EQ(viewer.window().width, kClientSize.width);
  EXPECT_EQ(viewer.window().height, kClientSize.height);
  EXPECT_EQ(viewer.deviceSize(), (WindowSize{1527, 1104}));

  // Once the start-up pause has ended and the run goes on.
  const int first = viewer.frameShown();
  ASSERT_TRUE(viewer.waitForFrameOtherThan(first, 15s).has_value()) << "the animation never ran";
  viewer.click();                // scrub mode
  viewer.movePointerTo(0, 100);  // stops the run where it is
  int frame = viewer.settledFrame();
  expectScrubMovesOfLogicalPixelsStepOneFrameEach(viewer, frame);
}

}  // namespace
}  // namespace morvane::testing
