#pragma once

#include <optional>
#include <span>

namespace morvane::platform {

// A rectangle on the desktop, in the window system's screen coordinates.
struct ScreenArea {
  int x;
  int y;
  int width;
  int height;
};

struct Monitor {
  ScreenArea area;
  // In hertz; nullopt when the window system does not say.
  std::optional<double> refreshRate;
};

// The monitor a window is on, chosen as the window systems choose it for
// their own purposes (scale, placement): the one that shows the largest part
// of `window`, the first of equals; when none shows any of it, the nearest.
// Null only when there is no monitor at all.
const Monitor* monitorUnder(std::span<const Monitor> monitors, const ScreenArea& window);

}  // namespace morvane::platform
