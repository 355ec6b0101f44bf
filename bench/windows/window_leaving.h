// Times a window's way off the screen: from the moment something asks it to go to the moment its
// top-level window (the window manager's frame around it, where one runs) is unmapped or
// destroyed, as the X server reports it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "support/x11_display.h"

namespace morvane::bench {

class WindowLeaving {
 public:
  // Starts watching `window` and its top-level ancestor on a connection of its own.
  WindowLeaving(const std::string& displayName, testing::WindowId window);

  // Milliseconds from `since` until the top-level window was unmapped or destroyed, or nullopt
  // if it was still there after `timeout`.
  std::optional<double> waitUntilGone(std::chrono::steady_clock::time_point since,
                                      std::chrono::milliseconds timeout);

 private:
  testing::X11Display display_;
  testing::WindowId topLevel_ = 0;
};

}  // namespace morvane::bench
