// Reads a program's window as frame numbers, as the window tests and the Wine tests both do.
#pragma once

#include <chrono>
#include <optional>

#include "support/frame_matcher.h"
#include "support/x11_display.h"

namespace morvane::testing {

class FrameWatch {
 public:
  // A grab shows a frame when its mean difference from that frame is below `tolerance`.
  FrameWatch(X11Display& display, WindowId window, const FrameMatcher& frames, double tolerance)
      : display_(display), window_(window), frames_(frames), tolerance_(tolerance) {}

  // The frame on screen now; fails the test unless the window shows one of the frames.
  int frameShown();
  // Waits for the window to show a frame other than `frame`.
  std::optional<int> waitForFrameOtherThan(int frame, std::chrono::milliseconds timeout);
  // The frame shown once it has stayed the same for `quiet`.
  int settledFrame(std::chrono::milliseconds quiet);
  // The pointer's position sets the pause in speed mode, but the start-up pause of five seconds
  // has to end before the program sees it.
  void setPaceByPointer(int x, int y);

 private:
  X11Display& display_;
  WindowId window_;
  const FrameMatcher& frames_;
  double tolerance_;
};

}  // namespace morvane::testing
