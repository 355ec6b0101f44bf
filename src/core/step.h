#pragma once

#include "core/motion_state.h"

namespace morvane {

// Carries out the pending motion command and moves `l` to the frame to show
// next. Called once per pass of the main loop, never while a handler runs.
void step(MotionState& state);

}  // namespace morvane
