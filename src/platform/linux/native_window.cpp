#include "platform/native_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/requested_window_system.h"
#include "platform/wayland/display_connection.h"
#include "platform/wayland/wayland_window.h"
#include "platform/x11/x11_window.h"

namespace morvane::platform {
namespace {

bool displaySet() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0';
}

}  // namespace

// A Wayland desktop usually runs X programs too, through XWayland: its own
// compositor is the one to ask first. X11 is what is left when no compositor
// answers, or when MORVANE_WINDOW_SYSTEM asks for it.
std::unique_ptr<Window> openNativeWindow(const WindowLayout& layout, const Clock& clock) {
  using linux_desktop::WindowSystem;
  const auto requested = linux_desktop::requestedWindowSystem();
  if (requested == WindowSystem::wayland) {
    return wayland::openWindow(layout, clock, wayland::DisplayConnection::open());
  }
  if (requested == WindowSystem::x11) {
    return x11::openWindow(layout, clock);
  }
  auto compositor = wayland::DisplayConnection::tryOpen();
  if (compositor.connection) {
    return wayland::openWindow(layout, clock, std::move(compositor.connection));
  }
  if (!displaySet() && compositor.failure) {
    throw PlatformError(*compositor.failure + ", and DISPLAY is not set");
  }
  if (!displaySet()) {
    throw PlatformError("no window system: neither WAYLAND_DISPLAY nor DISPLAY is set");
  }
  return x11::openWindow(layout, clock);
}

void reportFailure(std::string_view message) {
  std::string line(message);
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "morvane: %s\n", line.c_str());
}

}  // namespace morvane::platform
