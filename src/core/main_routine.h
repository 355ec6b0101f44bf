#pragma once

#include <array>
#include <span>

#include "core/motion_state.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace morvane {

// The program's own logic from the window's first activation on: fill the
// frame table, then step, show and pause for the rest of the program's life.
class MainRoutine {
 public:
  using Holders = std::span<const platform::EncodedPicture, kFrameCount>;

  MainRoutine(platform::Window& window, const platform::Clock& clock, MotionState& state,
              Holders holders);

  // Returns only by an exception: the quit of a handler or a platform failure.
  [[noreturn]] void Form_Activate();

  // Pauses for the current pause length, then makes one event pass.
  void delay();

 private:
  platform::Window& window_;
  const platform::Clock& clock_;
  MotionState& state_;
  Holders holders_;
  std::array<const platform::EncodedPicture*, kFrameCount> frames_{};
  // The next pause is timed from the end of the previous one, so the time
  // spent stepping and showing is part of the pause rather than added to it.
  platform::Clock::TimePoint previousPauseEnd_{};
};

}  // namespace morvane
