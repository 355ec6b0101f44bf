#pragma once

#include <optional>

#include "platform/desktop/pixel_order.h"

namespace morvane::platform::x11 {

struct VisualFormat {
  unsigned long redMask;
  unsigned long greenMask;
  unsigned long blueMask;
  int bitsPerPixel;
  bool mostSignificantByteFirst;
};

// The order of the pixels in an image of the server's visual; nullopt for anything but 8 bits a
// channel in 32-bit pixels.
std::optional<PixelOrder> pixelOrderOf(const VisualFormat& format);

}  // namespace morvane::platform::x11
