// Watches an X server's screen from outside for the first of the animation's frames that any
// program puts on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/frame_matcher.h"
#include "support/x11_display.h"

namespace morvane::bench {

class ScreenProbe {
 public:
  ScreenProbe(testing::X11Display& display, const testing::FrameMatcher& matcher)
      : display_(display), matcher_(matcher) {}

  // A mapped top-level window whose top-left 1018x736 (or smaller) area shows one of the frames
  // now, if there is one. Players that convert colours (YUV to RGB) do not show the frames
  // exactly, so this looks at a few rows and accepts a picture that is close to a frame and far
  // from black.
  std::optional<testing::WindowId> windowShowingAFrame();

  // Whether the picture in the window changes within `timeout`.
  bool waitForPictureChange(testing::WindowId window, std::chrono::milliseconds timeout);

  // How often per second the picture in the window changes, watched for `duration`.
  double picturesPerSecond(testing::WindowId window, std::chrono::milliseconds duration);

 private:
  // A few full-width rows spread over the window's top-left 1018x736 area, one after the other;
  // empty if the window is too small to be a player's picture.
  struct Sample {
    int width = 0;
    std::vector<int> rows;
    std::vector<uint8_t> rgb;
  };
  Sample sampleRows(testing::WindowId window);
  bool showsAFrame(testing::WindowId window);

  testing::X11Display& display_;
  const testing::FrameMatcher& matcher_;
};

}  // namespace morvane::bench
