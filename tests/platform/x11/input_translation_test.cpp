// How X's raw input becomes what the handlers take: characters from what the
// layout typed; and pixel orders from the server's visual.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "platform/x11/key_character.h"
#include "platform/x11/visual_pixel_order.h"

namespace morvane::platform::x11 {
namespace {

TEST(TypedCharacter, IsWhatTheLayoutTypedNotTheKey) {
  struct Case {
    std::string_view typed;
    unsigned long keysym;
    std::optional<std::uint16_t> character;
  };
  const Case cases[] = {
      {"+", XK_plus, u'+'},    // Shift+"=" on a US keyboard
      {"+", XK_KP_Add, u'+'},  // the keypad's own keysym types the same character
      {".", XK_KP_Decimal, u'.'},     {",", XK_KP_Separator, u','},
      {"\x1b", XK_Escape, 27},        {"\xe9", XK_eacute, 0xE9},  // Latin-1 above 127
      {"", XK_Left, std::nullopt},    {"", XK_Shift_L, std::nullopt},
      {"", XK_F1, std::nullopt},      {"", 0x01000416, 0x0416},  // a Unicode keysym: Cyrillic Zhe
      {"", 0x0110FFFF, std::nullopt},                            // beyond 16 bits
      {"ab", 0, std::nullopt},                                   // a rebound string, not one key
  };
  for (const Case& c : cases) {
    EXPECT_EQ(typedCharacter(c.typed, c.keysym), c.character)
        << "keysym 0x" << std::hex << c.keysym;
  }
}

TEST(PixelOrder, FollowsTheVisualsMasksAndByteOrder) {
  struct Case {
    VisualFormat format;
    std::optional<PixelOrder> order;
  };
  const Case cases[] = {
      {{0xFF0000, 0x00FF00, 0x0000FF, 32, false}, PixelOrder::bgrx},
      {{0xFF0000, 0x00FF00, 0x0000FF, 32, true}, PixelOrder::xrgb},
      {{0x0000FF, 0x00FF00, 0xFF0000, 32, false}, PixelOrder::rgbx},
      {{0x0000FF, 0x00FF00, 0xFF0000, 32, true}, PixelOrder::xbgr},
      {{0xF800, 0x07E0, 0x001F, 16, false}, std::nullopt},              // 16-bit colour
      {{0xFF0000, 0x00FF00, 0x0000FF, 24, false}, std::nullopt},        // packed 3 bytes a pixel
      {{0x3FF00000, 0x000FFC00, 0x000003FF, 32, false}, std::nullopt},  // 10 bits a channel
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pixelOrderOf(c.format), c.order) << "red 0x" << std::hex << c.format.redMask << ", "
                                               << std::dec << c.format.bitsPerPixel << " bits";
  }
}

}  // namespace
}  // namespace morvane::platform::x11
