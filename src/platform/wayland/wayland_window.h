#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "platform/wayland/display_connection.h"
#include "platform/window.h"

namespace morvane::platform::wayland {

// The main window on Wayland: one toplevel surface of fixed size that shows
// the picture from its top-left corner and hands key presses, clicks and
// pointer moves to the handlers in the event passes. Makes the window; throws
// PlatformError when the compositor lacks what it needs.
std::unique_ptr<Window> openWindow(const WindowLayout& layout, const Clock& clock,
                                   std::unique_ptr<DisplayConnection> connection);

}  // namespace morvane::platform::wayland
