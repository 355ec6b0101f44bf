#pragma once

#include <string_view>

#include "core/main_routine.h"
#include "core/motion_state.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace morvane::ui {

// The caption is the only text the program shows; it lists the controls.
inline constexpr std::string_view kCaption =
    "Morvane                Use: SpaceBar + - / * mouse , .      ESC to Quit";
inline constexpr int kClientWidth = 1018;
inline constexpr int kClientHeight = 736;

// The main window: owns the motion state for the whole run and turns the
// window's events into calls of the input handlers.
class Morvane final : public platform::EventHandlers {
 public:
  Morvane(platform::Window& window, const platform::Clock& clock, MainRoutine::Holders holders);

  const MotionState& state() const { return state_; }

  void onActivated() override;
  void onClick() override;
  void onDoubleClick() override;
  void onKeyPress(std::uint16_t characterCode) override;
  void onPointerMove(float x, float y) override;

 private:
  platform::Window& window_;
  MotionState state_;
  MainRoutine mainRoutine_;
};

}  // namespace morvane::ui
