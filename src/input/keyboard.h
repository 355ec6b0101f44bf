#pragma once

#include <cstdint>
#include <string_view>

#include "core/motion_state.h"

namespace morvane::input {

enum class KeyPressResult { carryOn, quit };

inline constexpr std::uint16_t kEscapeCode = 27;

// The characters of each motion command. The first of each is the one the web
// page's buttons type.
inline constexpr std::u16string_view kRunBackwardKeys = u"-";
inline constexpr std::u16string_view kRunForwardKeys = u"+,";
inline constexpr std::u16string_view kStopOrStepBackKeys = u"/";
inline constexpr std::u16string_view kStopOrStepForwardKeys = u" *.";
inline constexpr std::u16string_view kQuitKeys = u"\x1b";
static_assert(kQuitKeys.size() == 1 && kQuitKeys[0] == kEscapeCode);

// Turns the character of a key press into a motion command for the next
// stepping pass; Esc asks the window to quit.
[[nodiscard]] KeyPressResult Picture1_KeyPress(MotionState& state, std::uint16_t characterCode);

}  // namespace morvane::input
