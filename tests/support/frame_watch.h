// Reads a program's window as frame numbers, as the window tests of every window system do.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "support/frame_matcher.h"
#include "support/x11_display.h"

namespace morvane::testing {

// The client area in logical pixels; a window at a scale above 1 is that many times it.
inline constexpr WindowSize kClientSize{1018, 736};

// One read of the window: the frame it showed (-1 for a picture that is no frame) at some moment
// between `started` and `finished`.
struct FrameRead {
  using Clock = std::chrono::steady_clock;
  int frame = -1;
  // Shown pixel for pixel; a soft read shows the frame itself, scaled up to the density.
  bool sharp = false;
  Clock::time_point started;
  Clock::time_point finished;
};

// Two reads of the window, one after the other, that saw different frames: every picture put
// between them was put between `before.started` and `after.finished`, however slowly the window
// was read.
struct FrameChange {
  FrameRead before;
  FrameRead after;
  FrameRead::Clock::duration span() const { return after.finished - before.started; }
};

class FrameWatch {
 public:
  // How the window is read, and how the pointer is put at a point of it.
  using Grab = std::function<RgbImage()>;
  using MovePointer = std::function<void(int x, int y)>;

  // A grab shows a frame when its mean difference from that frame is below `tolerance`. A
  // window above scale 1 may also show a frame soft (`softFrames`, the frames themselves): a grab
  // that shows none of `frames` shows one soft when, reduced to the logical size, it lies nearer
  // that one than kSoftTolerance, half as near as the nearest other pose's lies.
  FrameWatch(X11Display& display, WindowId window, const FrameMatcher& frames, double tolerance);
  FrameWatch(Grab grab, MovePointer movePointer, const FrameMatcher& frames, double tolerance,
             const FrameMatcher* softFrames = nullptr)
      : grab_(std::move(grab)),
        movePointer_(std::move(movePointer)),
        frames_(frames),
        tolerance_(tolerance),
        softFrames_(softFrames) {}
  static constexpr double kSoftTolerance = 1.4;

  // The frame on screen now; fails the test unless the window shows one of the frames.
  int frameShown();
  // Waits for the window to show a frame other than `frame`.
  std::optional<int> waitForFrameOtherThan(int frame, std::chrono::milliseconds timeout);
  // Reads until the window shows a frame other than the one its last read saw: the last read
  // that saw a frame before, the first that saw another after. A read long ago makes a long span.
  std::optional<FrameChange> waitForChange(std::chrono::milliseconds timeout);
  // The frame shown once it has stayed the same for `quiet`.
  int settledFrame(std::chrono::milliseconds quiet);
  // Whether the last read that saw a frame saw it sharp.
  bool lastReadSharp() const { return lastFrameRead_ && lastFrameRead_->sharp; }
  // Reads until the window shows a frame sharp; whether it did within `timeout`.
  bool waitForSharp(std::chrono::milliseconds timeout);
  // The pointer's position sets the pause in speed mode, but the start-up pause of five seconds
  // has to end before the program sees it.
  void setPaceByPointer(int x, int y);

 private:
  // A grab not yet matched with the frames, and when it was made.
  struct Grabbed {
    RgbImage image;
    FrameRead read;
  };
  Grabbed grab();
  // Matches the grab with the frames; the last read that saw a frame is kept.
  FrameRead identify(Grabbed& grabbed);
  FrameRead read();

  Grab grab_;
  MovePointer movePointer_;
  const FrameMatcher& frames_;
  double tolerance_;
  const FrameMatcher* softFrames_;
  // The last read that saw a frame.
  std::optional<FrameRead> lastFrameRead_;
};

}  // namespace morvane::testing
