#pragma once

#include <span>

namespace morvane::ui {

// The stored bytes of frame `index` (0..23) as built into the program image,
// one JPEG file each. Each platform stores them in its own way. Throws
// platform::PlatformError when the program image lacks the frame.
std::span<const unsigned char> embeddedFrameBytes(int index);

// The same pose at twice the size (2048 x 1536), for screens of twice the density; empty where
// the program carries none (the browser's page fetches its own).
std::span<const unsigned char> embeddedDoubleSizeFrameBytes(int index);

}  // namespace morvane::ui
