#include "input/keyboard.h"

namespace morvane::input {

KeyPressResult Picture1_KeyPress(MotionState& state, std::uint16_t characterCode) {
  if (characterCode == kEscapeCode) {
    return KeyPressResult::quit;
  }
  // The tests are not exclusive: each runs, in this order, and the last
  // command written is the one the next stepping pass sees.
  const auto typed = [c = static_cast<char16_t>(characterCode)](std::u16string_view keys) {
    return keys.find(c) != std::u16string_view::npos;
  };
  if (typed(kRunBackwardKeys)) {
    state.n = motion_code::runBackward;
  }
  if (typed(kRunForwardKeys)) {
    state.n = motion_code::runForward;
  }
  if (typed(kStopOrStepBackKeys)) {
    state.n = motion_code::stopOrStepBack;
  }
  if (typed(kStopOrStepForwardKeys)) {
    state.n = motion_code::stopOrStepForward;
  }
  return KeyPressResult::carryOn;
}

}  // namespace morvane::input
