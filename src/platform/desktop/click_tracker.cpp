/*
 * Turns the button's presses and releases into clicks and double-clicks. press() notes what the
 * coming release may still mean and release() settles it, so the calls must follow the order of
 * the events.
 */
#include "platform/desktop/click_tracker.h"

namespace morvane::platform {

std::optional<PendingInput> ClickTracker::press(std::uint32_t timeMs, int x, int y) {
  if (doubleClicks_.isSecondPress(timeMs, x, y)) {
    // Its first press and release have already made a click.
    releaseEndsDoubleClick_ = true;
    return PendingInput::doubleClick();
  }
  pressedInside_ = inside(x, y);
  return std::nullopt;
}

std::optional<PendingInput> ClickTracker::release(int x, int y) {
  const bool click = !releaseEndsDoubleClick_ && pressedInside_ && inside(x, y);
  // Both flags describe a single press, so they are cleared even when no click comes of it.
  releaseEndsDoubleClick_ = false;
  pressedInside_ = false;
  if (!click) {
    return std::nullopt;
  }
  return PendingInput::click();
}

bool ClickTracker::inside(int x, int y) const {
  return x >= 0 && y >= 0 && x < clientWidth_ && y < clientHeight_;
}

}  // namespace morvane::platform
