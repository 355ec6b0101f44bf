#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace morvane::platform::x11 {

// The character a key press types, as the keyboard layout gives it:
// `latin1` is what XLookupString wrote for the press, `keysym` the symbol it
// found. Keys that type nothing (arrows, Shift, function keys) give nullopt.
std::optional<std::uint16_t> typedCharacter(std::string_view latin1, unsigned long keysym);

}  // namespace morvane::platform::x11
