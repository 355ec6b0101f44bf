#pragma once

#include <cstdint>

#include "core/motion_state.h"

namespace morvane::input {

enum class KeyPressResult { carryOn, quit };

inline constexpr std::uint16_t kEscapeCode = 27;

// Turns the character of a key press into a motion command for the next
// stepping pass; Esc asks the window to quit.
[[nodiscard]] KeyPressResult Picture1_KeyPress(MotionState& state, std::uint16_t characterCode);

}  // namespace morvane::input
