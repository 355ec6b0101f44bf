/*
 * A click flips the mode that decides whether a pointer move writes the pause length or a step
 * command for the next stepping pass.
 */
#include "input/pointer.h"

namespace morvane::input {
namespace {

constexpr int kSpeedMode = 0;
constexpr float kScrubPause = 10000;

}  // namespace

void Picture1_MouseMove(MotionState& state, float x, float y) {
  if (state.nm == kSpeedMode) {
    // Multiplied left to right in double precision, rounded once to single.
    state.k = static_cast<float>(static_cast<double>(x) * 30.0 * static_cast<double>(y));
    return;
  }
  state.k = kScrubPause;
  state.n = y >= state.yyy ? motion_code::stopOrStepForward : motion_code::stopOrStepBack;
  state.yyy = y;
}

void Picture1_Click(MotionState& state) {
  // Saved before the flip, while these fields still describe the run: scrub moves overwrite n, and
  // the step that follows clears mm and m.
  if (state.nm == kSpeedMode) {
    state.n1 = state.n;
    state.mm1 = state.mm;
    state.m1 = state.m;
  }
  state.nm = (state.nm + 1) % 2;
  if (state.nm == kSpeedMode) {
    state.n = state.n1;
    state.mm = state.mm1;
    state.m = state.m1;
  }
}

}  // namespace morvane::input
