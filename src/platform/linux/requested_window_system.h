#pragma once

#include <optional>

namespace morvane::platform::linux_desktop {

enum class WindowSystem { wayland, x11 };

// The environment variable that names the window system to use, for a desktop
// that offers both.
inline constexpr const char* kWindowSystemVariable = "MORVANE_WINDOW_SYSTEM";

// The window system MORVANE_WINDOW_SYSTEM asks for ("wayland" or "x11");
// nullopt when it is unset or empty, and the program picks. Throws
// PlatformError naming any other value.
std::optional<WindowSystem> requestedWindowSystem();

}  // namespace morvane::platform::linux_desktop
