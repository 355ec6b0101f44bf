#include "core/step.h"

namespace morvane {
namespace {

int wrapFrame(int index) {
  return ((index % kFrameCount) + kFrameCount) % kFrameCount;
}

}  // namespace

// The six tests run in this fixed order and each sees what the ones before it
// changed: a run command moves one frame here and one more in the run rules
// below, and the m + mm correction makes a stop during a commanded run stay on
// the frame it reached.
void step(MotionState& s) {
  using namespace motion_code;
  if (s.n == runBackward) {
    s.l = wrapFrame(s.l - 1);
    s.mm = 0;
    s.m = 1;
    s.n = running;
  }
  if (s.n == runForward) {
    s.l = wrapFrame(s.l + 1);
    s.m = 0;
    s.mm = 1;
    s.n = running;
  }
  if (s.n == stopOrStepBack) {
    s.l = wrapFrame(s.l - 1 + s.m + s.mm);
    s.mm = 0;
    s.m = 0;
    s.n = stopped;
  }
  if (s.n == stopOrStepForward) {
    s.l = wrapFrame(s.l + 1 - s.m - s.mm);
    s.mm = 0;
    s.m = 0;
    s.n = stopped;
  }
  if (s.n != stopped && s.m == 0) {
    s.l = wrapFrame(s.l + s.n);
  }
  if (s.m == 1) {
    s.l = wrapFrame(s.l - 1);
  }
}

}  // namespace morvane
