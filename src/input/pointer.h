#pragma once

#include "core/motion_state.h"

namespace morvane::input {

// Pointer position in the picture area's user scale (see ui/picture_area.h).
// In speed mode it sets the pause length; in scrub mode each move steps one
// frame, forward when the pointer went down or sideways, back when it went up.
void Picture1_MouseMove(MotionState& state, float x, float y);

// Switches between speed and scrub mode, saving the run state on entering
// scrub mode and putting it back on leaving it.
void Picture1_Click(MotionState& state);

}  // namespace morvane::input
