#pragma once

#include <optional>

namespace morvane::platform::x11 {

// The byte order of a 32-bit pixel in memory, as the server expects it in an
// image of its visual. The decoder writes pixels in this order, so what it
// writes goes to the server unconverted.
enum class PixelOrder { bgrx, rgbx, xrgb, xbgr };

struct VisualFormat {
  unsigned long redMask;
  unsigned long greenMask;
  unsigned long blueMask;
  int bitsPerPixel;
  bool mostSignificantByteFirst;
};

// nullopt for anything but 8 bits a channel in 32-bit pixels.
std::optional<PixelOrder> pixelOrderOf(const VisualFormat& format);

}  // namespace morvane::platform::x11
