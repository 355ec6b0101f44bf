#include "core/main_routine.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/pause.h"
#include "core/step.h"

namespace morvane {

MainRoutine::MainRoutine(platform::Window& window, const platform::Clock& clock, MotionState& state,
                         Holders holders)
    : window_(window),
      clock_(clock),
      state_(state),
      holders_(holders),
      previousPauseEnd_(clock.now()) {}

void MainRoutine::Form_Activate() {
  // Frame 0 goes on screen before anything else is prepared; the event pass
  // after each further entry keeps the window responsive meanwhile.
  frames_[0] = &holders_[0];
  window_.showPicture(*frames_[0]);
  for (int i = 1; i < kFrameCount; ++i) {
    frames_[i] = &holders_[i];
    window_.preparePicture(*frames_[i]);
    window_.processPendingEvents();
  }

  // After the passes above, so whatever a handler wrote during them is overridden.
  state_.n = motion_code::running;
  state_.k = 1000000;

  previousPauseEnd_ = clock_.now();
  for (;;) {
    step(state_);
    if (state_.l < 0 || state_.l >= kFrameCount) {
      throw std::logic_error("frame index out of range: " + std::to_string(state_.l));
    }
    window_.showPicture(*frames_[state_.l]);
    delay();
  }
}

void MainRoutine::delay() {
  const auto length = pauseLength(state_.k);
  const auto pauseEnd = std::max(clock_.now(), previousPauseEnd_ + length);
  window_.pauseUntil(pauseEnd);
  previousPauseEnd_ = pauseEnd;
  window_.processPendingEvents();
}

}  // namespace morvane
