// Reads a program's window as frame numbers, as the window tests of every window system do.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "support/frame_matcher.h"
#include "support/x11_display.h"

namespace morvane::testing {

class FrameWatch {
 public:
  // How the window is read, and how the pointer is put at a point of it.
  using Grab = std::function<RgbImage()>;
  using MovePointer = std::function<void(int x, int y)>;

  // A grab shows a frame when its mean difference from that frame is below `tolerance`.
  FrameWatch(X11Display& display, WindowId window, const FrameMatcher& frames, double tolerance);
  FrameWatch(Grab grab, MovePointer movePointer, const FrameMatcher& frames, double tolerance)
      : grab_(std::move(grab)),
        movePointer_(std::move(movePointer)),
        frames_(frames),
        tolerance_(tolerance) {}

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
  Grab grab_;
  MovePointer movePointer_;
  const FrameMatcher& frames_;
  double tolerance_;
};

}  // namespace morvane::testing
