// A running program's window read as frame numbers: what the checks of animation_checks.h ask of
// a test's handle on the program, whatever the window system. Each viewer (X11, Wayland, Wine)
// opens its window its own way, hands this the watch that reads it, and adds its own input.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "support/frame_watch.h"

namespace morvane::testing {

// The main window's caption, written out as a person reads it: the tests find the window by it.
inline constexpr const char* kCaption =
    "Morvane                Use: SpaceBar + - / * mouse , .      ESC to Quit";

class WatchedWindow {
 public:
  // The frame on screen now; fails the test unless the window shows one of the frames.
  int frameShown() { return watch_->frameShown(); }
  std::optional<int> waitForFrameOtherThan(int frame, std::chrono::milliseconds timeout) {
    return watch_->waitForFrameOtherThan(frame, timeout);
  }
  std::optional<FrameChange> waitForChange(std::chrono::milliseconds timeout) {
    return watch_->waitForChange(timeout);
  }
  // The frame shown once it has stayed the same for the quiet time the viewer set.
  int settledFrame() { return watch_->settledFrame(settleQuiet_); }
  void setPaceByPointer(int x, int y) { watch_->setPaceByPointer(x, y); }
  // Whether the last read that saw a frame saw it pixel for pixel, not soft.
  bool lastReadSharp() const { return watch_->lastReadSharp(); }
  // Reads until the window shows a frame pixel for pixel; whether it did within `timeout`.
  bool waitForSharp(std::chrono::milliseconds timeout) { return watch_->waitForSharp(timeout); }

 protected:
  // `settleQuiet`: how long a frame stays up before it counts as the one the animation stopped
  // on; longer where the program is slower to draw (under Wine).
  explicit WatchedWindow(std::chrono::milliseconds settleQuiet) : settleQuiet_(settleQuiet) {}

  void watch(std::unique_ptr<FrameWatch> watch) { watch_ = std::move(watch); }
  // Before the connection the watch reads through goes away.
  void stopWatching() { watch_.reset(); }

 private:
  std::chrono::milliseconds settleQuiet_;
  std::unique_ptr<FrameWatch> watch_;
};

}  // namespace morvane::testing
