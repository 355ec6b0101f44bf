// Watches an X server's screen from outside for the first of the animation's frames that any
// program puts on it, and for how often the picture changes after that.
#pragma once

#include <chrono>
#include <optional>

#include "support/frame_matcher.h"
#include "support/rgb_image.h"
#include "support/x11_display.h"

namespace morvane::bench {

class ScreenProbe {
 public:
  ScreenProbe(testing::X11Display& display, const testing::FrameMatcher& matcher)
      : display_(display), matcher_(matcher), screen_(display.clientSize(display.root())) {}

  // A mapped top-level window (the program's own, inside a window manager's frame) whose top-left
  // 1018x736 (or smaller) area shows one of the frames now, if there is one: at a scale above 1,
  // the top-left part of the picture, which the crank crosses in every frame. Players that convert
  // colours (YUV to RGB) do not show the frames exactly, so this compares a few rows and accepts a
  // picture that is close to a frame and far from black.
  std::optional<testing::WindowId> windowShowingAFrame();

  // Whether the picture in the window changes within `timeout`.
  bool waitForPictureChange(testing::WindowId window, std::chrono::milliseconds timeout);

  // How often per second the picture in the window changes, watched for `duration`.
  double picturesPerSecond(testing::WindowId window, std::chrono::milliseconds duration);

 private:
  // The window's top-left 1018x736 (or smaller) area as it is on the screen, read in one request
  // so that it never mixes two pictures; nullopt if the window is too small to be a player's.
  std::optional<testing::RgbImage> grabPicture(testing::WindowId window);
  bool showsAFrame(const testing::RgbImage& picture) const;

  testing::X11Display& display_;
  const testing::FrameMatcher& matcher_;
  testing::WindowSize screen_;
};

}  // namespace morvane::bench
