#pragma once

namespace morvane::platform {

// The byte order of a 32-bit pixel in memory, as the window system takes it.
// The decoder writes pixels in this order, so what it writes reaches the
// window system unconverted.
enum class PixelOrder { bgrx, rgbx, xrgb, xbgr };

}  // namespace morvane::platform
