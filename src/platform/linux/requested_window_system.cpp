/*
 * Maps one environment variable to a window system, to no choice, or to an exception, so that a
 * misspelt value stops the start instead of quietly falling back to the program's own pick.
 */
#include "platform/linux/requested_window_system.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace morvane::platform::linux_desktop {

std::optional<WindowSystem> requestedWindowSystem() {
  const char* value = std::getenv(kWindowSystemVariable);
  const std::string_view name = value == nullptr ? "" : value;
  if (name.empty()) {
    return std::nullopt;
  }
  if (name == "wayland") {
    return WindowSystem::wayland;
  }
  if (name == "x11") {
    return WindowSystem::x11;
  }
  // Only the first characters: the line must stay one line, whatever was set.
  std::string shown;
  for (const char c : name.substr(0, 40)) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and would turn
    // into '?' too.
    shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  }
  throw PlatformError(std::string(kWindowSystemVariable) + " is \"" + shown +
                      "\": it takes \"wayland\" or \"x11\"");
}

}  // namespace morvane::platform::linux_desktop
