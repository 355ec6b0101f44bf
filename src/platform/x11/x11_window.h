#pragma once

#include <memory>

#include "platform/clock.h"
#include "platform/native_window.h"
#include "platform/window.h"

namespace morvane::platform::x11 {

// The main window on Xlib: one top-level window of fixed size that shows the
// picture from its top-left corner and hands key presses, clicks and pointer
// moves to the handlers in the event passes. Opens and maps the window; throws
// PlatformError when there is no display or no window.
std::unique_ptr<Window> openWindow(const WindowLayout& layout, const Clock& clock);

}  // namespace morvane::platform::x11
