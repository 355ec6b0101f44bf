#include "ui/main_window.h"

#include "input/keyboard.h"
#include "input/pointer.h"
#include "ui/picture_area.h"

namespace morvane::ui {

Morvane::Morvane(platform::Window& window, const platform::Clock& clock,
                 MainRoutine::Holders holders)
    : window_(window), mainRoutine_(window, clock, state_, holders) {}

void Morvane::onActivated() {
  mainRoutine_.Form_Activate();
}

void Morvane::onClick() {
  input::Picture1_Click(state_);
}

// A double-click quits; its first press and release have already been delivered as a click.
void Morvane::onDoubleClick() {
  window_.quit();
}

void Morvane::onKeyPress(std::uint16_t characterCode) {
  if (input::Picture1_KeyPress(state_, characterCode) == input::KeyPressResult::quit) {
    window_.quit();
  }
}

void Morvane::onPointerMove(float x, float y) {
  const UserPoint point = toUserScale(x, y);
  input::Picture1_MouseMove(state_, point.x, point.y);
}

}  // namespace morvane::ui
