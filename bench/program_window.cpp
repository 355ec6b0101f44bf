/*
 * Finds the pause for a window pixel by running the program's own pointer handler on a fresh
 * motion state.
 */
#include "program_window.h"

#include "core/motion_state.h"
#include "core/pause.h"
#include "input/pointer.h"
#include "ui/picture_area.h"

namespace morvane::bench {

std::chrono::microseconds pauseAt(int px, int py) {
  MotionState speedMode;
  const auto [x, y] = ui::toUserScale(px, py);
  input::Picture1_MouseMove(speedMode, x, y);
  return pauseLength(speedMode.k);
}

}  // namespace morvane::bench
