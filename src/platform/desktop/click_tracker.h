#pragma once

#include <cstdint>
#include <optional>

#include "platform/desktop/double_click.h"
#include "platform/pending_input.h"

namespace morvane::platform {

// The left button's presses and releases, as X and Wayland report them, made
// into the clicks and double-clicks the handlers take. A click is a press and
// a release both on the client area; a second press soon and near enough is a
// double-click at once, and its release makes no click. Positions are in
// window pixels; while the button is held they may lie outside the window.
class ClickTracker {
 public:
  ClickTracker(int clientWidth, int clientHeight)
      : clientWidth_(clientWidth), clientHeight_(clientHeight) {}

  // `timeMs` is the window system's timestamp of the press (DoubleClickTimer).
  std::optional<PendingInput> press(std::uint32_t timeMs, int x, int y);
  std::optional<PendingInput> release(int x, int y);

 private:
  bool inside(int x, int y) const;

  int clientWidth_;
  int clientHeight_;
  DoubleClickTimer doubleClicks_;
  bool pressedInside_ = false;
  bool releaseEndsDoubleClick_ = false;
};

}  // namespace morvane::platform
