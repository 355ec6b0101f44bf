#include "platform/x11/key_character.h"

namespace morvane::platform::x11 {
namespace {

// Keysyms of this range stand for the Unicode code point in their low bits;
// XLookupString writes only Latin-1, so it types nothing for them.
constexpr unsigned long kUnicodeKeysymBase = 0x01000000;
constexpr unsigned long kLargestCharacterCode = 0xFFFF;

}  // namespace

std::optional<std::uint16_t> typedCharacter(std::string_view latin1, unsigned long keysym) {
  if (latin1.size() == 1) {
    return static_cast<unsigned char>(latin1.front());
  }
  if (latin1.empty() && keysym > kUnicodeKeysymBase &&
      keysym - kUnicodeKeysymBase <= kLargestCharacterCode) {
    return static_cast<std::uint16_t>(keysym - kUnicodeKeysymBase);
  }
  return std::nullopt;
}

}  // namespace morvane::platform::x11
