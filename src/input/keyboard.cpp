#include "input/keyboard.h"

namespace morvane::input {

KeyPressResult Picture1_KeyPress(MotionState& state, std::uint16_t characterCode) {
  if (characterCode == kEscapeCode) {
    return KeyPressResult::quit;
  }
  // The tests are not exclusive: each runs, in this order, and the last
  // command written is the one the next stepping pass sees.
  const char16_t c = characterCode;
  if (c == u'-') {
    state.n = motion_code::runBackward;
  }
  if (c == u'+' || c == u',') {
    state.n = motion_code::runForward;
  }
  if (c == u'/') {
    state.n = motion_code::stopOrStepBack;
  }
  if (c == u'*' || c == u' ' || c == u'.') {
    state.n = motion_code::stopOrStepForward;
  }
  return KeyPressResult::carryOn;
}

}  // namespace morvane::input
